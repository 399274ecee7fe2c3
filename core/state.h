/* Machine state registry. Every module describes its guest-visible state once,
   in one visit function that both saves and loads the fields in the same
   order; the registry turns that into the section operations (size, save,
   validate, apply) that state images, rewind and rollback use.

   Kinds of module data:
   - state: guest-visible, visited here;
   - derived: rebuilt from state by the section's after_restore (caches,
     lookup tables, latched verdicts); never visited;
   - diagnostics: counters and rings for reports, declared in the module's
     *_diag.h header; never visited. */
#ifndef MORV_CORE_STATE_H
#define MORV_CORE_STATE_H

#include <stdbool.h>
#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum PsxStateMode {
  PSX_STATE_MEASURE = 0, /* count bytes only */
  PSX_STATE_SAVE = 1,    /* fields -> buffer */
  PSX_STATE_CHECK = 2,   /* buffer is read and range-checked; fields untouched */
  PSX_STATE_LOAD = 3,    /* buffer -> fields (only after a CHECK passed) */
} PsxStateMode;

/* Where a writer that updates an older image in place reports what it
   changes: bytes [base + at, base + at + n) of the image are about to be
   overwritten; `old` holds them as they were. Calls come in rising order. */
typedef struct PsxStateChanges {
  void (*note)(void *user, size_t at, const u8 *old, size_t n);
  void *user;
  size_t base;
} PsxStateChanges;

/* Copies n bytes of src over dst, writing only what differs (4 KiB pages
   compared first, then 64-byte blocks); each differing block is noted in
   `changes` (may be NULL) at offset `at`, before it is written. */
void psx_state_copy_changed(void *dst, const void *src, size_t n, const PsxStateChanges *changes, size_t at);

typedef struct PsxStateVisitor {
  PsxStateMode mode;
  u32 version; /* version of the blob being read (the section's own when saving) */
  u8 *out;     /* SAVE: destination */
  const u8 *in; /* CHECK / LOAD: source */
  size_t cap;  /* bytes available at out / in */
  size_t pos;  /* bytes consumed or produced so far */
  int ok;      /* cleared by an overrun or a failed check; later calls do nothing */
  char error[96];
  int update;  /* SAVE over an older blob: only differing bytes are written */
  const PsxStateChanges *changes; /* update: where they are noted (may be NULL) */
} PsxStateVisitor;

/* Field primitives: little-endian, bounds-checked. In CHECK mode the value is
   read into a scratch copy, so range checks see it without touching the field. */
void psx_state_bytes(PsxStateVisitor *v, void *data, size_t n);
void psx_state_u8(PsxStateVisitor *v, u8 *p);
void psx_state_u16(PsxStateVisitor *v, u16 *p);
void psx_state_u32(PsxStateVisitor *v, u32 *p);
void psx_state_u64(PsxStateVisitor *v, u64 *p);
void psx_state_s8(PsxStateVisitor *v, s8 *p);
void psx_state_s16(PsxStateVisitor *v, s16 *p);
void psx_state_s32(PsxStateVisitor *v, s32 *p);
void psx_state_s64(PsxStateVisitor *v, s64 *p);
void psx_state_int(PsxStateVisitor *v, int *p);   /* stored as s32 */
void psx_state_bool(PsxStateVisitor *v, bool *p); /* stored as u8 0/1; other bytes refused */
void psx_state_u16_array(PsxStateVisitor *v, u16 *p, size_t count);
void psx_state_s16_array(PsxStateVisitor *v, s16 *p, size_t count);
void psx_state_u32_array(PsxStateVisitor *v, u32 *p, size_t count);
/* A u32 that must be below `limit` (an index, a count, a state number):
   CHECK and LOAD refuse a larger value with the field's name. */
void psx_state_u32_below(PsxStateVisitor *v, u32 *p, u32 limit, const char *name);
void psx_state_int_range(PsxStateVisitor *v, int *p, int lo, int hi, const char *name);
/* Bytes left in the blob being read (CHECK / LOAD), for sections whose
   older, shorter layout is still accepted; 0 when saving or measuring. */
size_t psx_state_remaining(const PsxStateVisitor *v);
/* The value the last primitive read or wrote (CHECK: the scratch copy), for
   module checks that relate fields to each other. */
u64 psx_state_last(const PsxStateVisitor *v);
/* Marks the blob as refused with a reason (first reason wins). */
void psx_state_fail(PsxStateVisitor *v, const char *why);
static inline int psx_state_loading(const PsxStateVisitor *v) { return v->mode == PSX_STATE_LOAD; }
static inline int psx_state_reading(const PsxStateVisitor *v) {
  return v->mode == PSX_STATE_CHECK || v->mode == PSX_STATE_LOAD;
}

/* Section ids. 1..17 carry the fixed layouts of the machine-state image
   (unversioned: version 0, except the devices' 7..13 and 15). Core state
   those layouts do not hold has versioned sections from 18 on. A module
   whose resync after a load (psx_cycles_resync_after_restore,
   interrupts_resync_after_restore) would reset fields its section restored
   notes the load in its visit and keeps them. */
