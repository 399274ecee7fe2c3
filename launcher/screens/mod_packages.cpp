// The installed packages page: install, search, the package list and the
// selected package's details, its installed versions (rollback) and removal.
// With a provider that has a feature view, enabling and options live on the
// features page; without one they are here.
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/launcher_i18n.h"
#include "launcher/launcher_mods.h"
#include "launcher/launcher_text.h"
#include "launcher/screens/mod_pages.h"
#include "launcher/screens/ui_marks.h"

namespace {

// Clears `*out` before asking, so no field is left uninitialised even when the provider returns 0.
// `package_get` must not be null; draw_mod_packages checks that before anything here runs.
bool get_package(const PelmoraLauncherCModProvider *p, int index, PelmoraLauncherCModPackage *out) {
  std::memset(out, 0, sizeof *out);
  return p->package_get(p->user_data, index, out) != 0;
}

// Rows are known by the provider's index, not by their place on screen: hidden packages leave
// gaps, and `mod_selected` holds such an index.
void draw_list(LauncherModel *m, const LauncherTheme &t) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  ImGui::BeginChild("##mod_list", ImVec2(300.0f, 0.0f), true);
  const int n = p->package_count(p->user_data);
  int first_listed = -1, drawn = 0;
  bool selection_listed = false;
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCModPackage pkg;
    if (!get_package(p, i, &pkg) || !launcher_mod_package_listed(p, pkg.id)) continue;
    if (first_listed < 0) first_listed = i;
    selection_listed = selection_listed || i == m->mod_selected;
    // The search comes after the package was noted as listed, so a query that hides the selected
    // row does not by itself move the selection, and the details stay on show.
    if (!mod_text_matches(m->mod_search, pkg)) continue;
    char text[224];
    if (mod_provider_has_feature_view(p))
      std::snprintf(text, sizeof text, "%s\n%s", pkg.name, pkg.version);
    else
      std::snprintf(text, sizeof text, "%s\n%s  %s", pkg.name, pkg.version, pkg.enabled ? "[enabled]" : "[disabled]");
    // Two packages may have the same name and version, so the index makes the row's id unique.
    ImGui::PushID(i);
    if (ImGui::Selectable(text, i == m->mod_selected, 0, ImVec2(0.0f, 52.0f))) m->mod_selected = i;
    if (pkg.has_diagnostic) ImGui::TextColored(t.warn, "%s", pkg.diagnostic);
    ImGui::PopID();
    drawn++;
  }
  // Shown both when nothing is listed and when the search hides every row.
  if (!drawn) ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text("No matching packages."));
  if (first_listed >= 0 && !selection_listed) m->mod_selected = first_listed;
  ImGui::EndChild();
}

/* The installed versions when there is more than one; false when not drawn. */
bool draw_version_combo(LauncherModel *m, const PelmoraLauncherCModPackage &pkg, bool same_line) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  // The three operations are optional as a group: the list is of no use without `select`, so
  // lacking any one of them hides the combo.
  if (!p->version_count || !p->version_get || !p->select) return false;
  const int n = p->version_count(p->user_data, pkg.id);
  if (n <= 1) return false;
  if (same_line) ImGui::SameLine();
  ImGui::SetNextItemWidth(170.0f);
  if (ImGui::BeginCombo("##mod_version", pkg.version)) {
    for (int i = 0; i < n; i++) {
      PelmoraLauncherCModVersion v;
      std::memset(&v, 0, sizeof v);
      if (!p->version_get(p->user_data, pkg.id, i, &v)) continue;
      ImGui::PushID(i);
      // The switch happens at once on the click. `pkg` is the caller's copy, so the preview and
      // the rest of this frame still show the version read before it.
      if (ImGui::Selectable(v.version, v.selected != 0) && !p->select(p->user_data, pkg.id, v.version))
        mod_note_error(m);
      if (v.selected) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_i18n_text("Select an installed version (rollback)"));
  return true;
}

