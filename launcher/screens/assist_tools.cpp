/* The host shortcuts' tables (the assist-tools page and the controller
   view's region): each shortcut's key and, when player 1's pad is plugged
   in on the PlayStation, its pad chord; a click starts the capture the
   frame loop completes. */
#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/launcher_text.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/window/launcher_capture_input.h"

namespace {

// A model without a profile counts as not being a PlayStation.
bool is_psx(const LauncherModel *m) {
  return m->profile && std::strcmp(m->profile->id, "psx") == 0;
}

/* An SDL gamepad button's name; "?" for one SDL does not name. */
const char *button_name(int b) {
  const char *n = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)b);
  return n && *n ? n : "?";
}

/* The label of a pad code: a button, a stick or trigger direction, or the
   buttons of a chord joined by " + "; "(unbound)" for 0 or a code of none. */
void pad_code_label(int code, char *buf, size_t size) {
  // Codes 1 to 26 are SDL button numbers plus one, so code 1 is button 0, "a".
  if (code >= 1 && code <= 26) {
    safe_copy(buf, size, button_name(code - 1));
  } else if (code >= 100 && code <= 111) {
    // Two codes per axis, even for minus and odd for plus: 103 gives axis 1 and '+', so "lefty+".
    const char *a = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)((code - 100) / 2));
    std::snprintf(buf, size, "%s%c", a && *a ? a : "axis", code & 1 ? '+' : '-');
  } else if (code > 1000) {
    buf[0] = '\0';
    // Above 1000 the rest is a bit mask of buttons: 1003 leaves 3, bits 0 and 1, so "a + b".
    const int bits = code - 1000;
    for (int b = 0; b < 31; b++) {
      if (!(bits >> b & 1)) continue;
      // Measured again for each button. A label that is too long is truncated but stays
      // terminated, so used remains below size and the space left is at least 1.
      const size_t used = std::strlen(buf);
      std::snprintf(buf + used, size - used, "%s%s", used ? " + " : "", button_name(b));
    }
  } else {
    safe_copy(buf, size, "(unbound)");
  }
}

/* The label of a host shortcut's key (an SDL scancode). */
const char *key_label(int code) {
  // Code 0, codes out of range and scancodes without a name all read as unbound.
  const char *n = code >= 1 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName((SDL_Scancode)code) : nullptr;
  return n && *n ? n : "(unbound)";
}

/* How one of the two tables looks. */
struct ShortcutTable {
  // Names the ImGui table and also ends up in each button's ID, so the page and the region must
  // use different ones.
  const char *id;
  bool fixed; /* fixed column widths (the page) or stretched (the region) */
  // Passed to ImGui as the button width; a negative value stretches the button to the right edge
  // of its cell.
  float button_w;
  const char *key_prompt, *pad_prompt;
};

// Lists one row per shortcut with a button for the key and, where available, one for the pad. A
// click only starts a capture; the new binding shows up once the settings hold it.
void draw_shortcut_table(LauncherModel *m, const LauncherTheme &t, const ShortcutTable &v) {
  // Asked once per call so that the column count, the column setup and the cells of every row
  // agree.
  const bool pad_column = assist_pad_column_available(m);
  const ImGuiTableFlags flags =
      ImGuiTableFlags_RowBg | (v.fixed ? ImGuiTableFlags_SizingFixedFit : ImGuiTableFlags_SizingStretchProp);
  if (ImGui::BeginTable(v.id, pad_column ? 3 : 2, flags)) {
    const ImGuiTableColumnFlags kind = v.fixed ? ImGuiTableColumnFlags_WidthFixed : ImGuiTableColumnFlags_WidthStretch;
    ImGui::TableSetupColumn("Action", kind, v.fixed ? 150.0f : 1.1f);
    ImGui::TableSetupColumn("Keyboard", kind, v.fixed ? 180.0f : 1.0f);
    if (pad_column) ImGui::TableSetupColumn("Controller", kind, v.fixed ? 180.0f : 1.0f);
    ImGui::TableHeadersRow();
    for (int row = 0; row < m->game.shortcut_count; row++) {
      // Marks the row being captured; capture_from_pad then decides which of its two buttons shows
      // the prompt.
      const bool mine = m->capturing && m->capture_assist && m->capture_index == row;
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(m->game.shortcut_labels[row]);
      ImGui::TableNextColumn();
      char text[160], mark[32];
      // ImGui hides what follows "##" but uses it for the ID. Without the table name, column
      // letter and row, all "(unbound)" buttons would share one ID.
      std::snprintf(text, sizeof text, "%s##%s_k%d", mine && !m->capture_from_pad ? v.key_prompt
                                                     : key_label(m->settings.assist_key_chord[row]), v.id, row);
      std::snprintf(mark, sizeof mark, "assist_key_%d", row);
      // The last argument selects the device: 0 here for the keyboard, 1 below for the pad.
      if (marked_button(text, ImVec2(v.button_w, 0.0f), mark)) launcher_model_begin_assist_capture(m, row, 0);
      if (!pad_column) continue;
      ImGui::TableNextColumn();
      char label[112];
      assist_pad_label(m, m->settings.assist_pad_chord[row], label);
      std::snprintf(text, sizeof text, "%s##%s_p%d", mine && m->capture_from_pad ? v.pad_prompt : label, v.id, row);
      std::snprintf(mark, sizeof mark, "assist_pad_%d", row);
      if (marked_button(text, ImVec2(v.button_w, 0.0f), mark)) launcher_model_begin_assist_capture(m, row, 1);
    }
    ImGui::EndTable();
  }
  // The column is missing only on the PlayStation, for one of two reasons: source 2 means a
  // gamepad is chosen but was not found, and any other source means none is chosen.
  if (pad_column)
    draw_assist_pad_chord_hint(m, t);
  else
    ImGui::TextColored(t.text_dim, "%s",
                       m->settings.player_source[0] == 2
                           ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                           : "Controller shortcuts hidden: set Player 1's input source to a gamepad.");
}

