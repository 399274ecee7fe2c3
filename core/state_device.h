/* The face every device offers over its registered state section: size,
   write, validate and read, one shape for all of them, plus the staged read
   for devices whose checks relate fields to each other. */
#ifndef MORV_CORE_STATE_DEVICE_H
#define MORV_CORE_STATE_DEVICE_H

#include <stdio.h>

#include "core/state.h"
#include "util/psx_log.h"

static inline u32 psx_state_device_bytes(const PsxStateSection *s) {
  return (u32)psx_state_section_size(s);
}

/* `buffer` holds psx_state_device_bytes(s) bytes. */
static inline void psx_state_device_write(const PsxStateSection *s, u8 *buffer) {
  if (buffer) psx_state_section_save(s, buffer, psx_state_section_size(s));
}

static inline int psx_state_device_validate(const PsxStateSection *s, const u8 *buffer, size_t length, PsxError *err) {
  return psx_state_section_validate(s, buffer, length, err);
}

/* Validates, applies and rebuilds what the device derives from its state; a
   refused blob is reported and leaves the device as it was. */
static inline int psx_state_device_read(const PsxStateSection *s, const u8 *buffer, size_t length) {
  PsxError why = {{0}};
  if (!psx_state_section_apply(s, buffer, length, &why)) {
    psx_log(PSX_LOG_WARN, "morvathen: %s state not loaded: %s\n", s->name, why.text);
    return 0;
  }
  if (s->after_restore) s->after_restore();
  return 1;
}

#ifdef __cplusplus
/* For state gathered into one record: SAVE / MEASURE walk the caller's
   record; CHECK / LOAD fill it from the blob (it is a copy, so CHECK may
   write it), then `check` sees the whole record and may refuse it with
   psx_state_fail. Returns 1 when a LOAD passed and the caller commits. */
template <class R, class Walk, class Check>
int psx_state_staged(PsxStateVisitor *v, R &staged, Walk &&walk, Check &&check) {
  if (!psx_state_reading(v)) {
    walk(v, staged);
    return 0;
  }
  const PsxStateMode mode = v->mode;
  v->mode = PSX_STATE_LOAD;
  walk(v, staged);
  v->mode = mode;
  if (v->ok) check(v, staged);
  return v->ok && mode == PSX_STATE_LOAD;
}
#endif

#endif
