/* The controller configuration view: the current player's input source and
   dead zone, the regions the host and profile offer (controller pak, mouse,
   motion, 3D camera, light gun) and a binding table of the profile's
   controls; a click starts a capture that the frame loop completes. A
   PlayStation gamepad player's pad can be forgotten, renamed or saved with
   the player's dead zone. */
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_binds_other.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"

namespace {

// An empty label and the literal "(unbound)" both count as no binding, so this test depends on the
// exact wording of the labels.
bool bound(const char *label) {
  return label[0] && std::strcmp(label, "(unbound)") != 0;
}

// Slot 0 is the primary key and any other slot the alternate one, for the player whose tab is
// open.
const char *slot_label(const LauncherModel *m, int control, int slot) {
  const int p = m->current_player;
  return slot ? m->key2_label[p][control] : m->key_label[p][control];
}

/* One key slot's button: the binding (in the warning colour when another
   slot of the player has the same key), or the prompt while it is
   captured. A right click clears a bound slot. */
void draw_key_button(LauncherModel *m, const LauncherTheme &t, int control, int slot) {
  // The capture fields are shared by key, pad and assist captures, so the kind has to be ruled out
  // before index and slot are compared; otherwise a pad capture of this control would light up its
  // key button too.
  const bool listening = m->capturing && !m->capture_from_pad && !m->capture_assist && m->capture_index == control &&
                         m->capture_slot == slot;
  const char *label = slot_label(m, control, slot);
  char others[160];
  const bool twice = launcher_binds_key_also_bound(m, control, slot, others, sizeof others);
  // Only an empty alternate slot is shortened to a dim dash; the primary slot shows its label as
  // it is.
  const bool dash = slot == 1 && !bound(label);
  char text[64];
  // The part after ## is not displayed but keeps the ids apart: control 3 bound to Z has
  // "Z##k3_0", and another control bound to Z gets a different id.
  std::snprintf(text, sizeof text, "%s##k%d_%d", listening ? "[ press... ]" : dash ? "-" : label, control, slot);
  if (listening) ImGui::PushStyleColor(ImGuiCol_Button, t.accent);
  // Leaving out the listening case means at most one colour is pushed, which is why a single pop
  // below is enough.
  const bool coloured = !listening && (twice || dash);
  if (coloured) ImGui::PushStyleColor(ImGuiCol_Text, twice ? t.warn : t.text_dim);
  if (ImGui::Button(text, ImVec2(-FLT_MIN, 0.0f))) {
    // Choosing one button by hand ends a running Map All walk before the new capture starts.
    m->map_all = 0;
    launcher_model_begin_capture_slot(m, control, slot);
  }
  // Both conditions were fixed before the button was drawn. A click changes the capture state, so
  // testing the model again here could unbalance the colour stack.
  if (listening || coloured) ImGui::PopStyleColor();
  // ImGui's button reacts to the left mouse button, so the right one is tested by hand. It is
  // ignored during a capture, and the binds call counts players from 1 while current_player counts
  // from 0.
  if (!m->capturing && bound(label) && ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Right))
    launcher_binds_set_button_slot(m, m->current_player + 1, control, slot, 0);
  if (!listening && ImGui::IsItemHovered()) {
    const char *which = slot ? "Alternate" : "Primary";
    const char *shown = bound(label) ? label : "(unbound)";
    if (twice)
      ImGui::SetTooltip("%s bind: %s\nAlso bound to: %s\nClick to rebind (key or mouse button), right-click to clear",
                        which, shown, others);
    else
      ImGui::SetTooltip("%s bind: %s\nClick to rebind (key or mouse button), right-click to clear", which, shown);
  }
  char mark[32];
  std::snprintf(mark, sizeof mark, "bind_%d_%d", control, slot);
  ui_item_mark(mark);
}

/* The control's gamepad input, or the prompt while it is captured. */
void draw_pad_button(LauncherModel *m, const LauncherTheme &t, int control) {
  const int p = m->current_player;
  // No slot is compared, as a control has a single pad input. While capture_wait_release is set,
  // the prompt asks for the button to be let go first.
  const bool listening = m->capturing && m->capture_from_pad && !m->capture_assist && m->capture_index == control;
  char text[64];
  const char *prompt = m->capture_wait_release ? "[ release button... ]" : "[ press a button... ]";
  std::snprintf(text, sizeof text, "%s##p%d", listening ? prompt : m->pad_label[p][control], control);
  if (listening) ImGui::PushStyleColor(ImGuiCol_Button, t.accent);
  if (ImGui::Button(text, ImVec2(-FLT_MIN, 0.0f))) {
    m->map_all = 0;
    launcher_model_begin_pad_capture(m, control);
  }
  if (listening) ImGui::PopStyleColor();
  char mark[32];
  std::snprintf(mark, sizeof mark, "pad_%d", control);
  ui_item_mark(mark);
}

