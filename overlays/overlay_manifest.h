/* ".ranges" manifests beside native overlay modules: one F record per
   function (entry and CRC-32 of its code ranges) with its R ranges, an
   optional segment S, pair id P and a provenance line. */
#ifndef MORV_OVERLAYS_OVERLAY_MANIFEST_H
#define MORV_OVERLAYS_OVERLAY_MANIFEST_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OVERLAY_MAX_RANGES 16

typedef struct OverlayManifestRecord {
  u32 entry;    /* with segment bits */
  u32 checksum; /* CRC-32 of the ranges' bytes in range order */
  s32 valid;
  u32 range_start[OVERLAY_MAX_RANGES]; /* as written (KSEG0 form) */
  u32 range_len[OVERLAY_MAX_RANGES];
  s32 range_count;
} OverlayManifestRecord;

/* Provenance: 0 none, 1 hosted, 2 orphan, -1 unknown. */
typedef struct OverlayManifest {
  OverlayManifestRecord *records; /* malloc'd; overlay_manifest_free releases it */
  s32 count;
  u64 pair_id;
  int has_pair_id;
  int provenance;
  u32 segment;
} OverlayManifest;

/* Reads a manifest file; 1 with *out filled, 0 when it is missing or
   rejected (nothing to free then). */
int overlay_manifest_read(const char *path, OverlayManifest *out);
/* The same over text already in memory. */
int overlay_manifest_parse(const char *text, size_t length, OverlayManifest *out);
void overlay_manifest_free(OverlayManifest *m);

/* A record a module may register: 1 to 16 word-aligned, non-overlapping
   KSEG0 ranges inside 8 MiB, the entry inside one with four bytes left. */
int man_structurally_valid(const OverlayManifestRecord *r);

/* One hexadecimal field of at most max_digits at *cursor (blanks skipped);
   1 with *value and the cursor after the digits, when a blank or the end
   of the line follows them. */
int manifest_hex_field(const char **cursor, const char *end, int max_digits, u64 *value);

#ifdef __cplusplus
}
#endif

#endif
