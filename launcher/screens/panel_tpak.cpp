/* The transfer-pak panel of cartridge hosts with controller-pak ports: per
   port holding a transfer pak, a card with the inserted Game Boy cartridge
   and its battery save, and the pickers that change them. */
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/pickers.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/window/launcher_pictures.h"

namespace {

constexpr int kTitleAt = 0, kTitleLen = 64, kIdAt = 64, kIdLen = 16, kColourAt = 80;

/* The pak kinds a port can hold, by `launcher_model_tpak_enabled`. */
struct PakKind {
  int id;
  const char *label;
  void (*body)(LauncherModel *, const LauncherTheme &, int);
};

void pak_body_transfer(LauncherModel *m, const LauncherTheme &t, int port);

const PakKind kPakKinds[] = {{0, "None", nullptr}, {1, "Transfer Pak", pak_body_transfer}};

const PakKind &port_kind(const LauncherModel *m, int port) {
  return kPakKinds[launcher_model_tpak_enabled(m, port) ? 1 : 0];
}

/* A zero-terminated text of the inspector's record, cut to its field. */
void record_text(const LauncherModel *m, int port, int at, int len, char *out, size_t size) {
  std::snprintf(out, size, "%.*s", len, (const char *)m->tpak_info[port] + at);
}

const char *file_part(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void elided(const char *text, float w, const ImVec4 &colour) {
  char shown[160];
  elide_left(text, w, shown, sizeof shown);
  ImGui::TextColored(colour, "%s", shown);
}

/* A picture scaled into a box at the cursor, or the empty box without one. */
void picture_at(const LauncherTexture &tex, float w, float h) {
  if (tex.id && tex.width > 0 && tex.height > 0)
    image_fit(tex, w, h);
  else
    ImGui::Dummy(ImVec2(w, h));
}

void pick(LauncherModel *m, int port, const char *title, const char *pattern_a, const char *pattern_b,
          const char *filter, bool save) {
  PickRequest r;
  r.title = title;
  r.patterns.push_back(pattern_a);
  if (pattern_b) r.patterns.push_back(pattern_b);
  r.filter_label = filter;
  r.on_done = [m, port, save](const char *path) {
    if (!path) return;
    if (save)
      launcher_model_set_tpak_save(m, port, path);
    else
      launcher_model_set_tpak_rom(m, port, path);
  };
  ui_pick(m, std::move(r));
}

void pak_body_transfer(LauncherModel *m, const LauncherTheme &t, int port) {
  const ImVec2 o = ImGui::GetCursorPos();
  const float avail = ImGui::GetContentRegionAvail().x;
  const float w = avail > 420.0f ? 420.0f : avail, tw = avail > 420.0f ? 320.0f : std::max(80.0f, w - 100.0f);
  const float tx = o.x + 100.0f;
  const char *rom = m->settings.tpak_rom[port];
  const bool inserted = rom[0] != 0, header = inserted && m->tpak_info_ok[port];
  char title[kTitleLen + 1] = "", id[kIdLen + 1] = "";
  if (header) {
    record_text(m, port, kTitleAt, kTitleLen, title, sizeof title);
    record_text(m, port, kIdAt, kIdLen, id, sizeof id);
  }
  if (g_tpak.id && g_tpak.width > 0 && g_tpak.height > 0) {
    const float k = std::min(88.0f / (float)g_tpak.width, 112.0f / (float)g_tpak.height);
    image_fit(g_tpak, k * (float)g_tpak.width, k * (float)g_tpak.height);
  } else {
    ImGui::Dummy(ImVec2(88.0f, 112.0f));
  }
  const int colour = m->tpak_info[port][kColourAt];
  ImGui::SetCursorPos(ImVec2(tx, o.y));
  picture_at(g_cart[header && colour >= 1 && colour <= 4 ? colour : 0], 28.0f, 28.0f);
  const float line = ImGui::GetTextLineHeight();
  ImGui::SetCursorPos(ImVec2(tx + 32.0f, o.y + 2.0f));
  if (inserted)
    elided(title[0] ? title : file_part(rom), tw - 32.0f, t.text);
  else
    elided(launcher_i18n_text("Empty"), tw - 32.0f, t.text_dim);
  ImGui::SetCursorPos(ImVec2(tx + 32.0f, o.y + 2.0f + line + 4.0f));
  char detail[128];
  if (!inserted)
    std::snprintf(detail, sizeof detail, "%s", launcher_i18n_text("No cartridge"));
  else if (!title[0])
    std::snprintf(detail, sizeof detail, "%s", launcher_i18n_text("No save data"));
  else if (id[0])
    std::snprintf(detail, sizeof detail, "%s  \xc2\xb7  ID %s", title, id);
  else
    std::snprintf(detail, sizeof detail, "%s", title);
  elided(detail, tw - 32.0f, t.text_dim);
  ImGui::SetCursorPos(ImVec2(tx, o.y + 48.0f));
  if (ImGui::Button(launcher_i18n_text(inserted ? "Change cartridge..." : "Insert cartridge..."), ImVec2(tw, 28.0f)))
    pick(m, port, "Select Game Boy cartridge", "*.gb", "*.gbc", "Game Boy cartridge (.gb .gbc)", false);
  char mark[24];
  std::snprintf(mark, sizeof mark, "tpak_cartridge_%d", port);
  ui_item_mark(mark);
  if (!inserted) {
    ImGui::SetCursorPos(ImVec2(o.x, o.y + 122.0f));
    return;
  }
  ImGui::SetCursorPos(ImVec2(tx, o.y + 80.0f));
  if (ImGui::Button(launcher_i18n_text("Remove"), ImVec2(tw, 26.0f))) {
    launcher_model_clear_tpak(m, port);
    if (!launcher_model_tpak_enabled(m, port)) launcher_model_toggle_tpak(m, port);
  }
  std::snprintf(mark, sizeof mark, "tpak_remove_%d", port);
  ui_item_mark(mark);
  ImGui::SetCursorPos(ImVec2(o.x, o.y + 122.0f));
  ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text("Battery save"));
  const char *save = m->settings.tpak_save[port];
  elided(save[0] ? file_part(save) : launcher_i18n_text("Default (runtime chooses)"), w, t.text);
  const ImVec2 half((w - t.space_s) / 2.0f, 26.0f);
  if (ImGui::Button(launcher_i18n_text("Browse save..."), half))
    pick(m, port, "Select battery save", "*.srm", nullptr, "Game Boy battery save (.srm)", true);
  ImGui::SameLine(0.0f, t.space_s);
  if (ImGui::Button(launcher_i18n_text("Use default"), half)) launcher_model_set_tpak_save(m, port, "");
}

}  // namespace