void draw_player_tabs(LauncherModel *m, const LauncherTheme &t) {
  const int n = launcher_model_visible_player_count(m);
  for (int i = 0; i < n; i++) {
    char text[24];
    std::snprintf(text, sizeof text, "Player %d", i + 1);
    // Kept in a local because a click below changes current_player between the push and the pop of
    // the colour.
    const bool current = m->current_player == i;
    if (current) ImGui::PushStyleColor(ImGuiCol_Button, t.accent);
    if (ImGui::Button(text, ImVec2(110.0f, 30.0f)) && !current) {
      // A capture is matched by control and slot, not by player. Without the cancel, its prompt
      // would move to the same control of the newly chosen player.
      launcher_model_cancel_capture(m);
      m->current_player = i;
    }
    if (current) ImGui::PopStyleColor();
    char mark[24];
    std::snprintf(mark, sizeof mark, "player_tab_%d", i);
    ui_item_mark(mark);
    ImGui::SameLine(0.0f, t.space_s);
  }
  // The last tab leaves the cursor on its own line through SameLine; this ends the row.
  ImGui::NewLine();
}

// The Rename button fills the buffer and sets the flag, and draw_rename_modal passes both on in
// the frames that follow, so they have to outlast a frame. The time is on ImGui's clock and marks
// when the "saved" message goes away.
bool s_rename_open;
char s_rename_buf[64];
double s_kb_profile_saved_until;

/* "Rename Gamepad": a name for the player's pad, stored when confirmed. */
void draw_rename_modal(LauncherModel *m, int player) {
  // A true result is the confirmation, and only then is the buffer stored. The binds call takes
  // the player counted from 1.
  if (draw_pad_rename_modal("Rename Gamepad", "Display name for this gamepad:", "##rename_pad", &s_rename_open,
                            s_rename_buf, sizeof s_rename_buf))
    launcher_binds_rename_psx_gamepad(m, player + 1, s_rename_buf);
}

/* The player's stick dead zone: up to 50 %, or up to 100 % for a value
   already past 50 (the range holds while the slider is held). */
void draw_deadzone_slider(LauncherModel *m, const LauncherTheme &t, int player) {
  // These two statics serve every player, as one slider is drawn at a time.
  static int s_max = 50;
  static bool s_held;
  int value = m->settings.deadzone_pct[player];
  // The range follows the value only between drags. A value of 70 gives 0 to 100; dragging it down
  // to 40 keeps that scale until the slider is released, and then 50 becomes the top. Changing it
  // midway would move the scale under the mouse.
  if (!s_held) s_max = value > 50 ? 100 : 50;
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(t.text_dim, "Deadzone");
  ImGui::SameLine(0.0f, t.space_m);
  ImGui::SetNextItemWidth(240.0f);
  if (ImGui::SliderInt("##dz", &value, 0, s_max, "%d%%", ImGuiSliderFlags_AlwaysClamp))
    launcher_model_set_deadzone(m, player, value);
  // Must directly follow the slider, since it asks about the last item; the answer is used in the
  // next frame.
  s_held = ImGui::IsItemActive();
  ui_item_mark("deadzone");
}

// A pad as the source list shows it. The guid is its identity; instance is SDL's id for a
// plugged-in pad. A remembered pad that is not plugged in can carry 0 there, so test connected and
// not the number.
struct PadCandidate {
  std::string guid, name;
  int instance;
  bool connected;
};

/* The pads a player can choose: on the PlayStation the pads input.ini
   remembers and the player's own pad, then every plugged-in pad; each GUID
   once, at most 32. */
