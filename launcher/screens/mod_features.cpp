// The mod features page: every listed feature of every installed package in
// collapsible groups, with a search, bulk switches and the selected
// feature's origin, files, validation and options.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/launcher_i18n.h"
#include "launcher/launcher_mods.h"
#include "launcher/launcher_text.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/mod_pages.h"
#include "launcher/screens/pickers.h"
#include "launcher/screens/ui_marks.h"

namespace {

// Both notes serve the badge's tooltip in the list and the text in the detail pane.
const char *const kExperimentalNote =
    "Works, but has not been validated on this game. Expect rough edges, and turn it off if something looks wrong.";
const char *const kDeveloperNote =
    "A work-in-progress instrument rather than a player feature. Released builds do not include it -- you are seeing "
    "it because this is a local build.";

// The index is the provider's and not the row's place in the list: rows are filtered and sorted,
// while mod_feature_selected and feature_get work with provider indices.
struct ModFeatureListItem {
  int index;
  PelmoraLauncherCModFeature feature;
};

// The record is zeroed first, so fields the provider leaves alone read as empty text or 0.
bool get_feature(const PelmoraLauncherCModProvider *p, int index, PelmoraLauncherCModFeature *out) {
  std::memset(out, 0, sizeof *out);
  return p->feature_get(p->user_data, index, out) != 0;
}

void maturity_badge(const PelmoraLauncherCModFeature &f, const LauncherTheme &t) {
  // Returns before SameLine, so a feature of another channel leaves the row's layout untouched.
  if (f.channel != 1 && f.channel != 2) return;
  ImGui::SameLine();
  const bool exp = f.channel == 1;
  ImGui::TextColored(exp ? t.warn : t.accent_text, "%s", exp ? "EXP" : "DEV");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s\n%s", exp ? "EXPERIMENTAL" : "DEVELOPER", exp ? kExperimentalNote : kDeveloperNote);
}

void draw_row(LauncherModel *m, const ModFeatureListItem &row, const LauncherTheme &t) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  const PelmoraLauncherCModFeature &f = row.feature;
  // Both ids go on the ID stack because widget labels such as "##enabled" repeat in each row, and
  // a feature id alone might occur in two packages.
  ImGui::PushID(f.package_id);
  ImGui::PushID(f.id);
  bool on = f.enabled != 0;
  // The checkbox changes just the local copy. The next frame reads the state from the provider
  // again, so a refused switch falls back to its old position by itself.
  if (ImGui::Checkbox("##enabled", &on) && !p->feature_enable(p->user_data, f.package_id, f.id, on ? 1 : 0))
    mod_note_error(m);
  char mark[224];
  std::snprintf(mark, sizeof mark, "mod_feature %s/%s", f.package_id, f.id);
  ui_item_mark(mark);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s %s", launcher_i18n_text(f.enabled ? "Disable" : "Enable"), f.name);
  if (f.has_diagnostic) {
    ImGui::SameLine();
    ImGui::TextColored(t.warn, "!");
    if (f.diagnostic[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.diagnostic);
  }
  maturity_badge(f, t);
  ImGui::SameLine();
  char text[320];
  std::snprintf(text, sizeof text, "%s\n%s%s%s", f.name, f.package_name[0] ? f.package_name : f.package_id,
                f.package_version[0] ? "  " : "", f.package_version);
  // The two-line text is also the ImGui label, kept apart from equal texts in other rows by the
  // ids pushed above.
  if (ImGui::Selectable(text, row.index == m->mod_feature_selected, 0, ImVec2(0.0f, 44.0f)))
    m->mod_feature_selected = row.index;
  ImGui::PopID();
  ImGui::PopID();
}

// Expects rows sorted by group: each pass of the outer loop opens one header and the inner loop
// uses up the run of rows under it. Unsorted rows would show the same group more than once.
void draw_list(LauncherModel *m, const std::vector<ModFeatureListItem> &rows, int listed, const LauncherTheme &t) {
  ImGui::BeginChild("##mod_feature_list", ImVec2(330.0f, 0.0f), true);
  for (size_t i = 0; i < rows.size();) {
    const char *group = rows[i].feature.group;
    ImGui::PushID(group[0] ? group : "##general");
    // While a search is active the headers are forced open each frame, so a match cannot hide in a
    // folded group.
    if (m->mod_search[0]) ImGui::SetNextItemOpen(true);
    const bool open = ImGui::CollapsingHeader(group[0] ? group : launcher_i18n_text("General"),
                                              ImGuiTreeNodeFlags_DefaultOpen);
    // The index advances even when the header is closed, because the outer loop has no step of its
    // own and would otherwise not end.
    for (; i < rows.size() && std::strcmp(rows[i].feature.group, group) == 0; i++)
      if (open) draw_row(m, rows[i], t);
    ImGui::PopID();
  }
  // `listed` is counted before the search is applied, which separates a search without results
  // from a provider with nothing to show.
  if (rows.empty())
    ImGui::TextColored(t.text_dim, "%s",
                       launcher_i18n_text(listed ? "No matching features." : "No mod features installed."));
  ImGui::EndChild();
}

void pick_resource(LauncherModel *m, const PelmoraLauncherCModFeature &f, const PelmoraLauncherCModResource &r,
                   bool folder) {
  PickRequest req;
  req.kind = folder ? 2 : 0;
  req.title = r.label;
  if (!folder) {
    const std::string patterns = r.file_patterns;
    // Splits the comma-separated patterns: "*.bin,*.dat" yields "*.bin" from 0 to 5 and "*.dat"
    // from 6 to 11. When no comma is left, min turns npos into the text's end, and the next start
    // lies past it, which ends the loop. Empty pieces are skipped and spaces are kept.
    for (size_t at = 0; at <= patterns.size();) {
      const size_t comma = std::min(patterns.find(',', at), patterns.size());
      if (comma > at) req.patterns.push_back(patterns.substr(at, comma - at));
      at = comma + 1;
    }
    req.filter_label = r.file_description;
  }
  // The ids and label are copied into strings because the feature and resource records live on the
  // drawing code's stack, while the callback may run after that frame is over.
  const std::string package = f.package_id, feature = f.id, id = r.id, label = r.label;
  req.on_done = [m, package, feature, id, label](const char *path) {
    if (!path) return;
    // The provider is fetched from the model again rather than captured, and may be gone by then.
    // The set-path callback itself was checked in draw_resources before the button was offered.
    const PelmoraLauncherCModProvider *p = m->mod_provider;
    if (p && p->feature_resource_set_path(p->user_data, package.c_str(), feature.c_str(), id.c_str(), path))
      std::snprintf(m->mod_message, sizeof m->mod_message, "%s verified. Changes apply on PLAY.", label.c_str());
    else
      mod_note_error(m);
  };
  ui_pick(m, std::move(req));
}

// The Files section needs all three resource callbacks and at least one resource; otherwise not
// even its heading is drawn.
void draw_resources(LauncherModel *m, const PelmoraLauncherCModFeature &f, const LauncherTheme &t) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  if (!p->feature_resource_count || !p->feature_resource_get || !p->feature_resource_set_path) return;
  const int n = p->feature_resource_count(p->user_data, f.package_id, f.id);
  if (n < 1) return;
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  ImGui::TextColored(t.accent, "%s", launcher_i18n_text("Files"));
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCModResource r;
    std::memset(&r, 0, sizeof r);
    // Skipping happens before PushID, so the ID stack stays balanced when an entry cannot be read.
    if (!p->feature_resource_get(p->user_data, f.package_id, f.id, i, &r)) continue;
    ImGui::PushID(r.id);
    if (r.required)
      ImGui::TextUnformatted(r.label);
    else
      ImGui::Text("%s %s", r.label, launcher_i18n_text("(optional)"));
    if (r.description[0]) ImGui::TextWrapped("%s", r.description);
    const bool set = r.path[0] != 0;
    // A resource that is not valid gets the warning colour if it is required or has a path set. An
    // optional one left empty is no problem and stays dim.
    ImGui::TextColored(r.valid ? t.accent_text : (r.required || set) ? t.warn : t.text_dim, "%s",
                       r.status[0] ? r.status : launcher_i18n_text("Not selected"));
    if (set) {
      // Paths may use either separator, and the later one ends the folder part:
      // "mods/extra\pack.bin" shows as "pack.bin". The full path is in the tooltip.
      const char *name = std::max(std::strrchr(r.path, '/'), std::strrchr(r.path, '\\'));
      ImGui::TextColored(t.text_dim, "%s", name ? name + 1 : r.path);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", r.path);
    }
    const bool folder = std::strcmp(r.format, "directory") == 0 || std::strcmp(r.format, "folder") == 0;
    const char *button = folder ? (set ? "Change folder" : "Select folder") : (set ? "Change file" : "Select file");
    if (ImGui::Button(launcher_i18n_text(button))) pick_resource(m, f, r, folder);
    // Clearing is offered just for optional resources; a required one can be changed here but not
    // emptied.
    if (!r.required && set) {
      ImGui::SameLine();
      if (ImGui::Button(launcher_i18n_text("Clear selection"))) {
        // An empty path is how the provider is told to drop the selection.
        if (p->feature_resource_set_path(p->user_data, f.package_id, f.id, r.id, ""))
          std::snprintf(m->mod_message, sizeof m->mod_message, "%s selection cleared. Changes apply on PLAY.",
                        r.label);
        else
          mod_note_error(m);
      }
    }
    ImGui::Spacing();
    ImGui::PopID();
  }
}