// Both are needed, as the table indexes the labels up to the count.
bool shortcuts_listed(const LauncherModel *m) {
  return m->game.shortcut_count > 0 && m->game.shortcut_labels;
}

}  // namespace

// The condition applies to the PlayStation alone; other systems, and a null model, get the pad
// column. There player 1's source must be a gamepad and one of the present pads must match the
// model.
bool assist_pad_column_available(const LauncherModel *m) {
  if (!m || !is_psx(m)) return true;
  if (m->settings.player_source[0] != 2) return false;
  int count = 0;
  const LauncherPadInfo *pads = launcher_capture_pads(&count);
  for (int i = 0; i < count; i++) {
    // Either match is enough. A zero instance id or an empty GUID counts as not set and is
    // skipped, so it cannot match a pad by accident.
    if (m->pad_instance_id[0] && pads[i].instance_id == m->pad_instance_id[0]) return true;
    if (m->settings.pad_guid[0][0] && std::strcmp(pads[i].guid, m->settings.pad_guid[0]) == 0) return true;
  }
  return false;
}

// Writes up to 112 bytes, so buf must have that much room. On the PlayStation a single input is
// shown with Select, code 1 as "select + a", while the chord 1003 stays "a + b".
void assist_pad_label(const LauncherModel *m, int code, char *buf) {
  // At most 95 characters, which with the 9 of "select + " still fit in 112 bytes.
  char plain[96];
  pad_code_label(code, plain, sizeof plain);
  if (m && is_psx(m) && code >= 1 && code <= 999)
    std::snprintf(buf, 112, "select + %s", plain);
  else
    safe_copy(buf, 112, plain);
}

void draw_assist_pad_chord_hint(const LauncherModel *m, const LauncherTheme &t) {
  if (!m || !is_psx(m)) return;
  // The first single-input binding found is enough, so the hint appears at most once.
  for (int i = 0; i < m->game.shortcut_count; i++) {
    const int code = m->settings.assist_pad_chord[i];
    if (code >= 1 && code <= 999) {
      ImGui::TextColored(t.text_dim, "Single-button shortcuts fire with Select held; capture two buttons together "
                                     "for a chord without Select.");
      return;
    }
  }
}

void draw_assist_binds_region(LauncherModel *m, const LauncherTheme &t) {
  if (!shortcuts_listed(m)) return;
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  ImGui::TextColored(t.accent_text, "HOST SHORTCUTS");
  ImGui::SameLine();
  ImGui::TextColored(t.text_dim, "(keyboard and controller)");
  // Stretched columns with buttons filling their cells, so the table follows the width of the
  // region around it.
  draw_shortcut_table(m, t, {"controller_assist_binds", false, -FLT_MIN, "[ key... ]", "[ button... ]"});
  if (m->capturing && m->capture_assist)
    ImGui::TextColored(t.warn, "Listening... (Esc cancels, Backspace unbinds)");
}

// The page shows the note first, then the speed slider and the shortcuts, each only if the game
// provides for it.
void draw_assist_tools(LauncherModel *m, const LauncherTheme &t) {
  ImGui::BeginChild("assist_tools_page", ImVec2(0.0f, 0.0f), true);
  eyebrow_tracked("ASSIST TOOLS / CHEATS");
  ImGui::PushTextWrapPos(0.0f);
  // Passed as an argument and not as the format, so a percent sign in the game's note prints as it
  // is.
  ImGui::TextColored(t.text_dim, "%s",
                     m->game.assist_note && *m->game.assist_note
                         ? m->game.assist_note
                         : "This optional host mode enables game-specific convenience features. The game window "
                           "should disclose when it is active.");
  ImGui::PopTextWrapPos();
  // Equal limits leave nothing to choose, so the slider is left out. It writes straight into the
  // settings.
  if (m->game.fast_forward_min < m->game.fast_forward_max) {
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    ImGui::TextColored(t.accent_text, "FAST-FORWARD SPEED");
    ImGui::TextColored(t.text_dim, "Target emulation speed while Fast-forward is held or latched.");
    ImGui::SetNextItemWidth(360.0f);
    ImGui::SliderInt("##assist_fast_forward_speed", &m->settings.fast_forward_speed, m->game.fast_forward_min,
                     m->game.fast_forward_max, "%dx");
  }
  if (m->game.assist_offered) {
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    if (shortcuts_listed(m)) {
      ImGui::TextColored(t.accent_text, "HOST SHORTCUTS");
      ImGui::TextColored(t.text_dim, "Press a controller button or chord.");
      draw_shortcut_table(m, t, {"assist_binds", true, 170.0f, "[ press a key... ]", "[ press a button... ]"});
    }
    // Stands outside the list's condition, so it is offered even when no shortcuts are listed.
    if (marked_button("Reset Host Shortcuts", ImVec2(0.0f, 0.0f), "assist_reset")) launcher_model_reset_assist_bindings(m);
    if (m->capturing && m->capture_assist)
      ImGui::TextColored(t.warn, "Listening... (Esc cancels, Backspace unbinds)");
  }
  // ImGui needs this call whatever BeginChild returned, so no path may leave the function before
  // it.
  ImGui::EndChild();
}
