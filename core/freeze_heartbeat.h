/* Freeze dumps: a JSON picture of the machine written once on a fatal stop,
   and the policy record a heartbeat uses to decide when a wedge deserves one. */
#ifndef MORV_CORE_FREEZE_HEARTBEAT_H
#define MORV_CORE_FREEZE_HEARTBEAT_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { PSX_WEDGE_HARD = 1, PSX_WEDGE_REENTRY = 2, PSX_WEDGE_SLOW = 3, PSX_WEDGE_FATAL = 4, PSX_WEDGE_SPIN = 5 };

void freeze_heartbeat_start(const char *backend_name);
void freeze_heartbeat_set_paused(int paused);
/* Where the dump reads the presenter's slow-present guard (null: both 0). */
typedef void (*FreezePresentGuardReader)(u32 *slow_count, u32 *vsync_disabled);
void freeze_heartbeat_set_present_guard(FreezePresentGuardReader read);
void freeze_heartbeat_fatal_dump(const char *reason);
const char *freeze_wedge_kind_name(u32 kind);
/* "psx_freeze_dump_<backend>_<now>_<seq>.json"; the backend name is reduced to
   [A-Za-z0-9_-]. 0 for a null argument, zero size or when it does not fit. */
int freeze_dump_format_path(char *buf, size_t size, const char *backend, s64 now, u32 seq);

typedef struct FreezeDumpPolicy {
  u32 dumps_written, dump_failures, suppressed, quiet, current_kind, pending_kind;
  u32 soft_failures, hard_failures, soft_done, hard_done, armed;
} FreezeDumpPolicy;
int freeze_dump_policy_observe(FreezeDumpPolicy *p, u32 kind, int suppressed);
void freeze_dump_policy_record_result(FreezeDumpPolicy *p, int ok);

#ifdef __cplusplus
}
#endif

#endif
