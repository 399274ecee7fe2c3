/* The binding table of every profile other than the PlayStation: the
   profile's controls in cells, one or two key slots each (or the pad input
   of a gamepad player where the profile edits pads), and the automatic
   mapping walk that captures every cell in turn. */
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_binds_other.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/window/launcher_capture_input.h"

namespace {

/* The walk's next cell and its player; both -1 when idle. The Escape count
   seen last stops the walk when a new Escape comes. */
int s_automap_i = -1, s_automap_player = -1;
int s_automap_escapes;
/* The frame and player the labels were last read for. */
int s_refreshed_frame = -2, s_refreshed_player = -1;

// Clears only the walk's own state. A capture already begun goes on until it finishes or is
// cancelled separately.
void end_walk() {
  s_automap_i = s_automap_player = -1;
}

// The table's shape for one frame, worked out by table_of and then shared by the cells, the walk
// and the status line so that they agree on the order of controls.
struct Table {
  int cells, columns, slots;
  bool pad_mode;
  float label_w, button_w;
  const LauncherBindLayout *layout; /* null: cell k is control k */
};

int control_of(const Table &tb, int cell) {
  if (!tb.layout) return cell;
  const LauncherBindLayout &l = *tb.layout;
  // Cells are numbered along the rows, but the order list runs down the columns. With 2 columns
  // and 3 rows, cell 3 is row 1, column 1, so it reads entry 1 + 3 * 1 = 4.
  return l.order[(cell / l.columns) + l.rows * (cell % l.columns)];
}

const char *control_name(const LauncherModel *m, int control) {
  return control >= 0 && control < m->profile->pad_button_count ? m->profile->pad_buttons[control].label : "?";
}

Table table_of(const LauncherModel *m, int player) {
  Table tb{};
  const LauncherSystemProfile *prof = m->profile;
  tb.cells = launcher_model_active_button_count(m, player);
  tb.slots = std::max(1, prof->key_slots);
  // Pad cells need a profile that edits pads, a gamepad player (source 2) and a non-empty GUID;
  // otherwise the key slots are shown.
  tb.pad_mode = prof->pad_bind_editor && m->settings.player_source[player] == 2 && m->settings.pad_guid[player][0];
  if (tb.pad_mode) tb.slots = 1;
  float widest = 0.0f;
  for (int c = 0; c < tb.cells; c++) widest = std::max(widest, ImGui::CalcTextSize(control_name(m, c)).x);
  tb.label_w = std::max(70.0f, widest + 20.0f);
  tb.button_w = tb.slots == 1 ? 160.0f : 118.0f;
  // The label, its buttons, the 6 pixel gap and a 16 pixel margin. With the minimum label of 70,
  // one slot needs 246 pixels and two need 328, so 1000 free pixels hold four or three columns.
  const float column_w = tb.slots == 1 ? tb.label_w + 160.0f + 16.0f : tb.label_w + 118.0f + 6.0f + 118.0f + 16.0f;
  const LauncherBindLayout *l = prof->bind_layout;
  // The profile's layout is used only when its grid has exactly as many places as there are cells.
  // Otherwise the columns follow the free width and the cells keep the control order.
  if (l && l->columns > 0 && l->columns * l->rows == tb.cells) {
    tb.layout = l;
    tb.columns = l->columns;
  } else {
    tb.columns = std::clamp((int)(ImGui::GetContentRegionAvail().x / column_w), 1, 4);
  }
  return tb;
}

void capture_button(LauncherModel *m, const LauncherTheme &t, const char *label, bool listening, float width,
                    const char *mark, void (*start)(LauncherModel *, int, int), int control, int slot) {
  char text[80];
  std::snprintf(text, sizeof text, "%s##%s", label, mark);
  // The flag is passed by value, so a click that starts a capture cannot unbalance this push and
  // the pop below; the highlight follows in the next frame.
  if (listening) ImGui::PushStyleColor(ImGuiCol_Button, t.accent);
  if (ImGui::Button(text, ImVec2(width, 0.0f))) start(m, control, slot);
  if (listening) ImGui::PopStyleColor();
  ui_item_mark(mark);
}

void start_pad(LauncherModel *m, int control, int) {
  launcher_model_begin_pad_capture(m, control);
}

void start_key(LauncherModel *m, int control, int slot) {
  launcher_model_begin_capture_slot(m, control, slot);
}

void draw_cell(LauncherModel *m, const LauncherTheme &t, const Table &tb, int player, int control) {
  const char *name = control_name(m, control);
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(t.text_dim, "%s", name);
  // The spacing fills the label up to the common width, so the buttons line up. At least 6 pixels
  // stay between them.
  ImGui::SameLine(0.0f, std::max(6.0f, tb.label_w - ImGui::CalcTextSize(name).x));
  char mark[32];
  if (tb.pad_mode) {
    const bool listening = m->capturing && m->capture_from_pad && m->capture_index == control;
    std::snprintf(mark, sizeof mark, "gbind_pad_%d", control);
    capture_button(m, t, listening ? "[ press a button... ]" : m->pad_label[player][control], listening, tb.button_w,
                   mark, start_pad, control, 0);
    return;
  }
  for (int slot = 0; slot < tb.slots; slot++) {
    if (slot) ImGui::SameLine(0.0f, 6.0f);
    const bool listening =
        m->capturing && !m->capture_from_pad && m->capture_index == control && m->capture_slot == slot;
    const char *label = slot ? m->key2_label[player][control] : m->key_label[player][control];
    std::snprintf(mark, sizeof mark, "gbind_%d_%d", control, slot);
    capture_button(m, t, listening ? "[ press a key... ]" : label, listening, tb.button_w, mark, start_key, control,
                   slot);
  }
}

/* One frame of the walk running for `player`. */
void step_walk(LauncherModel *m, const Table &tb, int player) {
  // Escape is tested before the capture state. A cancelled capture also leaves nothing capturing,
  // and the walk would otherwise take that for a finished cell and move on.
  if (launcher_capture_escape_count() != s_automap_escapes) {
    end_walk();
    return;
  }
  if (m->capturing) return;
  const int instance = m->pad_instance_id[player];
  // A button still held from the last cell would be captured for the next one too, so the walk
  // waits until the pad is at rest. Without an instance id there is nothing to wait for.
  if (tb.pad_mode && instance && !launcher_capture_pad_at_rest(instance)) return;
  // The end is noticed only after the last capture is over, because the index already equals the
  // cell count while that capture runs.
  if (s_automap_i >= tb.cells) {
    end_walk();
    return;
  }
  // The index moves on as the capture begins, so during a capture the cell being mapped is the
  // index minus one.
  const int control = control_of(tb, s_automap_i++);
  if (tb.pad_mode)
    launcher_model_begin_pad_capture(m, control);
  else
    launcher_model_begin_capture_slot(m, control, 0);
}

void draw_walk_controls(LauncherModel *m, const LauncherTheme &t, const Table &tb, int player) {
  const bool walking = s_automap_player == player && s_automap_i >= 0;
  if (!walking) {
    if (marked_button("Auto Map All", ImVec2(0.0f, 0.0f), "automap")) {
      // A capture started by hand is dropped first; step_walk would otherwise wait for it before
      // mapping the first cell.
      launcher_model_cancel_capture(m);
      s_automap_i = 0;
      s_automap_player = player;
      // Only an Escape pressed after this moment stops the walk, since the count is compared with
      // this starting value.
      s_automap_escapes = launcher_capture_escape_count();
    }
  } else if (marked_button("Cancel Auto Map", ImVec2(0.0f, 0.0f), "automap_cancel")) {
    end_walk();
    launcher_model_cancel_capture(m);
  }
  ImGui::SameLine();
  if (marked_button("Reset to Defaults", ImVec2(0.0f, 0.0f), "binds_reset")) launcher_binds_reset_player(m, player + 1);
  // The index is tested again because the cancel button above may have ended the walk after
  // `walking` was read.
  if (walking && s_automap_i >= 0) {
    const int instance = m->pad_instance_id[player];
    if (tb.pad_mode && instance && !m->capturing && !launcher_capture_pad_at_rest(instance)) {
      ImGui::TextColored(t.warn, "Auto Map - release the controller to continue");
    } else if (s_automap_i > 0) {
      // The index is one past the current cell, so it serves as a number counted from one: while
      // cell 0 is captured it is 1, shown as "1/12" in a table of 12.
      ImGui::TextColored(t.accent, "Auto Map %d/%d - press %s%s", s_automap_i, tb.cells,
                         control_name(m, control_of(tb, s_automap_i - 1)), tb.pad_mode ? " on the controller" : "");
    }
    ui_item_mark("automap_status");
  } else if (m->capturing) {
    ImGui::TextColored(t.warn, "Listening... (Esc cancels, Backspace unbinds)");
  }
}

}  // namespace

