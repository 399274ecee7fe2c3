// The console profiles that tailor the launcher: controls, players, media,
// panels, file patterns and artwork of each console.
#include "launcher/launcher_model.h"
#include "launcher/launcher_text.h"

namespace {

// In each pad table an entry's number equals its place in the table. The bind orders and layouts
// refer to buttons by these numbers, so moving or inserting an entry means renumbering them too.
const LauncherPadButton kPsxPadButtons[] = {
    {"Up", 0},          {"Down", 1},          {"Left", 2},          {"Right", 3},          {"Triangle", 4},
    {"Circle", 5},      {"Cross", 6},         {"Square", 7},        {"L1", 8},             {"L2", 9},
    {"R1", 10},         {"R2", 11},           {"L3", 12},           {"R3", 13},            {"Start", 14},
    {"Select", 15},     {"L-Stick Up", 16},   {"L-Stick Down", 17}, {"L-Stick Left", 18},  {"L-Stick Right", 19},
    {"R-Stick Up", 20}, {"R-Stick Down", 21}, {"R-Stick Left", 22}, {"R-Stick Right", 23},
};
/* "Auto Map All": the d-pad, the left stick, the face buttons, the right
   stick, the shoulders, Start and Select, the stick clicks. */
const int kPsxGamepadBindOrder[] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};
// Also the pad of the "smsgg" and "vb" profiles, so an edit here changes three consoles.
const LauncherPadButton kSnesPadButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},      {"B", 5},
    {"X", 6},  {"Y", 7},    {"L", 8},    {"R", 9},     {"Start", 10}, {"Select", 11},
};
// Differs from the table's order only in the face buttons: 5, 4, 7, 6 takes B before A and Y
// before X.
const int kSnesGamepadBindOrder[] = {0, 1, 2, 3, 5, 4, 7, 6, 8, 9, 10, 11};
/* In the order of the N64 stores' inputs. */
const LauncherPadButton kN64PadButtons[] = {
    {"A", 0},         {"B", 1},           {"Z", 2},           {"Start", 3},        {"D-Pad Up", 4},     {"D-Pad Down", 5},
    {"D-Pad Left", 6}, {"D-Pad Right", 7}, {"L", 8},           {"R", 9},            {"C-Up", 10},        {"C-Down", 11},
    {"C-Left", 12},   {"C-Right", 13},    {"Stick Up", 14},   {"Stick Down", 15},  {"Stick Left", 16},  {"Stick Right", 17},
};
/* The N64 binding table: the d-pad with L and R, the stick with A and B,
   the C buttons with Z and Start. */
const int kN64BindOrder[] = {4, 5, 6, 7, 8, 9, 14, 15, 16, 17, 0, 1, 10, 11, 12, 13, 2, 3};
// Three groups of six: 4 to 9, then 14 to 17 with 0 and 1, then 10 to 13 with 2 and 3. The layout
// carries no separate length, so the product of the two numbers must stay equal to the 18 entries
// of the order.
const LauncherBindLayout kN64BindLayout = {kN64BindOrder, 3, 6};
// Plain table order, kept apart from kN64BindOrder, which serves the layout of the binding table.
const int kN64GamepadBindOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
// The first eight entries, Up to Start, are the whole 3-button pad. X, Y, Z and Mode must stay at
// the end, because kGenesisPadModes tells the two pads apart by a button count.
const LauncherPadButton kGenesisPadButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4}, {"B", 5},
    {"C", 6},  {"Start", 7}, {"X", 8},   {"Y", 9},     {"Z", 10}, {"Mode", 11},
};
/* The six-button pad's table: the d-pad, A B C Start, X Y Z Mode. */
const int kGenesisBindOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// Three groups of four cover the 12 entries of the order.
const LauncherBindLayout kGenesisBindLayout = {kGenesisBindOrder, 3, 4};
// The last number is how many buttons the mode has, counted from the start of kGenesisPadButtons:
// 8 ends after Start, 12 takes in Mode.
const LauncherPadMode kGenesisPadModes[] = {{0, "3-Button", 8}, {1, "6-Button", 12}};
const LauncherPadButton kGbaPadButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4}, {"B", 5}, {"L", 6}, {"R", 7}, {"Start", 8}, {"Select", 9},
};
// Shared by the "nes", "gbc" and "gb" profiles.
const LauncherPadButton kGbPadButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4}, {"B", 5}, {"Start", 6}, {"Select", 7},
};
// Same entries as kSnesPadButtons but a separate array, so a change to one pad does not reach the
// other.
const LauncherPadButton kNdsPadButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},      {"B", 5},
    {"X", 6},  {"Y", 7},    {"L", 8},    {"R", 9},     {"Start", 10}, {"Select", 11},
};

