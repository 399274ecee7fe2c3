/* What the capture store shares with the automatic capture: snapshots of RAM
   and the evidence bitmaps, their capture files and commits. */
#ifndef MORV_OVERLAYS_OVERLAY_CAPTURE_INTERNAL_H
#define MORV_OVERLAYS_OVERLAY_CAPTURE_INTERNAL_H

#include <vector>

#include "core/cpu_state.h"

/* RAM and evidence as one capture reads them (a snapshot or the live state). */
struct CaptureView {
  const u8 *ram;
  u32 ram_size;
  const u32 *exec;
  const u32 *dispatch;
  const u32 *segments[3];
  const u32 *pages;
  u32 word_count;
};

struct CaptureSnapshot {
  std::vector<u8> ram;
  std::vector<u32> dispatch, segments, exec, pages;
  u32 word_count = 0;
  u64 result = 0;
  u64 seq = 0;
  u64 retry_frame = 0;
  u32 write_attempts = 0;
  u32 commit_failures = 0;
  CaptureSnapshot *next = nullptr;
};

/* Page bitmap of [lo, hi) over the execution bits (see widen in the .cpp). */
void capture_executed_pages(u32 *out, u32 word_count, const u32 *exec, u32 ram_size, u32 lo, u32 hi, int widen);
/* Copies RAM and the bitmaps; null when memory runs out. */
CaptureSnapshot *capture_snapshot_create(u32 lo, u32 hi);
CaptureView capture_snapshot_view(const CaptureSnapshot &s);
/* The live RAM and bitmaps over a caller's page bitmap. */
CaptureView capture_live_view(const u32 *pages, u32 word_count);
u32 capture_page_words(void);
/* 1 when the capture file was written, flushed and synchronised. */
int write_json_snapshot(const char *path, const CaptureView &v);
/* FNV-1a 64 over the file; 0 when it cannot be read. */
u64 capture_file_sig(const char *path);
/* Writes and commits; the signature, 0 on failure. */
u64 write_and_commit_snapshot(const CaptureView &v, const char *reason, u64 seq);
u64 capture_commit_temp(const char *temp, const char *reason, u64 seq);
/* Takes ownership; 0 when the preserve writer cannot take it (the snapshot is
   then still the caller's). */
int preserve_snapshot_enqueue_owned(CaptureSnapshot *s);
u64 capture_next_seq(void);
/* Clears the live evidence of pages [first, last]. */
void capture_clear_evidence_pages(u32 first, u32 last);
void capture_clear_all_evidence(void);
/* Autocapture's pending job at shut-down: handed over to the store. */
CaptureSnapshot *overlay_autocapture_take_job(void);

#endif