// Shows the provider's findings for one feature. Both callbacks are optional, and without them or
// without findings the section is left out.
void draw_validation(LauncherModel *m, const PelmoraLauncherCModFeature &f, const LauncherTheme &t) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  if (!p->diagnostic_count || !p->diagnostic_get) return;
  const int n = p->diagnostic_count(p->user_data, f.package_id, f.id);
  if (n < 1) return;
  ImGui::Spacing();
  ImGui::TextColored(t.accent, "%s", launcher_i18n_text("Validation"));
  ImGui::Separator();
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCModDiagnostic d;
    std::memset(&d, 0, sizeof d);
    if (!p->diagnostic_get(p->user_data, f.package_id, f.id, i, &d)) continue;
    ImGui::PushID(i);
    // Severity 2 is drawn as a warning and other values in the dim colour.
    ImGui::PushStyleColor(ImGuiCol_Text, d.severity == 2 ? t.warn : t.text_dim);
    ImGui::TextWrapped("%s", d.message);
    ImGui::PopStyleColor();
    if (d.location[0]) ImGui::TextColored(t.text_dim, "Resource: %s", d.location);
    if (d.feature[0])
      ImGui::TextColored(t.text_dim, "Also involved: %s%s%s", d.package, d.package[0] ? " / " : "",
                         d.feature);
    ImGui::PopID();
  }
}

