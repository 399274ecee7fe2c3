/* Diagnostic rings the debug server and the crash report read: the present
   ring (one entry per presented frame), the load-transition ring (one entry whenever disc reading, loading or load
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

#define PRESENT_RING 4096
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

enum { PRESENT_KIND_OFF = 0, PRESENT_KIND_PLAIN = 1, PRESENT_KIND_WIDE = 2, PRESENT_KIND_ENGAGED = 3 };

typedef struct PresentRingEntry {
  uint32_t frame;          /* low bits of the frame count */
  uint16_t source_width;
  uint16_t frame_height;
  uint16_t present_width;
  uint16_t wide_offset;    /* pixels, twice the GPU's offset, 0 when negative */
  uint8_t kind;            /* PRESENT_KIND_* */
  uint8_t fallback;        /* a wide render fell back to 4:3 (kind then ENGAGED) */
  uint8_t ws_game_mode;
  uint8_t native_43;
  int32_t frames_since_tag; /* 0x7FFFFFFF when out of range */
  uint16_t gte_vertices;   /* saturated */
  uint16_t overhead;       /* saturated */
} PresentRingEntry;

extern uint32_t g_stack_frame_now;
extern uint32_t g_stack_used_now_kb; /* 0: the depth is not measured */
extern uint32_t g_stack_prof_seq;

/* Appends the entry of a presented frame and returns it, so the present
   step can mark a fallback; the GPU-side fields are left for the caller. */
PresentRingEntry *present_ring_commit(uint64_t frame, int kind, int width, int frame_height, int present_width);
uint64_t present_ring_total(void);
/* 1 and the entry when seq < total and total - seq <= PRESENT_RING. */
int present_ring_get(uint64_t seq, PresentRingEntry *out);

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