std::vector<PadCandidate> pad_candidates(const LauncherModel *m, int player, bool psx) {
  struct Live {
    std::string guid, name;
    int instance;
  };
  std::vector<Live> live;
  for (int i = 0; i < SDL_NumJoysticks(); i++) {
    // Joysticks without a game controller mapping are left out.
    if (!SDL_IsGameController(i)) continue;
    char guid[40];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
    const char *name = SDL_GameControllerNameForIndex(i);
    // The loop index is SDL's device index, which can shift when a pad is plugged in or out; the
    // instance id stays with the pad while it is connected, so that is what is kept. SDL may have
    // no name for a pad and return null.
    live.push_back({guid, name ? name : "", (int)SDL_JoystickGetDeviceInstanceID(i)});
  }
  // The pointer returned leads into live, which is no longer changed from here on.
  const auto find_live = [&](const std::string &guid) -> const Live * {
    for (const Live &l : live)
      if (l.guid == guid) return &l;
    return nullptr;
  };
  std::vector<PadCandidate> out;
  // The first entry for a GUID wins, so the order of the calls below decides which name and state
  // a pad gets. An empty GUID, or one past the 32nd pad, is dropped.
  const auto add = [&](const std::string &guid, std::string name, int instance, bool connected) {
    if (guid.empty() || out.size() >= 32) return;
    for (const PadCandidate &c : out)
      if (c.guid == guid) return;
    // An empty name and the generic "Gamepad" are both shown as "Controller".
    if (name.empty() || name == "Gamepad") name = "Controller";
    out.push_back({guid, name, instance, connected});
  };
  if (psx) {
    for (int i = 0; i < launcher_binds_psx_known_count(); i++) {
      char guid[40], name[64];
      if (!launcher_binds_psx_known_at(i, guid, sizeof guid, name, sizeof name)) continue;
      const Live *l = find_live(guid);
      // SDL's name replaces the remembered one only if the pad is plugged in, the name says more
      // than "Gamepad" and the user has not chosen one. A pad stored as "Gamepad" can thus appear
      // as "USB Pad", while one renamed "Red" stays "Red".
      const bool live_name = l && !l->name.empty() && l->name != "Gamepad" && !launcher_binds_psx_name_is_custom(guid);
      add(guid, live_name ? l->name : name, l ? l->instance : 0, l != nullptr);
    }
    // The player's own pad is listed even when it is unplugged and not among the remembered ones;
    // if it is there already, add skips it.
    if (m->settings.player_source[player] == 2 && m->settings.pad_guid[player][0]) {
      const Live *l = find_live(m->settings.pad_guid[player]);
      add(m->settings.pad_guid[player], m->pad_name[player], l ? l->instance : m->pad_instance_id[player],
          l != nullptr);
    }
  }
  // Pads entered above are skipped by their GUID, so this adds just the new ones. On other systems
  // it is the whole list.
  for (const Live &l : live) add(l.guid, l.name, l.instance, true);
  return out;
}

/* The PlayStation's binding table: two key slots a control and, for a
   gamepad player, its pad input; the walk and the pad's buttons above it. */