void draw_options(LauncherModel *m, const PelmoraLauncherCModFeature &f, const LauncherTheme &t) {
  if (f.option_count < 1) return;
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  ImGui::Spacing();
  ImGui::Separator();
  std::string previous;
  for (int i = 0; i < f.option_count; i++) {
    PelmoraLauncherCModOption o;
    std::memset(&o, 0, sizeof o);
    // Called without a null check because draw_mod_features has already required this callback
    // through mod_provider_has_feature_view.
    if (!p->feature_option_get(p->user_data, f.package_id, f.id, i, &o)) continue;
    // A heading is drawn when the group differs from that of the option before it, so the options
    // of one group have to be adjacent or their heading repeats.
    if (previous != o.group) {
      ImGui::Spacing();
      ImGui::TextColored(t.accent, "%s", o.group[0] ? o.group : launcher_i18n_text("Configuration"));
      ImGui::Separator();
      previous = o.group;
    }
    draw_mod_feature_option(m, f, o);
    char mark[sizeof "mod_option " + sizeof f.package_id + sizeof f.id + sizeof o.id];
    std::snprintf(mark, sizeof mark, "mod_option %s/%s/%s", f.package_id, f.id, o.id);
    ui_item_mark(mark);
  }
}

// TextWrapped takes no colour, so the colour is pushed on the style stack around it.
void draw_wrapped(const char *text, const ImVec4 &colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

// Reads the selected feature from the provider again instead of using the list's copy. Since the
// list is drawn earlier in the frame, a click or a switch made there already shows here.
void draw_detail(LauncherModel *m, int listed, const LauncherTheme &t) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  ImGui::BeginChild("##mod_feature_detail", ImVec2(0.0f, 0.0f), true);
  PelmoraLauncherCModFeature f;
  // The order matters: with nothing listed the provider is not asked, and the listing test sees
  // the record only after a successful read.
  if (!listed || !get_feature(p, m->mod_feature_selected, &f) || !launcher_mod_feature_listed(p, &f)) {
    ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text("Install or select a feature to configure it."));
    // EndChild has to be called on this early way out as well, to match BeginChild.
    ImGui::EndChild();
    return;
  }
  const bool exp = f.channel == 1, dev = f.channel == 2;
  ImGui::TextColored(t.accent_text, "%s", f.name);
  if (exp || dev) {
    ImGui::SameLine();
    ImGui::TextColored(exp ? t.warn : t.accent_text, "%s", exp ? "EXPERIMENTAL" : "DEVELOPER");
  }
  if (f.group[0]) {
    ImGui::SameLine();
    ImGui::TextColored(t.text_dim, "%s", f.group);
  }
  ImGui::TextColored(t.text_dim, "%s %s%s%s", launcher_i18n_text("From"), f.package_name[0] ? f.package_name : f.package_id,
                     f.package_version[0] ? " " : "", f.package_version);
  draw_linkified_mod_author(f.author, f.author_links, f.author_link_count, t);
  if (f.source_url[0]) {
    ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text("Source: "));
    ImGui::SameLine(0.0f, 0.0f);
    draw_mod_link(f.source_name[0] ? f.source_name : launcher_i18n_text("Project page"), f.source_url, t);
  }
  if (exp || dev) {
    draw_wrapped(exp ? kExperimentalNote : kDeveloperNote, exp ? t.warn : t.accent_text);
    ImGui::Spacing();
  }
  if (f.description[0]) {
    ImGui::TextWrapped("%s", f.description);
    ImGui::Spacing();
  }
  if (f.camera_controls) {
    ImGui::Separator();
    ImGui::Spacing();
    ImGui::TextColored(t.accent, "%s", launcher_i18n_text("3D camera controls"));
    // The button to the bindings appears just while the feature is on; otherwise the text tells
    // the user to enable it first.
    if (f.enabled) {
      ImGui::TextWrapped("%s", launcher_i18n_text("This mod adds live camera input. Review the current right-stick "
                                                  "and keyboard bindings before playing."));
      if (ImGui::Button(launcher_i18n_text("Review Camera Bindings"))) launcher_model_open_config(m, 0);
    } else {
      ImGui::TextWrapped("%s", launcher_i18n_text("Enable this feature to expose its camera bindings on the "
                                                  "Controller page."));
    }
    ImGui::Spacing();
  }
  draw_resources(m, f, t);
  if (f.diagnostic[0]) {
    ImGui::Spacing();
    // Diagnostic text can be present without has_diagnostic being set; it is then shown dim, as
    // information and not as a warning.
    draw_wrapped(f.diagnostic, f.has_diagnostic ? t.warn : t.text_dim);
  }
  draw_validation(m, f, t);
  draw_options(m, f, t);
  ImGui::EndChild();
}

}  // namespace

