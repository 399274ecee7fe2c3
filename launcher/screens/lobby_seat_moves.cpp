/*
 * Turns a lobby row dragged onto another row into a request on the netplay callback table, and
 * runs the dialogue for seat swaps. A drag carries just a wire seat number, which is mapped back
 * to a table and row of the current snapshot when it is dropped. Other members' rows are moved
 * directly by the host, while the user's own row passes the spectator rules first and then becomes
 * a move, a swap request or a status message. The snapshot is read and not changed here. Swap
 * state is polled from the callbacks on each draw, and the decline deadline is the one piece of
 * state kept between frames.
 */
#include <imgui.h>

#include <chrono>
#include <cstdio>

#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/lobby_seats.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

namespace {

// Drag source and drop target have to use the same type string, or ImGui does not deliver the
// payload.
constexpr const char *kPayload = "NETPLAY_MEMBER_SLOT";
constexpr float kRowHeight = 42.0f;
constexpr auto kDeclineWindow = std::chrono::seconds(30);

using Clock = std::chrono::steady_clock;
// Kept for the whole process, not per room. The default value is the clock's epoch, so no decline
// window runs until the user keeps a seat; a steady clock is not disturbed by changes to the
// system time.
Clock::time_point s_swap_decline_until;

bool declining() {
  return Clock::now() < s_swap_decline_until;
}

// A missing callback counts as no, so the host then stays out of the spectator table.
bool host_can_spectate(const PelmoraLauncherCNetplayCallbacks *tb) {
  return tb->host_can_spectate && tb->host_can_spectate(tb->user);
}

// The user's own row can be dragged as soon as one of the three ways to move it exists; another
// member's row needs the host and move_member. Presence is tested first, so the member data of an
// empty seat is not consulted.
bool can_drag(const PelmoraLauncherCNetplayCallbacks *tb, const LobbySnapshot &s,
              const PelmoraLauncherCNetplayMember &mb, bool present) {
  if (!present) return false;
  if (mb.is_local) return (s.is_host && tb->move_member) || tb->seat_move_self || tb->seat_swap_request;
  return s.is_host && tb->move_member;
}

// Rows count from zero and labels from one, so row 2 under a prefix of "P" reads "P3".
void cannot_move(LauncherModel *m, const char *name, const LobbySeatView &to, int row) {
  char text[160];
  std::snprintf(text, sizeof text, "Could not move %s to %s%d.", name, to.prefix, row + 1);
  np_status(m, text);
}

/* The user's own row dropped on wire seat t (row `row` of `to`). */
void move_own_row(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *tb, const LobbySnapshot &s,
                  const LobbySeatView &from, int source, const LobbySeatView &to, int row) {
  const int target = to.first + row;
  const PelmoraLauncherCNetplayMember &occupant = to.rows[row];
  const bool taken = to.present[row];
  const char *no_spectating_host = "This room cannot run the match with the host in the spectator table.";
  // A host moving into, out of or within the spectator table uses move_member when spectating is
  // allowed, and whether the target is taken is not considered here. When it is not allowed,
  // entering the table is refused, but a move out of it falls through to the ordinary rules below.
  if (s.is_host && (from.spectators || to.spectators)) {
    if (host_can_spectate(tb)) {
      if (source != target && tb->move_member && tb->move_member(tb->user, source, target) != 0)
        cannot_move(m, from.rows[source - from.first].name, to, row);
      return;
    }
    if (to.spectators) {
      np_status(m, no_spectating_host);
      return;
    }
  } else if (from.spectators && taken && occupant.is_host && !host_can_spectate(tb)) {
    // Swapping here would put the host in the spectator table, so a spectator's drop on the host's
    // seat is refused before any request is sent.
    np_status(m, no_spectating_host);
    return;
  }
  if (source == target) return;
  // A taken seat is not entered directly: its occupant is asked, and a nonzero result means the
  // request itself failed, not that the player said no. The answer arrives later through the state
  // polled in np_draw_seat_swaps.
  if (taken) {
    if (tb->seat_swap_request) {
      if (tb->seat_swap_request(tb->user, target) != 0) {
        char text[160];
        std::snprintf(text, sizeof text, "Could not ask %s to swap seats.", occupant.name);
        np_status(m, text);
      }
    } else if (to.spectators || from.spectators) {
      char text[64];
      std::snprintf(text, sizeof text, "%s%d is taken.", to.prefix, row + 1);
      np_status(m, text);
    }
    return;
  }
  // A missing callback and a nonzero result end in the same message.
  if (!tb->seat_move_self || tb->seat_move_self(tb->user, target) != 0) {
    char text[96];
    std::snprintf(text, sizeof text, "Could not move to %s%d (seat refused by the host).", to.prefix, row + 1);
    np_status(m, text);
  }
}

/* A row of wire seat `source` dropped on row `row` of `to`. */
void drop(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *tb, const LobbySnapshot &s,
          const LobbySeatViews &views, int source, const LobbySeatView &to, int row) {
  // Each table covers the wire seats from first up to, but not including, first + count. With
  // players at first 0, count 8 and spectators at first 8, count 4, seat 9 is row 1 of the second
  // table.
  const LobbySeatView *from = nullptr;
  for (int i = 0; i < views.count; i++)
    if (source >= views.view[i].first && source < views.view[i].first + views.view[i].count) from = &views.view[i];
  // The tables can change while a drag is held, so a seat that no longer belongs to one of them is
  // ignored.
  if (!from) return;
  const PelmoraLauncherCNetplayMember &dragged = from->rows[source - from->first];
  const int target = to.first + row;
  if (!dragged.is_local) {
    if (s.is_host && tb->move_member && source != target && tb->move_member(tb->user, source, target) != 0)
      cannot_move(m, dragged.name, to, row);
    return;
  }
  move_own_row(m, tb, s, *from, source, to, row);
}

// Works on the rectangle of the last submitted item, so it has to follow the handle's
// InvisibleButton directly.
void draw_handle_lines(const LauncherTheme &t, bool draggable) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const float cx = (a.x + b.x) / 2.0f, cy = (a.y + b.y) / 2.0f;
  const ImU32 colour = ImGui::GetColorU32(draggable ? t.text_dim : t.border);
  ImDrawList *dl = ImGui::GetWindowDrawList();
  for (int i = -1; i <= 1; i++)
    dl->AddLine(ImVec2(cx - 7.0f, cy + 4.0f * (float)i), ImVec2(cx + 7.0f, cy + 4.0f * (float)i), colour, 1.5f);
}

