/* The controller-pak region of the controller view, for a player with a pak
   port: the kind of pak in the port and, for a Transfer Pak, the card of the
   Game Boy cartridge and battery save it holds (the home view's transfer-pak
   panel shows the same cards). */
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/pickers.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/window/launcher_pictures.h"

namespace {

/* The inspector's record as the host fills it: the cartridge title (bytes
   0-63), its id (64-79) and its colour 1..4 (byte 80), each text ended by
   a zero byte. */
std::string record_text(const uint8_t *record, size_t at, size_t size) {
  // The scan stops after size - 1 bytes, so a field with no zero byte cannot run into the next
  // one: at most 63 characters for the title and 15 for the id.
  const char *p = reinterpret_cast<const char *>(record + at);
  return std::string(p, strnlen(p, size - 1));
}

std::string file_part(const char *path) {
  return std::filesystem::path(path).filename().string();
}

// Asks for a file and hands the choice to the model. The callback keeps the bare model pointer, so
// the model has to outlive the request.
void pick(LauncherModel *m, int port, bool cartridge) {
  PickRequest r;
  r.title = cartridge ? "Select Game Boy cartridge" : "Select battery save";
  r.patterns = cartridge ? std::vector<std::string>{"*.gb", "*.gbc"} : std::vector<std::string>{"*.srm"};
  r.filter_label = cartridge ? "Game Boy cartridge (.gb .gbc)" : "Game Boy battery save (.srm)";
  r.on_done = [m, port, cartridge](const char *path) {
    // A null path means nothing was chosen and leaves the setting as it was.
    if (!path) return;
    if (cartridge)
      launcher_model_set_tpak_rom(m, port, path);
    else
      launcher_model_set_tpak_save(m, port, path);
  };
  ui_pick(m, std::move(r));
}

void text_at(float x, float y, const ImVec4 &colour, const std::string &text, float width) {
  char shown[256];
  elide_left(text.c_str(), width, shown, sizeof shown);
  ImGui::SetCursorScreenPos(ImVec2(x, y));
  // Titles and file names go through "%s", so a percent sign in one is not read as a format.
  ImGui::TextColored(colour, "%s", shown);
}

}  // namespace

void pak_body_transfer(LauncherModel *m, const LauncherTheme &t, int port) {
  const ImVec2 o = ImGui::GetCursorScreenPos();
  const float avail = ImGui::GetContentRegionAvail().x;
  // The body is at most 420 wide and the text column starts 100 to the right of the picture. An
  // avail of 500 gives w 420 and tw 320, 300 gives 300 and 200, and 150 gives 150 and the minimum
  // of 80.
  const float w = avail > 420.0f ? 420.0f : avail, tw = avail > 420.0f ? 320.0f : std::max(80.0f, w - 100.0f);
  const float tx = o.x + 100.0f;
  if (g_tpak.id && g_tpak.width > 0 && g_tpak.height > 0) {
    // The smaller ratio keeps the picture's proportions inside 88 x 112: a 160 x 144 texture gets
    // k = 0.55 and is drawn 88 x 79.2.
    const float k = std::min(88.0f / (float)g_tpak.width, 112.0f / (float)g_tpak.height);
    image_fit(g_tpak, k * (float)g_tpak.width, k * (float)g_tpak.height);
  } else {
    ImGui::Dummy(ImVec2(88.0f, 112.0f));
  }
  const char *rom = m->settings.tpak_rom[port];
  // The record's texts are used only when a cartridge path is set and its header was read;
  // otherwise title and id stay empty.
  const bool inserted = rom[0] != 0, header = inserted && m->tpak_info_ok[port];
  const std::string title = header ? record_text(m->tpak_info[port], 0, 64) : "";
  const std::string id = header ? record_text(m->tpak_info[port], 64, 16) : "";
  const int colour = m->tpak_info[port][80];
  ImGui::SetCursorScreenPos(ImVec2(tx, o.y));
  // Without a header, or with a colour outside 1 to 4, entry 0 is drawn, so g_cart needs at least
  // five entries.
  image_fit(g_cart[header && colour >= 1 && colour <= 4 ? colour : 0], 28.0f, 28.0f);
  const float line = ImGui::GetTextLineHeight();
  if (inserted) {
    text_at(tx + 32.0f, o.y + 2.0f, t.text, title.empty() ? file_part(rom) : title, tw - 32.0f);
    // The second line needs a title: "GAME" with id "AB" gives the title, a dot and "ID AB", and
    // without an id the title stands alone. With no title the line above shows the file name
    // instead.
    const std::string sub = !header || title.empty() ? "No save data"
                            : id.empty()             ? title
                                                     : title + "  \xc2\xb7  ID " + id;
    text_at(tx + 32.0f, o.y + 6.0f + line, t.text_dim, sub, tw - 32.0f);
  } else {
    text_at(tx + 32.0f, o.y + 2.0f, t.text_dim, "Empty", tw - 32.0f);
    text_at(tx + 32.0f, o.y + 6.0f + line, t.text_dim, "No cartridge", tw - 32.0f);
  }
  ImGui::SetCursorScreenPos(ImVec2(tx, o.y + 48.0f));
  if (marked_button(inserted ? "Change cartridge..." : "Insert cartridge...", ImVec2(tw, 28.0f), "tpak_insert"))
    pick(m, port, true);
  if (!inserted) {
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 122.0f));
    // Moving the cursor does not by itself enlarge the window's content; the empty item does, so
    // the region keeps its 122 px without a cartridge.
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
    return;
  }
  ImGui::SetCursorScreenPos(ImVec2(tx, o.y + 80.0f));
  if (marked_button("Remove", ImVec2(tw, 26.0f), "tpak_remove")) {
    launcher_model_clear_tpak(m, port);
    // Removing the cartridge keeps the Transfer Pak chosen: if clearing left the pak off, the
    // toggle turns it on again and this body stays in view.
    if (!launcher_model_tpak_enabled(m, port)) launcher_model_toggle_tpak(m, port);
  }
  ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 122.0f));
  ImGui::TextColored(t.text_dim, "Battery save");
  const char *save = m->settings.tpak_save[port];
  char shown[160];
  // The temporary from file_part lives until the end of this statement, long enough for elide_left
  // to fill shown.
  elide_left(save[0] ? file_part(save).c_str() : "Default (runtime chooses)", w, shown, sizeof shown);
  ImGui::TextUnformatted(shown);
  const ImVec2 half((w - t.space_s) / 2.0f, 26.0f);
  if (marked_button("Browse save...", half, "tpak_save")) pick(m, port, false);
  ImGui::SameLine(0.0f, t.space_s);
  if (marked_button("Use default", half, "tpak_save_default")) launcher_model_set_tpak_save(m, port, "");
}

