/* User-facing texts of the reasons a netplay match ends. */
#ifndef MORV_NET_NETPLAY_EXIT_REASON_H
#define MORV_NET_NETPLAY_EXIT_REASON_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The text of a reason code, or NULL for a null or unknown code. */
const char *netplay_exit_reason_text(const char *code);
/* 1 when `first` (the tick of the first boot-digest mismatch, 0 none) is set
   and now - first is at least `threshold`. */
int netplay_boot_mismatch_final(uint32_t first, uint32_t now, uint32_t threshold);

#ifdef __cplusplus
}
#endif

#endif