// Host takes precedence, so a host in the spectator table still reads "Host" and not "Watching".
const char *status_word(const PelmoraLauncherCNetplayMember &mb, const LobbySeatView &view) {
  return mb.is_host ? "Host" : view.spectators ? "Watching" : "Connected";
}

}  // namespace

// Two items share the same place: a selectable across the whole row that receives drops, and a
// narrow handle on top that starts drags. Their ImGui labels are the same for each row, so the
// caller needs a separate ID scope per row.
void np_seat_move_cell(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb,
                       const LobbySnapshot &s, const LobbySeatViews &views, const LobbySeatView &view, int row) {
  const PelmoraLauncherCNetplayMember &mb = view.rows[row];
  const int wire = view.first + row;
  char mark[32];
  const ImVec2 start = ImGui::GetCursorPos();
  // AllowItemOverlap lets the handle submitted later take the mouse inside this row-wide item.
  ImGui::Selectable("##member_row_drop", false,
                    ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                    ImVec2(0.0f, kRowHeight));
  std::snprintf(mark, sizeof mark, "drop %s%d", view.prefix, row + 1);
  ui_item_mark(mark);
  if (ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload *p = ImGui::AcceptDragDropPayload(kPayload)) {
      // The size is compared before the bytes are read as an int.
      if (p->DataSize == (int)sizeof(int)) drop(m, tb, s, views, *static_cast<const int *>(p->Data), view, row);
    }
    ImGui::EndDragDropTarget();
  }
  // Back to the saved position, so that the handle lies over the row instead of below it.
  ImGui::SetCursorPos(start);
  const bool draggable = can_drag(tb, s, mb, view.present[row]);
  ImGui::InvisibleButton("##move", ImVec2(28.0f, kRowHeight));
  draw_handle_lines(t, draggable);
  std::snprintf(mark, sizeof mark, "move %s%d", view.prefix, row + 1);
  ui_item_mark(mark);
  if (draggable) {
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoDisableHover)) {
      // ImGui copies the payload bytes, so passing the address of a local is fine even though the
      // drag lasts many frames.
      ImGui::SetDragDropPayload(kPayload, &wire, sizeof wire);
      ImGui::Text("%s%d", view.prefix, row + 1);
      ImGui::SameLine(0.0f, 28.0f);
      ImGui::TextUnformatted(mb.name);
      ImGui::SameLine(0.0f, 28.0f);
      ImGui::TextColored(t.ok, "%s", status_word(mb, view));
      ImGui::EndDragDropSource();
    }
  }
}