enum {
  PSX_STATE_ID_CPU = 1,            /* 524 bytes: gpr, pc, hi, lo, cop0, gte_data, gte_ctrl */
  PSX_STATE_ID_RAM = 2,            /* main RAM in use (2 or 8 MiB) */
  PSX_STATE_ID_SCRATCHPAD = 3,     /* 1024 bytes */
  PSX_STATE_ID_IRQ = 4,            /* i_stat, i_mask, cycles since VBlank (12; 8 accepted) */
  PSX_STATE_ID_TIMERS = 5,         /* 48 bytes, root counters */
  PSX_STATE_ID_CYCLES = 6,         /* u64 cycle counter */
  PSX_STATE_ID_GPU = 7,            /* GPU registers and command state */
  PSX_STATE_ID_VRAM = 8,           /* 1024 x 512 halfwords */
  PSX_STATE_ID_SPU = 9,            /* SPU registers and voices */
  PSX_STATE_ID_SPU_RAM = 10,       /* 512 KiB sound RAM */
  PSX_STATE_ID_CDROM = 11,         /* CD-ROM controller and drive */
  PSX_STATE_ID_DMA = 12,           /* DMA channels and control */
  PSX_STATE_ID_SIO = 13,           /* SIO port, pad and card protocols */
  PSX_STATE_ID_DIRTY_RAM = 14,     /* page bitmap words */
  PSX_STATE_ID_MDEC = 15,          /* MDEC decoder */
  PSX_STATE_ID_ICACHE = 16,        /* 1024 tag words */
  PSX_STATE_ID_MOD_MEMORY = 17,    /* mod arenas in use (empty while none is) */
  PSX_STATE_ID_CPU_TIMING = 18,    /* load shadows, multiply/divide and GTE latency */
  PSX_STATE_ID_SCHEDULER = 19,     /* next device service point, devices' synced cycle */
  PSX_STATE_ID_IRQ_CHECK = 20,     /* delivery cooldown, deferred thread switch, last check's cycle */
  PSX_STATE_ID_IRQ_CLOCK = 21,     /* memory-card progress watch of the VBlank hold */
  PSX_STATE_ID_MEMORY_CONTROL = 22, /* memory control, RAM size and cache control registers */
  PSX_STATE_ID_IDLE_SKIP = 23,     /* idle-loop detector */
  PSX_STATE_ID_BIOS_HLE = 24,      /* the boot shell skip, once taken */
  PSX_STATE_ID_GAME_START = 25,    /* the game-start mark */
  PSX_STATE_ID_MACHINE_CLOCKS = 26, /* frame counter, the SPU sample clock's last boundary */
  PSX_STATE_ID_SPU_CD_INPUT = 27,  /* CD audio the SPU mixer has yet to consume */
  PSX_STATE_ID_TIMER_HOLD = 28,    /* cycles each root counter still holds after a mode write */
};

/* One registered section. */
typedef struct PsxStateSection {
  u32 id;
  const char *name;
  u32 version;                         /* 0: fixed layout, no version word; else the blob starts with it */
  u32 min_version;                     /* oldest version still read */
  void (*visit)(PsxStateVisitor *v);   /* the module's state, described once */
  void (*after_restore)(void);         /* rebuilds derived state after every section was applied; may be NULL */
} PsxStateSection;

/* Registration keeps the order of calls (the machine registers in its init
   order); registering the same record twice is a no-op, a second record
   with a registered id is refused with a message. */
void psx_state_register(const PsxStateSection *section);
void psx_state_clear_registry(void);
u32 psx_state_section_count(void);
const PsxStateSection *psx_state_section_at(u32 index);
const PsxStateSection *psx_state_section_by_id(u32 id);

/* A fixed-layout section that is one array of rows read straight from the
   module, with a map of the rows written since the last synchronisation:
   raw images keep a mirror of it and copy only the changed rows. */
typedef struct PsxStateRows {
  u32 id;                      /* the section's id */
  u32 rows, row_bytes;         /* the section is rows * row_bytes bytes */
  const void *(*data)(void);   /* the array */
  const u64 *(*changed)(void); /* bit r % 64 of word r / 64; NULL while rows are not tracked */
  u32 (*changed_count)(void);  /* rows set in the map */
  void (*clear)(void);         /* empties the map (a synchronisation point) */
} PsxStateRows;

/* Same rules as psx_state_register; cleared with the registry. */
void psx_state_register_rows(const PsxStateRows *rows);
const PsxStateRows *psx_state_rows_for(u32 id);

/* Section operations built from the visit function. */
size_t psx_state_section_size(const PsxStateSection *s);
/* Writes the section's bytes (version word first when versioned); returns the
   length written, 0 when `cap` is too small. */
size_t psx_state_section_save(const PsxStateSection *s, void *buf, size_t cap);
/* The same save over an older blob in buf: writes only the bytes that
   differ and notes them in `changes` (may be NULL) at their offset in buf. */
size_t psx_state_section_update(const PsxStateSection *s, void *buf, size_t cap, const PsxStateChanges *changes);
/* 1 when the blob is complete, in range and consumed exactly; else 0 with a reason. */
int psx_state_section_validate(const PsxStateSection *s, const void *buf, size_t len, PsxError *err);
/* Validates, then applies; 0 leaves the module untouched. after_restore is not run. */
int psx_state_section_apply(const PsxStateSection *s, const void *buf, size_t len, PsxError *err);
/* Applies a blob that psx_state_section_validate has just passed (nothing of
   the machine changed since), without checking it again. */
int psx_state_section_load(const PsxStateSection *s, const void *buf, size_t len, PsxError *err);

#ifdef __cplusplus
}
#endif

#endif