void draw_psx_binds(LauncherModel *m, const LauncherTheme &t, int p) {
  if (ImGui::Button("Auto Map All", ImVec2(160.0f, 32.0f))) launcher_model_begin_map_all(m);
  ui_item_mark("map_all");
  // Source 2 is a gamepad (0 is none, 1 the keyboard); a GUID is needed as well, since the buttons
  // below act on that pad.
  if (m->settings.player_source[p] == 2 && m->settings.pad_guid[p][0]) {
    ImGui::SameLine(0.0f, t.space_m);
    if (ImGui::Button("Forget Gamepad", ImVec2(160.0f, 32.0f))) launcher_binds_delete_psx_gamepad(m, p + 1);
    ui_item_mark("forget_pad");
    ImGui::SameLine(0.0f, t.space_m);
    if (ImGui::Button("Rename Gamepad", ImVec2(160.0f, 32.0f))) {
      // The field opens with the current name, cut to 63 characters if it is longer.
      std::snprintf(s_rename_buf, sizeof s_rename_buf, "%s", m->pad_name[p]);
      s_rename_open = true;
    }
    ui_item_mark("rename_pad");
    ImGui::SameLine(0.0f, t.space_m);
    if (ImGui::Button("Save Profile", ImVec2(160.0f, 32.0f))) launcher_binds_save_psx_gamepad(m, p + 1);
    ui_item_mark("save_pad");
    draw_rename_modal(m, p);
  }
  ImGui::SameLine(0.0f, t.space_m);
  if (marked_button("Reset to Defaults", ImVec2(160.0f, 32.0f), "binds_reset")) launcher_binds_reset_player(m, p + 1);
  // The settings are read again here, so a change made by a button above in this frame already
  // counts.
  if (!(m->settings.player_source[p] == 2 && m->settings.pad_guid[p][0])) {
    ImGui::SameLine(0.0f, t.space_m);
    if (marked_button("Save Profile", ImVec2(120.0f, 32.0f), "save_keys")) {
      launcher_binds_save_psx_keyboard(m, p + 1);
      // The message stays for 2.5 seconds: a save at 10.0 on ImGui's clock shows it until 12.5.
      s_kb_profile_saved_until = ImGui::GetTime() + 2.5;
    }
    if (ImGui::GetTime() < s_kb_profile_saved_until) {
      ImGui::SameLine(0.0f, t.space_m);
      ImGui::AlignTextToFramePadding();
      ImGui::TextColored(t.accent_text, "Input Profile Saved!");
    }
  }
  /* The prompt's line above the table is kept when no capture runs: the table stays put. */
  if (!m->capturing || m->capture_assist) {
    ImGui::TextUnformatted("");
  } else {
    const int c = m->capture_index;
    // The index is checked against the profile's count and the array limit before the lookup;
    // without a matching control the prompt names "?".
    const char *name = m->profile && c >= 0 && c < m->profile->pad_button_count && c < LAUNCHER_MAX_CONTROLS
                           ? m->profile->pad_buttons[c].label
                           : "?";
    const char *walk = m->map_all ? " \xe2\x80\x94 Map All" : "";
    if (!m->capture_from_pad)
      ImGui::TextColored(t.warn, "Map %s to %s (Esc cancels, Backspace unbinds)%s",
                         m->capture_slot == 1 ? "an alternate key / mouse button" : "a key", name, walk);
    else if (m->capture_wait_release)
      ImGui::TextColored(t.warn, "Release Button (Esc cancels, Backspace unbinds)%s", walk);
    else
      ImGui::TextColored(t.warn, "Map an input to %s (Esc cancels, Backspace unbinds)%s", name, walk);
  }
  // The player index starts at 0, so 5 is player 6.
  if (p >= 5) ImGui::TextColored(t.text_dim, "Players 6 to 8 play with a gamepad only.");

  const int count = launcher_model_active_button_count(m, p);
  // Taken once for the whole table: the column count, the headers and the cells must agree on
  // whether there is a Gamepad column.
  const bool pad = m->settings.player_source[p] == 2 && m->settings.pad_guid[p][0];
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY;
  /* The table scrolls in the room the light-gun region below it leaves. */
  const float row = ImGui::GetFrameHeightWithSpacing();
  // Room kept free under the table. With rows of 24 px an offered light gun takes 5 * 24 = 120,
  // and three shortcuts add (3 + 4) * 24 + 12 = 180, so the table ends 300 px above the bottom.
  float below = m->game.light_gun_offered ? 5.0f * row : 0.0f;
  /* and the host shortcuts' region: title, header, a row each, two lines under it */
  if (m->game.shortcut_count > 0 && m->game.shortcut_labels) below += (float)(m->game.shortcut_count + 4) * row + 12.0f;
  /* at least eight rows: what does not fit then scrolls the view */
  const float height = std::max(ImGui::GetContentRegionAvail().y - below, 9.0f * row);
  // EndTable may be called only after BeginTable returned true, hence the early return.
  if (!ImGui::BeginTable("controller_binds", pad ? 4 : 3, flags, ImVec2(0.0f, height))) return;
  // Keeps the header row in place while the controls scroll. This and the column setup must come
  // before the first row.
  ImGui::TableSetupScrollFreeze(0, 1);
  ImGui::TableSetupColumn("Control", ImGuiTableColumnFlags_WidthStretch, 1.0f);
  ImGui::TableSetupColumn("Key", ImGuiTableColumnFlags_WidthStretch, 1.0f);
  ImGui::TableSetupColumn("Alternate", ImGuiTableColumnFlags_WidthStretch, 1.0f);
  if (pad) ImGui::TableSetupColumn("Gamepad", ImGuiTableColumnFlags_WidthStretch, 1.0f);
  ImGui::TableHeadersRow();
  // The loop reads m->profile without a test; the caller has checked that it is set.
  for (int c = 0; c < count; c++) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(m->profile->pad_buttons[c].label);
    ImGui::TableNextColumn();
    draw_key_button(m, t, c, 0);
    ImGui::TableNextColumn();
    draw_key_button(m, t, c, 1);
    if (!pad) continue;
    ImGui::TableNextColumn();
    draw_pad_button(m, t, c);
  }
  ImGui::EndTable();
}

}  // namespace

