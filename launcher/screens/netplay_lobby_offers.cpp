/*
 * Works out and draws what the players bring to the room: P2's memory card and each member's BIOS.
 * The local card is reported through memcard_offer_set, and what comes back in the member rows
 * drives the icon, its tooltip and the lines under the seats. card_icon turns a member row and the
 * host's permission into four flags that the drawing, tooltip and click code share. Apart from the
 * BIOS tooltip, the public drawing and offering functions do nothing unless np_offers_apply holds.
 */
#include "launcher/screens/netplay_lobby_offers.h"

#include <imgui.h>

#include "launcher/screens/ui_marks.h"

namespace {

constexpr const char *kStatesNote = "\nNote: Save states are not cross compatible with SCPH1001 and OpenBIOS sessions";

/* What P2's icon shows and who may click it. */
struct CardIcon {
  bool allowed;   // guest cards allowed by the host
  bool offered;   // P2 offers a card it has
  bool in;        // the card is slot 2 this match
  bool clickable;
};

CardIcon card_icon(const PelmoraLauncherCNetplayCallbacks *tb, const PelmoraLauncherCNetplayMember &p2,
                   bool local_is_host) {
  CardIcon c{};
  // Without a guest_memcard_get callback there is no permission to read, so a P2 whose card state
  // is known counts as allowed.
  c.allowed = tb->guest_memcard_get ? tb->guest_memcard_get(tb->user) != 0 : p2.memcard_known != 0;
  c.offered = p2.memcard_known && p2.memcard_has_card;
  c.in = c.offered && c.allowed && p2.memcard_share;
  // P2 may flip its own offer even while the host disallows guest cards. The host may lift a ban,
  // or act on a card that is shared; with cards allowed and nothing shared, the host's click has
  // nothing to change.
  c.clickable = (p2.is_local && c.offered) || (local_is_host && (!c.allowed || p2.memcard_share));
  return c;
}

// Sizes follow the height: an 18 pixel high icon gets corners of 3.24 and a notch of 5.4 pixels. A
// colour of 0 leaves that part out, which is how the icon is drawn hollow.
void card_shape(ImDrawList *dl, ImVec2 a, ImVec2 b, ImU32 fill, ImU32 line) {
  const float h = b.y - a.y, r = h * 0.18f, notch = h * 0.3f;
  if (fill) dl->AddRectFilled(a, b, fill, r);
  if (!line) return;
  dl->AddRect(a, b, line, r, 0, 1.5f);
  // The notch across the top-right corner.
  dl->AddLine(ImVec2(b.x - notch, a.y), ImVec2(b.x, a.y + notch), line, 1.5f);
}

// The first matching branch wins, so the order matters: a card in play comes first, then an
// unknown card state, then the host's ban. The later branches can therefore take for granted that
// cards are allowed and the state is known.
void card_tooltip(const CardIcon &c, const PelmoraLauncherCNetplayMember &p2, bool local_is_host) {
  const char *name = p2.name;
  if (c.in) {
    ImGui::SetTooltip("P2's memory card is in: %s brings their slot-1 card and it becomes\nslot 2 for everyone this "
                      "match. The host's slot-2 card is not used.%s",
                      name, c.clickable ? "\nClick to turn it off." : "");
  } else if (!p2.memcard_known) {
    ImGui::SetTooltip("%s's launcher cannot bring a memory card (older build).", name);
  } else if (!c.allowed) {
    ImGui::SetTooltip("Guest memory cards are turned off by the host \xe2\x80\x94 the match uses the\nhost's slot "
                      "choices only.%s",
                      local_is_host ? "\nClick to allow P2's card." : "");
  } else if (p2.memcard_has_card && p2.is_local) {
    ImGui::SetTooltip("Your slot-1 memory card becomes slot 2 for everyone this match.\nSome games need each player "
                      "to play from their own card.\nClick to turn it on.");
  } else if (p2.memcard_has_card) {
    ImGui::SetTooltip("%s has a memory card but has not offered it. Only %s can turn\nthat on.", name, name);
  } else if (p2.is_local) {
    ImGui::SetTooltip("No memory card enabled in your slot 1. Enable one on the\ndashboard to bring it to the match.");
  } else {
    ImGui::SetTooltip("%s has no slot-1 memory card to bring.", name);
  }
}

}  // namespace

bool np_offers_apply(const LauncherModel *m) {
  return m && m->profile && m->profile->save_kind == 2;
}

int np_local_card_offered(const LauncherModel *m) {
  if (m->settings.memcard_enabled[0] <= 0) return 0;
  // The formatted flag counts only with a path set and the inspection done. Until then an enabled
  // card is offered, and a later frame withdraws it if it proves unformatted.
  if (m->settings.memcard_path[0][0] && m->memcard_inspected[0]) return m->memcard_formatted[0] ? 1 : 0;
  return 1;
}

