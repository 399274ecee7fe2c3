/*
 * Draws the bar under the views: a thin gradient line, a control on the left that depends on the
 * view, an optional note, and QUIT and PLAY on the right. Netplay views with a netplay table get
 * their own footer and return before the rest. Both buttons report through m->action, 2 for QUIT
 * and 1 for PLAY, but PLAY sets it only after the ROM patch and the mod selection have gone
 * through. When PLAY is disabled, its tooltip names the first obstacle found.
 */
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "launcher/launcher_i18n.h"
#include "launcher/launcher_skip.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/mod_pages.h"
#include "launcher/screens/netplay_screens.h"

namespace {

/* Why PLAY is disabled, the first reason that applies. */
const char *play_blocked_reason(const LauncherModel *m, char *buf, size_t size) {
  const char *noun = m->profile && m->profile->media_noun ? m->profile->media_noun : "ROM";
  const char *bios = m->game.required_bios_label;
  // A missing required BIOS is named before problems with the medium. The text is built in the
  // caller's buffer, which should stay alive until the result has been shown.
  if (bios && *bios && launcher_model_bios_missing(m)) {
    std::snprintf(buf, size, "Select the %s first", bios);
    return launcher_i18n_text(buf);
  }
  if (launcher_model_bios_applies(m) && !m->bios_usable)
    return launcher_i18n_text("Select a valid BIOS first (or Use OpenBIOS when this build allows it).");
  // Applies to disc media alone: a chosen disc counts as unverified while its verdict is pending
  // or is not 1.
  const bool unverified =
      m->medium_selected && m->profile && m->profile->disc_media && (m->disc_verdict_pending || m->disc_verdict != 1);
  // The running job is given as the reason only when the medium itself is in order; otherwise the
  // user is told to select one.
  if (!unverified && m->medium_selected && m->job_running)
    return launcher_i18n_text("Wait for the current setup job to finish");
  if (unverified)
    std::snprintf(buf, size, "Select a verified %s first", noun);
  else
    std::snprintf(buf, size, "Select a valid %s first", noun);
  return launcher_i18n_text(buf);
}

/* Backspace or the pad's B / Start sends the focus to the footer's buttons,
   unless the user is typing or a popup is open. */
void footer_focus_keys() {
  const ImGuiIO &io = ImGui::GetIO();
  if (io.WantTextInput || ImGui::IsAnyItemActive() ||
      ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
    return;
  // The focus goes to the next widget drawn, so this must run before the footer's controls. The
  // false argument ignores key repeat.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace), false) ||
      io.NavInputs[ImGuiNavInput_Cancel] > 0.0f || io.NavInputs[ImGuiNavInput_Menu] > 0.0f)
    ImGui::SetKeyboardFocusHere();
}

/* PLAY: the ROM patch prepared and the mod selection committed for the
   medium before the window closes; a failure stays in the launcher, on the
   Mods view with its message. */
void footer_play(LauncherModel *m) {
  // The patch comes first because commit is given the effective ROM path, which is asked for
  // afterwards. A failed patch opens the Mods view only if patching is offered and switched on.
  if (!launcher_model_prepare_rom_patch(m)) {
    if (m->game.rom_patch_offered && m->settings.rom_patch_enabled) launcher_model_set_view(m, LAUNCHER_VIEW_MODS);
    return;
  }
  const PelmoraLauncherCModProvider *mods = m->mod_provider;
  if (mods && mods->commit && !mods->commit(mods->user_data, launcher_model_effective_rom_path(m))) {
    mod_note_error(m);
    std::printf("[launcher] PLAY stopped by the mod selection: %s\n", m->mod_message);
    launcher_model_set_view(m, LAUNCHER_VIEW_MODS);
    return;
  }
  // Reached only when both steps succeeded; setting it earlier would start the game without them.
  m->action = 1;
}

/* Where PLAY's choices go when not beside the program and what the last
   run's cards lost, in `warn`, wrapped between `left` and `right`, centred
   on the buttons' 46 px row and starting no higher than `top`. */
void save_note(const char *note, const LauncherTheme &t, float left, float right, float top, float row_y) {
  const float height = ImGui::CalcTextSize(note, nullptr, false, right - left).y;
  // A note 30 px high starts 8 px below row_y; one taller than the row would start above it and is
  // held at top.
  ImGui::SetCursorPos(ImVec2(left, std::max(top, row_y + (46.0f - height) / 2.0f)));
  ImGui::PushTextWrapPos(right);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  ImGui::TextColored(t.warn, "%s", note);
  ImGui::PopStyleVar();
  ImGui::PopTextWrapPos();
  ui_item_mark("save_note");
}

}  // namespace

