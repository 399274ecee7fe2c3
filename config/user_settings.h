// "settings.toml": the user's choices, beside the executable. Read leniently
// (a bad key is skipped, only a file that does not parse is rejected) and
// written whole in a fixed layout. Its values override "game.toml"; the
// command line overrides it.
#ifndef MORV_CONFIG_USER_SETTINGS_H
#define MORV_CONFIG_USER_SETTINGS_H

#include <array>
#include <filesystem>
#include <string>

#include "config/setting_names.h"

namespace MorvathenV4 {

// A member of the file: `value` holds the default until the key is read or set.
template <class T>
struct Setting {
  bool present = false;
  T value{};

  Setting() = default;
  Setting(T initial) : value(std::move(initial)) {}  // NOLINT: a default value
  void set(T v) {
    value = std::move(v);
    present = true;
  }
};

struct UserSettings {
  static constexpr int kPlayers = 5;

  bool syntax_error = false;  // set by the reader when the file does not parse
  std::string read_error;     // why an existing file was not read (too large, not a regular file, ...)

  // [video]; codes as in RuntimeConfig.
  Setting<int> renderer{k_renderer_default};
  Setting<int> supersampling{1};
  Setting<int> internal_resolution{0};
  Setting<int> window_width{1280};
  Setting<bool> antialiasing{true};
  Setting<int> texture_filtering{0};
  Setting<int> fmv_filter{0};
  Setting<bool> geometry_correction{false};
  Setting<bool> perspective_texturing{false};
  Setting<bool> pgxp_cpu_mode{false};  // precise geometry through the CPU's integer arithmetic too
  Setting<int> crt_filter{0};
  Setting<bool> scanlines{false};
  Setting<double> scanline_strength{0.5};
  Setting<std::filesystem::path> shader;  // a presentation shader or its preset; absent: none
  Setting<bool> auto_skip_fmv{false};
  Setting<bool> turbo_loads{false};  // read, never written
  Setting<bool> fast_boot{false};
  Setting<bool> bios_hle{false};
  Setting<int> fullscreen{0};
  Setting<bool> low_latency_input{true};
  Setting<int> vsync{1};
  Setting<bool> frame_interpolation{false};
  Setting<int> frame_interpolation_fps{0};

  Setting<bool> skip_launcher{false};
  // [debug]: the loopback debug server's port (0: the server is off).
  Setting<int> debug_port{0};

  Setting<std::string> player_name;
  Setting<std::string> lobby_url;

  Setting<int> aspect_num{4};
  Setting<int> aspect_den{3};
  Setting<bool> adaptive_view{false};
  Setting<bool> rewind{false};
  Setting<int> rewind_depth{50};
  Setting<int> rewind_interval{15};

  // [hotkeys]: pad chords (0 none; 1..26 a button and 100..111 a stick
  // direction while Back is held; above 1000 a mask of buttons held together).
  Setting<int> rewind_pad{1272};
  Setting<int> save_state_menu_pad{2040};
  Setting<int> fast_forward_pad{1528};
  Setting<int> fast_forward_toggle_pad{0};

  Setting<bool> spu_hq{false};
  Setting<int> frequency{44100};

  Setting<std::filesystem::path> bios_path;
  Setting<std::filesystem::path> disc_path;
  Setting<int> selected_disc{1};
  Setting<std::filesystem::path> memcard_dir;
  Setting<std::filesystem::path> card1_path;
  Setting<std::filesystem::path> card2_path;
  Setting<bool> enable_card1{true};
  Setting<bool> enable_card2{true};

  // [controller], players 1 to 5; pad modes 1 analog, 2 digital.
  std::array<Setting<std::string>, kPlayers> device{std::string("keyboard"), std::string("none"), std::string("none"),
                                                    std::string("none"), std::string("none")};
  std::array<Setting<int>, kPlayers> pad_mode{1, 1, 1, 1, 1};
  std::array<Setting<int>, kPlayers> deadzone{3277, 3277, 3277, 3277, 3277};
  Setting<int> shared_deadzone{3277};
  Setting<bool> multitap{true};
  Setting<bool> multitap_analog{true};

  Setting<std::string> language{std::string("en")};

  Setting<std::string> timing_mode{std::string("stock")};
  Setting<int> timing_extra_early{0};
  Setting<int> timing_extra_late{0};
};

// Never throws for file content: a missing file (or empty path) gives an
// all-absent record, one that does not parse the same with `syntax_error` set.
UserSettings load_user_settings(const std::filesystem::path &path);

// Reads the settings a settings.toml document holds over `settings`, leniently
// as load_user_settings does (a key of the wrong type or out of range is
// skipped); false, changing nothing, when the text does not parse.
bool read_user_settings_text(const std::string &text, UserSettings &settings);

// The fixed layout of the file, as save_user_settings writes it.
std::string format_user_settings(const UserSettings &settings);

// Creates the parent directories, then replaces the file through a flushed
// temporary copy. False leaves the old file untouched.
bool save_user_settings(const std::filesystem::path &path, const UserSettings &settings);

// Moves a settings file that did not parse aside to its name with ".bad"
// appended (replacing an older one) and returns the text to show the user;
// `launcher` when the run can show the launcher, whose PLAY writes a new file.
std::string set_aside_broken_settings(const std::filesystem::path &path, bool launcher);

// The title of that warning.
inline constexpr const char *kSettingsIgnoredTitle = "Settings file ignored";

}  // namespace MorvathenV4

#endif
