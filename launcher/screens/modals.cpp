#include "launcher/screens/modals.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/launcher_skip.h"
#include "launcher/launcher_worker.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/ui_marks.h"

namespace {

/* Opens the popup `id` while `open` is set, centred when it appears; false
   when it is not drawn this frame. */
bool begin_confirm(const char *id, bool open) {
  // Opens only on the change from closed to open. A cleared flag does not stop the popup from
  // being drawn: if it is still open, BeginPopupModal returns true once more and end_confirm
  // closes it.
  if (open && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  // The pivot of 0.5 puts the window's middle, not its corner, on the centre. Appearing applies
  // this only as the popup comes up, so the user can move it afterwards.
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  return ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

/* Closes the popup once its flag was cleared (by a button or by the model). */
void end_confirm(bool open) {
  // `open` must be the state after the buttons ran, or the dialog would stay for an extra frame.
  // EndPopup is still due after CloseCurrentPopup, which only marks the popup as closed.
  if (!open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// The text is drawn unformatted, so a percent sign in a path or message is harmless.
void wrapped(const char *text, float width, const ImVec4 *colour = nullptr) {
  // ImGui takes the wrap position as an x within the window, not as a width, so the cursor is
  // added: at x 8 a width of 420 wraps at 428.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
  ImGui::TextUnformatted(text);
  if (colour) ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
}

void spacer(float h) {
  ImGui::Dummy(ImVec2(0.0f, h));
}

// Either of the two host operations is enough.
bool can_generate(const LauncherModel *m) {
  return m->game.prepare_generate || m->game.rebuild;
}

/* The prepare button, or "Generate & rebuild…" enabled when a disc image is
   selected and the host can generate; true when pressed. */
bool regen_button(LauncherModel *m, const char *mark) {
  // Preparing takes precedence over generating, and this form of the button is never disabled
  // here. Both forms share size and mark, so the dialog's layout does not depend on which is
  // shown.
  if (launcher_model_bios_prepare_available(m))
    return marked_button(launcher_model_bios_prepare_button(m), ImVec2(200.0f, 32.0f), mark);
  const bool enabled = m->medium_selected && m->medium_path[0] && can_generate(m);
  ImGui::BeginDisabled(!enabled);
  const bool pressed = marked_button("Generate & rebuild\xe2\x80\xa6", ImVec2(200.0f, 32.0f), mark);
  ImGui::EndDisabled();
  // When generating is unavailable that reason is given, even if no disc is selected either, since
  // picking a disc would not help.
  if (!enabled)
    ImGuiCompat::SetItemTooltip(can_generate(m) ? "Select a disc image first"
                                                : "Generate is unavailable (project/SDK not found).\nStart the game "
                                                  "from its own launcher or from its source tree (src/current).");
  return pressed && enabled;
}

/* The selection line and the BIOS note of the two BIOS dialogs. */
void bios_lines(const LauncherModel *m, const LauncherTheme &t, const char *label, const char *path, float wrap) {
  spacer(8.0f);
  if (path && *path) {
    ImGui::TextColored(t.text_dim, "%s", label);
    wrapped(path, wrap);
  } else {
    ImGui::TextColored(t.text_dim, "%s OpenBIOS", label);
  }
  if (m->bios_message[0]) {
    spacer(6.0f);
    wrapped(m->bios_message, wrap, &t.warn);
  }
  spacer(12.0f);
}

void switch_bios(LauncherModel *m, const LauncherTheme &t) {
  if (!begin_confirm("Switch BIOS?", m->bios_switch_confirm)) return;
  // The text is chosen by the same test that regen_button makes, so the explanation always fits
  // the button below it.
  wrapped(launcher_model_bios_prepare_available(m)
              ? launcher_model_bios_prepare_note(m)
              : "This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its BIOS C "
                "and rebuild the game binary with your current disc and toolchain. OpenBIOS switches never need this "
                "\xe2\x80\x94 use Use OpenBIOS instead.",
          420.0f);
  bios_lines(m, t, "Selected:", m->bios_pending_path, 420.0f);
  if (regen_button(m, "switch_bios_accept")) launcher_model_bios_confirm_accept(m);
  ImGui::SameLine();
  if (marked_button("Use OpenBIOS", ImVec2(130.0f, 32.0f), "switch_bios_openbios")) {
    // The pending switch is dropped before the new request is made. end_confirm reads the flag
    // after both calls, so the dialog goes by whatever state the request leaves.
    launcher_model_bios_confirm_cancel(m);
    launcher_model_request_bios_path(m, "");
  }
  ImGui::SameLine();
  if (marked_button("Cancel", ImVec2(100.0f, 32.0f), "switch_bios_cancel")) launcher_model_bios_confirm_cancel(m);
  end_confirm(m->bios_switch_confirm);
}

void bios_play(LauncherModel *m, const LauncherTheme &t) {
  if (!begin_confirm("BIOS not ready to Play", m->bios_play_prompt)) return;
  wrapped(launcher_model_bios_prepare_available(m)
              ? launcher_model_bios_prepare_note(m)
              : "The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc and "
                "toolchain), switch to OpenBIOS to Play without rebuilding, or cancel and keep the current selection.",
          440.0f);
  // This dialog shows the BIOS already in the settings, where switch_bios shows the one still
  // waiting for an answer.
  bios_lines(m, t, "Current selection:", m->settings.bios_path, 440.0f);
  if (regen_button(m, "bios_play_accept")) launcher_model_bios_play_generate(m);
  ImGui::SameLine();
  if (marked_button("Use OpenBIOS", ImVec2(130.0f, 32.0f), "bios_play_openbios")) launcher_model_bios_play_use_openbios(m);
  ImGui::SameLine();
  if (marked_button("Cancel", ImVec2(100.0f, 32.0f), "bios_play_cancel")) launcher_model_bios_play_cancel(m);
  end_confirm(m->bios_play_prompt);
}

/* The two rebuild confirmations: text, warning, note, then accept and Cancel. */
void rebuild_confirm(LauncherModel *m, const LauncherTheme &t, const char *id, const char *mark, bool open,
                     const char *text, const char *warning, const char *note, const char *accept_label, float accept_w,
                     void (*accept)(LauncherModel *), void (*cancel)(LauncherModel *)) {
  // `open` is a copy of the model's flag, taken before the buttons run, so it cannot show what
  // they change; `still` stands in for it. `accept` and `cancel` must clear the real flag, or
  // begin_confirm opens the dialog again on the next frame.
  if (!begin_confirm(id, open)) return;
  wrapped(text, 460.0f);
  spacer(8.0f);
  wrapped(warning, 460.0f, &t.warn);
  spacer(6.0f);
  wrapped(note, 460.0f, &t.text_dim);
  spacer(12.0f);
  bool still = open;
  // The marks are built from the prefix: "pgo" gives "pgo_accept" and "pgo_cancel". The temporary
  // string lives until the whole condition has been evaluated, so the pointer is valid during the
  // call.
  if (marked_button(accept_label, ImVec2(accept_w, 32.0f), (std::string(mark) + "_accept").c_str())) {
    accept(m);
    still = false;
  }
  ImGui::SameLine();
  if (marked_button("Cancel", ImVec2(100.0f, 32.0f), (std::string(mark) + "_cancel").c_str())) {
    cancel(m);
    still = false;
  }
  end_confirm(still);
}

/* The two plain confirmations: Cancel, then the accepting button. */
void plain_confirm(LauncherModel *m, const char *id, const char *mark, int *flag, const char *text,
                   const char *accept_label, float accept_w, void (*accept)(LauncherModel *),
                   void (*cancel)(LauncherModel *)) {
  // Takes the flag by pointer, unlike rebuild_confirm, so that the last line can read it again
  // after `cancel` or `accept` has run.
  if (!begin_confirm(id, *flag != 0)) return;
  wrapped(text, 420.0f);
  ImGui::Spacing();
  if (marked_button("Cancel", ImVec2(120.0f, 0.0f), (std::string(mark) + "_cancel").c_str())) cancel(m);
  ImGui::SameLine();
  if (marked_button(accept_label, ImVec2(accept_w, 0.0f), (std::string(mark) + "_accept").c_str())) accept(m);
  end_confirm(*flag != 0);
}

/* `s` cut (at a character boundary) with "…" until it fits `lines` lines of `width`. */
std::string fit_lines(const std::string &s, float width, int lines) {
  // One pixel of slack, so that rounding in the measured height does not reject text that takes
  // exactly `lines` lines.
  const float box = (float)lines * ImGui::GetTextLineHeight() + 1.0f;
  auto fits = [&](const std::string &x) { return ImGui::CalcTextSize(x.c_str(), nullptr, false, width).y <= box; };
  if (fits(s)) return s;
  // A binary search over the cut position in bytes. `low` is the last cut that fitted with the
  // ellipsis, or 0 when none has, and cuts above `high` are ruled out. For ten ASCII characters of
  // which six fit, it tries 5, 8, 6 and 7 and ends with 6.
  size_t low = 0, high = s.size();
  for (;;) {
    // Rounded up, so that with `high` one above `low` the higher cut is still tried. The loop
    // below steps back over UTF-8 continuation bytes (10xxxxxx), as a cut inside a character would
    // leave invalid text. `mid` may equal the size, where a std::string reads as a zero byte.
    size_t mid = (low + high + 1) / 2;
    while (mid > low && ((unsigned char)s[mid] & 0xC0) == 0x80) mid--;
    // No cut above `low` is left to try. Without this test the loop would not end, since `low`
    // would be measured again and again.
    if (mid <= low) break;
    if (fits(s.substr(0, mid) + "\xe2\x80\xa6")) low = mid;
    else high = mid - 1;
  }
  return s.substr(0, low) + "\xe2\x80\xa6";
}

}  // namespace

// Must run on every frame and for every dialog, also those whose flag is clear: that pass is what
// closes a popup whose flag the model has reset.
void draw_confirm_modals(LauncherModel *m, const LauncherTheme &t) {
  switch_bios(m, t);
  bios_play(m, t);
  rebuild_confirm(m, t, "Optimize FMV Playback?", "pgo", m->pgo_confirm,
                  "This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video window open "
                  "\xe2\x80\x94 do not close or interact with it), then rebuild the game with those profiles. Existing "
                  "generated C is reused; the setup wizard is not run.",
                  "Expect several minutes. Keep this launcher open until training finishes, then the optimized binary "
                  "relaunches.",
                  "Each peer may run this independently for rollback netplay. Digests must still match.",
                  "Start training", 160.0f, launcher_model_pgo_confirm_accept, launcher_model_pgo_confirm_cancel);
  rebuild_confirm(m, t, "Apply FMV Timing Opt?", "fmv_timing", m->fmv_timing_confirm,
                  "This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then rebuilds. "
                  "It does not disable load-delay and does not run PGO training.",
                  "Expect a few minutes for generate + rebuild. The launcher will relaunch the new binary when done.",
                  "Both peers need the same load_charge_batch setting for matching rollback digests.",
                  "Generate & rebuild", 180.0f, launcher_model_fmv_timing_confirm_accept,
                  launcher_model_fmv_timing_confirm_cancel);
  plain_confirm(m, "Skip the launcher on boot?", "skip", &m->skip_launcher_confirm,
                "The launcher will no longer appear - the game boots straight in. Run with \"--launcher\" or set "
                "\"skip_launcher = false\" under [launcher] in settings.toml to bring it back.",
                "Skip on Boot", 140.0f, launcher_model_skip_confirm, launcher_model_skip_cancel);
  plain_confirm(m, "Restore default settings?", "restore", &m->restore_defaults_confirm,
                "This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, and save "
                "states are not changed.",
                "Restore Defaults", 150.0f, launcher_model_restore_defaults, launcher_model_cancel_restore_defaults);
}

void draw_setup_progress_modal(LauncherModel *m, const LauncherTheme &t, bool closing) {
  const char *id = "Setup progress";
  // The job can end while the popup is up. A popup can be closed only from inside its own Begin
  // and End, so it is entered once more just for that.
  if (!m->job_running) {
    if (ImGui::IsPopupOpen(id) && ImGui::BeginPopupModal(id)) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    return;
  }
  // Checked on every frame, so a popup that was closed for some other reason comes back while the
  // job runs.
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  // Always, not Appearing: the height follows the text (0 in the size below means automatic), and
  // the window has to be centred again as it grows or shrinks.
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(480.0f, 0.0f));
  if (!ImGui::BeginPopupModal(id, nullptr,
                              ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse))
    return;
  ImGui::TextColored(t.accent, "%s", m->job_title[0] ? m->job_title : "Setup");
  char line[256];
  // A long game title is cut off at the buffer's end by snprintf, never written past it.
  std::snprintf(line, sizeof line, "Please wait \xe2\x80\x94 %s is working. Do not close this window.",
                m->game.title ? m->game.title : "the launcher");
  wrapped(line, ImGui::GetContentRegionAvail().x, &t.text_dim);
  if (closing) wrapped("The launcher closes when this job ends.", ImGui::GetContentRegionAvail().x, &t.warn);
  spacer(14.0f);
  const std::string s = m->job_status[0] ? m->job_status : "Working\xe2\x80\xa6";
  const float width = ImGui::GetContentRegionAvail().x;
  // The colour is judged from the wording, with case mattering: "WARNING" counts only at the very
  // start, the other two phrases anywhere. A reworded job status can therefore lose its warning
  // colour.
  const bool warning = s.rfind("WARNING", 0) == 0 || s.find("Do not close") != std::string::npos ||
                       s.find("DO NOT") != std::string::npos;
  // Remembered so that the status always takes the height of two lines. With a line height of 16
  // the cursor goes to box_top + 33 whether the text fills one line or two, and the bar does not
  // jump when the status changes. The height is the one fit_lines cuts to.
  const float box_top = ImGui::GetCursorPosY();
  wrapped(fit_lines(s, width, 2).c_str(), width, warning ? &t.warn : &t.accent);
  ImGui::SetCursorPosY(box_top + 2.0f * ImGui::GetTextLineHeight() + 1.0f);
  spacer(8.0f);
  /* An unknown fraction shows the pulse running along the bar. */
  ImGui::ProgressBar(m->job_fraction >= 0.0f ? m->job_fraction : m->job_pulse, ImVec2(-1.0f, 14.0f), "");
  ui_item_mark("setup_progress_bar");
  // An error reported while the job is still running appears under the bar. Once the job stops,
  // this dialog closes and no longer shows it.
  if (m->job_error[0]) {
    spacer(8.0f);
    wrapped(m->job_error, ImGui::GetContentRegionAvail().x, &t.warn);
  }
  ImGui::EndPopup();
}
