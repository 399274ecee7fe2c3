/*
 * Lists the shader files on disk and lets the user pick one for the game. refresh_shader_presets
 * walks the shader folder and refills g_shader_presets; draw_shader_row rescans each time it is
 * drawn, finds the current selection in the list with shader_path_matches, and hands a choice to
 * the model as text made by stored_path. The matcher must therefore accept every form stored_path
 * produces, full or relative. A file chosen through the picker goes to the model as given and
 * shows as "Custom" when no preset names the same file.
 */
#include "launcher/screens/shader_presets.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/pickers.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/window/launcher_pictures.h"
#include "launcher/window/launcher_platform.h"

namespace fs = std::filesystem;

// Emptied and refilled by each refresh, so references and indices into it hold only until the next
// one.
std::vector<ShaderPresetEntry> g_shader_presets;

namespace {

std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

/* "crt/royale_fast" -> "Crt Royale Fast". */
std::string display_name(const fs::path &relative) {
  // Only the last extension goes, and generic_string gives "/" on every platform, so folders
  // become words too. Capitals are kept: "CRT-geom.glsl" gives "CRT Geom".
  std::string name = fs::path(relative).replace_extension().generic_string();
  bool start = true;
  for (char &c : name) {
    if (c == '-' || c == '_' || c == '/') c = ' ';
    if (c == ' ') {
      start = true;
    } else if (start) {
      if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
      start = false;
    }
  }
  return name;
}

// Tests each folder as well as the file: "_lib/blur.glsl" is hidden. The path must be relative to
// the root, or a dot folder above the root would hide every preset.
bool hidden(const fs::path &relative) {
  for (const fs::path &part : relative) {
    const std::string p = part.string();
    if (!p.empty() && (p[0] == '_' || p[0] == '.')) return true;
  }
  return false;
}

const std::string &shader_root() {
  static const std::string root = asset("assets/shaders");
  return root;
}

/* What a chosen entry stores: the path from the working directory (the
   cartridge profile: "assets/shaders" joined with the path from the root),
   else the full path. */
std::string stored_path(const LauncherModel *m, const ShaderPresetEntry &e) {
  std::error_code ec;
  // A null system name counts as not being the cartridge profile.
  const bool snes = m->game.system_name && std::strcmp(m->game.system_name, "SUPER NINTENDO") == 0;
  const fs::path rel = snes ? fs::relative(e.path, shader_root(), ec) : fs::relative(e.path, fs::current_path(ec), ec);
  if (ec || rel.empty()) return e.path;
  // With the root at "/app/assets/shaders", "/app/assets/shaders/crt/a.glsl" is stored as
  // "assets/shaders/crt/a.glsl" whatever the working directory; shader_path_matches finds it again
  // through asset().
  return snes ? (fs::path("assets/shaders") / rel).generic_string() : rel.generic_string();
}

}  // namespace

void refresh_shader_presets(const char *root_override) {
  g_shader_presets.clear();
  const fs::path root = root_override ? fs::path(root_override) : fs::path(shader_root());
  std::error_code ec;
  // A missing folder is no error; the list just stays empty.
  if (!fs::exists(root, ec) || ec) return;
  fs::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // Kept apart from `ec`, which ends the walk: an entry whose type can't be read is skipped and
    // the walk goes on.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || type_ec) continue;
    const fs::path &file = it->path();
    const std::string ext = lower(file.extension().string());
    if (ext != ".glsl" && ext != ".glslp") continue;
    std::error_code rel_ec;
    const fs::path relative = fs::relative(file, root, rel_ec);
    if (rel_ec || relative.empty() || hidden(relative)) continue;
    g_shader_presets.push_back({display_name(relative), file.generic_string()});
  }
  std::sort(g_shader_presets.begin(), g_shader_presets.end(),
            [](const ShaderPresetEntry &a, const ShaderPresetEntry &b) { return a.name < b.name; });
}