void draw_source_combo(LauncherModel *m, int player, const char *id) {
  char mark[24];
  std::snprintf(mark, sizeof mark, "source_%d", player);
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
  const bool open = ImGui::BeginCombo(id, launcher_model_player_src_label(m, player));
  // Marked before the early return, so the closed combo has its mark too.
  ui_item_mark(mark);
  if (!open) return;
  const int src = m->settings.player_source[player];
  if (ImGui::Selectable("None", src == 0)) launcher_model_set_source(m, player, 0, 0, nullptr, nullptr);
  ui_item_mark("source_none");
  if (ImGui::Selectable("Keyboard", src == 1)) launcher_model_set_source(m, player, 1, 0, nullptr, nullptr);
  ui_item_mark("source_keyboard");
  const bool psx = m->profile && std::strcmp(m->profile->id, "psx") == 0;
  // Built anew in each frame the list is open, so pads plugged in or out meanwhile are picked up.
  const std::vector<PadCandidate> list = pad_candidates(m, player, psx);
  if (list.empty()) {
    ImGui::BeginDisabled();
    ImGui::Selectable("(no gamepad connected)", false);
    ImGui::EndDisabled();
  }
  const char *own = m->settings.pad_guid[player];
  for (size_t i = 0; i < list.size(); i++) {
    const PadCandidate &c = list[i];
    char label[96];
    std::snprintf(label, sizeof label, "%s%s", c.name.c_str(), c.connected ? "" : " (disconnected)");
    bool taken = false;
    // A pad that another visible gamepad player already uses is shown but cannot be chosen, so two
    // players do not share one GUID through this list.
    for (int q = 0; q < launcher_model_visible_player_count(m); q++)
      taken |= q != player && m->settings.player_source[q] == 2 && c.guid == m->settings.pad_guid[q];
    // Two pads can have the same name; the index keeps their ids apart.
    ImGui::PushID((int)i);
    ImGui::BeginDisabled(taken);
    if (ImGui::Selectable(label, src == 2 && *own && c.guid == own) && !taken) {
      // The strings passed belong to the candidate list and not to the settings being changed.
      launcher_model_set_source(m, player, 2, c.instance, c.name.c_str(), c.guid.c_str());
      if (psx) {
        // The source has to be set first: this call gets only the player and so depends on the pad
        // stored for it. The refresh comes last, when the bindings have changed.
        launcher_binds_apply_psx_pad_profile(m, player);
        launcher_binds_refresh(m);
      }
    }
    ImGui::EndDisabled();
    ImGui::PopID();
    char pad_mark[40];
    std::snprintf(pad_mark, sizeof pad_mark, "source_pad_%zu", i);
    ui_item_mark(pad_mark);
  }
  ImGui::EndCombo();
}

void panel_controller_config_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  // The number of visible players can shrink while a later tab is open: index 3 with two players
  // left falls back to player 1. Everything below indexes by this value.
  if (m->current_player >= launcher_model_visible_player_count(m)) m->current_player = 0;
  const int p = m->current_player;
  ImGui::BeginChild("controller_config", ImVec2(0.0f, 0.0f), true);
  eyebrow_tracked("CONTROLLER");
  draw_player_tabs(m, t);
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  ImGui::TextColored(t.text_dim, "Input source");
  draw_source_combo(m, p, "##csrc");
  draw_pad_profile_buttons(m, t, p);
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  draw_deadzone_slider(m, t, p);
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  // The region is called for any player and returns by itself when the player's port takes no pak.
  draw_pak_region(m, t, p);
  draw_mouse_region(m, t, p);
  draw_motion_region(m, t, p);
  draw_camera_region(m, t, p);
  // The binding table depends on the profile: one for "psx", a generic one for other profiles,
  // none without a profile. The light-gun region follows it and uses the room draw_psx_binds left
  // free.
  if (m->profile && std::strcmp(m->profile->id, "psx") == 0)
    draw_psx_binds(m, t, p);
  else if (m->profile)
    draw_generic_binds(m, t, p);
  draw_zapper_region(m, t);
  if (m->profile && std::strcmp(m->profile->id, "psx") == 0) draw_assist_binds_region(m, t);
  ImGui::EndChild();
}