// True for a walk of whichever player. A walk moves on only while its own player's table is drawn,
// so it can be running yet stand still.
bool generic_binds_walk_running() {
  return s_automap_i >= 0;
}

void draw_generic_binds(LauncherModel *m, const LauncherTheme &t, int player) {
  const int frame = ImGui::GetFrameCount();
  // The labels are read again when the player changes or the table was not drawn in the frame
  // before. Drawn in frames 100 and 101 it keeps them; drawn next in frame 150 it refreshes.
  if (s_refreshed_player != player || s_refreshed_frame != frame - 1) launcher_binds_refresh(m);
  s_refreshed_player = player;
  s_refreshed_frame = frame;
  const Table tb = table_of(m, player);
  // Stepping before the cells are drawn lets a newly started capture show its prompt in this same
  // frame.
  if (s_automap_player == player && s_automap_i >= 0) step_walk(m, tb, player);
  ImGui::TextColored(t.accent_text, "%s - PLAYER %d",
                     m->profile->pad_bind_editor ? "INPUT BINDINGS" : "KEYBOARD BINDINGS", player + 1);
  if (ImGui::BeginTable("binds", tb.columns, ImGuiTableFlags_SizingFixedFit)) {
    for (int k = 0; k < tb.cells; k++) {
      ImGui::TableNextColumn();
      ImGui::PushID(k);
      draw_cell(m, t, tb, player, control_of(tb, k));
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  draw_walk_controls(m, t, tb, player);
}