bool shader_path_matches(const std::string &entry_path, const char *selected) {
  if (!selected || !*selected) return false;
  std::error_code ec;
  // Compares the files themselves, not the spelling, so relative and full paths to one file match.
  // A path that doesn't exist sets the error and counts as no match.
  if (fs::equivalent(entry_path, selected, ec) && !ec) return true;
  ec.clear();
  return fs::equivalent(entry_path, asset(selected), ec) && !ec;
}

void draw_shader_row(LauncherModel *m, const LauncherTheme &t) {
  if (!m->game.shader_offered) return;
  const char *selected = m->settings.shader_path;
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(t.text_dim, "Shader");
  ImGui::SameLine(0.0f, t.space_m);
  // 78, 72 and 64 are the widths of the Browse, Folder and Clear buttons below, with three gaps
  // between the four controls; change them together. With 600 available and a gap of 8, the combo
  // gets 600 - 214 - 24 = 362.
  const float width = std::max(120.0f, ImGui::GetContentRegionAvail().x - 78.0f - 72.0f - 64.0f - 3.0f * t.space_s);
  refresh_shader_presets();
  std::string preview = *selected ? "Custom" : "None";
  for (const ShaderPresetEntry &e : g_shader_presets)
    if (shader_path_matches(e.path, selected)) {
      preview = e.name;
      break;
    }
  ImGui::SetNextItemWidth(width);
  const bool open = ImGui::BeginCombo("##shader_preset", preview.c_str());
  // Must directly follow the combo, as the mark reads the last item's rectangle.
  ui_item_mark("shader_preset");
  if (open) {
    refresh_shader_presets();
    if (ImGui::Selectable("None", !*selected)) launcher_model_clear_shader_path(m);
    ui_item_mark("shader_preset_none");
    for (size_t i = 0; i < g_shader_presets.size(); i++) {
      const ShaderPresetEntry &e = g_shader_presets[i];
      // Two files can show the same name ("a-b.glsl" and "a_b.glsl" are both "A B"), so the index
      // keeps their ImGui ids apart.
      ImGui::PushID((int)i);
      if (ImGui::Selectable(e.name.c_str(), shader_path_matches(e.path, selected)))
        launcher_model_set_shader_path(m, stored_path(m, e).c_str());
      ui_item_mark(("shader_preset_item" + std::to_string(i)).c_str());
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", e.path.c_str());
      ImGui::PopID();
    }
    // The file outside the list gets a greyed row, so the open list still shows what is selected.
    if (preview == "Custom") {
      ImGui::BeginDisabled();
      ImGui::Selectable("Custom", true);
      ImGui::EndDisabled();
    }
    ImGui::EndCombo();
  } else if (*selected && ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s", selected);
  }
  ImGui::SameLine(0.0f, t.space_s);
  if (ImGui::Button("Browse##shader", ImVec2(78.0f, 30.0f))) {
    PickRequest r;
    r.title = "Select GLSL shader";
    r.patterns = {"*.glsl", "*.glslp"};
    r.filter_label = "GLSL shader (.glsl .glslp)";
    // Holds the model pointer until the picker answers, so the model must live that long. A null
    // path leaves the selection alone.
    r.on_done = [m](const char *path) {
      if (path) launcher_model_set_shader_path(m, path);
    };
    ui_pick(m, std::move(r));
  }
  ImGui::SameLine(0.0f, t.space_s);
  if (ImGui::Button("Folder##shader", ImVec2(72.0f, 30.0f))) {
    std::error_code ec;
    // Created first so that there is a folder to open even before any preset was added.
    fs::create_directories(shader_root(), ec);
    launcher_platform_open_folder(shader_root().c_str());
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Open assets/shaders to add presets.");
  ImGui::SameLine(0.0f, t.space_s);
  ImGui::BeginDisabled(!*selected);
  if (ImGui::Button("Clear##shader", ImVec2(64.0f, 30.0f))) launcher_model_clear_shader_path(m);
  ImGui::EndDisabled();
}
