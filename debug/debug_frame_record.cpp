/*
 * Keeps the debug server's recordings: a history of machine state, an armed one-frame list of RAM
 * reads, fingerprints, and optionally the displayed picture with all of VRAM.
 * debug_frame_record_start allocates and clears, after which debug_frame_record takes one entry
 * per call and advances s_counter, the number that ties the recordings together.
 * debug_frame_record_ram_read fills the read list in between, while s_counter equals the armed
 * frame. The history, fingerprint and display stores are rings whose oldest entry is overwritten;
 * the read list instead stops when full and counts the rest.
 */
#include "debug/debug_frame_record.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <new>

#include "config/host_options.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_cycles.h"
#include "core/psx_debug_hooks.h"
#include "devices/sio.h"
#include "gpu/gpu.h"
#include "gpu/gpu_render.h"
#include "util/psx_log.h"

namespace {

constexpr u64 kFingerprintSeed = 0x14650FB0739D0383ull;
constexpr size_t kDisplayPixels = (size_t)DEBUG_DISPLAY_W * DEBUG_DISPLAY_H;
constexpr size_t kVramPixels = 1024u * 512u;

// calloc memory must go back through free; the default deleter would use delete.
struct FreeDeleter {
  void operator()(void *p) const { free(p); }
};

struct DisplayEntry {
  u32 frame;
  u16 width, height;
  u8 depth24, valid;
};

// Frames recorded so far, and so the number of the one in progress.
u64 s_counter;
std::unique_ptr<DebugFrameRecord, FreeDeleter> s_history;
u32 s_window[DEBUG_SNAPSHOT_SLOTS];

std::unique_ptr<DebugReadRecord[]> s_reads;
u32 s_read_count, s_read_overflow;
s64 s_read_frame = -1;
u32 s_watch_lo, s_watch_hi;

std::unique_ptr<DebugFingerprint, FreeDeleter> s_prints;
// The slot the next fingerprint goes to; once the ring is full it is also the oldest one.
u32 s_print_head;
u64 s_print_total;

DisplayEntry s_display[DEBUG_DISPLAY_SLOTS];
std::unique_ptr<u16, FreeDeleter> s_display_pixels; /* per slot: picture, then VRAM */

bool s_display_asked;  // a client asked for the ring

// The option is read once, at the first call; a client's request is looked at each time, so it can
// start the ring mid-run.
bool display_ring_armed() {
  static const bool from_start = psx_host_options()->display_ring != 0;
  return from_start || s_display_asked;
}

u16 *slot_pixels(u32 slot) {
  return s_display_pixels.get() + (size_t)slot * (kDisplayPixels + kVramPixels);
}

void record_history(const CPUState &cpu, u64 f) {
  DebugFrameRecord &r = s_history.get()[f % DEBUG_HISTORY_FRAMES];
  r.frame = (u32)f;
  r.verify_pass = -1;
  r.diff_count = -1;
  memcpy(r.gpr, cpu.gpr, sizeof r.gpr);
  r.hi = cpu.hi;
  r.lo = cpu.lo;
  r.sr = cpu.cop0[12];
  r.cause = cpu.cop0[13];
  r.epc = cpu.cop0[14];
  r.i_stat = interrupts_get_i_stat();
  r.i_mask = interrupts_get_i_mask();
  GpuDisplayInfo d{};
  gpu_get_display_info(&d);
  r.disp_x = (u16)d.display_x;
  r.disp_y = (u16)d.display_y;
  r.disp_w = (u16)d.width;
  r.disp_h = (u16)d.height;
  r.disp_off = (u8)(d.disabled ? 1 : 0);
  r.pad_buttons = sio_get_pad_buttons();
  r.sio_stat = sio_peek_stat();
  r.sio_ctrl = sio_peek_ctrl();
  r.dispatch_count = 0;
  r.total_dispatches = f;
  strncpy(r.last_func, "(no tracking)", sizeof r.last_func);
  for (int s = 0; s < DEBUG_SNAPSHOT_SLOTS; s++) {
    r.snapshot_addr[s] = s_window[s];
    // An unset window is zeroed rather than skipped, or the reused slot would keep bytes of an
    // older frame.
    for (u32 i = 0; i < DEBUG_SNAPSHOT_BYTES; i++)
      r.snapshot[s][i] = s_window[s] ? (u8)psx_read_byte(s_window[s] + i) : 0;
  }
}

/* The display ring's pixels on its first frame, its size or its refusal
   said once; a refused frame is skipped and the next one tries again. */
bool display_pixels() {
  static bool said;
  if (s_display_pixels) return true;
  const size_t bytes = (size_t)DEBUG_DISPLAY_SLOTS * (kDisplayPixels + kVramPixels) * sizeof(u16);
  s_display_pixels.reset((u16 *)calloc(DEBUG_DISPLAY_SLOTS, (kDisplayPixels + kVramPixels) * sizeof(u16)));
  if (!said) {
    const double mib = (double)bytes / (1024.0 * 1024.0);
    if (s_display_pixels) {
      printf("morvathen: display ring armed: %u frames, %.1f MiB\n", DEBUG_DISPLAY_SLOTS, mib);
      fflush(stdout);
    } else {
      psx_log(PSX_LOG_ERROR, "morvathen: display ring not kept: %.1f MiB cannot be had\n", mib);
    }
    said = true;
  }
  return s_display_pixels != nullptr;
}

void record_display(u64 f) {
  if (!display_pixels()) return;
  const u32 slot = (u32)(f % DEBUG_DISPLAY_SLOTS);
  DisplayEntry &e = s_display[slot];
  // Marked invalid until the copy is complete. A disabled display keeps size 0 x 0 but still gets
  // its VRAM and becomes valid.
  e = DisplayEntry{(u32)f, 0, 0, 0, 0};
  GpuDisplayInfo d{};
  gpu_get_display_info(&d);
  gr_sync_cpu();
  const u16 *vram = gpu_get_vram();
  u16 *pixels = slot_pixels(slot);
  if (!d.disabled && d.width && d.height) {
    e.width = (u16)(d.width < DEBUG_DISPLAY_W ? d.width : DEBUG_DISPLAY_W);
    e.height = (u16)(d.height < DEBUG_DISPLAY_H ? d.height : DEBUG_DISPLAY_H);
    e.depth24 = (u8)(d.depth24 ? 1 : 0);
    // Picture rows are DEBUG_DISPLAY_W apart whatever the width shown. The masks wrap at the VRAM
    // edges: display_x 1000 with x 30 reads column 6.
    for (u32 y = 0; y < e.height; y++)
      for (u32 x = 0; x < e.width; x++)
        pixels[y * DEBUG_DISPLAY_W + x] = vram[((d.display_y + y) & 511u) * 1024u + ((d.display_x + x) & 1023u)];
  }
  memcpy(pixels + kDisplayPixels, vram, kVramPixels * sizeof(u16));
  e.valid = 1;
}

void record_fingerprint() {
  DebugFingerprint &p = s_prints.get()[s_print_head];
  // Runs after s_counter has moved on, so the fingerprint taken with history record 41 carries
  // frame 42.
  p.frame = (u32)s_counter;
  for (int i = 0; i < DEBUG_FINGERPRINT_VALUES; i++) p.value[i] = 0;
  p.value[0] = p.value[1] = p.value[4] = p.value[6] = kFingerprintSeed; /* wr, pc, mmio, sp */
  p.cycle = psx_get_cycle_count();
  s_print_total++;
  s_print_head = (s_print_head + 1) % DEBUG_FINGERPRINT_RING;
}

/* PSX_READ_WATCH "lo,hi": the RAM offsets whose word reads the recording
   takes; the bus reports reads only while a range is set. */
void read_watch_from_options() {
  char text[64] = "";
  snprintf(text, sizeof text, "%s", psx_host_options()->read_watch);
  char *comma = strchr(text, ',');
  if (!comma) return;
  // Base 0 accepts decimal and 0x forms, and strtoul stops at the comma. The range is half open:
  // 0x100,0x104 takes offsets 0x100 to 0x103. An empty or reversed range leaves the bus flag off.
  s_watch_lo = (u32)strtoul(text, nullptr, 0);
  s_watch_hi = (u32)strtoul(comma + 1, nullptr, 0);
  g_psx_mem.ram_read_watch_active = s_watch_lo < s_watch_hi ? 1 : 0;
  psx_cyc_mode_refresh();
}

}  // namespace

