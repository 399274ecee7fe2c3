/* The home view's transfer-pak panel: a card for each controller-pak port
   (at most four) that holds a Transfer Pak, as many in a row as 300-pixel
   cards fit. */
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"

void panel_tpak_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  // Holds the port numbers to draw, which need not be consecutive: packs in ports 0 and 2 give {0,
  // 2} and n = 2. The test on n keeps the writes within the four entries.
  int ports[4], n = 0;
  for (int port = 0; port < launcher_model_pak_ports(m) && n < 4; port++)
    if (pak_kind_has_body(m, port)) ports[n++] = port;
  if (!n) return;
  const float avail = ImGui::GetContentRegionAvail().x;
  // With a gap of 16, 940 pixels give 956 / 316, so 3 columns, and never more columns than cards.
  const int d = std::clamp((int)std::floor((t.space_m + avail) / (300.0f + t.space_m)), 1, n);
  // The cards share the row after its gaps, about 303 pixels each in that example. A result under
  // one pixel falls back to the full width.
  float cw = (avail - (d - 1) * t.space_m) / d;
  if (cw < 1.0f) cw = avail;
  for (int k = 0; k < n; k++) {
    // Starts a new row after each d cards; the test on k keeps the gap away from the first card.
    if (k % d == 0 && k)
      ImGui::Dummy(ImVec2(0.0f, t.space_m));
    else if (k)
      ImGui::SameLine(0.0f, t.space_m);
    const int port = ports[k];
    char outer[8], inner[8], title[64];
    std::snprintf(outer, sizeof outer, "pk%d", port);
    std::snprintf(inner, sizeof inner, "pak%d", port);
    const bool outer_visible = ImGuiCompat::BeginChildAutoHeight(outer, cw, false, ImGuiWindowFlags_NoBackground);
    const bool visible = ImGuiCompat::BeginChildAutoHeight(inner, 0.0f, true);
    // The port number keeps the widgets of two transfer bodies from sharing IDs.
    ImGui::PushID(port);
    std::snprintf(title, sizeof title, "%s %d - %s", "PLAYER", port + 1, pak_kind_label(m, port));
    // The cast matters because toupper is undefined for negative values, which plain char can hold
    // for bytes above 127.
    for (char *c = title; *c; c++) *c = (char)std::toupper((unsigned char)*c);
    eyebrow_tracked(title);
    pak_body_transfer(m, t, port);
    ImGui::PopID();
    // The children close in reverse order, each with the result of its own begin call.
    ImGuiCompat::EndChildAutoHeight(inner, visible);
    ImGuiCompat::EndChildAutoHeight(outer, outer_visible);
  }
}
