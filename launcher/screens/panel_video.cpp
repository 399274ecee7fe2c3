// The display panel of the settings page: window size, renderer and internal
// resolution with the host's notes, fullscreen, filters, antialiasing, movie
// filtering, perspective textures, screen model, scanlines, geometry
// correction and its CPU mode, vsync, low-latency input and rewind. Every
// control edits the live settings through the model; the host writes them
// after PLAY.
#include <imgui.h>

#include <string>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/shader_presets.h"
#include "launcher/screens/ui_marks.h"

namespace {

// Each row hands row_label_right the same width it gives the control that follows, so changing one
// of the two means changing the other.
constexpr float kControlW = 150.0f, kButtonH = 30.0f;

// Pairs the number stored in the settings with its English label; the label is translated only
// when drawn, so the stored value does not depend on the language.
struct Choice {
  int value;
  const char *label;
};
const Choice kFullscreenChoices[] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
// List order is display order, not numeric order: the first entry, Off, stores 2. Entries may be
// moved, but their values must keep matching what launcher_model_set_vsync takes. The callers pass
// the entry count as a literal 3.
const Choice kVsync[] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}};

// Null or empty text draws nothing, so callers can pass the model's note without testing it first.
void note(const char *text, const LauncherTheme &t) {
  if (!text || !*text) return;
  ImGui::PushStyleColor(ImGuiCol_Text, t.text_dim);
  // The text goes through "%s" because a note containing a percent sign would otherwise be read as
  // a format string.
  ImGui::TextWrapped("%s", launcher_i18n_text(text));
  ImGui::PopStyleColor();
}

// Returns true in the frame of the click and changes nothing itself; the caller applies the
// change. Callers attach a tooltip right after the call, so the button has to stay the last item
// drawn here.
bool row_button(const char *label, const char *id, const char *text, const LauncherTheme &t) {
  row_label_right(label, t, kControlW);
  // ImGui derives a button's identity from its text, and the text here is the current value.
  // Without the pushed id, two rows both reading "Off" would share one identity.
  ImGui::PushID(id);
  const bool clicked = ImGui::Button(launcher_i18n_text(text), ImVec2(kControlW, kButtonH));
  ImGui::PopID();
  ui_item_mark(id);
  return clicked;
}

/* `id` is "##name"; the control is marked as "name". */
bool row_check(const char *label, const char *id, int value, const LauncherTheme &t) {
  row_label_right(label, t, ImGui::GetFrameHeight());
  // The checkbox flips only this local copy. The setting itself changes when the caller acts on
  // the returned click.
  bool on = value != 0;
  const bool clicked = ImGui::Checkbox(id, &on);
  // Skips the two hash signs, so "##scanlines" is marked as "scanlines"; an id without that prefix
  // would lose its first two letters.
  ui_item_mark(id + 2);
  return clicked;
}

/* A switch the host keeps by its settings-table key, drawn when offered. */
bool row_table_switch(LauncherModel *m, const char *key, const char *label, const LauncherTheme &t) {
  // The result says whether the row was drawn, not whether it was clicked. Callers test it before
  // asking about hover, because with no row drawn the last item belongs to some earlier control.
  if (!launcher_model_table_offered(m, key)) return false;
  row_label_right(label, t, ImGui::GetFrameHeight());
  bool on = launcher_model_table_value(m, key) != 0;
  // Each of these rows uses the same "##switch" label, so the key is what keeps their identities
  // apart.
  ImGui::PushID(key);
  if (ImGui::Checkbox("##switch", &on)) launcher_model_toggle_table(m, key);
  ImGui::PopID();
  ui_item_mark(key);
  return true;
}

// The renderer combo: wide enough for its longest label and the arrow, at
// least kControlW.
float renderer_combo_width(LauncherModel *m) {
  float widest = 0.0f;
  for (int i = 0; i < launcher_model_renderer_count(m); i++) {
    const float w = ImGui::CalcTextSize(launcher_model_renderer_label_at(m, i)).x;
    widest = w > widest ? w : widest;
  }
  // Adds padding on both sides and a square arrow as tall as the frame. With a widest label of
  // 180, padding 4 and frame height 20 the result is 208; a widest label of 60 gives 88, which is
  // raised to 150.
  const float w = widest + 2.0f * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight();
  return w > kControlW ? w : kControlW;
}

