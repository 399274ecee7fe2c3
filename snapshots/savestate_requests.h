/* Save and load requests for the slot files. A request records what is
   wanted and asks for the machine's next safe point (psx_state_request);
   there the save writes the slot (temporary name, flush, rename) and its
   thumbnail, and the load applies the slot all-or-nothing, puts the
   machine back from an undo image when the image is refused or resumes
   nowhere usable, and on success resumes the guest at the loaded pc.
   Outcomes go to the host through psx_state_notify_*. Main thread only. */
#ifndef MORV_SNAPSHOTS_SAVESTATE_REQUESTS_H
#define MORV_SNAPSHOTS_SAVESTATE_REQUESTS_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How long a save waits for a usable resume address before it fails. */
#define SAVESTATE_DEFER_MS 2000.0
#define SAVESTATE_BLOB_MAX_BYTES (64u << 20)

/* 1 when recorded. Refused (with a message) before savestate_configure,
   during netplay, and for a load while guest threads run on host fibers;
   slots outside 0 to 11 silently. A new request replaces a pending one of
   the same kind. */
int savestate_request_save(int slot);
int savestate_request_load(int slot);
/* The netplay driver's requests: no netplay refusal; the blob (an image
   received from a peer) is copied and loaded instead of a slot file. */
int savestate_request_save_protocol(int slot);
int savestate_request_load_protocol(int slot);
int savestate_request_load_blob_protocol(const void *bytes, size_t len);

int savestate_pending(void);
int savestate_take_load_completed(void);
int savestate_take_load_failed(void);
int savestate_take_save_failed(void);
u32 savestate_last_save_pc(void);
/* "\"generation\":%u,\"pending\":%d,\"last_ok\":%d,\"last_op\":\"%s\",\"last_slot\":%d" */
void savestate_status_json(char *buf, size_t cap);
/* Drops pending work and clears the status (tests, shutdown). */
void savestate_requests_reset(void);

/* 1 for a usable resume address: word-aligned, dispatchable, no exception
   vector (0x80000000, 0x80000080, 0xBFC00180). */
int savestate_resume_pc_ok(u32 pc);
/* A raw image of the machine now, to put back after a refused load (1 and a
   malloc'd buffer), and putting it back. */
int savestate_undo_take(const CPUState *cpu, u8 **out, size_t *out_len);
void savestate_undo_apply(CPUState *cpu, u8 *undo, size_t len);

#ifdef __cplusplus
}
#endif

#endif