void draw_footer(LauncherModel *m, const LauncherTheme &t) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // Two coordinate systems are in use: the draw list takes screen positions, SetCursorPos takes
  // positions within the window.
  const float x0 = ImGui::GetCursorPosX(), y = ImGui::GetCursorPosY();
  const float w = ImGui::GetContentRegionAvail().x;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImVec4 a(t.border.x, t.border.y, t.border.z, t.border.w * 0.2f);
  const ImVec4 b(t.accent_text.x, t.accent_text.y, t.accent_text.z, t.accent_text.w * 0.7f);
  // The corners run clockwise from the upper left, so a, b, b, a fades from the faint border
  // colour on the left to the accent on the right.
  dl->AddRectFilledMultiColor(start, ImVec2(start.x + w, start.y + 1.5f), ImGui::GetColorU32(a), ImGui::GetColorU32(b),
                              ImGui::GetColorU32(b), ImGui::GetColorU32(a));
  const float row_y = y + 1.5f + 22.25f;
  const float right = x0 + w;

  footer_focus_keys();
  const bool netplay_view =
      m->view == LAUNCHER_VIEW_NETPLAY || m->view == LAUNCHER_VIEW_LOBBY || m->view == LAUNCHER_VIEW_NETPLAY_MODE;
  if (np_table(m) && (netplay_view || m->view == LAUNCHER_VIEW_DASHBOARD)) draw_netplay_footer(m, t, x0, row_y, right);
  // These views have no QUIT or PLAY here; without a netplay table they fall through to the
  // ordinary buttons.
  if (netplay_view && np_table(m)) return;
  if (m->view == LAUNCHER_VIEW_DASHBOARD) {
    ImGui::SetCursorPos(ImVec2(x0, row_y + (46.0f - ImGui::GetFrameHeight()) / 2.0f));
    // The checkbox edits a copy. The click is passed on as a request, and the next frame shows
    // whatever the setting then is.
    bool skip = m->settings.skip_launcher != 0;
    const bool clicked = ImGui::Checkbox(launcher_i18n_text("Skip launcher on boot"), &skip);
    ui_item_mark("skip_launcher");
    if (clicked) launcher_model_request_skip_toggle(m);
  } else if (m->view == LAUNCHER_VIEW_SETTINGS && launcher_model_can_restore_defaults(m)) {
    ImGui::SetCursorPos(ImVec2(x0, row_y + 6.0f));
    if (marked_button(launcher_i18n_text("Restore Defaults"), ImVec2(150.0f, 34.0f), "restore_defaults"))
      launcher_model_request_restore_defaults(m);
  }
  // The right limit of 404 is PLAY's 210, the gap of 12, QUIT's 170 and another 12, so the note
  // ends short of QUIT.
  if (m->game.save_note && m->game.save_note[0]) save_note(m->game.save_note, t, x0 + 250.0f, right - 404.0f, y + 6.0f, row_y);
  ImGui::SetCursorPos(ImVec2(right - 210.0f - 12.0f - 170.0f, row_y));
  if (ImGui::Button(launcher_i18n_text("QUIT"), ImVec2(170.0f, 46.0f))) m->action = 2;
  ui_item_mark("quit");

  // A BIOS that blocks play leaves the button enabled, since the click then opens the BIOS prompt
  // instead of starting the game.
  const bool enabled = launcher_model_can_launch(m) || launcher_model_bios_blocks_play(m);
  ImGui::SetCursorPos(ImVec2(right - 210.0f, row_y));
  const bool play = neon_cta("##play", "PLAY", ImVec2(210.0f, 46.0f), enabled, true);
  ui_item_mark("play");
  if (play) {
    if (launcher_model_bios_blocks_play(m))
      launcher_model_bios_play_prompt(m);
    else
      footer_play(m);
  }
  char reason[160];
  // Must follow the button with no other item between, as the tooltip belongs to the last item;
  // the same holds for the default focus below.
  if (!enabled) ImGuiCompat::SetItemTooltip(play_blocked_reason(m, reason, sizeof reason));
  ui_item_mark("play");
  ImGui::SetItemDefaultFocus();
}
