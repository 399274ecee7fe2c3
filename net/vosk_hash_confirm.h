/* Frame-digest agreement: every seat notes its own digest of each simulated
   tick and every digest a peer sent; the record tells through which tick the
   seats provably agree (the resolved-through watermark) and whether the
   first unresolved tick holds a proven disagreement. Caller-owned, no
   pointers; a null record makes every function do nothing and return 0. */
#ifndef MORV_NET_VOSK_HASH_CONFIRM_H
#define MORV_NET_VOSK_HASH_CONFIRM_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_HC_SLOTS 128u

typedef struct VoskHashConfirm {
  uint32_t local_tick[VOSK_HC_SLOTS];
  uint32_t local_digest[VOSK_HC_SLOTS];
  uint8_t local_present[VOSK_HC_SLOTS];
  uint32_t peer_tick[VOSK_HC_SLOTS];
  uint32_t peer_digest[VOSK_HC_SLOTS];
  uint8_t peer_present[VOSK_HC_SLOTS];
  uint32_t resolved_through;
  uint8_t resolved;
} VoskHashConfirm;

void vosk_hc_reset(VoskHashConfirm *hc);
/* Restarts the agreement after `tick`: resolved through it; the digests of
   later ticks noted so far are kept. */
void vosk_hc_prime_after(VoskHashConfirm *hc, uint32_t tick);
void vosk_hc_note_local(VoskHashConfirm *hc, uint32_t tick, uint32_t digest);
void vosk_hc_note_peer(VoskHashConfirm *hc, uint32_t tick, uint32_t digest);
uint32_t vosk_hc_resolved_through(const VoskHashConfirm *hc);
bool vosk_hc_confirm_through(const VoskHashConfirm *hc, uint32_t tick);
bool vosk_hc_local_digest(const VoskHashConfirm *hc, uint32_t tick, uint32_t *out);
bool vosk_hc_peer_digest(const VoskHashConfirm *hc, uint32_t tick, uint32_t *out);
bool vosk_hc_peek_mismatch(const VoskHashConfirm *hc, uint32_t *tick, uint32_t *local, uint32_t *peer);
bool vosk_hc_heal_stale_gap(VoskHashConfirm *hc);

#ifdef __cplusplus
}
#endif

#endif
