/* Seat moves, swap requests and kicks. In a LAN lobby only the host
   changes seats; guests ask with SEATMOVE and SWAPANS. Online rooms forward
   to the lobby client. 0 done or sent, -1 refused, unless said otherwise. */
#ifndef MORV_LOBBY_LAN_LAN_SEATS_H
#define MORV_LOBBY_LAN_LAN_SEATS_H

#include <stddef.h>

struct AeLanSeatSwap {
  unsigned char incoming;
  char requester_id[48];
  char requester_name[64];
  int requester_seat;
  int outgoing; /* 0 none, 1 waiting, 2 accepted, -1 refused */
};

void ae_np_lan_swap_reset();
/* The host's swap of two seats, with everything that belongs to their
   players; 1 when done. */
int ae_np_lan_swap_seats(int seat_a, int seat_b);
void ae_np_lan_host_seat_answer(const char *answerer_id, const char *requester_id, bool accept);

int ae_np_seat_move_self(void *user, int seat);
int ae_np_seat_swap_request(void *user, int seat);
int ae_np_seat_swap_incoming(void *user, char *name, size_t size, int *seat_out);
int ae_np_seat_swap_respond(void *user, int accept);
int ae_np_seat_swap_outgoing(void *user);
void ae_np_seat_swap_clear(void *user);
int ae_np_move_member(void *user, int from_seat, int to_seat);
int ae_np_kick_member(void *user, int seat);

#endif