namespace {

// One choice of the picker. A null body means the kind has nothing to draw below the picker.
struct PakKind {
  int value;
  const char *label;
  void (*body)(LauncherModel *, const LauncherTheme &, int);
};

// The table is indexed directly by launcher_model_tpak_enabled, so each value must equal its
// position. The picker switches kinds with a toggle, which can serve just two entries.
const PakKind kPakKinds[] = {{0, "None", nullptr}, {1, "Transfer Pak", pak_body_transfer}};

}  // namespace

void pak_kind_picker(LauncherModel *m, int port, float width) {
  const int kind = launcher_model_tpak_enabled(m, port);
  ImGui::PushID("pak");
  ImGui::SetNextItemWidth(width);
  const bool open = ImGui::BeginCombo("##pakkind", kPakKinds[kind].label);
  ui_item_mark("pak_kind");
  if (open) {
    for (const PakKind &k : kPakKinds) {
      // The model offers a toggle here, not a setter, so choosing the current kind again must do
      // nothing or it would switch the pak over.
      if (ImGui::Selectable(k.label, k.value == kind) && k.value != kind) launcher_model_toggle_tpak(m, port);
      char mark[24];
      std::snprintf(mark, sizeof mark, "pak_kind_%d", k.value);
      ui_item_mark(mark);
    }
    ImGui::EndCombo();
  }
  ImGui::PopID();
}

const char *pak_kind_label(const LauncherModel *m, int port) {
  return kPakKinds[launcher_model_tpak_enabled(m, port)].label;
}

bool pak_kind_has_body(const LauncherModel *m, int port) {
  return kPakKinds[launcher_model_tpak_enabled(m, port)].body != nullptr;
}

void draw_pak_region(LauncherModel *m, const LauncherTheme &t, int player) {
  if (player >= launcher_model_pak_ports(m)) return;
  const bool visible = ImGuiCompat::BeginChildAutoHeight("cfg_pak", 0.0f, true);
  eyebrow_tracked("CONTROLLER PAK");
  pak_kind_picker(m, player, ImGui::GetContentRegionAvail().x);
  // The kind is read after the picker has run, so a change made there shows or hides the body in
  // the same frame.
  if (const PakKind &k = kPakKinds[launcher_model_tpak_enabled(m, player)]; k.body) {
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    ImGui::PushID(player);
    k.body(m, t, player);
    ImGui::PopID();
  }
  // The end call is made whether or not the child is visible, and is told which it was.
  ImGuiCompat::EndChildAutoHeight("cfg_pak", visible);
}