void row_renderer(LauncherModel *m, const LauncherTheme &t) {
  const float width = renderer_combo_width(m);
  row_label_right("Renderer", t, width);
  ImGui::SetNextItemWidth(width);
  const bool open = ImGui::BeginCombo("##renderer", launcher_model_renderer_label(m));
  // Marked before the list is filled, while the combo itself is still the last item.
  ui_item_mark("renderer");
  if (open) {
    for (int i = 0; i < launcher_model_renderer_count(m); i++) {
      const char *label = launcher_model_renderer_label_at(m, i);
      // Entries with an empty label are left out but keep their index. If entry 1 is empty, the
      // list shows 0 and 2, and these are also the numbers stored and marked.
      if (!*label) continue;
      ImGui::PushID(i);
      if (ImGui::Selectable(label, i == m->settings.renderer)) launcher_model_set_renderer(m, i);
      ui_item_mark(("renderer_" + std::to_string(i)).c_str());
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  ImGuiCompat::SetItemTooltip(launcher_model_renderer_label(m));
  note(launcher_model_renderer_note(m), t);
}

void row_internal_resolution(LauncherModel *m, const LauncherTheme &t) {
  row_label_right("Internal resolution", t, kControlW);
  ImGui::SetNextItemWidth(kControlW);
  const bool open = ImGui::BeginCombo("##internal_resolution", launcher_model_internal_resolution_label(m));
  ui_item_mark("internal_resolution");
  if (open) {
    // This is a position in the list, not the stored setting. A click therefore looks up the value
    // at that position before calling the setter, whereas the renderer row stores the position
    // directly.
    const int current = launcher_model_internal_resolution_index(m);
    for (int i = 0; i < launcher_model_internal_resolution_count(m); i++) {
      const char *label = launcher_model_internal_resolution_label_at(m, i);
      if (!*label) continue;
      // Separates entries by position, so two equal labels would still be distinct items.
      ImGui::PushID(i);
      if (ImGui::Selectable(label, i == current))
        launcher_model_set_internal_resolution(m, launcher_model_internal_resolution_value_at(m, i));
      ui_item_mark(("internal_resolution_" + std::to_string(i)).c_str());
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip(
        "Renders the game at this height, not an upscale.\nCost grows with the square of the scale.\n"
        "Match display uses your monitor's full resolution.\nApplies when the game starts.\n"
        "Netplay: your view only; other players are unaffected.");
  note(launcher_model_internal_resolution_note(m), t);
}

/* `id` is "##name": the combo is marked "name", its items "name_VALUE". */
void row_choices(const char *label, const char *id, const Choice *choices, int count, int current,
                 const LauncherTheme &t, void (*set)(LauncherModel *, int), LauncherModel *m) {
  // Stays empty when the current value matches no entry, so an unexpected setting shows a blank
  // combo instead of a wrong choice.
  const char *preview = "";
  for (int i = 0; i < count; i++)
    if (choices[i].value == current) preview = choices[i].label;
  row_label_right(label, t, kControlW);
  ImGui::SetNextItemWidth(kControlW);
  const bool open = ImGui::BeginCombo(id, launcher_i18n_text(preview));
  ui_item_mark(id + 2);
  if (open) {
    for (int i = 0; i < count; i++) {
      // No id is pushed per entry, so the translated labels serve as identities and must differ
      // within one list.
      if (ImGui::Selectable(launcher_i18n_text(choices[i].label), choices[i].value == current))
        set(m, choices[i].value);
      // For "##vsync_mode" and the value 2 the mark is "vsync_mode_2": it carries the stored
      // value, not the position, so reordering the list does not rename it.
      ui_item_mark((std::string(id + 2) + "_" + std::to_string(choices[i].value)).c_str());
    }
    ImGui::EndCombo();
  }
}

void draw_rewind_rows(LauncherModel *m, const LauncherTheme &t) {
  if (row_check("Rewind", "##rewind_enabled", m->settings.rewind_enabled, t)) launcher_model_toggle_rewind_enabled(m);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip(
        "Rewind the last few seconds of play (F8, or Select+R3).\nOff by default: it keeps whole-machine "
        "snapshots in memory,\nwhich costs hundreds of MB and a capture every few frames.\nTurning it off "
        "frees that immediately.");
  // The two rows below stay visible but greyed while rewind is off. EndDisabled runs on every
  // path, as ImGui requires the pair to balance.
  ImGui::BeginDisabled(!m->settings.rewind_enabled);
  if (row_button("Rewind buffer", "rewind_depth", launcher_model_rewind_depth_label(m), t))
    launcher_model_cycle_rewind_depth(m);
  ImGuiCompat::SetItemTooltip(
      "How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nEach one is a few MB of "
      "machine state.\nTakes effect on the next launch.");
  if (row_button("Rewind interval", "rewind_interval", launcher_model_rewind_interval_label(m), t))
    launcher_model_cycle_rewind_interval(m);
  ImGuiCompat::SetItemTooltip(
      "Frames between rewind snapshots (1 / 4 / 8 / 12 / 15).\nFMV still densifies toward 4 "
      "when this is sparser.\nTakes effect on the next launch.");
  ImGui::EndDisabled();
}

// The game info decides which rows exist, and the settings are read through a reference, so a row
// further down tests the value as it stands after the rows above have run.
void draw_display_controls(LauncherModel *m, const LauncherTheme &t) {
  const PelmoraLauncherCGameInfo &g = m->game;
  PelmoraLauncherCSettings &s = m->settings;
  eyebrow_tracked("DISPLAY");
  // The offer is tested first because row_button draws as it is evaluated; with the operands
  // swapped, the row would appear even when it is not offered.
  if (g.window_size_offered && row_button("Window size", "window_size", launcher_model_window_size_label(m), t))
    launcher_model_cycle_window_size(m);
  if (launcher_model_renderer_offered(m)) row_renderer(m, t);
  if (launcher_model_internal_resolution_offered(m)) row_internal_resolution(m, t);
  row_choices("Fullscreen", "##fullscreen", kFullscreenChoices, 3, s.fullscreen, t, launcher_model_set_fullscreen, m);
  if (g.texture_filter_offered) {
    if (row_button("Texture filtering", "texture_filter", launcher_model_texture_filter_label(m), t))
      launcher_model_toggle_texture_filter(m);
  }
  if (g.antialiasing_offered && row_button("Antialiasing", "antialiasing", launcher_model_aa_label(m), t))
    launcher_model_cycle_aa(m);
  if (g.fmv_filter_offered) {
    // The filter can be changed when antialiasing is on, or when the host offers no antialiasing
    // switch at all. Only an offered switch standing at 0 locks the row.
    if (!g.antialiasing_offered || s.antialiasing != 0) {
      if (row_button("FMV filtering", "fmv_filter", launcher_model_fmv_filter_label(m), t))
        launcher_model_cycle_fmv_filter(m);
    } else {
      // The locked row shows a fixed "Nearest" and calls no setter, so the stored filter is kept
      // and shows again once antialiasing is back on.
      row_label_right("FMV filtering", t, kControlW);
      ImGui::PushID("fmv_filter");
      ImGui::BeginDisabled();
      ImGui::Button(launcher_i18n_text("Nearest"), ImVec2(kControlW, kButtonH));
      ImGui::EndDisabled();
      ImGuiCompat::SetItemTooltip("Antialiasing is off, so video is presented with hard pixels.");
      ImGui::PopID();
    }
  }
  draw_shader_row(m, t);
  if (g.perspective_offered) {
    if (row_check("Perspective textures", "##persptex", s.perspective_texturing, t))
      launcher_model_toggle_perspective_texturing(m);
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip(
          "Interpolates textures with perspective, which stops large floors and walls from warping as "
          "the camera moves.\n\nApplied only to polygons the runtime can prove came from the 3D "
          "pipeline, so 2D art and menus are left alone.");
  }
  if (g.screen_kind_offered) {
    // Drawn by hand because row_button is fixed to kControlW and this control is 220 wide; label
    // and button must both use that width.
    row_label_right("Screen model", t, 220.0f);
    ImGui::PushID("screen_kind");
    if (ImGui::Button(launcher_i18n_text(launcher_model_screen_kind_label(m)), ImVec2(220.0f, kButtonH)))
      launcher_model_cycle_screen_kind(m);
    ImGui::PopID();
    ui_item_mark("screen_kind");
  }
  if (g.scanlines_offered) {
    if (row_check("Scanlines", "##scanlines", s.scanlines, t)) launcher_model_toggle_scanlines(m);
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip(
          "Darkens the gaps between display lines for a CRT look.\nApplied at the console's own "
          "scanline pitch; cleanest when the\nwindow is at least twice the console's line count tall.");
    // The strength row exists only while scanlines are on, so switching them changes the height of
    // the panel.
    if (s.scanlines) {
      row_label_right("Scanline strength", t, kControlW);
      ImGui::PushID("scanline_strength");
      // The slider edits a whole-percent copy, and the model is told only when it moves. The
      // slider starts at 1, which leaves switching the effect off to the checkbox.
      int pct = launcher_model_scanline_strength_pct(m);
      ImGui::SetNextItemWidth(kControlW);
      if (ImGui::SliderInt("##scanline_strength", &pct, 1, 100, "%d%%"))
        launcher_model_set_scanline_strength_pct(m, pct);
      ui_item_mark("scanline_strength");
      ImGui::PopID();
    }
  }
  // Geometry correction has no offer flag of its own: it appears together with perspective
  // textures.
  if (g.perspective_offered) {
    if (row_check("Geometry correction", "##geometry_correction", s.geometry_correction, t))
      launcher_model_toggle_geometry_correction(m);
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip(
          "Keeps the sub-pixel positions of 3D vertices, which stops polygons from wobbling and\n"
          "seams from opening as they move.\n\nVisible above the native internal resolution.");
    if (launcher_model_geometry_correction_inert(m)) note("Geometry correction shows above the native resolution.", t);
    if (row_table_switch(m, "video.pgxp_cpu_mode", "Correct CPU-moved vertices", t) && ImGui::IsItemHovered())
      ImGui::SetTooltip(
          "Also keeps the precise positions through the CPU's own arithmetic, for games that move\n"
          "projected vertices outside the geometry engine. Costs some speed.");
  }
  if (g.vsync_offered) {
    row_choices("VSync", "##vsync_mode", kVsync, 3, s.vsync, t, launcher_model_set_vsync, m);
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip(
          "On: the swap waits for the panel \xe2\x80\x94 no tearing.\nOff: swap immediately \xe2\x80\x94 "
          "lowest display latency, may tear.\nAdaptive: vsync while the game keeps up, immediate when "
          "it drops below the refresh rate.\n\nThe runtime still paces frames to the console's own rate "
          "either way, so Off does not run the game fast.");
  }
  // This row depends on the settings table rather than on a flag in the game info, so it is tested
  // outside the blocks above.
  if (row_table_switch(m, "video.low_latency_input", "Low-latency input", t) && ImGui::IsItemHovered())
    ImGui::SetTooltip(
        "Reads the pads again just before the game's frame starts, after the wait\nfor the display, "
        "so a press reaches the game a frame sooner.");
  if (g.rewind_offered) draw_rewind_rows(m, t);
}

}  // namespace

void panel_video_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  // settings_panel_end is called only after a begin that returned true; the early return must stay
  // ahead of both drawing and end.
  if (!settings_panel_begin("disp")) return;
  draw_display_controls(m, t);
  settings_panel_end(t);
}
