/*
 * Draws the buttons that choose the game's medium and reports how high the optional conversion
 * button is. draw_game_panel_pickers builds the captions from the selected disc, takes file
 * patterns from medium_patterns, and hands the click to a picker; the chosen path comes back later
 * through a callback that updates the model. The built-in fallback row appears only with a note
 * that the desktop picker failed or was not found. The conversion button and its height both
 * depend on conversion_offered, so layout and drawing agree on whether it exists.
 */
#include "launcher/screens/panel_game_pick.h"

#include <imgui.h>

#include <cstdio>

#include "launcher/launcher_files.h"
#include "launcher/launcher_i18n.h"
#include "launcher/launcher_worker.h"
#include "launcher/screens/browser.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/pickers.h"
#include "launcher/screens/ui_marks.h"

namespace {

// The closing "*.*" entry lets a dump with any other extension be picked too.
const char *const kDumpPatterns[] = {"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"};

// With no patterns from either source the list stays null and the count 0; the label may be null
// as well.
struct MediumPatterns {
  const char *const *list = nullptr;
  int count = 0;
  const char *label = nullptr;
};

/* The host's medium patterns, else the profile's. */
MediumPatterns medium_patterns(const LauncherModel *m) {
  MediumPatterns p;
  // List and count come from the same source, so a count never runs past the other source's list.
  if (m->game.media_patterns && m->game.media_pattern_count > 0) {
    p.list = m->game.media_patterns;
    p.count = m->game.media_pattern_count;
  } else if (m->profile && m->profile->file_patterns && m->profile->file_pattern_count > 0) {
    p.list = m->profile->file_patterns;
    p.count = m->profile->file_pattern_count;
  }
  // The label is chosen apart from the patterns, so a host label can stand beside the profile's
  // patterns.
  p.label = m->game.media_filter_label ? m->game.media_filter_label : m->profile ? m->profile->picker_filter : nullptr;
  return p;
}

/* Whether a desktop dialog program exists (the search path is read once). */
bool native_available() {
  static const bool available = launcher_native_file_picker_available() != 0;
  return available;
}

// An offer needs both a non-empty caption and at least one of the two prepare hooks; a caption
// alone shows no button.
bool conversion_offered(const LauncherModel *m) {
  const PelmoraLauncherCGameInfo &g = m->game;
  return g.setup_action_label && *g.setup_action_label && (g.prepare_generate || g.prepare_disc);
}

void draw_conversion(LauncherModel *m, float w) {
  const PelmoraLauncherCGameInfo &g = m->game;
  if (!conversion_offered(m)) return;
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  // A running job greys the button out, so a second conversion can't be started from here.
  ImGui::BeginDisabled(m->job_running != 0);
  const bool pressed = ImGui::Button(launcher_i18n_text(g.setup_action_label), ImVec2(w, 30.0f));
  ui_item_mark("convert_dump");
  if (pressed) {
    PickRequest r = rom_pick_request(m, "Select raw disc dump to convert", kDumpPatterns,
                                     (int)(sizeof kDumpPatterns / sizeof *kDumpPatterns), "Disc dump", false);
    // The callback runs after this function has returned, so it captures the model pointer by
    // value and the model must outlive the request. A null path starts nothing.
    r.on_done = [m](const char *path) {
      if (path) launcher_model_start_prepare_disc(m, path);
    };
    ui_pick(m, std::move(r));
  }
  ImGui::EndDisabled();
  if (g.setup_action_note && *g.setup_action_note) ImGuiCompat::SetItemTooltip(g.setup_action_note);
}

}  // namespace

// The sum mirrors draw_conversion: a 6-pixel gap, a 30-pixel button and the spacing ImGui puts
// between items. With ItemSpacing.y at 4 it gives 44. Change the sizes in both places together.
float game_panel_conversion_height(const LauncherModel *m) {
  return conversion_offered(m) ? 6.0f + 30.0f + 2.0f * ImGui::GetStyle().ItemSpacing.y : 0.0f;
}

void draw_game_panel_pickers(LauncherModel *m, const LauncherTheme &t, float w) {
  const char *noun = m->game.media_noun && *m->game.media_noun ? m->game.media_noun : "ROM";
  const int slot = launcher_model_disc_selected(m);
  // Zero means the captions carry no number, which is the case with a single disc or a negative
  // slot.
  const int number = launcher_model_disc_count(m) > 1 && slot >= 0 ? launcher_model_disc_number(m, slot) : 0;
  char label[48], title[64];
  if (number > 0) {
    std::snprintf(label, sizeof label, "%s %s %d", launcher_i18n_text("Browse For"), noun, number);
    std::snprintf(title, sizeof title, "Select %s %d", noun, number);
  } else {
    std::snprintf(label, sizeof label, "%s %s", launcher_i18n_text("Browse For"), noun);
    std::snprintf(title, sizeof title, "Select %s", noun);
  }
  const MediumPatterns p = medium_patterns(m);
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  const bool browse = ImGui::Button(label, ImVec2(w, 34.0f));
  ui_item_mark("browse_medium");
  if (browse) request_rom_picker(m, title, p.list, p.count, p.label, false);

  const char *note = nullptr;
  // A forced built-in picker needs no note, and so no second button either. A failed run is tested
  // first, so its message wins over the one about a missing program.
  if (!builtin_picker_forced()) {
    if (g_native_picker_failed) note = "The desktop file picker could not run.";
    else if (!native_available()) note = "No desktop file picker (zenity/kdialog) found.";
  }
  if (note) {
    ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text(note));
    char builtin[64];
    std::snprintf(builtin, sizeof builtin, "%s %s (built-in)", launcher_i18n_text("Browse For"), noun);
    const bool pressed = ImGui::Button(builtin, ImVec2(w, 28.0f));
    ui_item_mark("browse_medium_builtin");
    if (pressed) {
      std::snprintf(title, sizeof title, "Select %s", noun);
      // This request goes straight to open_builtin_picker and stores the path with
      // launcher_model_set_rom, while the button above goes through request_rom_picker.
      PickRequest r = rom_pick_request(m, title, p.list, p.count, p.label, false);
      r.on_done = [m](const char *path) {
        if (path) launcher_model_set_rom(m, path);
      };
      open_builtin_picker(m, std::move(r));
    }
  }
  draw_conversion(m, w);
  // An empty message draws nothing. The text is passed through "%s", so a percent sign in it is
  // not read as a format.
  if (m->job_error[0]) {
    ImGui::PushStyleColor(ImGuiCol_Text, t.warn);
    ImGui::TextWrapped("%s", m->job_error);
    ImGui::PopStyleColor();
  }
}
