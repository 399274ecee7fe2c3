/*
 * Keeps the tables of registered sections and row maps, and turns a section's one visit function
 * into size, save, update, validate and load by running it under different visitor modes. Reads go
 * through read_blob and writes through psx_state_section_write; both handle the version word
 * before the fields. The tables store the callers' pointers, so a record must outlive its
 * registration.
 */
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "util/psx_log.h"

namespace {
constexpr u32 kMaxSections = 64;
const PsxStateSection *s_sections[kMaxSections];
u32 s_count;
constexpr u32 kMaxRows = 4;
const PsxStateRows *s_rows[kMaxRows];
u32 s_rows_count;

PsxStateVisitor visitor(PsxStateMode mode, u32 version) {
  PsxStateVisitor v{};
  v.mode = mode;
  v.version = version;
  // The primitives do nothing while ok is 0, so a zeroed visitor has to be armed here.
  v.ok = 1;
  return v;
}

/* Runs the visit over a blob in CHECK or LOAD mode: the version word first
   when the section is versioned, then the fields, then nothing may be left. */
int read_blob(const PsxStateSection *s, PsxStateMode mode, const void *buf, size_t len, PsxError *err) {
  PsxStateVisitor v = visitor(mode, s->version);
  v.in = static_cast<const u8 *>(buf);
  // A null buffer gets no capacity, so the first field that needs bytes fails as truncated. An
  // unversioned section that moves no bytes still passes with len 0.
  v.cap = buf ? len : 0;
  if (s->version) {
    u32 version = 0;
    psx_state_u32(&v, &version);
    // CHECK leaves the local at 0, so the word just read is fetched from psx_state_last.
    if (v.ok && psx_state_reading(&v)) version = (u32)psx_state_last(&v);
    // With min_version 1 and version 3, the words 1 to 3 pass while 0 and 4 are refused.
    if (v.ok && (version < s->min_version || version > s->version)) {
      char why[96];
      std::snprintf(why, sizeof why, "version %u (want %u..%u)", version, s->min_version, s->version);
      psx_state_fail(&v, why);
    }
    // The visit sees the blob's version rather than the section's, which lets it recognise an
    // older layout.
    v.version = version;
  }
  if (v.ok) s->visit(&v);
  // pos includes the version word: a versioned section with 8 bytes of fields needs a len of
  // exactly 12.
  if (v.ok && v.pos != len) psx_state_fail(&v, "trailing bytes");
  if (!v.ok) {
    psx_error_set(err, "%s: %s", s->name ? s->name : "section", v.error);
    return 0;
  }
  return 1;
}
/* SAVE into buf; with `update` only the bytes that differ are written. */
size_t psx_state_section_write(const PsxStateSection *s, void *buf, size_t cap, bool update,
                               const PsxStateChanges *changes) {
  PsxStateVisitor v = visitor(PSX_STATE_SAVE, s->version);
  v.out = static_cast<u8 *>(buf);
  v.cap = buf ? cap : 0;
  v.update = update ? 1 : 0;
  v.changes = changes;
  if (s->version) {
    u32 version = s->version;
    psx_state_u32(&v, &version);
  }
  s->visit(&v);
  // 0 stands for any failure, and is also the result for an unversioned section that moves no
  // bytes.
  return v.ok ? v.pos : 0;
}
}  // namespace

extern "C" {

void psx_state_register(const PsxStateSection *section) {
  if (!section) return;
  for (u32 i = 0; i < s_count; i++) {
    // Tested before the id, otherwise registering the same record again would be logged as a
    // conflict.
    if (s_sections[i] == section) return;
    if (s_sections[i]->id == section->id) {
      psx_log(PSX_LOG_WARN, "morvathen: state section %s dropped: id %u is %s's\n", section->name, section->id,
              s_sections[i]->name);
      return;
    }
  }
  if (s_count == kMaxSections) {
    psx_log(PSX_LOG_WARN, "morvathen: state registry full, section %s dropped\n", section->name);
    return;
  }
  s_sections[s_count++] = section;
}

void psx_state_clear_registry(void) {
  // Resetting the counts is enough: the lookups stop at them, and later registrations overwrite
  // the old pointers.
  s_count = 0;
  s_rows_count = 0;
}

void psx_state_register_rows(const PsxStateRows *rows) {
  if (!rows) return;
  for (u32 i = 0; i < s_rows_count; i++) {
    if (s_rows[i] == rows) return;
    if (s_rows[i]->id == rows->id) {
      psx_log(PSX_LOG_WARN, "morvathen: state rows of section %u dropped: already registered\n", rows->id);
      return;
    }
  }
  if (s_rows_count == kMaxRows) {
    psx_log(PSX_LOG_WARN, "morvathen: state rows of section %u dropped: table full\n", rows->id);
    return;
  }
  s_rows[s_rows_count++] = rows;
}

const PsxStateRows *psx_state_rows_for(u32 id) {
  for (u32 i = 0; i < s_rows_count; i++)
    if (s_rows[i]->id == id) return s_rows[i];
  return nullptr;
}

u32 psx_state_section_count(void) {
  return s_count;
}

const PsxStateSection *psx_state_section_at(u32 index) {
  return index < s_count ? s_sections[index] : nullptr;
}

const PsxStateSection *psx_state_section_by_id(u32 id) {
  for (u32 i = 0; i < s_count; i++)
    if (s_sections[i]->id == id) return s_sections[i];
  return nullptr;
}

size_t psx_state_section_size(const PsxStateSection *s) {
  // Measured afresh on every call, since a visit may move a different number of bytes as the
  // module's state changes.
  PsxStateVisitor v = visitor(PSX_STATE_MEASURE, s->version);
  if (s->version) {
    u32 version = s->version;
    psx_state_u32(&v, &version);
  }
  s->visit(&v);
  return v.pos;
}

size_t psx_state_section_save(const PsxStateSection *s, void *buf, size_t cap) {
  return psx_state_section_write(s, buf, cap, false, nullptr);
}

size_t psx_state_section_update(const PsxStateSection *s, void *buf, size_t cap, const PsxStateChanges *changes) {
  return psx_state_section_write(s, buf, cap, true, changes);
}

int psx_state_section_validate(const PsxStateSection *s, const void *buf, size_t len, PsxError *err) {
  return read_blob(s, PSX_STATE_CHECK, buf, len, err);
}

int psx_state_section_apply(const PsxStateSection *s, const void *buf, size_t len, PsxError *err) {
  // LOAD writes fields as it goes, so a refusal at a late field would leave the module half
  // changed without this full pass first.
  if (!read_blob(s, PSX_STATE_CHECK, buf, len, err)) return 0;
  return read_blob(s, PSX_STATE_LOAD, buf, len, err);
}

int psx_state_section_load(const PsxStateSection *s, const void *buf, size_t len, PsxError *err) {
  // Lengths and ranges are still tested during the LOAD, but fields written before a refusal stay
  // written.
  return read_blob(s, PSX_STATE_LOAD, buf, len, err);
}

}  // extern "C"
