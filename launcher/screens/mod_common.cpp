// What both mod pages share: error reporting, the author line with its
// links, link widgets, the install button and the search rules.
#include <imgui.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/launcher_i18n.h"
#include "launcher/launcher_text.h"
#include "launcher/launcher_url.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/mod_pages.h"
#include "launcher/screens/pickers.h"
#include "launcher/screens/ui_marks.h"

namespace {

// Used when the provider leaves its install extension or description null or empty.
const char *const kDefaultExtension = ".ridero";
const char *const kDefaultFileLabel = "Morvathen mod package (.ridero)";

std::string lowered(const char *text) {
  std::string s = text ? text : "";
  // tolower is undefined for negative values, which plain char can hold for bytes of non-ASCII
  // text, hence the cast to unsigned char.
  for (char &c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// The query is searched as one piece, spaces included, and not word by word. A null or empty query
// matches everything, so an empty search box hides nothing.
bool contains_ci(const char *query, const std::string &text) {
  if (!query || !*query) return true;
  return lowered(text.c_str()).find(lowered(query)) != std::string::npos;
}

}  // namespace

// All five callbacks are needed for the features page. Those for resources and diagnostics are
// left out because that page tests them where it uses them.
bool mod_provider_has_feature_view(const PelmoraLauncherCModProvider *p) {
  return p && p->feature_count && p->feature_get && p->feature_option_get && p->feature_enable &&
         p->feature_set_option;
}

// Copies the provider's error text into the model's message line; a missing provider, a missing
// callback and an empty text all lead to the general sentence.
void mod_note_error(LauncherModel *m) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  const char *e = p && p->error ? p->error(p->user_data) : nullptr;
  std::snprintf(m->mod_message, sizeof m->mod_message, "%s", e && *e ? e : "The mod operation failed.");
}

// Plain text takes no clicks of its own in ImGui, so the link is built from hover and click tests
// on the rectangle of the text just drawn.
void draw_mod_link(const char *label, const char *url, const LauncherTheme &t) {
  ImGui::TextColored(t.accent_text, "%s", label);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  if (ImGui::IsItemHovered()) {
    ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, b.y), b, ImGui::GetColorU32(t.accent_text));
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::SetTooltip("%s", url);
  }
  if (ImGui::IsItemClicked()) launcher_open_url(url);
}

// Walks the author line from left to right, each time taking the link name that occurs earliest
// after the current position. For "Ann & Bo" with links for Bo and Ann, it draws Ann as a link, "
// & " as dim text, then Bo as a link. With no links the whole line is dim text.
void draw_linkified_mod_author(const char *author, const PelmoraLauncherCModAuthorLink *links, int link_count,
                               const LauncherTheme &t) {
  if (!author || !*author) return;
  ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text("by: "));
  const std::string text = author;
  size_t at = 0;
  while (at < text.size()) {
    size_t best = std::string::npos;
    int chosen = -1;
    for (int i = 0; links && i < link_count; i++) {
      // An empty name would match at the current position and advance by nothing, so the loop
      // would never end. A name without a URL stays plain text.
      if (!links[i].name[0] || !links[i].url[0]) continue;
      const size_t pos = text.find(links[i].name, at);
      // The strict comparison gives a tie to the link listed first: with "Bo" listed before "Bob",
      // the text "Bob" becomes the link "Bo" and a plain "b".
      if (pos != std::string::npos && pos < best) {
        best = pos;
        chosen = i;
      }
    }
    if (chosen < 0) break;
    if (best > at) {
      ImGui::SameLine(0.0f, 0.0f);
      ImGui::TextColored(t.text_dim, "%s", text.substr(at, best - at).c_str());
    }
    ImGui::SameLine(0.0f, 0.0f);
    draw_mod_link(links[chosen].name, links[chosen].url, t);
    at = best + std::strlen(links[chosen].name);
  }
  if (at < text.size()) {
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::TextColored(t.text_dim, "%s", text.substr(at).c_str());
  }
}