// The panel lists are stored in a profile as a bare pointer without a count, so the closing
// nullptr is the only mark of their end and must stay last.
const char *const kDashGameControllerSave[] = {"game", "controller", "save", nullptr};
const char *const kDashGameController[] = {"game", "controller", nullptr};
const char *const kDashTpak[] = {"game", "controller", "tpak", nullptr};
const char *const kDashIdentity[] = {"game", "controller", "identity", nullptr};
const char *const kSetPsx[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
// A profile whose settings panels include "hotkeys" also has a nonzero hotkey mask, and the others
// have 0; change the two together.
const char *const kSetHotkeys[] = {"video", "audio", "hotkeys", nullptr};
const char *const kSetVideoAudio[] = {"video", "audio", nullptr};
const char *const kSetGba[] = {"video", "audio", "system", "solar", "hotkeys", nullptr};
const char *const kSetSystem[] = {"video", "audio", "system", nullptr};
const char *const kSetInput[] = {"video", "audio", "input", nullptr};
// Used by all the profiles, so a panel added here appears for each console.
const char *const kControllerConfig[] = {"controller_config", nullptr};

// Has no closing nullptr: LIST stores the count beside the pointer.
const char *const kDefaultScreenKinds[] = {"Raw", "CRT", "Composite", "Trinitron"};
const char *const kGbaScreenKinds[] = {"Raw", "Unlit", "Frontlit", "Backlit", "Classic"};
const char *const kGbScreenKinds[] = {"DMG", "Game Boy Pocket", "Game Boy Light", "Black & White", "Amber (Phosphor)",
                                      "Super Game Boy", "Super Game Boy (No Border)"};
// The file filter's text in the profile repeats these patterns by hand, so a new extension goes in
// both places. Profiles without patterns give nullptr, 0 and no filter text.
const char *const kPsxPatterns[] = {"*.cue", "*.bin", "*.car", "*.chd"};
const char *const kSnesRomPatterns[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};
const char *const kN64Patterns[] = {"*.z64", "*.n64", "*.v64"};
// Ends with nullptr because, unlike the screen kinds, the renderers have no count in the profile.
const char *const kNesRenderers[] = {"Accelerated", "Software", nullptr};

constexpr uint32_t kPsxHotkeys = 0x2C391;
// Shifts bind tighter than |, so this is bits 0 to 10 plus 14 and 15, or 0xC7FF. The "smsgg" and
// "vb" profiles use the plain 0x7FF, without the upper two.
constexpr uint32_t kSnesHotkeys = 0x7FF | 1u << 14 | 1u << 15;
constexpr uint32_t kGbaHotkeys = 1u | 1u << 2 | 0x3F0;

// Expands to two initialisers, the array and its length, so one PADS or LIST in a profile row
// fills two fields: PADS(kSnesPadButtons) gives the pointer and 12. The argument must be a real
// array; with a pointer the division would give a wrong count.
#define PADS(t) t, int(sizeof t / sizeof t[0])
#define LIST(t) t, int(sizeof t / sizeof t[0])

// id, system, media, pads, images, players, key slots, pad modes, bind order, paks, save kind, disc, hotkeys,
// panels, screen kinds, patterns, filter, renderers, fixed rate, brand, wordmark, ws cells, pad bind editor,
// bind layout
const LauncherSystemProfile kProfiles[] = {
    {"psx", "PLAYSTATION", "Disc", PADS(kPsxPadButtons), "pad.tga", "pad_analog.tga", "pad_digital.tga", 8, 2, nullptr,
     0, kPsxGamepadBindOrder, 0, 2, 1, kPsxHotkeys, kDashGameControllerSave, kSetPsx, kControllerConfig, LIST(kDefaultScreenKinds),
     LIST(kPsxPatterns), "PlayStation disc images (*.cue, *.bin, *.car, *.chd)", nullptr, 0, "brand_psx.tga", nullptr,
     0, 0, nullptr},
    {"snes", "SUPER NINTENDO", "ROM", PADS(kSnesPadButtons), "pad.tga", nullptr, nullptr, 2, 1, nullptr, 0,
     kSnesGamepadBindOrder, 0, 1, 0, kSnesHotkeys, kDashGameController, kSetHotkeys, kControllerConfig,
     LIST(kDefaultScreenKinds), LIST(kSnesRomPatterns), "Super Nintendo ROMs (*.sfc, *.smc, *.fig, *.swc)", nullptr, 0,
     nullptr, nullptr, 0, 1, nullptr},
    {"n64", "NINTENDO 64", "ROM", PADS(kN64PadButtons), "pad_n64.tga", nullptr, nullptr, 4, 1, nullptr, 0,
     kN64GamepadBindOrder, 1, 1, 0, 0, kDashTpak, kSetVideoAudio, kControllerConfig, LIST(kDefaultScreenKinds),
     LIST(kN64Patterns), "Nintendo 64 ROMs (*.z64, *.n64, *.v64)", nullptr, 0, nullptr, "wordmark_n64.tga", 0, 1,
     &kN64BindLayout},
    {"genesis", "SEGA GENESIS", "ROM", PADS(kGenesisPadButtons), "pad_genesis.tga", nullptr, nullptr, 4, 1,
     kGenesisPadModes, 2, nullptr, 0, 1, 0, 0, kDashGameController, kSetVideoAudio, kControllerConfig,
     LIST(kDefaultScreenKinds), nullptr, 0, nullptr, nullptr, 0, "brand_genesis.tga", nullptr, 1, 1,
     &kGenesisBindLayout},
    {"gba", "GAME BOY ADVANCE", "ROM", PADS(kGbaPadButtons), "pad_gba.tga", nullptr, nullptr, 1, 1, nullptr, 0, nullptr,
     0, 1, 0, kGbaHotkeys, kDashGameController, kSetGba, kControllerConfig, LIST(kGbaScreenKinds), nullptr, 0, nullptr,
     nullptr, 0, nullptr, nullptr, 0, 0, nullptr},
    {"nes", "NINTENDO ENTERTAINMENT SYSTEM", "ROM", PADS(kGbPadButtons), "pad_nes.tga", nullptr, nullptr, 4, 1, nullptr,
     0, nullptr, 0, 1, 0, 0, kDashGameController, kSetSystem, kControllerConfig, LIST(kDefaultScreenKinds), nullptr, 0,
     nullptr, kNesRenderers, 1, "brand_nes.tga", nullptr, 0, 0, nullptr},
    {"gbc", "GAME BOY COLOR", "ROM", PADS(kGbPadButtons), "pad_gbc.tga", nullptr, nullptr, 1, 2, nullptr, 0, nullptr, 0,
     1, 0, 0, kDashGameController, kSetVideoAudio, kControllerConfig, LIST(kGbScreenKinds), nullptr, 0, nullptr, nullptr,
     0, "brand_gbc.tga", nullptr, 0, 0, nullptr},
    {"gb", "GAME BOY", "ROM", PADS(kGbPadButtons), "pad_gb.tga", nullptr, nullptr, 1, 2, nullptr, 0, nullptr, 0, 1, 0, 0,
     kDashGameController, kSetVideoAudio, kControllerConfig, LIST(kGbScreenKinds), nullptr, 0, nullptr, nullptr, 0,
     "brand_gb.tga", nullptr, 0, 0, nullptr},
    {"nds", "NINTENDO DS", "ROM", PADS(kNdsPadButtons), "pad_nds.tga", nullptr, nullptr, 1, 1, nullptr, 0, nullptr, 0, 0,
     0, 0, kDashIdentity, kSetInput, kControllerConfig, LIST(kDefaultScreenKinds), nullptr, 0, nullptr, nullptr, 1,
     "brand_nds.tga", nullptr, 0, 0, nullptr},
    {"smsgg", "MASTER SYSTEM", "ROM", PADS(kSnesPadButtons), "pad.tga", nullptr, nullptr, 2, 1, nullptr, 0, nullptr, 0,
     0, 0, 0x7FF, kDashGameController, kSetHotkeys, kControllerConfig, LIST(kDefaultScreenKinds), nullptr, 0, nullptr,
     nullptr, 0, nullptr, nullptr, 0, 0, nullptr},
    {"vb", "VIRTUAL BOY", "ROM", PADS(kSnesPadButtons), "pad.tga", nullptr, nullptr, 2, 1, nullptr, 0, nullptr, 0, 0, 0,
     0x7FF, kDashGameController, kSetHotkeys, kControllerConfig, LIST(kDefaultScreenKinds), nullptr, 0, nullptr,
     nullptr, 0, nullptr, nullptr, 0, 0, nullptr},
};

// Maps a console name to a row of kProfiles by index. The rows' order therefore matters: a profile
// inserted before "nes", now row 5, would send "FAMICOM" to the wrong console unless the later
// indices are raised. New profiles are simplest to add at the end.
struct Alias {
  const char *name;
  int profile;
};
// First match wins.
const Alias kAliases[] = {
    {"PLAYSTATION", 0},      {"SUPER NINTENDO", 1}, {"NINTENDO 64", 2},
    {"SEGA GENESIS", 3},     {"GENESIS", 3},        {"GAME BOY ADVANCE", 4},
    {"NINTENDO ENTERTAINMENT SYSTEM", 5}, {"NINTENDO", 5}, {"FAMICOM", 5},
    {"FAMICOM DISK SYSTEM", 5}, {"GAME BOY COLOR", 6}, {"GAME BOY", 7},
    {"NINTENDO DS", 8},      {"MASTER SYSTEM", 9},  {"VIRTUAL BOY", 10},
};

}  // namespace

// Looks a console up by its alias, not by the profile's id: "GENESIS" leads to row 3, while "psx"
// is no alias and gives null. Null also comes back for a null name, so the caller must check. The
// result points into the constant table, so it stays valid for the whole run and is not freed.
extern "C" const LauncherSystemProfile *launcher_profile_by_name(const char *system_name) {
  if (!system_name) return nullptr;
  for (const Alias &a : kAliases)
    if (lps_streq_ci(system_name, a.name)) return &kProfiles[a.profile];
  return nullptr;
}
