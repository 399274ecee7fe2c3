/*
 * Runs at most one desktop dialog at a time and falls back to the built-in browser. ui_pick starts
 * a request or parks it in g_waiting; pickers_frame polls the dialog, delivers the result through
 * on_done and then starts the parked request. A dialog that cannot start, or fails while running,
 * passes its request on to the built-in browser, so the question is still asked. The state is
 * file-wide and unlocked, so these functions belong on one thread.
 */
#include "launcher/screens/pickers.h"

#include <imgui.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_text.h"
#include "launcher/screens/browser.h"
#include "launcher/screens/ui_marks.h"

bool g_native_picker_failed = false;

namespace {

// on_done receives a pointer into this buffer, so a callback that keeps the path must copy it.
char g_pick_buf[512];

/* The pick whose desktop dialog is open, and the one waiting for it. */
struct NativePick {
  PickRequest request;
  // Pointers into the strings of `request`, which must not be altered while the session runs.
  std::vector<const char *> patterns;
  LauncherPickSession session;
};
std::optional<NativePick> g_native;
std::optional<PickRequest> g_waiting;
bool g_wrong_type_open = false;
std::string g_wrong_type_title;

// Accepts null and empty paths as "no"; a folder is refused as well.
bool regular_file(const char *path) {
  struct stat st;
  return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

void finish(PickRequest &r, const char *path) {
  if (r.on_done) r.on_done(path);
}

/* Starts the desktop dialog for `r`, or hands it to the built-in browser. */
void start(LauncherModel *m, PickRequest &&r) {
  if (builtin_picker_forced() || !launcher_native_file_picker_available()) {
    open_builtin_picker(m, std::move(r));
    return;
  }
  // Built in place, so that the session and the pattern pointers taken below refer to storage that
  // lasts until g_native is reset.
  g_native.emplace();
  NativePick &n = *g_native;
  n.request = std::move(r);
  for (const std::string &p : n.request.patterns) n.patterns.push_back(p.c_str());
  const PickRequest &q = n.request;
  const int begun = launcher_pick_begin(&n.session, q.kind, q.title.empty() ? nullptr : q.title.c_str(),
                                        n.patterns.empty() ? nullptr : n.patterns.data(), (int)n.patterns.size(),
                                        q.filter_label.empty() ? nullptr : q.filter_label.c_str());
  if (begun == LAUNCHER_PICK_RUNNING) return;
  g_native_picker_failed = true;
  // The request is moved out first because the reset destroys it.
  PickRequest back = std::move(n.request);
  g_native.reset();
  open_builtin_picker(m, std::move(back));
}

void poll_native(LauncherModel *m) {
  if (!g_native) return;
  const int r = launcher_pick_poll(&g_native->session, g_pick_buf, sizeof g_pick_buf, 0);
  if (r == LAUNCHER_PICK_RUNNING) return;
  // The slot is emptied before any callback runs, so an on_done that calls ui_pick can start its
  // dialog at once instead of waiting behind a finished one.
  PickRequest done = std::move(g_native->request);
  g_native.reset();
  if (r == LAUNCHER_PICK_CHOSEN) {
    finish(done, g_pick_buf);
  } else if (r == LAUNCHER_PICK_FAILED) {
    g_native_picker_failed = true;
    open_builtin_picker(m, std::move(done));
  } else {
    // A wrong type ends the request like a cancel, with null; the warning is shown separately.
    if (r == LAUNCHER_PICK_WRONG_TYPE) {
      g_wrong_type_open = true;
      g_wrong_type_title = done.title.empty() ? "Select file" : done.title;
    }
    finish(done, nullptr);
  }
}

void draw_wrong_type(const LauncherTheme &t) {
  if (!g_wrong_type_open) return;
  const char *id = "File type not allowed##pick_wrong_type";
  // Only the OK button clears the flag, so a popup closed in another way opens again on the next
  // frame.
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::TextColored(t.warn, "%s", g_wrong_type_title.c_str());
    ImGui::TextUnformatted(
        "That file type is not allowed for this picker.\nPlease choose a file matching the filter (for PlayStation "
        "discs, select the .cue sheet).");
    const bool ok = ImGui::Button("OK", ImVec2(100.0f, 32.0f));
    ui_item_mark("pick_wrong_type_ok");
    if (ok) {
      g_wrong_type_open = false;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

}  // namespace

bool builtin_picker_forced() {
  const char *v = env_text::env_value(env_key("PELMORA_UI_BUILTIN_FILE_PICKER"));
  // Unset, empty, "0", "false" and "FALSE" mean no. The comparison is exact, so "False" or "no"
  // counts as yes.
  return v && *v && std::strcmp(v, "0") && std::strcmp(v, "false") && std::strcmp(v, "FALSE");
}

void ui_pick(LauncherModel *m, PickRequest &&r) {
  if (g_native) {
    g_waiting.emplace(std::move(r));
    return;
  }
  start(m, std::move(r));
}

PickRequest rom_pick_request(LauncherModel *m, const char *title, const char *const *patterns, int count,
                             const char *filter_label, bool in_wizard) {
  PickRequest r;
  r.kind = 0;
  r.title = title && *title ? title : "Select game file";
  for (int i = 0; patterns && i < count; i++)
    if (patterns[i]) r.patterns.emplace_back(patterns[i]);
  if (filter_label) r.filter_label = filter_label;
  const char *hint = env_text::env_value(env_key("PELMORA_DISC_HINT"));
  // The selected medium wins over the hint, and each counts only if it is an existing regular
  // file; otherwise start_path stays empty.
  if (m && regular_file(m->medium_path)) r.start_path = m->medium_path;
  else if (regular_file(hint)) r.start_path = hint;
  r.in_wizard = in_wizard;
  return r;
}

void request_rom_picker(LauncherModel *m, const char *title, const char *const *patterns, int count,
                        const char *filter_label, bool in_wizard) {
  PickRequest r = rom_pick_request(m, title, patterns, count, filter_label, in_wizard);
  // Cancelling leaves the current medium alone. The model is captured by pointer and must outlive
  // the pick.
  r.on_done = [m](const char *path) {
    if (path) launcher_model_set_rom(m, path);
  };
  ui_pick(m, std::move(r));
}

void pickers_frame(LauncherModel *m, const LauncherTheme &t) {
  // Polling comes first, so a dialog that ends in this frame frees the slot for the waiting
  // request without losing a frame.
  poll_native(m);
  if (!g_native && g_waiting) {
    PickRequest next = std::move(*g_waiting);
    g_waiting.reset();
    start(m, std::move(next));
  }
  draw_builtin_picker_modal(t);
  draw_wrong_type(t);
}

bool pickers_busy() {
  return g_native.has_value();
}

void pickers_shutdown() {
  // The abort needs the session, which the reset then destroys.
  if (g_native) launcher_pick_abort(&g_native->session);
  g_native.reset();
  g_waiting.reset();
  if (builtin_picker_open()) builtin_picker_finish(nullptr);
}
