/*
 * Lets the user choose a file to open, a name to save under or a folder, drawn entirely with
 * ImGui. A request fills one global state, which is then drawn each frame either in a modal popup
 * or inside the wizard's page. Confirming checks the choice and leaves an error on screen if it
 * fails; a valid choice and a cancel both end in builtin_picker_finish, which clears the state and
 * then runs the requester's callback.
 */
#include "launcher/screens/browser.h"

#include <imgui.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "launcher/launcher_text.h"
#include "launcher/screens/browser_listing.h"
#include "launcher/screens/ui_marks.h"

namespace fs = std::filesystem;

namespace {

// State of the single picker. The texts are fixed arrays because ImGui edits folder and name in
// place. A kind of 1 saves a file, 2 picks a folder, and any other value opens an existing file.
struct BuiltinPickerState {
  bool open = false;
  bool in_wizard = false;
  bool focus_name = false;
  int kind = 0;
  char title[96] = "Select file";
  char folder[1024] = "";
  char name[1024] = "";
  char error[256] = "";
  // Set by the first confirm on an existing save target; the next confirm then goes through.
  bool overwrite_armed = false;
  std::vector<std::string> patterns;
  std::string filter_label;
  std::function<void(const char *)> on_done;
};

// One picker exists at a time, so a new request replaces the state of the one before.
BuiltinPickerState g_picker;
PickerListing g_listing;

// The error code form keeps a file system failure from throwing in the middle of a frame; it reads
// as false.
bool is_file(const std::string &p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

bool is_dir(const std::string &p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

// Falls back to "." when the current directory cannot be read, so the result is not empty.
std::string working_dir() {
  std::error_code ec;
  const fs::path p = fs::current_path(ec);
  return ec ? std::string(".") : p.string();
}

// Drops the chosen name and the error along with the old folder, since both referred to it.
void set_folder(const std::string &folder) {
  safe_copy(g_picker.folder, sizeof g_picker.folder, folder.c_str());
  g_picker.name[0] = g_picker.error[0] = 0;
}

// In the wizard there is no popup of the picker's own to close.
void close_popup(bool in_popup) {
  if (in_popup) ImGui::CloseCurrentPopup();
}

// Checks the choice according to the kind. A failed check sets the error and keeps the picker
// open; success closes the popup first, then finishes.
void confirm(bool in_popup) {
  BuiltinPickerState &p = g_picker;
  if (p.kind == 2) {
    if (!is_dir(p.folder)) {
      safe_copy(p.error, sizeof p.error, "Open an existing folder first.");
      return;
    }
    // Copied because finishing clears p.folder before the callback reads the path.
    const std::string chosen = p.folder;
    close_popup(in_popup);
    builtin_picker_finish(chosen.c_str());
    return;
  }
  const std::string target = builtin_picker_resolve(p.folder, p.name);
  if (p.kind == 1) {
    // The second test catches a name that ends in a slash, such as "saves/", which has no file
    // part.
    if (!p.name[0] || fs::path(p.name).filename().empty()) {
      safe_copy(p.error, sizeof p.error, "Type a file name to save as.");
      return;
    }
    const fs::path parent = fs::path(target).parent_path();
    if (!is_dir(parent.empty() ? std::string(p.folder) : parent.string())) {
      safe_copy(p.error, sizeof p.error, "That folder does not exist.");
      return;
    }
    std::error_code ec;
    // Looks at a link itself, not at its target, so a dangling link also counts as an existing
    // file.
    const bool exists = fs::exists(fs::symlink_status(target, ec)) && !ec;
    if (!exists || p.overwrite_armed) {
      close_popup(in_popup);
      builtin_picker_finish(target.c_str());
      return;
    }
    // The first press only asks; the button then reads "Overwrite".
    p.overwrite_armed = true;
    safe_copy(p.error, sizeof p.error, "That file already exists. Press Overwrite to replace it.");
    return;
  }
  /* A typed relative name names a file of the listed folder. */
  if (is_file(target) && builtin_picker_matches(target, p.patterns)) {
    close_popup(in_popup);
    builtin_picker_finish(target.c_str());
    return;
  }
  if (!p.filter_label.empty())
    std::snprintf(p.error, sizeof p.error, "Select an existing file matching: %s", p.filter_label.c_str());
  else
    safe_copy(p.error, sizeof p.error, "Select an existing file of the right type.");
}

// Asks for the listing of the current folder, draws it and applies a click: a folder is entered, a
// file goes into the name field.
void draw_entries() {
  BuiltinPickerState &p = g_picker;
  builtin_picker_list(&g_listing, p.folder, p.kind, p.patterns);
  // An error already on show is kept, as it is more specific.
  if (!g_listing.opened && !p.error[0]) safe_copy(p.error, sizeof p.error, "Unable to open this folder.");
  ImGui::BeginChild("##builtin_picker_entries", ImVec2(0.0f, 300.0f), true);
  std::string go_to; /* applied after the loop: the listing is not changed while drawn */
  for (const PickerEntry &e : g_listing.entries) {
    const std::string base = fs::path(e.path).filename().string();
    // The path after "##" is hidden and gives each entry its own ID.
    const std::string label = (e.is_dir ? "[Folder] " + base : base) + "##" + e.path;
    // The name field holds the full path after a click, so a relative name typed by hand
    // highlights nothing.
    const bool selected = !e.is_dir && e.path == p.name;
    if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
      if (e.is_dir) {
        go_to = e.path;
      } else {
        safe_copy(p.name, sizeof p.name, e.path.c_str());
        p.error[0] = 0;
      }
    }
  }
  ImGui::EndChild();
  if (!go_to.empty()) set_folder(go_to);
}

}  // namespace

// Starts from a fresh state so that no text, pattern or armed overwrite carries over, and takes
// the patterns and callback out of the request.
void open_builtin_picker(LauncherModel *model, PickRequest &&r) {
  g_picker = BuiltinPickerState{};
  g_listing = PickerListing{};
  BuiltinPickerState &p = g_picker;
  p.open = true;
  p.kind = r.kind;
  p.in_wizard = r.in_wizard;
  p.patterns = std::move(r.patterns);
  p.filter_label = std::move(r.filter_label);
  p.on_done = std::move(r.on_done);
  safe_copy(p.title, sizeof p.title,
            !r.title.empty() ? r.title.c_str()
            : r.kind == 2    ? "Select folder"
            : r.kind == 1    ? "Save file"
                             : "Select file");
  std::string start;
  const char *appimage = env_text::env_value(env_key("PELMORA_APPIMAGE_PATH"));
  const char *home = std::getenv("HOME");
  // The first usable start wins: the requested path, the model's medium, the folder of the app
  // image, HOME, then the working directory.
  if (!r.start_path.empty() && (is_file(r.start_path) || is_dir(r.start_path)))
    start = r.start_path;
  else if (model && is_file(model->medium_path))
    start = model->medium_path;
  else if (appimage && is_dir(fs::path(appimage).parent_path().string()))
    start = fs::path(appimage).parent_path().string();
  else if (home)
    start = home;
  else
    start = working_dir();
  // A file opens its folder and fills in the name: "/games/a.bin" gives folder "/games". A folder
  // request keeps only the folder.
  if (is_file(start)) {
    if (p.kind != 2) safe_copy(p.name, sizeof p.name, start.c_str());
    start = fs::path(start).parent_path().string();
  }
  // Also covers a bare file name, whose parent path is empty.
  if (!is_dir(start)) start = working_dir();
  safe_copy(p.folder, sizeof p.folder, start.c_str());
  p.focus_name = true;
}

bool builtin_picker_open() {
  return g_picker.open;
}

bool builtin_picker_in_wizard() {
  return g_picker.in_wizard;
}

// A null path means cancelled. The callback is moved out and the state cleared before it runs, so
// it may open another picker at once; clearing afterwards would wipe that new request. The path
// must not point into the picker's own buffers.
void builtin_picker_finish(const char *path) {
  std::function<void(const char *)> done = std::move(g_picker.on_done);
  g_picker = BuiltinPickerState{};
  g_listing = PickerListing{};
  if (done) done(path);
}

// Draws the picker's body for both hosts; in_popup says whether a popup has to be closed at the
// end.
void draw_builtin_rom_picker_contents(const LauncherTheme &t, bool in_popup) {
  BuiltinPickerState &p = g_picker;
  ImGui::TextColored(t.accent, "%s", p.title);
  ImGui::TextColored(t.text_dim, "Built-in browser (no desktop file-picker service required)");
  if (!p.filter_label.empty()) ImGui::TextColored(t.text_dim, "Showing: %s", p.filter_label.c_str());
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Folder");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(500.0f);
  // The check runs when Enter is pressed.
  if (ImGui::InputText("##builtin_picker_directory", p.folder, sizeof p.folder, ImGuiInputTextFlags_EnterReturnsTrue)) {
    if (is_dir(p.folder)) p.error[0] = 0;
    else safe_copy(p.error, sizeof p.error, "That folder does not exist or cannot be opened.");
  }
  if (ImGui::Button("Up", ImVec2(82.0f, 30.0f))) {
    const std::string parent = fs::path(p.folder).parent_path().string();
    // A relative folder of one part has an empty parent, and then the view stays where it is.
    if (!parent.empty()) set_folder(parent);
  }
  ImGui::SameLine();
  if (ImGui::Button("Home", ImVec2(82.0f, 30.0f))) {
    if (const char *home = std::getenv("HOME")) set_folder(home);
  }
  draw_entries();
  if (p.kind != 2) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(p.kind == 1 ? "Save as" : "File");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    // Focus is requested once, right before the field; asking every frame would keep pulling it
    // away from the other controls.
    if (p.focus_name) {
      ImGui::SetKeyboardFocusHere();
      p.focus_name = false;
    }
    // Editing the name withdraws the consent to overwrite, which was given for another name.
    if (ImGui::InputText("##builtin_picker_selected", p.name, sizeof p.name)) p.overwrite_armed = false;
    ui_item_mark("picker_name");
  }
  if (p.error[0]) ImGui::TextColored(t.warn, "%s", p.error);
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  const char *label = p.kind == 2 ? "Use this folder"
                      : p.kind == 1 ? (p.overwrite_armed ? "Overwrite" : "Save here")
                                    : "Use selected file";
  const bool confirmed = ImGui::Button(label, ImVec2(180.0f, 34.0f));
  ui_item_mark("picker_confirm");
  if (confirmed) {
    confirm(in_popup);
    // The state may have been cleared by now, so nothing more is drawn from it.
    return;
  }
  ImGui::SameLine();
  const bool cancelled = ImGui::Button("Cancel", ImVec2(110.0f, 34.0f));
  ui_item_mark("picker_cancel");
  if (cancelled) {
    close_popup(in_popup);
    builtin_picker_finish(nullptr);
  }
}

// The open flag is what counts: as long as it is set, a popup that ImGui has closed is opened
// again.
void draw_builtin_picker_modal(const LauncherTheme &t) {
  if (!g_picker.open || g_picker.in_wizard) return;
  const char *id = "##builtin_picker_modal";
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  // The pivot of 0.5 centres the window itself, and setting it every frame keeps it centred as its
  // height changes.
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // A height of 0 lets ImGui fit the window to its contents.
  ImGui::SetNextWindowSize(ImVec2(720.0f, 0.0f));
  if (ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoTitleBar)) {
    draw_builtin_rom_picker_contents(t, true);
    ImGui::EndPopup();
  }
}
