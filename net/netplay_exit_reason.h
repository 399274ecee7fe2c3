/* User-facing texts for the reasons a netplay match ends. */
#ifndef MORV_NET_NETPLAY_EXIT_REASON_H
#define MORV_NET_NETPLAY_EXIT_REASON_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The text of a reason code, or null for an unknown or null code. */
const char *netplay_exit_reason_text(const char *code);
/* 1 when the first boot-digest mismatch tick is set and at least threshold
   ticks old. */
int netplay_boot_mismatch_final(uint32_t first_tick, uint32_t current_tick, uint32_t threshold);

#ifdef __cplusplus
}
#endif

#endif
