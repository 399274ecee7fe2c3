// The hotkey map from "config.ini": built-in keys, lines that replace them,
// modifier rules, held keys and the labels the menus show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "input/host_keymap.h"
#include "frontend/hotkey_pad.h"
#include "frontend/sdl_host.h"
#include "tests/config/temp_files.h"

namespace {

// Loads a hotkey config, or none, then asks for labels, binding counts and whether a key event or
// a held key triggers an action. The map is shared state, so each test loads before it asks, and a
// load starts again from the built-in keys. Modifier masks, keycodes and scancodes are SDL's
// numbers; events pass keycode then scancode, while the held-key array is indexed by scancode.
constexpr int kLAlt = 0x0100, kRAlt = 0x0200, kLCtrl = 0x0040, kLShift = 0x0001, kNumLock = 0x1000;
constexpr int kReturn = 13, kReturnSc = 40, kTab = 9, kTabSc = 43;

struct Keymap : ::testing::Test {
  static void SetUpTestSuite() {
    // SDL reads this variable when video starts, so it has to be set before host_video_init; the
    // dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    PsxError err{};
    ASSERT_EQ(host_video_init(&err), 1) << err.text;
  }
  static void TearDownTestSuite() { host_video_quit(); }
  void load(const std::string &text) {
    const auto p = t.write("config.ini", text);
    host_keymap_load(p.c_str());
  }
  std::string label(int action) {
    char buf[64];
    return host_keymap_label(action, buf, sizeof buf);
  }
  TempDir t;
};

TEST_F(Keymap, BuiltInKeysAndTheirLabels) {
  host_keymap_load(nullptr);
  // Indexed by action number, so the order must follow the HOTKEY_ values; the assertion stops the
  // build when the two counts differ. A label shows the first binding, so Fullscreen gives
  // Alt+RETURN and not its second key.
  const char *want[] = {"Alt+RETURN", "TAB", "KEYPAD +", "KEYPAD -", "F", "F8", "F7", "F6", "F9"};
  static_assert(sizeof want / sizeof want[0] == HOTKEY_ACTIONS);
  for (int a = 0; a < HOTKEY_ACTIONS; ++a) EXPECT_EQ(label(a), want[a]) << a;
  const HotkeyAction *full = host_keymap_action(HOTKEY_FULLSCREEN);
  ASSERT_EQ(full->count, 2);
  EXPECT_EQ(full->bindings[1].keycode, 'f');
  // 0x00C0 is left Ctrl 0x0040 plus right Ctrl 0x0080. Either one is enough, so the later event
  // with 0x0040 alone matches.
  EXPECT_EQ(full->bindings[1].mods, 0x00C0);
  // Either Alt key; Ctrl besides it is one modifier too many; Num Lock does not count.
  EXPECT_EQ(host_keymap_match_event(HOTKEY_FULLSCREEN, kReturn, kReturnSc, kLAlt), 1);
  EXPECT_EQ(host_keymap_match_event(HOTKEY_FULLSCREEN, kReturn, kReturnSc, kRAlt | kNumLock), 1);
  EXPECT_EQ(host_keymap_match_event(HOTKEY_FULLSCREEN, kReturn, kReturnSc, kRAlt | kLCtrl), 0);
  EXPECT_EQ(host_keymap_match_event(HOTKEY_FULLSCREEN, kReturn, kReturnSc, 0), 0);
  EXPECT_EQ(host_keymap_match_event(HOTKEY_FULLSCREEN, 'f', 9, kLCtrl), 1);
  EXPECT_EQ(host_keymap_match(HOTKEY_DISPLAY_PERF, 'f', 0), 1);
  // A held Tab fast-forwards, with Shift it does not.
  uint8_t keys[512] = {};
  keys[kTabSc] = 1;
  EXPECT_EQ(host_keymap_down(HOTKEY_TURBO, keys, 0), 1);
  EXPECT_EQ(host_keymap_down(HOTKEY_TURBO, keys, kLShift), 0);
  EXPECT_EQ(host_keymap_match_event(HOTKEY_TURBO, kTab, kTabSc, 0), 1);
  EXPECT_EQ(host_keymap_match_event(HOTKEY_ACTIONS, kTab, kTabSc, 0), 0);  // no such action
}

TEST_F(Keymap, LinesReplaceTheDefaultsAndNoneUnbinds) {
  testing::internal::CaptureStderr();
  // Section and action names ignore case, and a header may be indented. Rewind = F1 sits in
  // [General] and is ignored; in the key section the last Rewind line replaces F2 as a whole and
  // its unknown second name is dropped, which leaves one binding.
  load("; launcher settings\n[General]\nRewind = F1\n"
       "  [keymap]\n"
       "Fullscreen = None\n"
       "turbo = A, B, C, D, E\n"
       "Rewind = F2\n"
       "Rewind = Ctrl+Shift+F3, NoSuchKey\n"
       "SaveStateMenu = NoSuchKey\n"
       "VolumeUp = alt+CTRL+\n"
       "DisplayPerf =\n"
       "Scanlines = '\n"
       "unknown = F4\n"
       "[ KeyMap ]\nTurboToggle = F1\n");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("host_keymap: unknown key 'NoSuchKey'\n"), std::string::npos) << err;
  EXPECT_EQ(host_keymap_action(HOTKEY_FULLSCREEN)->count, 0);
  EXPECT_EQ(host_keymap_action(HOTKEY_FULLSCREEN)->unbound, 1);
  EXPECT_EQ(host_keymap_match_event(HOTKEY_FULLSCREEN, kReturn, kReturnSc, kLAlt), 0);
  EXPECT_EQ(host_keymap_action(HOTKEY_TURBO)->count, 4);  // the fifth is dropped
  EXPECT_EQ(label(HOTKEY_TURBO), "A");
  EXPECT_EQ(label(HOTKEY_REWIND), "Ctrl+Shift+F3");  // the later line wins
  EXPECT_EQ(host_keymap_action(HOTKEY_REWIND)->count, 1);
  EXPECT_EQ(label(HOTKEY_SAVE_STATE_MENU), "");  // nothing usable: no default either
  EXPECT_EQ(label(HOTKEY_VOLUME_UP), "");
  EXPECT_EQ(label(HOTKEY_DISPLAY_PERF), "");  // an empty value
  EXPECT_EQ(label(HOTKEY_SCANLINES), "APOS");
  EXPECT_EQ(label(HOTKEY_TURBO_TOGGLE), "F9");  // "[ KeyMap ]" is another section
  EXPECT_EQ(label(HOTKEY_VOLUME_DOWN), "KEYPAD -");
  // A load without those lines brings the defaults back.
  load("[KeyMap]\n");
  EXPECT_EQ(label(HOTKEY_FULLSCREEN), "Alt+RETURN");
  EXPECT_EQ(label(HOTKEY_SAVE_STATE_MENU), "F7");
}