void np_draw_seat_swaps(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb,
                        const LobbySnapshot &s) {
  // 1 means the request is waiting, -1 that it was refused, and 2 is cleared at once without a
  // message. A refusal stays on screen until OK is pressed, and a missing callback reads as 0, no
  // request.
  const int outgoing = tb->seat_swap_outgoing ? tb->seat_swap_outgoing(tb->user) : 0;
  if (outgoing == 1) {
    ImGui::TextColored(t.text_dim, "Waiting for the other player to accept the seat swap\xe2\x80\xa6");
    ui_item_mark("swap_waiting");
  } else if (outgoing == -1) {
    ImGui::TextColored(t.warn, "That player kept their seat.");
    ui_item_mark("swap_refused");
    ImGui::SameLine();
    // The button is tested first so that it is drawn even when there is no clear callback.
    if (ImGui::SmallButton("OK##swapres") && tb->seat_swap_clear) tb->seat_swap_clear(tb->user);
    ui_item_mark("swap_refused_ok");
  } else if (outgoing == 2 && tb->seat_swap_clear) {
    tb->seat_swap_clear(tb->user);
  }
  if (declining()) {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(s_swap_decline_until - Clock::now()).count();
    // The cast drops the fraction and the 1 rounds it back up: 29.4 s left shows 30 and 0.4 s
    // shows 1, so the count does not reach 0 while the window is open.
    ImGui::TextColored(t.text_dim, "Declining seat requests for another %d s.", (int)left + 1);
    ui_item_mark("swap_declining");
  }

  char name[64] = {};
  int seat = -1;
  const bool asked = tb->seat_swap_incoming && tb->seat_swap_incoming(tb->user, name, sizeof name, &seat) == 1;
  // Inside the decline window a request is answered with 0, a no, before the popup can open.
  if (asked && declining()) {
    if (tb->seat_swap_respond) tb->seat_swap_respond(tb->user, 0);
    return;
  }
  if (asked && !ImGui::IsPopupOpen("Swap seats?")) ImGui::OpenPopup("Swap seats?");
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2.0f, vp->Pos.y + vp->Size.y / 2.0f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal("Swap seats?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  // The popup follows the polled state: once the callback stops reporting a question, whether
  // answered or withdrawn, it closes here. This is why neither button below closes it.
  if (!asked) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  ImGui::Text("%s wants to swap seats with you.", name[0] ? name : "Another player");
  if (seat >= 0) {
    // Wire seats from spectator_base on are spectators. With a base of 8, seat 9 shows as S2 and
    // seat 3 as P4; without spectator places the base is not consulted.
    if (s.spectator_max == 0 || seat < s.spectator_base)
      ImGui::TextColored(t.text_dim, "They are in P%d; you would move there.", seat + 1);
    else
      ImGui::TextColored(t.text_dim, "They are watching from S%d; you would move there and they would take your seat.",
                         seat - s.spectator_base + 1);
  }
  ui_item_mark("swap_question");
  if (ImGui::Button("Swap", ImVec2(120.0f, 0.0f)) && tb->seat_swap_respond) tb->seat_swap_respond(tb->user, 1);
  ui_item_mark("swap_accept");
  ImGui::SameLine();
  if (ImGui::Button("Keep my seat", ImVec2(140.0f, 0.0f))) {
    if (tb->seat_swap_respond) tb->seat_swap_respond(tb->user, 0);
    // Keeping the seat also starts the window in which later requests are turned down unasked;
    // accepting a swap does not.
    s_swap_decline_until = Clock::now() + kDeclineWindow;
  }
  ui_item_mark("swap_keep");
  ImGui::EndPopup();
}