namespace {

const char *const kReplaceShippedTitle = "Replace a shipped package?";

void install_now(LauncherModel *m, const char *path) {
  const PelmoraLauncherCModProvider *q = m->mod_provider;
  // The provider reports success with a nonzero result; a missing provider or install callback is
  // treated as a failed install.
  if (q && q->install && q->install(q->user_data, path))
    safe_copy(m->mod_message, sizeof m->mod_message, "Package installed. Changes apply when you press PLAY.");
  else
    mod_note_error(m);
}

// The model holds the state of the question: a non-empty pending path means it is open. Both
// buttons go through mod_install_answer, which empties that path.
void draw_replace_shipped_question(LauncherModel *m) {
  const bool open = m->mod_install_pending[0] != 0;
  if (open && !ImGui::IsPopupOpen(kReplaceShippedTitle)) ImGui::OpenPopup(kReplaceShippedTitle);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(kReplaceShippedTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  // An auto-resizing popup has no width of its own to wrap at, so the limit is set at 420 px.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f);
  ImGui::TextUnformatted(m->mod_install_question);
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  if (marked_button("Cancel", ImVec2(120.0f, 0.0f), "mod_replace_cancel")) mod_install_answer(m, false);
  ImGui::SameLine();
  if (marked_button("Install", ImVec2(120.0f, 0.0f), "mod_replace_accept")) mod_install_answer(m, true);
  // Checked after the buttons, so an answer closes the popup in the same frame, as does a pending
  // path cleared elsewhere.
  if (!m->mod_install_pending[0]) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace

// Installs at once unless the provider says the package would replace a shipped one. In that case
// the path and question are stored in the model, and nothing is installed until mod_install_answer
// is called. A null path changes nothing.
void mod_install_picked(LauncherModel *m, const char *path) {
  if (!path) return;
  const PelmoraLauncherCModProvider *q = m->mod_provider;
  PelmoraLauncherCModPackage shipped;
  // `shipped` is not initialised here, so it may be read only after the callback has returned
  // nonzero.
  if (!q || !q->install_replaces_shipped || !q->install_replaces_shipped(q->user_data, path, &shipped)) {
    install_now(m, path);
    return;
  }
  safe_copy(m->mod_install_pending, sizeof m->mod_install_pending, path);
  std::snprintf(m->mod_install_question, sizeof m->mod_install_question,
                "%s replaces the package %s that ships with the game.", shipped.name[0] ? shipped.name : shipped.id,
                shipped.id);
}

void mod_install_answer(LauncherModel *m, bool install) {
  if (!m->mod_install_pending[0]) return;
  // The path is copied out before the model's buffer is emptied. Emptying it ahead of the install
  // means one question leads to one install at most, since a second answer returns at the top.
  std::string path = m->mod_install_pending;
  m->mod_install_pending[0] = 0;
  if (install) {
    install_now(m, path.c_str());
    return;
  }
  safe_copy(m->mod_message, sizeof m->mod_message, "Nothing installed: the shipped package stays as it was.");
}

// Has to run each frame, not just when an install is wanted, because it also draws the pending
// question. The provider is used unchecked, so the caller has to make sure there is one.
void draw_mod_install_button(LauncherModel *m) {
  draw_replace_shipped_question(m);
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  const char *ext = p->install_extension && *p->install_extension ? p->install_extension : kDefaultExtension;
  const char *label = p->install_description && *p->install_description ? p->install_description : kDefaultFileLabel;
  char button[96];
  std::snprintf(button, sizeof button, "%s %s", launcher_i18n_text("Install"), ext);
  const bool clicked = ImGui::Button(button);
  ui_item_mark("mod_install");
  if (!clicked) return;
  PickRequest r;
  r.title = "Install Mod Package";
  r.patterns = {std::string("*") + ext};
  r.filter_label = label;
  // The callback keeps the bare model pointer, so the model has to outlive the pick.
  r.on_done = [m](const char *path) { mod_install_picked(m, path); };
  ui_pick(m, std::move(r));
}

// The fields are joined with spaces into one text, so a query containing a space can match across
// the end of one field and the start of the next.
bool mod_text_matches(const char *query, const PelmoraLauncherCModPackage &p) {
  return contains_ci(query, std::string(p.name) + " " + p.id + " " + p.author + " " + p.description);
}

bool mod_feature_text_matches(const char *query, const PelmoraLauncherCModFeature &f) {
  std::string text = std::string(f.name) + " " + f.id + " " + f.group + " " + f.author + " " + f.description + " " +
                     f.package_name + " " + f.package_id + " " + f.diagnostic;
  // These words are added so that typing "experimental" or "developer" finds the features of that
  // channel, whatever their own text says.
  if (f.channel == 1) text += " EXPERIMENTAL";
  if (f.channel == 2) text += " DEVELOPER";
  return contains_ci(query, text);
}

// Orders by group, name, package id and feature id, the first difference deciding. The group has
// to come first because draw_list builds its headers from runs of equal groups. strcmp compares
// bytes, so "Zoom" sorts before "audio", and full equality returns false, as a sort comparison
// must.
bool mod_feature_less(const PelmoraLauncherCModFeature &a, const PelmoraLauncherCModFeature &b) {
  for (const auto &[x, y] : {std::pair<const char *, const char *>{a.group, b.group},
                             {a.name, b.name},
                             {a.package_id, b.package_id},
                             {a.id, b.id}}) {
    const int c = std::strcmp(x, y);
    if (c != 0) return c < 0;
  }
  return false;
}