// Switches the features that are not concealed as one step: if one refuses, those already switched
// are put back and the error is reported. The records are all read before the first switch, so a
// failed read leaves everything as it was.
void set_all_mod_features(LauncherModel *m, bool enable) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  if (!p || !p->feature_count || !p->feature_get || !p->feature_enable) return;
  const int n = p->feature_count(p->user_data);
  // A count below zero gives an empty list instead of a huge size after the cast.
  std::vector<PelmoraLauncherCModFeature> all(n > 0 ? (size_t)n : 0);
  for (int i = 0; i < n; i++)
    if (!get_feature(p, i, &all[(size_t)i])) {
      mod_note_error(m);
      return;
    }
  std::vector<size_t> switched;
  for (size_t i = 0; i < all.size(); i++) {
    const PelmoraLauncherCModFeature &f = all[i];
    // Features already in the wanted state are skipped too, so `switched` holds just what this
    // call changed and the way back touches nothing else.
    if (launcher_mod_feature_concealed(p, &f) || (f.enabled != 0) == enable) continue;
    if (p->feature_enable(p->user_data, f.package_id, f.id, enable ? 1 : 0)) {
      switched.push_back(i);
      continue;
    }
    // The message is saved before the way back, whose own feature_enable calls could replace the
    // provider's error text.
    char saved[256] = "";
    if (p->error) safe_copy(saved, sizeof saved, p->error(p->user_data));
    // Undone in reverse order, using the states read at the start. If A and B were switched on and
    // C fails, B is restored first and then A.
    for (auto it = switched.rbegin(); it != switched.rend(); ++it)
      p->feature_enable(p->user_data, all[*it].package_id, all[*it].id, all[*it].enabled);
    if (saved[0])
      safe_copy(m->mod_message, sizeof m->mod_message, saved);
    else
      mod_note_error(m);
    return;
  }
  safe_copy(m->mod_message, sizeof m->mod_message,
            enable ? "All mod features enabled. Changes apply on PLAY." : "All mod features disabled. Changes apply on PLAY.");
}

