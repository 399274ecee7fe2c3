/* Diagnostic rings the debug server and the crash report read: the
   load-transition ring (one entry whenever disc reading, loading or load
   acceleration changes) and the stack profile (one sample every 128th
   frame). Written on the main thread; readers take no lock and accept a
   torn entry. */
#ifndef MORV_FRONTEND_DIAG_RINGS_H
#define MORV_FRONTEND_DIAG_RINGS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LOAD_TRANSITION_RING 512
#define STACK_PROFILE_RING 512
#define STACK_PROFILE_STRIDE 128

typedef struct LoadTransitionEntry {
  uint32_t frame;
  uint32_t ms;       /* since the host's start */
  uint16_t run;      /* consecutive loading frames, saturated */
  uint8_t read;      /* disc data read active */
  uint8_t load;      /* loading */
  uint8_t accelerated;
  uint8_t pad[3];
} LoadTransitionEntry;

extern uint32_t g_stack_frame_now;
extern uint32_t g_stack_used_now_kb; /* 0: the depth is not measured */
extern uint32_t g_stack_prof_seq;

/* Appends an entry of frame `frame` at `ms` when any of the three flags
   differs from the last seen ones (all 0 at first). */
void load_transition_note(uint64_t frame, uint32_t ms, int read, int load, int accelerated, uint32_t run);
uint64_t load_transition_total(void);
/* 1 and the entry when seq < total and total - seq <= LOAD_TRANSITION_RING. */
int load_transition_get(uint64_t seq, LoadTransitionEntry *out);

/* The stack sample of frame `frame`. */
void stack_profile_sample(uint64_t frame);
/* {"now":{"f":F,"kb":K},"max_kb":0,"stride":128,"count":C,"samples":[...]}
   with the last C samples, oldest first; samples stop while fewer than 48
   bytes would remain, the text always ends with "]}". Returns the length
   written; 0 without room for the head and the end. */
size_t stack_profile_json(char *buffer, size_t size);

/* The rings empty again (tests; the boot sequence keeps them). */
void diag_rings_clear(void);

#ifdef __cplusplus
}
#endif

#endif
