/* The gamepad-profile buttons of the controller view for the SNES and N64
   profiles: the player's pad profile saved, renamed and forgotten, enabled
   only for a gamepad player whose pad has a GUID. */
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/launcher_binds_other.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/ui_marks.h"

namespace {

const char *const kSaveTip =
    "Store this controller's mapping, name and deadzone so it comes back next time it is selected";

// The ImGui time until which the saved notice is shown; zero at the start, so no notice appears
// before a save.
double s_n64_saved_until;
char s_n64_rename_buf[64];
bool s_n64_rename_open;
char s_snes_rename_buf[64];
bool s_snes_rename_open;

// What differs between the profiles: texts, ids, rename state and the functions to call. The
// drawing code is shared and works from one of these rows. The three functions take the player
// counted from one.
struct PadProfileRoad {
  const char *id;
  const char *rename_label, *delete_label, *delete_tip;
  const char *modal, *prompt, *input_id;
  const char *mark; /* prefix of the buttons' marks */
  char *rename_buf;
  bool *rename_open;
  void (*save)(LauncherModel *, int);
  void (*rename)(LauncherModel *, int, const char *);
  void (*forget)(LauncherModel *, int);
};

// A row is chosen by comparing its id with the profile's. Each has its own buffer and open flag,
// so the two rename dialogs do not share state.
const PadProfileRoad kRoads[] = {
    {"snes", "Rename", "Delete Profile", "Forget this controller's saved profile. The mapping in use is not changed.",
     "Rename Controller", "Display name for this controller:", "##snes_rename_pad", "snes", s_snes_rename_buf,
     &s_snes_rename_open, launcher_binds_save_snes_gamepad, launcher_binds_rename_snes_gamepad,
     launcher_binds_delete_snes_gamepad},
    {"n64", "Rename Gamepad", "Delete Gamepad", "Forget this controller's saved mapping, name and deadzone.",
     "Rename Gamepad", "Display name for this gamepad:", "##n64_rename_pad", "n64", s_n64_rename_buf,
     &s_n64_rename_open, launcher_binds_save_n64_gamepad, launcher_binds_rename_n64_gamepad,
     launcher_binds_delete_n64_gamepad},
};

/* A button enabled with the others, its tooltip shown only then. */
bool profile_button(const char *label, const ImVec2 &size, const char *road, const char *what, bool enabled,
                    const char *tip) {
  char mark[48];
  std::snprintf(mark, sizeof mark, "%s_%s", road, what);
  const bool pressed = marked_button(label, size, mark, enabled);
  if (enabled && tip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tip);
  return pressed;
}

}  // namespace

// To be called every frame. Setting `*open` brings the dialog up, and the call returns true only
// in the frame where a non-empty name is confirmed. The caller then reads the name from `buf`.
bool draw_pad_rename_modal(const char *title, const char *prompt, const char *input_id, bool *open, char *buf,
                           size_t size) {
  // The popup is opened once, when the flag is set but ImGui does not have it open yet. The
  // position applies as it appears, so the user can move it afterwards.
  if (*open && !ImGui::IsPopupOpen(title)) {
    ImGui::OpenPopup(title);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  }
  if (!ImGui::BeginPopupModal(title, open, ImGuiWindowFlags_AlwaysAutoResize)) return false;
  ImGui::TextUnformatted(prompt);
  ImGui::SetNextItemWidth(320.0f);
  const bool enter = ImGui::InputText(input_id, buf, size, ImGuiInputTextFlags_EnterReturnsTrue);
  ui_item_mark("rename_text");
  ImGui::Spacing();
  if (ImGui::Button("Cancel", ImVec2(120.0f, 0.0f))) *open = false;
  ImGui::SameLine();
  const bool ok = marked_button("OK", ImVec2(120.0f, 0.0f), "rename_ok", buf[0] != 0);
  // The disabled OK button does not stop Enter in the text field, so the empty name is ruled out
  // here again.
  const bool confirmed = (enter || ok) && buf[0];
  if (confirmed) *open = false;
  // Cancel and a confirmed name both just clear the flag; the popup is closed here, which must
  // happen before EndPopup.
  if (!*open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return confirmed;
}

void draw_pad_profile_buttons(LauncherModel *m, const LauncherTheme &t, int player) {
  const PadProfileRoad *road = nullptr;
  for (const PadProfileRoad &r : kRoads)
    if (m->profile && std::strcmp(m->profile->id, r.id) == 0) road = &r;
  // Profiles without a row get no buttons at all.
  if (!road) return;
  const bool enabled = m->settings.player_source[player] == 2 && m->settings.pad_guid[player][0];
  const bool n64 = road->rename_open == &s_n64_rename_open;
  if (profile_button("Save Profile", ImVec2(0.0f, 32.0f), road->mark, "save_profile", enabled, kSaveTip)) {
    road->save(m, player + 1);
    // A save at time 10.0 shows the notice until 12.5.
    if (n64) s_n64_saved_until = ImGui::GetTime() + 2.5;
  }
  ImGui::SameLine(0.0f, t.space_m);
  if (profile_button(road->rename_label, ImVec2(0.0f, 32.0f), road->mark, "rename", enabled, nullptr)) {
    // The field starts with the current name, cut to 63 characters and a terminator. The size is
    // written out because the row holds only a pointer, and it must match the buffers' 64.
    std::snprintf(road->rename_buf, 64, "%s", m->pad_name[player]);
    *road->rename_open = true;
  }
  // Places the 130 pixel button against the right edge: with the content ending at 800 it starts
  // at 670.
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 130.0f);
  if (profile_button(road->delete_label, ImVec2(130.0f, 32.0f), road->mark, "delete", enabled, road->delete_tip))
    road->forget(m, player + 1);
  if (n64 && ImGui::GetTime() < s_n64_saved_until) ImGui::TextColored(t.accent_text, "Input Profile Saved!");
  // Runs outside the button's branch because the dialog has to be submitted in every frame while
  // it is open, not just in the frame of the click.
  if (draw_pad_rename_modal(road->modal, road->prompt, road->input_id, road->rename_open, road->rename_buf, 64))
    road->rename(m, player + 1, road->rename_buf);
}