void np_offer_local_memcard(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *tb) {
  // The -1 stands where a click on the icon passes 0 or 1 as the share choice, so this repeated
  // call does not override what P2 picked.
  if (np_offers_apply(m) && tb->memcard_offer_set) tb->memcard_offer_set(tb->user, np_local_card_offered(m), -1);
}

void np_draw_p2_memcard_icon(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb,
                             const PelmoraLauncherCNetplayMember &p2, bool local_is_host) {
  if (!np_offers_apply(m) || !tb->memcard_offer_set) return;
  const CardIcon c = card_icon(tb, p2, local_is_host);
  ImGui::SameLine();
  const ImVec2 size(26.0f, 18.0f);
  // The invisible button takes up the layout space and catches the click; the card is then painted
  // over its rectangle. Hover state and rectangle belong to the last item, so they are read before
  // another item is added.
  const bool pressed = ImGui::InvisibleButton("##p2card", size);
  const bool hovered = ImGui::IsItemHovered();
  if (c.clickable) ui_item_mark("p2_memcard");
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  if (c.in) {
    ImVec4 fill = t.accent;
    fill.w = hovered ? 0.55f : 0.35f;
    card_shape(dl, a, b, ImGui::GetColorU32(fill), ImGui::GetColorU32(t.accent));
  } else {
    // The outline is also lit when the host's ban is what keeps a known P2 out, not just when a
    // card is offered. The text colour on hover is kept for someone who can click.
    const bool lit = c.offered || (!c.allowed && p2.memcard_known);
    const ImVec4 &line = !lit ? t.border : hovered && c.clickable ? t.text : t.text_dim;
    card_shape(dl, a, b, 0, ImGui::GetColorU32(line));
  }
  if (hovered) {
    if (c.clickable) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    card_tooltip(c, p2, local_is_host);
  }
  if (!pressed || !c.clickable) return;
  // P2's own seat is tested first, so a local P2 changes its share choice and not the permission.
  // For the host, a card that is in gets turned off (0); a banned one gets allowed (1).
  if (p2.is_local)
    tb->memcard_offer_set(tb->user, p2.memcard_has_card, p2.memcard_share ? 0 : 1);
  else if (tb->guest_memcard_set)
    tb->guest_memcard_set(tb->user, c.in ? 0 : 1);
}

void np_bios_offer_tooltip(const PelmoraLauncherCNetplayMember &mb) {
  // The hover test applies to the last item drawn, so call this directly after the status text it
  // explains.
  if (!mb.bios_known || !ImGui::IsItemHovered()) return;
  ImGui::SetTooltip("BIOS: %s%s", mb.bios_prefers_openbios ? "OpenBIOS" : "SCPH-1001",
                    mb.bios_has_retail ? "" : " (no SCPH dump)");
}

void np_draw_offer_lines(const LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb,
                         const PelmoraLauncherCNetplayMember *seats, const bool *present, int slots) {
  if (!np_offers_apply(m)) return;
  const PelmoraLauncherCNetplayMember &p2 = seats[1];
  // The same test as CardIcon's `in`, written out here. With no guest_memcard_get the permission
  // part passes, since memcard_known has already been checked.
  if (slots > 1 && present[1] && p2.memcard_known && p2.memcard_has_card && p2.memcard_share && tb->memcard_offer_set &&
      (!tb->guest_memcard_get || tb->guest_memcard_get(tb->user))) {
    ImGui::TextColored(t.text_dim, "P2 (%s) brings their memory card \xe2\x80\x94 it is slot 2 for everyone this match.",
                       p2.name);
    ui_item_mark("np_p2_card_line");
  }
  const PelmoraLauncherCNetplayMember *host = nullptr;
  bool any = false, all_retail = true;
  for (int i = 0; i < slots; i++) {
    if (!present[i]) continue;
    any = true;
    if (seats[i].is_host) host = &seats[i];
    // One present member with an unknown BIOS or no retail dump makes this false for the whole
    // room. It starts true, so an empty room would pass; the `any` test below stops that.
    all_retail = all_retail && seats[i].bios_known && seats[i].bios_has_retail;
  }
  if (!any || !host) return;
  ImGui::PushTextWrapPos(0.0f);
  // A host whose BIOS is unknown is treated like one that prefers OpenBIOS, so the other members'
  // dumps matter only when the host is known to want the retail one.
  if (!host->bios_known || host->bios_prefers_openbios) {
    ImGui::TextColored(t.ok, "Host has selected OpenBIOS for this session.%s", kStatesNote);
    ui_item_mark("np_bios_line_openbios");
  } else if (all_retail) {
    ImGui::TextColored(t.ok, "All users agree on proprietary BIOS SCPH1001.bin for this session.%s", kStatesNote);
    ui_item_mark("np_bios_line_retail");
  } else {
    ImGui::TextColored(t.warn, "1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead.%s",
                       kStatesNote);
    ui_item_mark("np_bios_line_lacking");
  }
  ImGui::PopTextWrapPos();
}