// The button and the modal must use the same popup string at the same id level, or OpenPopup would
// open a popup that BeginPopupModal never finds. That is why the title is not translated while the
// button text is.
void draw_remove(LauncherModel *m, const PelmoraLauncherCModPackage &pkg, bool same_line) {
  if (!pkg.removable) return;
  if (same_line) ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Remove"))) ImGui::OpenPopup("Remove mod package?");
  // EndPopup may be called only when this returned true, hence the plain return.
  if (!ImGui::BeginPopupModal("Remove mod package?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::TextWrapped("Remove %s %s from this installation?", pkg.name, pkg.version);
  if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(110.0f, 0.0f))) ImGui::CloseCurrentPopup();
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Remove"), ImVec2(110.0f, 0.0f))) {
    const PelmoraLauncherCModProvider *p = m->mod_provider;
    // A provider without `remove` takes the same path as a failed removal: the error is noted. The
    // popup closes either way, and the message shows beside the search box.
    if (p->remove && p->remove(p->user_data, pkg.id, pkg.version)) {
      // Steps back so that the index does not run past a list that became shorter: with four
      // packages, removing index 3 selects 2. Index 0 stays.
      if (m->mod_selected > 0) m->mod_selected--;
    } else {
      mod_note_error(m);
    }
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

/* The package's options, grouped, those matching the search: by label,
   description, group, or the package's id and author. */
void draw_options(LauncherModel *m, const PelmoraLauncherCModPackage &pkg, const LauncherTheme &t) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  if (!p->option_get) return;
  std::string previous;
  for (int i = 0; i < pkg.option_count; i++) {
    PelmoraLauncherCModOption o;
    std::memset(&o, 0, sizeof o);
    if (!p->option_get(p->user_data, pkg.id, i, &o)) continue;
    if (m->mod_search[0]) {
      // Reuses the package matcher by putting the option's texts into a copy. The package's own
      // name and description are overwritten and so do not count, while its id and author stay,
      // and a query that matches either shows every option.
      PelmoraLauncherCModPackage copy = pkg;
      safe_copy(copy.name, sizeof copy.name, o.label);
      safe_copy(copy.description, sizeof copy.description, (std::string(o.description) + " " + o.group).c_str());
      if (!mod_text_matches(m->mod_search, copy)) continue;
    }
    // Compares with the last drawn option only, so options must arrive sorted by group: the order
    // A, B, A draws the heading A twice. The search was applied before this, so a group without a
    // match gets no heading.
    if (previous != o.group) {
      ImGui::Spacing();
      ImGui::TextColored(t.accent, "%s", o.group[0] ? o.group : launcher_i18n_text("General"));
      ImGui::Separator();
      previous = o.group;
    }
    draw_mod_package_option(m, pkg, o);
  }
}

void draw_detail(LauncherModel *m, const LauncherTheme &t) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  ImGui::BeginChild("##mod_detail", ImVec2(0.0f, 0.0f), true);
  PelmoraLauncherCModPackage pkg;
  // The selection is only an index and may point at nothing, or at a package that is not listed;
  // both show the hint.
  if (!get_package(p, m->mod_selected, &pkg) || !launcher_mod_package_listed(p, pkg.id)) {
    ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text("Install or select a package to configure it."));
    // EndChild has to match BeginChild on every way out, this early return included.
    ImGui::EndChild();
    return;
  }
  ImGui::TextColored(t.accent_text, "%s", pkg.name);
  ImGui::SameLine();
  ImGui::TextColored(t.text_dim, "%s", pkg.version);
  draw_linkified_mod_author(pkg.author, pkg.author_links, pkg.author_link_count, t);
  if (pkg.description[0]) ImGui::TextWrapped("%s", pkg.description);
  if (pkg.source_url[0]) {
    ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text("Source: "));
    ImGui::SameLine(0.0f, 0.0f);
    draw_mod_link(pkg.source_name[0] ? pkg.source_name : launcher_i18n_text("Project page"), pkg.source_url, t);
  }
  if (pkg.license[0]) ImGui::TextColored(t.text_dim, "License: %s", pkg.license);
  ImGui::Spacing();
  const bool features = mod_provider_has_feature_view(p);
  // Whether something already stands on the button row; the next widget then continues it with
  // SameLine instead of starting a new line.
  bool row = false;
  if (!features) {
    bool on = pkg.enabled != 0;
    // `on` is a local copy, so a refused switch falls back to the provider's state on the next
    // frame. A missing `enable` is reported as a failure.
    if (ImGui::Checkbox(launcher_i18n_text("Enabled"), &on) && (!p->enable || !p->enable(p->user_data, pkg.id, on)))
      mod_note_error(m);
    row = true;
  }
  // The call has to stand left of `|| row`: the other way round, a true `row` would skip the call
  // and the combo would never be drawn beside the checkbox.
  row = draw_version_combo(m, pkg, row) || row;
  draw_remove(m, pkg, row);
  ImGui::Separator();
  if (!features) draw_options(m, pkg, t);
  ImGui::EndChild();
}

}  // namespace

void draw_mod_packages(LauncherModel *m, const LauncherTheme &t) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  // Only these two operations are required for the page. The others are optional and are tested
  // where they are used.
  if (!p || !p->package_count || !p->package_get) return;
  draw_mod_install_button(m);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300.0f);
  // The one query filters both the package list and the options of the selected package.
  ImGui::InputTextWithHint("##mod_search", launcher_i18n_text("Search mods and options..."), m->mod_search,
                           sizeof m->mod_search);
  if (m->mod_message[0]) {
    ImGui::SameLine();
    ImGui::TextColored(t.warn, "%s", m->mod_message);
    ui_item_mark("mod_message");
  }
  ImGui::Spacing();
  // The list goes first because it may change `mod_selected`; the details then show the new
  // selection in the same frame.
  draw_list(m, t);
  ImGui::SameLine();
  draw_detail(m, t);
}