bool debug_frame_record_start() {
  s_counter = 0;
  memset(s_window, 0, sizeof s_window);
  s_print_head = 0;
  s_print_total = 0;
  s_history.reset((DebugFrameRecord *)calloc(DEBUG_HISTORY_FRAMES, sizeof(DebugFrameRecord)));
  s_prints.reset((DebugFingerprint *)calloc(DEBUG_FINGERPRINT_RING, sizeof(DebugFingerprint)));
  if (const long long frame = psx_host_options()->record_frame; frame >= 0) debug_read_record_arm(frame);
  read_watch_from_options();
  return s_history && s_prints;
}

void debug_frame_record_ram_read(u32 ram_offset, u32 value) {
  if (ram_offset < s_watch_lo || ram_offset >= s_watch_hi || s_read_frame < 0 || (u64)s_read_frame != s_counter ||
      !s_reads)
    return;
  if (s_read_count < DEBUG_READ_RECORDS)
    s_reads[s_read_count++] = DebugReadRecord{4, ram_offset, value, 0, 0, psx_get_cycle_count()};
  else
    s_read_overflow++;
}

void debug_frame_record() {
  const CPUState *cpu = debug_cpu_ptr;
  if (!s_history || !s_prints || !cpu) return;
  const u64 f = s_counter;
  record_history(*cpu, f);
  if (display_ring_armed()) record_display(f);
  s_counter++;
  record_fingerprint();
}