TEST_F(Keymap, UnusableLinesAreReportedByLineNumber) {
  testing::internal::CaptureStderr();
  // The length 18 is given because a plain C string would end at the zero byte: 14 characters, the
  // zero, F7 and the newline. The message shows the zero as '?'.
  load(std::string("[KeyMap]\n"
                   "Fullscreen = F2\n"
                   "NoSuchAction = F3\n"
                   "Turbo = 99999999999999999999999\n"
                   "= F4\n"
                   "Rewind F5\n") +
       std::string("Scanlines = F6\0F7\n", 18) + "\n[General]\nwhatever\n");
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string at = "[KeyMap] " + (t.path() / "config.ini").string() + ":";
  // The section header counts as 1, so Scanlines is reported at 7. An unknown key name is reported
  // without the path prefix, hence its separate string.
  for (const std::string &line :
       {at + "3: unknown action, line left as it is: NoSuchAction = F3\n",
        std::string("host_keymap: unknown key '99999999999999999999999'\n"),
        at + "5: no action name, line left as it is: = F4\n", at + "6: no '=', line left as it is: Rewind F5\n",
        at + "7: not text, line left as it is: Scanlines = F6?F7\n"})
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
  EXPECT_EQ(err.find("whatever"), std::string::npos) << err;  // the launcher's own section
  EXPECT_EQ(label(HOTKEY_FULLSCREEN), "F2");
  EXPECT_EQ(label(HOTKEY_SCANLINES), "F6");  // the default: the line was not read
  // The overlong number was taken as an unknown key name. The line itself was read, so Turbo loses
  // its default, unlike Scanlines.
  EXPECT_EQ(label(HOTKEY_TURBO), "");
}

TEST_F(Keymap, LabelsOfPunctuationAndSmallBuffers) {
  // Separators serve as keys here: a line splits at its first '=', so "Alt+=" keeps its own, and a
  // '[' after the '=' opens no section.
  load("[KeyMap]\nRewind = /\nSaveStateMenu = Alt+=\nScanlines = [\nTurbo = Keypad Enter\n");
  EXPECT_EQ(label(HOTKEY_REWIND), "SLASH");
  EXPECT_EQ(label(HOTKEY_SAVE_STATE_MENU), "Alt+EQUAL");
  EXPECT_EQ(label(HOTKEY_SCANLINES), "LBRK");
  EXPECT_EQ(label(HOTKEY_TURBO), "KEYPAD ENTER");
  char small[4];
  // Four bytes hold three characters and the terminator, so "Alt+EQUAL" is cut to "Alt".
  EXPECT_STREQ(host_keymap_label(HOTKEY_SAVE_STATE_MENU, small, sizeof small), "Alt");
  EXPECT_STREQ(host_keymap_label(HOTKEY_REWIND, nullptr, 0), "");
}

// The comma key, named "Comma" because commas separate a line's bindings.
TEST_F(Keymap, TheCommaKeyIsNamedComma) {
  load("[KeyMap]\nRewind = Comma, F2\nTurbo = Shift+comma\n");
  ASSERT_EQ(host_keymap_action(HOTKEY_REWIND)->count, 2);
  EXPECT_EQ(label(HOTKEY_REWIND), "COMMA");
  EXPECT_EQ(host_keymap_match_event(HOTKEY_REWIND, ',', 54, 0), 1);
  EXPECT_EQ(host_keymap_match_event(HOTKEY_TURBO, ',', 54, kLShift), 1);
  EXPECT_EQ(label(HOTKEY_TURBO), "Shift+COMMA");
}

TEST_F(Keymap, AMissingFileGivesTheDefaults) {
  host_keymap_load((t.path() / "absent.ini").c_str());
  EXPECT_EQ(label(HOTKEY_FULLSCREEN), "Alt+RETURN");
  EXPECT_EQ(hotkey_pad_binding_down(g_hotkey_pad_rewind), 0);  // no gamepad
}

}  // namespace
