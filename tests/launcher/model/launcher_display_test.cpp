// The settings page's display, renderer and audio operations: cycles in
// their documented order, labels of the host's lists, clamps, and choices
// the game does not offer left alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/launcher/model/model_fixture.h"

namespace {

// Describes a host that offers two renderers and three resolutions. The arrays are static because
// the returned struct holds pointers to them and is copied out to the tests. The value-initialised
// struct leaves what is not set here at zero, so there are no renderer ids and no shader support
// until a test adds them.
PelmoraLauncherCGameInfo display_game() {
  static const char *const kRenderers[] = {"Software", "OpenGL (Recommended)"};
  static const char *const kIrLabels[] = {"Native", "2x (480 lines)", "720p"};
  // Paired by index with kIrLabels, so 480 belongs to "2x (480 lines)". Both arrays need ir_count
  // entries, and an entry added to one needs its partner in the other.
  static const int kIrValues[] = {1, 480, 720};
  PelmoraLauncherCGameInfo gi{};
  gi.title = "Cinder Hollow";
  gi.system_name = "PLAYSTATION";
  gi.renderer_offered = gi.internal_resolution_offered = gi.scanlines_offered = gi.vsync_offered = 1;
  gi.fmv_filter_offered = gi.rewind_offered = 1;
  gi.renderer_labels = kRenderers;
  gi.renderer_count = 2;
  gi.renderer_note = "Vulkan: this game does not offer Vulkan.";
  gi.ir_labels = kIrLabels;
  gi.ir_values = kIrValues;
  gi.ir_count = 3;
  gi.ir_note = "Above 4x: OpenGL only.";
  return gi;
}

using DisplayModel = ModelTest;

TEST_F(DisplayModel, RendererListAndNoteComeFromTheHost) {
  PelmoraLauncherCGameInfo gi = display_game();
  PelmoraLauncherCSettings s{};
  s.renderer = 1;
  init(&s, &gi);
  EXPECT_EQ(launcher_model_renderer_offered(m.get()), 1);
  EXPECT_EQ(launcher_model_renderer_count(m.get()), 2);
  EXPECT_STREQ(launcher_model_renderer_label_at(m.get(), 0), "Software");
  // Index 2 equals the count and is one past the last label. Both this and -1 must give an empty
  // string, as a null pointer would fail EXPECT_STREQ against "".
  EXPECT_STREQ(launcher_model_renderer_label_at(m.get(), 2), "");
  EXPECT_STREQ(launcher_model_renderer_label_at(m.get(), -1), "");
  EXPECT_STREQ(launcher_model_renderer_label(m.get()), "OpenGL (Recommended)");
  EXPECT_STREQ(launcher_model_renderer_note(m.get()), "Vulkan: this game does not offer Vulkan.");
  /* With ids, an empty label shows the id. */
  static const char *const kIds[] = {"soft", "gl"};
  // The blank label stands at index 0 alone, to show that the fallback works entry by entry: 0
  // shows "soft" from the ids while 1 keeps its own "GL". The count is still 2 from
  // display_game(), so each new array needs two entries.
  static const char *const kLabels[] = {"", "GL"};
  gi.renderer_ids = kIds;
  gi.renderer_labels = kLabels;
  init(&s, &gi);
  EXPECT_STREQ(launcher_model_renderer_label_at(m.get(), 0), "soft");
  EXPECT_STREQ(launcher_model_renderer_label_at(m.get(), 1), "GL");
  /* Without any host list: two built-in names. */
  gi.renderer_ids = nullptr;
  gi.renderer_labels = nullptr;
  // With the host's count at 0, the count of 2 expected below can come from nothing but the
  // built-in names.
  gi.renderer_count = 0;
  gi.system_name = nullptr;
  init(&s, &gi);
  EXPECT_EQ(launcher_model_renderer_count(m.get()), 2);
  EXPECT_STREQ(launcher_model_renderer_label_at(m.get(), 0), "Software");
  EXPECT_STREQ(launcher_model_renderer_label_at(m.get(), 1), "OpenGL");
  gi.renderer_offered = 0;
  init(&s, &gi);
  EXPECT_EQ(launcher_model_renderer_offered(m.get()), 0);
}

TEST_F(DisplayModel, InternalResolutionListsLabelsAndValues) {
  PelmoraLauncherCGameInfo gi = display_game();
  PelmoraLauncherCSettings s{};
  // A stored resolution is a value and not a position. The model looks 480 up in {1, 480, 720} and
  // finds it at index 1, which then selects the label.
  s.internal_resolution = 480;
  init(&s, &gi);
  EXPECT_EQ(launcher_model_internal_resolution_count(m.get()), 3);
  EXPECT_EQ(launcher_model_internal_resolution_index(m.get()), 1);
  EXPECT_STREQ(launcher_model_internal_resolution_label(m.get()), "2x (480 lines)");
  EXPECT_EQ(launcher_model_internal_resolution_value_at(m.get(), 2), 720);
  EXPECT_STREQ(launcher_model_internal_resolution_label_at(m.get(), 3), "");
  EXPECT_STREQ(launcher_model_internal_resolution_note(m.get()), "Above 4x: OpenGL only.");
  // 333 is not among the host's values, so the setter drops it and 480 stays. It is not moved to
  // the nearest value.
  launcher_model_set_internal_resolution(m.get(), 333);
  EXPECT_EQ(m->settings.internal_resolution, 480);
  // The labels, values and note are still set in gi, yet the cleared flag alone hides them: the
  // count is 0, the index -1 and the label empty. The note differs from the label in being null,
  // hence the comparison with nullptr.
  gi.internal_resolution_offered = 0;
  init(&s, &gi);
  EXPECT_EQ(launcher_model_internal_resolution_offered(m.get()), 0);
  EXPECT_EQ(launcher_model_internal_resolution_count(m.get()), 0);
  EXPECT_EQ(launcher_model_internal_resolution_index(m.get()), -1);
  EXPECT_STREQ(launcher_model_internal_resolution_label(m.get()), "");
  EXPECT_EQ(launcher_model_internal_resolution_note(m.get()), nullptr);
}

/* Each cycle from a start value: the label after every step. */
TEST_F(DisplayModel, CyclesFollowTheirOrder) {
  PelmoraLauncherCGameInfo gi = display_game();
  // No settings are passed, since each row writes its own start value. The window size rows also
  // use the aspect that init leaves, which has to be 4:3 for 960 to show 720. The table below
  // takes addresses inside m->settings, so init has to run before it is built.
  init(nullptr, &gi);
  // A row points at the field to start from and carries the step and label calls as lambdas, so
  // that one loop can drive all the settings. The want list holds one label per step; where it
  // covers a full cycle, its last entry is the start value's label again.
  const struct {
    const char *name;
    int *field;
    int start;
    std::function<void()> step;
    std::function<const char *()> label;
    std::vector<std::string> want;
  } cases[] = {
      {"antialiasing",
       &m->settings.antialiasing,
       0,
       [&] { launcher_model_cycle_aa(m.get()); },
       [&] { return launcher_model_aa_label(m.get()); },
       {"2x", "4x", "8x", "Off"}},
      {"antialiasing from an odd value",
       &m->settings.antialiasing,
       3,
       [&] { launcher_model_cycle_aa(m.get()); },
       [&] { return launcher_model_aa_label(m.get()); },
       {"Off", "2x"}},
      {"fmv filter",
       &m->settings.fmv_filter,
       1,
       [&] { launcher_model_cycle_fmv_filter(m.get()); },
       [&] { return launcher_model_fmv_filter_label(m.get()); },
       {"Bilinear", "Sharp", "Bicubic", "Nearest"}},
      {"fmv filter out of range",
       &m->settings.fmv_filter,
       9,
       [&] { launcher_model_cycle_fmv_filter(m.get()); },
       [&] { return launcher_model_fmv_filter_label(m.get()); },
       {"Nearest"}},
      {"sample rate",
       &m->settings.audio_frequency,
       32000,
       [&] { launcher_model_cycle_freq(m.get()); },
       [&] { return launcher_model_freq_label(m.get()); },
       {"44100 Hz", "48000 Hz", "32040 Hz", "32000 Hz"}},
      {"sample rate unknown",
       &m->settings.audio_frequency,
       22050,
       [&] { launcher_model_cycle_freq(m.get()); },
       [&] { return launcher_model_freq_label(m.get()); },
       {"32000 Hz"}},
      {"screen kind",
       &m->settings.screen_kind,
       0,
       [&] { launcher_model_cycle_screen_kind(m.get()); },
       [&] { return launcher_model_screen_kind_label(m.get()); },
       {"CRT", "Composite", "Trinitron", "Raw"}},
      {"screen kind negative",
       &m->settings.screen_kind,
       -3,
       [&] { launcher_model_cycle_screen_kind(m.get()); },
       [&] { return launcher_model_screen_kind_label(m.get()); },
       {"CRT"}},
      {"window size",
       &m->settings.window_width,
       960,
       [&] { launcher_model_cycle_window_size(m.get()); },
       [&] { return launcher_model_window_size_label(m.get()); },
       {"1280 \xC3\x97 960", "1600 \xC3\x97 1200", "1920 \xC3\x97 1440", "960 \xC3\x97 720"}},
      {"window size unknown",
       &m->settings.window_width,
       1000,
       [&] { launcher_model_cycle_window_size(m.get()); },
       [&] { return launcher_model_window_size_label(m.get()); },
       {"1280 \xC3\x97 960"}},
      {"rewind depth",
       &m->settings.rewind_depth,
       50,
       [&] { launcher_model_cycle_rewind_depth(m.get()); },
       [&] { return launcher_model_rewind_depth_label(m.get()); },
       {"100", "150", "200", "50"}},
      {"rewind depth unknown",
       &m->settings.rewind_depth,
       75,
       [&] { launcher_model_cycle_rewind_depth(m.get()); },
       [&] { return launcher_model_rewind_depth_label(m.get()); },
       {"100"}},
      {"rewind interval",
       &m->settings.rewind_interval,
       1,
       [&] { launcher_model_cycle_rewind_interval(m.get()); },
       [&] { return launcher_model_rewind_interval_label(m.get()); },
       {"4", "8", "12", "15", "1"}},
      {"rewind interval unknown",
       &m->settings.rewind_interval,
       7,
       [&] { launcher_model_cycle_rewind_interval(m.get()); },
       [&] { return launcher_model_rewind_interval_label(m.get()); },
       {"15"}},
      {"texture filter",
       &m->settings.texture_filter,
       0,
       [&] { launcher_model_toggle_texture_filter(m.get()); },
       [&] { return launcher_model_texture_filter_label(m.get()); },
       {"Bilinear", "Nearest"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    *c.field = c.start;
    // The start value went straight into the field, past any setter, which is how values such as 9
    // or -3 get there. Each step goes on from the value the last one left: 32000 gives 44100,
    // 48000, 32040 and then 32000 again. Unknown values follow no common rule: a rate of 22050
    // goes to the first entry, 32000, but a rewind interval of 7 goes to 15 and a width of 1000 to
    // 1280.
    for (const std::string &want : c.want) {
      c.step();
      // The wanted side is a std::string, so the texts are compared and not the addresses.
      EXPECT_EQ(c.label(), want);
    }
  }
}

TEST_F(DisplayModel, ClampsAndGates) {
  PelmoraLauncherCGameInfo gi = display_game();
  PelmoraLauncherCSettings s{};
  s.volume = 95;
  s.vsync = 1;
  init(&s, &gi);
  // 95 + 10 would be 105 and stops at 100; 100 - 250 would be -150 and stops at 0.
  launcher_model_volume_delta(m.get(), 10);
  EXPECT_EQ(m->settings.volume, 100);
  launcher_model_volume_delta(m.get(), -250);
  EXPECT_EQ(m->settings.volume, 0);
  launcher_model_toggle_scanlines(m.get());
  EXPECT_EQ(m->settings.scanlines, 1);
  // The settings passed in left the strength at 0, so 50 is a default supplied by the model. The
  // part of this test where scanlines are not offered keeps the 0.
  EXPECT_EQ(m->settings.scanline_strength_pct, 50);
  // The strength runs from 1 to 100. A 0 becomes 1, so it does not serve as a way to switch
  // scanlines off.
  for (const auto &[in, want] : std::vector<std::pair<int, int>>{{0, 1}, {101, 100}, {35, 35}}) {
    launcher_model_set_scanline_strength_pct(m.get(), in);
    EXPECT_EQ(launcher_model_scanline_strength_pct(m.get()), want) << in;
  }
  // The order of the pairs matters, as they all act on one model. 0 and 4 are outside the accepted
  // 1 to 3 and are ignored, so each shows the label of the pair before it: 0 still shows
  // "Adaptive" from 3, and 4 still shows "On" from 1.
  for (const auto &[in, want] :
       std::vector<std::pair<int, const char *>>{{2, "Off"}, {3, "Adaptive"}, {0, "Adaptive"}, {1, "On"}, {4, "On"}}) {
    launcher_model_set_vsync(m.get(), in);
    EXPECT_STREQ(launcher_model_vsync_label(m.get()), want) << in;
  }
  // Values beyond either end show the label of that end: -1 gives "Off" and 7 gives "Exclusive".
  for (const auto &[in, want] :
       std::vector<std::pair<int, const char *>>{{-1, "Off"}, {1, "Borderless"}, {2, "Exclusive"}, {7, "Exclusive"}}) {
    launcher_model_set_fullscreen(m.get(), in);
    EXPECT_STREQ(launcher_model_fullscreen_label(m.get()), want) << in;
  }
  /* The window height follows the aspect. */
  m->settings.window_width = 1280;
  // The width stays at 1280 and the height is derived from it: 1280 * 3 / 4 = 960 and 1280 * 9 /
  // 16 = 720. The 548 is what 21:9 gives with the fraction dropped, as 1280 * 9 / 21 = 548.57. The
  // bytes C3 97 are the UTF-8 multiplication sign, and the space after them ends the hex escape
  // before the digits.
  for (const auto &[aspect, want] : std::vector<std::pair<int, const char *>>{
           {0, "1280 \xC3\x97 960"}, {1, "1280 \xC3\x97 720"}, {2, "1280 \xC3\x97 548"}}) {
    m->settings.aspect = aspect;
    EXPECT_STREQ(launcher_model_window_size_label(m.get()), want) << aspect;
  }
  gi.scanlines_offered = gi.vsync_offered = gi.fmv_filter_offered = gi.rewind_offered = 0;
  s.fmv_filter = 2;
  // The model is set up again from s, which still has vsync 1, so the edits made above do not
  // carry over. Every edit from here to the null calls has to leave its setting as it is.
  init(&s, &gi);
  launcher_model_toggle_rewind_enabled(m.get());
  launcher_model_cycle_rewind_depth(m.get());
  EXPECT_EQ(m->settings.rewind_enabled, 0);
  // s had a depth of 0, so the 50 is filled in at set-up even though rewind is not offered. Had
  // the cycle been accepted, the depth would be 100.
  EXPECT_EQ(m->settings.rewind_depth, 50);
  launcher_model_toggle_scanlines(m.get());
  launcher_model_set_scanline_strength_pct(m.get(), 70);
  launcher_model_set_vsync(m.get(), 2);
  launcher_model_cycle_fmv_filter(m.get());
  EXPECT_EQ(m->settings.scanlines, 0);
  EXPECT_EQ(m->settings.scanline_strength_pct, 0);
  EXPECT_EQ(m->settings.vsync, 1);
  // One accepted step from 2 would have moved on to "Sharp".
  EXPECT_EQ(m->settings.fmv_filter, 2);
  // Without a model these getters return fixed defaults instead of reading settings, and they need
  // not match a zeroed struct: the strength is 50, not 0.
  EXPECT_EQ(launcher_model_scanline_strength_pct(nullptr), 50);
  EXPECT_STREQ(launcher_model_vsync_label(nullptr), "On");
  EXPECT_STREQ(launcher_model_fmv_filter_label(nullptr), "Bicubic");
}

/* Geometry correction flips; it cannot show at the native resolution of the
   host's list, or below 2x supersampling without one. */
TEST_F(DisplayModel, GeometryCorrectionTogglesAndSaysWhenItCannotShow) {
  PelmoraLauncherCGameInfo gi = display_game();
  PelmoraLauncherCSettings s{};
  s.internal_resolution = 1;
  init(&s, &gi);
  // Inert means switched on but without visible effect. At native resolution with the correction
  // off the answer is therefore still 0.
  EXPECT_EQ(launcher_model_geometry_correction_inert(m.get()), 0);  // off
  // The toggle returns the new state, 1 for on, and not the state before.
  EXPECT_EQ(launcher_model_toggle_geometry_correction(m.get()), 1);
  EXPECT_EQ(m->settings.geometry_correction, 1);
  EXPECT_EQ(launcher_model_geometry_correction_inert(m.get()), 1);  // native
  // Only the resolution changes here; the correction stays on, so the answer going from 1 to 0 is
  // due to the move away from the list's native entry.
  launcher_model_set_internal_resolution(m.get(), 720);
  EXPECT_EQ(launcher_model_geometry_correction_inert(m.get()), 0);
  EXPECT_EQ(launcher_model_toggle_geometry_correction(m.get()), 0);
  EXPECT_EQ(launcher_model_geometry_correction_inert(m.get()), 0);
  // Without a resolution list the supersampling factor decides.
  const struct {
    int supersampling, inert;
  } cases[] = {{1, 1}, {2, 0}, {4, 0}};
  // s still asks for internal resolution 1, which was inert while the list was offered. The rows
  // with factors 2 and 4 expect 0, so they fail if that leftover value is still consulted.
  gi.internal_resolution_offered = 0;
  for (const auto &c : cases) {
    s.geometry_correction = 1;
    s.supersampling = c.supersampling;
    init(&s, &gi);
    EXPECT_EQ(launcher_model_geometry_correction_inert(m.get()), c.inert) << c.supersampling;
  }
  EXPECT_EQ(launcher_model_toggle_geometry_correction(nullptr), 0);
  EXPECT_EQ(launcher_model_geometry_correction_inert(nullptr), 0);
}

/* A shader needs the OpenGL presenter: choosing one selects the second
   renderer (and its id when the host names more than one). */
TEST_F(DisplayModel, AShaderChoiceSelectsTheOpenGlPresenter) {
  static const char *const kOneId[] = {"gl"};
  static const char *const kTwoIds[] = {"soft", "gl"};
  // The path is the input; stored, id and renderer are expected afterwards. Each row starts with
  // the id "old", so "old" in the result means the renderer was left alone, while "" means it was
  // switched without an id to name it. That happens with no ids and also with a single one, where
  // the renderer still becomes 1.
  const struct {
    const char *name;
    int offered;
    const char *const *ids;
    int count;
    const char *path;
    const char *stored, *id;
    int renderer;
  } cases[] = {
      {"not offered", 0, nullptr, 2, "a.glsl", "", "old", 0},
      {"labels only", 1, nullptr, 2, "a.glsl", "a.glsl", "", 1},
      {"one id", 1, kOneId, 1, "a.glsl", "a.glsl", "", 1},
      {"two ids", 1, kTwoIds, 2, "a.glsl", "a.glsl", "gl", 1},
      {"empty path", 1, kTwoIds, 2, "", "", "old", 0},
      {"null path", 1, kTwoIds, 2, nullptr, "", "old", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PelmoraLauncherCGameInfo gi = display_game();
    gi.shader_offered = c.offered;
    gi.renderer_ids = c.ids;
    gi.renderer_count = c.count;
    init(nullptr, &gi);
    // These fields are set after init because set-up puts renderer and id on the host's lists,
    // which would replace "old" before the call under test.
    m->settings.renderer = 0;
    m->settings.output_method = 0;
    std::strcpy(m->settings.renderer_id, "old");
    launcher_model_set_shader_path(m.get(), c.path);
    EXPECT_STREQ(m->settings.shader_path, c.stored);
    EXPECT_STREQ(m->settings.renderer_id, c.id);
    EXPECT_EQ(m->settings.renderer, c.renderer);
    // The output method moves together with the renderer: 2 once a shader has selected renderer 1,
    // otherwise still 0.
    EXPECT_EQ(m->settings.output_method, c.renderer ? 2 : 0);
  }
  PelmoraLauncherCGameInfo gi = display_game();
  gi.shader_offered = 1;
  init(nullptr, &gi);
  // An overlong path is cut and not refused: 600 characters become 511, followed by the terminator
  // that strlen relies on.
  launcher_model_set_shader_path(m.get(), std::string(600, 'x').c_str());
  EXPECT_EQ(std::strlen(m->settings.shader_path), 511u);
  launcher_model_clear_shader_path(m.get());
  EXPECT_STREQ(m->settings.shader_path, "");
}

}  // namespace

namespace {

/* Settings the host hands over by their table key: a switch, a choice and a
   number, each edited by kind; a key not handed over is not offered. */
TEST_F(DisplayModel, TableSettingsAreEditedByKeyAndKind) {
  PelmoraLauncherCGameInfo gi = display_game();
  PelmoraLauncherCSettings s{};
  // The initialisers are positional: key, kind, current value, lowest, highest, choice names and
  // their count. For a choice the value is an index into the names, so 1 is "crt"; the limits 10
  // and 30 matter to the number below.
  s.table[0] = PelmoraLauncherCTableSetting{"video.switch", LAUNCHER_TABLE_SWITCH, 1, 0, 0, {}, 0};
  s.table[1] = PelmoraLauncherCTableSetting{"video.choice", LAUNCHER_TABLE_CHOICE, 1, 0, 0, {"raw", "crt", "tv"}, 3};
  s.table[2] = PelmoraLauncherCTableSetting{"video.number", LAUNCHER_TABLE_NUMBER, 20, 10, 30, {}, 0};
  s.table_count = 3;
  init(&s, &gi);
  EXPECT_EQ(launcher_model_table_offered(m.get(), "video.switch"), 1);
  EXPECT_EQ(launcher_model_table_offered(m.get(), "video.other"), 0);
  launcher_model_toggle_table(m.get(), "video.switch");
  EXPECT_EQ(launcher_model_table_value(m.get(), "video.switch"), 0);
  launcher_model_cycle_table(m.get(), "video.switch");  // not a choice
  EXPECT_EQ(launcher_model_table_value(m.get(), "video.switch"), 0);

  const struct {
    const char *label;
    int value;
  } cycle[] = {{"crt", 1}, {"tv", 2}, {"raw", 0}, {"crt", 1}};
  // Each row is checked before the cycle call, so row 0 sees the value handed over, 1, and the
  // later rows see one step each: 2, then back to 0, then 1.
  for (size_t i = 0; i < std::size(cycle); i++) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(launcher_model_table_label(m.get(), "video.choice"), cycle[i].label);
    EXPECT_EQ(launcher_model_table_value(m.get(), "video.choice"), cycle[i].value);
    launcher_model_cycle_table(m.get(), "video.choice");
  }
  // The loop's fourth cycle has left the choice at 2, "tv". Index 9 is past the three names and
  // must still show the last one.
  launcher_model_set_table(m.get(), "video.choice", 9);
  EXPECT_STREQ(launcher_model_table_label(m.get(), "video.choice"), "tv");

  // The number is held between its own limits: 5 rises to 10 and 99 falls to 30. The 99 comes last
  // on purpose of order, as the label and the commit below both expect the 30 it leaves.
  for (const auto &[set, kept] : {std::pair{25, 25}, {5, 10}, {99, 30}}) {
    launcher_model_set_table(m.get(), "video.number", set);
    EXPECT_EQ(launcher_model_table_value(m.get(), "video.number"), kept) << set;
  }
  EXPECT_STREQ(launcher_model_table_label(m.get(), "video.number"), "30");

  /* A key not handed over: nothing changes, nothing shows. */
  launcher_model_toggle_table(m.get(), "video.other");
  EXPECT_EQ(launcher_model_table_value(m.get(), "video.other"), 0);
  EXPECT_STREQ(launcher_model_table_label(m.get(), "video.other"), "");
  EXPECT_EQ(launcher_model_table_offered(nullptr, "video.switch"), 0);
  EXPECT_STREQ(launcher_model_table_label(nullptr, "video.switch"), "");

  /* The commit hands the edited values back. */
  PelmoraLauncherCSettings out{};
  // The struct starts out empty, so the count and values come from the model. Entries keep their
  // positions: table[2] is still "video.number", with the clamped 30.
  launcher_model_commit(m.get(), &out);
  EXPECT_EQ(out.table_count, 3);
  EXPECT_EQ(out.table[2].value, 30);
}

}  // namespace

namespace {

/* Set-up: a stored renderer off the host's list becomes the first "OpenGL"
   one (7 with the PlayStation's three labels gives 1, not Vulkan); without
   labels any non-zero renderer is 1; with ids the stored id selects. An
   internal resolution off the list becomes the list's first value. */
TEST_F(DisplayModel, SetUpPutsTheRendererAndResolutionOnTheHostsLists) {
  static const char *const kPsx[] = {"Software", "OpenGL (Recommended)", "Vulkan"};
  static const char *const kIds[] = {"soft", "gl", "vk"};
  // With ids, the stored id decides and the stored number is not used: "vk" with number 0 gives 2,
  // and the unknown "dx" with number 2 gives entry 0, "soft", instead of keeping 2. Without ids, a
  // number on the list such as 2 is kept, and both 7 and -2 go to 1.
  const struct {
    const char *const *labels;
    const char *const *ids;
    int count, stored;
    const char *stored_id;
    int renderer;
    const char *renderer_id;
  } cases[] = {
      {kPsx, nullptr, 3, 7, "", 1, ""},   {kPsx, nullptr, 3, -2, "", 1, ""}, {kPsx, nullptr, 3, 2, "", 2, ""},
      {nullptr, nullptr, 0, 5, "", 1, ""}, {nullptr, nullptr, 0, 0, "", 0, ""}, {kPsx, kIds, 3, 0, "vk", 2, "vk"},
      {kPsx, kIds, 3, 2, "dx", 0, "soft"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    PelmoraLauncherCGameInfo gi = display_game();
    gi.renderer_labels = c.labels;
    gi.renderer_ids = c.ids;
    gi.renderer_count = c.count;
    PelmoraLauncherCSettings s{};
    s.renderer = c.stored;
    std::snprintf(s.renderer_id, sizeof s.renderer_id, "%s", c.stored_id);
    init(&s, &gi);
    EXPECT_EQ(m->settings.renderer, c.renderer);
    EXPECT_STREQ(m->settings.renderer_id, c.renderer_id);
  }
  // 960 goes to 1, the first value, although 720 is nearer. 0 and -1 are treated the same way, as
  // they are not on the list either.
  for (const auto &[stored, kept] : {std::pair{480, 480}, {960, 1}, {0, 1}, {-1, 1}}) {
    PelmoraLauncherCGameInfo gi = display_game();  // values 1, 480, 720
    PelmoraLauncherCSettings s{};
    s.internal_resolution = stored;
    init(&s, &gi);
    EXPECT_EQ(m->settings.internal_resolution, kept) << stored;
  }
}

}  // namespace