u64 debug_frame_counter() {
  return s_counter;
}

bool debug_history_allocated() {
  return s_history != nullptr;
}

u64 debug_history_oldest() {
  return s_counter >= DEBUG_HISTORY_FRAMES ? s_counter - DEBUG_HISTORY_FRAMES : 0;
}

const DebugFrameRecord *debug_history_slot(u64 n) {
  // The range test has to come before the modulo, which would map an overwritten frame onto the
  // newer record in its slot.
  if (!s_history || n < debug_history_oldest() || n >= s_counter) return nullptr;
  return &s_history.get()[n % DEBUG_HISTORY_FRAMES];
}

u32 debug_snapshot_addr(int slot) {
  return slot >= 0 && slot < DEBUG_SNAPSHOT_SLOTS ? s_window[slot] : 0;
}

void debug_snapshot_set(int slot, u32 addr) {
  if (slot >= 0 && slot < DEBUG_SNAPSHOT_SLOTS) s_window[slot] = addr;
}

// The buffer is allocated on first use and kept, so a later arming only resets the frame and
// counters. A negative frame becomes -1 and stops recording.
size_t debug_read_record_arm(s64 frame) {
  if (!s_reads) s_reads.reset(new (std::nothrow) DebugReadRecord[DEBUG_READ_RECORDS]);
  if (!s_reads) return 0;
  s_read_frame = frame >= 0 ? frame : -1;
  s_read_count = 0;
  s_read_overflow = 0;
  return (size_t)DEBUG_READ_RECORDS * sizeof(DebugReadRecord);
}

s64 debug_read_record_frame() {
  return s_read_frame;
}

u32 debug_read_record_count() {
  return s_read_count;
}

u32 debug_read_record_overflow() {
  return s_read_overflow;
}

const DebugReadRecord *debug_read_record_at(u32 i) {
  return s_reads && i < s_read_count ? &s_reads[i] : nullptr;
}

u64 debug_fingerprint_total() {
  return s_print_total;
}

const DebugFingerprint *debug_fingerprint_at(u32 i) {
  if (!s_prints) return nullptr;
  // Before the ring wraps, the oldest is slot 0, afterwards the slot about to be overwritten: with
  // a ring of 4 and 6 taken, head is 2 and index 0 is the third. i isn't checked, so callers keep
  // it below the number held.
  const u32 start = s_print_total > DEBUG_FINGERPRINT_RING ? s_print_head : 0;
  return &s_prints.get()[(start + i) % DEBUG_FINGERPRINT_RING];
}

bool debug_display_ring_started() {
  return s_display_pixels != nullptr;
}

bool debug_display_ring_start() {
  // Set even if the allocation then fails, so record_display tries again at each recorded frame.
  s_display_asked = true;
  return display_pixels();
}

// The pointers lead into the ring itself, so a later frame that reuses the slot changes what they
// show. Without pixels both are null and valid is 0.
DebugDisplaySlot debug_display_slot(u32 i) {
  const u32 slot = i % DEBUG_DISPLAY_SLOTS;
  const DisplayEntry &e = s_display[slot];
  if (!s_display_pixels) return DebugDisplaySlot{e.frame, e.width, e.height, e.depth24, 0, nullptr, nullptr};
  const u16 *p = slot_pixels(slot);
  return DebugDisplaySlot{e.frame, e.width, e.height, e.depth24, e.valid, p, p + kDisplayPixels};
}
