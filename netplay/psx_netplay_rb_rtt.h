/* The rollback controller's round-trip estimate: the time from this seat's
   RB_POST of an episode to the peer's, smoothed. 0 until measured; the
   admission scheduler reads it through its RTT gate. Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_RTT_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_RTT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The estimate after a sample: the sample while there is none, else
   (3 x old + sample) / 4. */
uint32_t psx_rb_rtt_ema(uint32_t old_ms, uint32_t sample_ms);
/* The peer's RB_POST arrived at `now_ms`, ours went out at `sent_ms` (0: not
   sent): a wait of 0..2000 ms is a sample. */
void psx_netplay_rb_rtt_note_post(uint64_t sent_ms, uint64_t now_ms);
/* An episode enters its tip hold at `now_ms`, our post out since `sent_ms`:
   while the estimate is below 4 ms, a wait of 4..2000 ms seeds it. */
void psx_netplay_rb_rtt_seed(uint64_t sent_ms, uint64_t now_ms);
uint32_t psx_netplay_rb_rtt_estimate_ms(void);
void psx_netplay_rb_rtt_reset(void);

#ifdef __cplusplus
}
#endif

#endif