int tpak_cards(LauncherModel *m, int ports[4]) {
  int n = 0;
  const int count = launcher_model_pak_ports(m);
  for (int port = 0; port < count && n < 4; port++)
    if (port_kind(m, port).body) {
      if (ports) ports[n] = port;
      n++;
    }
  return n;
}

void pak_kind_picker(LauncherModel *m, int port, float width) {
  ImGui::PushID("pak");
  ImGui::SetNextItemWidth(width);
  const PakKind &now = port_kind(m, port);
  if (ImGui::BeginCombo("##pakkind", launcher_i18n_text(now.label))) {
    for (const PakKind &k : kPakKinds)
      if (ImGui::Selectable(launcher_i18n_text(k.label), &k == &now) && &k != &now) launcher_model_toggle_tpak(m, port);
    ImGui::EndCombo();
  }
  ImGui::PopID();
}

void panel_tpak_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  int ports[4];
  const int n = tpak_cards(m, ports);
  if (n == 0) return;
  const float g = t.space_m, avail = ImGui::GetContentRegionAvail().x;
  const int cols = std::clamp((int)((g + avail) / (300.0f + g)), 1, n);
  float cw = (avail - (float)(cols - 1) * g) / (float)cols;
  if (cw < 1.0f) cw = avail;
  for (int k = 0; k < n; k++) {
    if (k % cols == 0 && k != 0)
      ImGui::Dummy(ImVec2(0.0f, g));
    else if (k != 0)
      ImGui::SameLine(0.0f, g);
    const int port = ports[k];
    char outer[16], inner[16], heading[64];
    std::snprintf(outer, sizeof outer, "pk%d", port);
    std::snprintf(inner, sizeof inner, "pak%d", port);
    const bool shown = ImGuiCompat::BeginChildAutoHeight(outer, cw, false, ImGuiWindowFlags_NoBackground);
    if (shown) {
      const bool card = ImGuiCompat::BeginChildAutoHeight(inner, 0.0f, true);
      if (card) {
        ImGui::PushID(port);
        std::snprintf(heading, sizeof heading, "%s %d - %s", launcher_i18n_text("PLAYER"), port + 1,
                      launcher_i18n_text(port_kind(m, port).label));
        for (char *c = heading; *c; c++) *c = (char)std::toupper((unsigned char)*c);
        eyebrow_tracked(heading);
        port_kind(m, port).body(m, t, port);
        ImGui::PopID();
      }
      ImGuiCompat::EndChildAutoHeight(inner, card);
    }
    ImGuiCompat::EndChildAutoHeight(outer, shown);
  }
}