// Draws the page from top to bottom and gathers the features afresh on each frame. The install and
// bulk buttons come before the features are read, so a bulk switch shows in the same frame's list.
void draw_mod_features(LauncherModel *m, const LauncherTheme &t) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  // The functions drawn from here rely on this check and use the provider and its five feature
  // callbacks without testing them again.
  if (!mod_provider_has_feature_view(p)) return;
  draw_mod_install_button(m);
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Enable all"))) set_all_mod_features(m, true);
  ImGuiCompat::SetItemTooltip("Enable every installed mod feature");
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Disable all"))) set_all_mod_features(m, false);
  ImGuiCompat::SetItemTooltip("Disable every installed mod feature");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300.0f);
  ImGui::InputTextWithHint("##mod_search", launcher_i18n_text("Search features, groups, packages..."), m->mod_search,
                           sizeof m->mod_search);
  if (m->mod_message[0]) {
    draw_wrapped(m->mod_message, t.warn);
    ui_item_mark("mod_message");
  }
  ImGui::Spacing();

  std::vector<ModFeatureListItem> rows;
  int listed = 0;
  const int n = p->feature_count(p->user_data);
  if (n < 1) {
    m->mod_feature_selected = 0;
  } else {
    // The number of features can shrink between frames: with 5 left, a selection of 7 becomes 4.
    m->mod_feature_selected = std::min(m->mod_feature_selected, n - 1);
    int first_listed = -1;
    bool selection_listed = false;
    for (int i = 0; i < n; i++) {
      ModFeatureListItem item{i, {}};
      // Features that cannot be read or are not listed count neither as rows nor towards `listed`.
      if (!get_feature(p, i, &item.feature) || !launcher_mod_feature_listed(p, &item.feature)) continue;
      listed++;
      if (first_listed < 0) first_listed = i;
      selection_listed = selection_listed || i == m->mod_feature_selected;
      // Just the rows depend on the search; the counters above do not, so a selected feature that
      // the search hides stays selected.
      if (mod_feature_text_matches(m->mod_search, item.feature)) rows.push_back(item);
    }
    // Puts equal groups next to each other, as draw_list needs; rows that compare equal keep the
    // provider's order.
    std::stable_sort(rows.begin(), rows.end(), [](const ModFeatureListItem &a, const ModFeatureListItem &b) {
      return mod_feature_less(a.feature, b.feature);
    });
    // Moves the selection just when the selected feature is no longer listed: to the first visible
    // row, or to the first listed feature when the search hides them all.
    if (listed && !selection_listed) m->mod_feature_selected = rows.empty() ? first_listed : rows.front().index;
  }
  // The list goes first because a click in it sets the selection that the detail pane reads.
  draw_list(m, rows, listed, t);
  ImGui::SameLine();
  draw_detail(m, listed, t);
}
