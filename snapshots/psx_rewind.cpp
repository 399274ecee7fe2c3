// Rewind: settings, captures at safe points, the browser model and the
// jump back.
#include "snapshots/psx_rewind.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/host_options.h"
#include "core/psx_netplay_hooks.h"
#include "core/psx_scheduler.h"
#include "core/safe_point.h"
#include "devices/mdec.h"
#include "gpu/gpu.h"
#include "media/cdrom.h"
#include "snapshots/psx_rewind_store.h"
#include "snapshots/psx_state_notify.h"
#include "snapshots/savestate.h"
#include "snapshots/savestate_requests.h"
#include "snapshots/savestate_slots.h"
#include "util/psx_log.h"

namespace {

constexpr unsigned kIntervals[] = {1, 4, 8, 12, 15};
constexpr unsigned kDepths[] = {50, 100, 150, 200};

// -1 means not resolved yet. resolve() works out the three effective values once, and they then
// stand until a setter or psx_rewind_reset_settings changes them.
int s_enabled = -1;
int s_enabled_pref = -1;
int s_interval_pref = -1;
int s_depth_pref = -1;
unsigned s_interval = 15;
unsigned s_fmv_interval = 4;
unsigned s_depth = 50;

struct Thumb {
  u32 tick;
  u32 pixels[SAVESTATE_THUMB_PIXELS];
};
// Circular once full: its size is the depth taken at configure time, and record i sits i places
// after s_head, wrapping at the end.
std::vector<Thumb> s_thumbs;
int s_head; /* oldest record */
int s_count;
int s_sel;
int s_configured;
u32 s_bios, s_entry;
u32 s_frame;
// Wider than the u32 frame counter so that -1 can mean no capture yet without taking a tick value.
long long s_last_capture_frame = -1;
// Stays set until a capture succeeds, so an unusable safe point or a failed write only delays it.
int s_capture_due;
int s_open;
int s_load_pending;
u32 s_load_tick;
/* Slide of the strip: direction (1 in, -1 out, 0 still), start, fraction. */
int s_anim_dir;
u32 s_anim_t0;
float s_slide;
/* Held-input navigation: the inputs at the previous call, repeat state. */
int s_left_was, s_right_was, s_acc_was, s_can_was;
int s_rep_dir;
u32 s_rep_next;
u64 s_captures;
double s_capture_seconds;
/* Counts changes of what the strip shows: records, selection. */
u32 s_revision;

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

template <size_t N>
unsigned nearest(const unsigned (&choices)[N], long v) {
  unsigned best = choices[0];
  for (unsigned c : choices) {
    const long d = labs(v - (long)c), bd = labs(v - (long)best);
    // The strict comparison keeps the earlier choice on a tie: 6 is 2 away from both 4 and 8 and
    // gives 4.
    if (d < bd) best = c;
  }
  return v > (long)choices[N - 1] ? choices[N - 1] : best;
}

// A host option beats the stored preference, which beats the default. Only a preference of exactly
// 1 turns rewind on, so an unset one (-1) counts as off.
void resolve() {
  if (s_enabled >= 0) return;
  const PsxHostOptions *o = psx_host_options();
  s_enabled = o->rewind >= 0 ? o->rewind : s_enabled_pref == 1;
  const long interval = o->rewind_interval > 0 ? o->rewind_interval : s_interval_pref > 0 ? s_interval_pref : 15;
  s_interval = nearest(kIntervals, interval);
  // Taken as given, without rounding to kIntervals.
  s_fmv_interval = (unsigned)o->rewind_fmv_interval;
  const long depth = o->rewind_depth > 0 ? o->rewind_depth : s_depth_pref > 0 ? s_depth_pref : 50;
  s_depth = nearest(kDepths, depth);
}

// A start time of 0 means not started: the clock is only known in psx_rewind_present_tick, which
// stamps it on its first call.
void slide(int dir) {
  s_anim_dir = dir;
  s_anim_t0 = 0;
}

void close_browser() {
  s_open = 0;
  slide(-1);
}

void reset_browser() {
  s_anim_dir = 0;
  s_anim_t0 = 0;
  s_slide = 0;
  s_rep_dir = 0;
  s_head = 0;
  s_count = 0;
  s_sel = 0;
  s_open = 0;
  s_load_pending = 0;
  s_capture_due = 0;
  // The revision moves on instead of going back to 0, so a picture drawn from the old records is
  // seen to be stale.
  s_revision++;
}

bool movie_playing() {
  return gpu_display_is_depth24() || mdec_recently_active(8) || cdrom_xa_stream_active();
}

void osd(const char *text, u32 ms) {
  psx_state_notify_osd(text, ms);
}

/* Record i (0 oldest) of the circular thumbnail store. */
Thumb &thumb(int i) {
  // Needs a non-empty store. With 50 slots and s_head at 48, record 5 is slot 53 % 50 = 3.
  return s_thumbs[((size_t)s_head + (size_t)i) % s_thumbs.size()];
}

// A tick already recorded gets its thumbnail replaced in place and the selection stays; a new one
// goes to the end and becomes the selection.
void add_thumb(u32 tick) {
  Thumb *t = nullptr;
  for (int i = 0; i < s_count && !t; i++)
    if (thumb(i).tick == tick) t = &thumb(i);
  if (!t) {
    if (s_count == (int)s_thumbs.size()) {  // full: the oldest goes
      // Full at 50 with s_head 0: the head goes to 1 and the count to 49, so the new record lands
      // in slot (1 + 49) % 50 = 0, the one just freed.
      s_head = (s_head + 1) % (int)s_thumbs.size();
      s_count--;
    }
    t = &thumb(s_count++);
    s_sel = s_count - 1;
  }
  t->tick = tick;
  savestate_thumb_sample(t->pixels, 0);
  s_revision++;
}

/* The newest snapshot rewritten in place as the one of this frame, what
   changed kept as the older one's delta; false when its length changed. */
bool update_newest(CPUState *cpu) {
  size_t old_len = 0, len = 0;
  u8 *newest = psx_rewind_store_newest(&old_len);
  if (!newest) return false;
  // Must come before the writer runs, as it resets the record of overwritten bytes. The matching
  // finish call is needed even when writing fails, because it is what puts those bytes back.
  const PsxStateChanges *changes = psx_rewind_store_begin_update();
  const int written = boot_state_save_raw_update(cpu, s_bios, s_entry, newest, old_len, &len, changes);
  return psx_rewind_store_finish_update(s_frame, written) != 0;
}

/* A whole image in the store's scratch, pushed as the newest. */
bool push_whole(CPUState *cpu) {
  size_t cap = 0, len = 0;
  if (!psx_rewind_store_scratch(&cap) && !psx_rewind_store_reserve(1)) return false;  // the writer needs a buffer
  u8 *buf = psx_rewind_store_scratch(&cap);
  // When the buffer is too small, the length reported back sizes the scratch for one second try.
  // Later captures then find it large enough unless the image grows.
  if (!boot_state_save_raw_into(cpu, s_bios, s_entry, buf, cap, &len)) {
    if (!len || !psx_rewind_store_reserve(len)) return false;
    // Growing may move the buffer, so pointer and capacity are fetched again.
    buf = psx_rewind_store_scratch(&cap);
    if (!boot_state_save_raw_into(cpu, s_bios, s_entry, buf, cap, &len)) return false;
  }
  return psx_rewind_store_push(s_frame, len) != 0;
}

// Runs at a safe point. It does nothing while the browser is open, which keeps the record indexes
// steady while the user chooses.
void capture(CPUState *cpu) {
  if (!s_capture_due || s_open || psx_netplay_active()) return;
  if (!savestate_resume_pc_ok(cpu->pc)) return;  // still due
  const double t0 = now_seconds();
  // The in-place update comes first because it needs no second image. The whole push covers the
  // first snapshot and a changed length.
  if (!update_newest(cpu) && !push_whole(cpu)) return;
  // Added only once the store holds the snapshot, so a failed capture leaves no record in the
  // strip.
  add_thumb(s_frame);
  s_capture_due = 0;
  s_last_capture_frame = s_frame;
  s_captures++;
  s_capture_seconds += now_seconds() - t0;
}

// Rebuilds the image, takes an undo copy of the machine, applies the image and checks where it
// resumes. The history is cut only after all of that succeeded, so a refused load keeps every
// snapshot.
void jump(CPUState *cpu) {
  // Cleared before anything can fail, so a refused load is not tried again at the next safe point.
  s_load_pending = 0;
  if (s_open) close_browser();
  if (!psx_hle_scheduler_enabled()) {
    psx_log(PSX_LOG_INFO, "morvathen: rewind load needs HLE scheduler\n");
    return;
  }
  const u32 tick = s_load_tick;
  size_t len = 0;
  const u8 *image = psx_rewind_store_rebuild(tick, &len);
  if (!image || !len) return;
  u8 *undo = nullptr;
  size_t undo_len = 0;
  savestate_undo_take(cpu, &undo, &undo_len);
  PsxError why{};
  if (!boot_state_apply_buffer(image, len, s_bios, s_entry, cpu, &why)) {
    psx_log(PSX_LOG_ERROR, "morvathen: rewind load refused — %s\n", why.text);
    savestate_undo_apply(cpu, undo, undo_len);
    return;
  }
  const u32 pc = cpu->pc;
  if (!savestate_resume_pc_ok(pc)) {
    psx_log(PSX_LOG_ERROR, "morvathen: rewind load refused — resume pc=0x%08X\n", pc);
    savestate_undo_apply(cpu, undo, undo_len);
    return;
  }
  std::free(undo);
  // Snapshots after the tick belong to a course the machine has now left. The store reuses the
  // image rebuilt above, so no other store change may come between the two calls.
  psx_rewind_store_cut_to(tick);
  while (s_count && thumb(s_count - 1).tick > tick) s_count--;  // records are in capture order
  if (s_sel >= s_count) s_sel = s_count ? s_count - 1 : 0;
  s_revision++;
  // The frame count goes back too, in step with the store, which accepts only ticks above its
  // newest. After a load of tick 300 at interval 15 the next capture is due at frame 315.
  s_frame = tick;
  s_last_capture_frame = tick;
  s_capture_due = 0;
  psx_state_notify_loaded();
  osd("Rewind loaded", 1200);
  // Comes last, when the history, the browser and the counters already agree with the restored
  // machine.
  psx_scheduler_resume_at(pc);
}

void at_safe_point(CPUState *cpu, void *) {
  // A request made before a shutdown can still arrive here afterwards, when there is no history to
  // use.
  if (!s_configured) return;
  // A wanted jump goes before a due capture, which jump() drops on success.
  if (s_load_pending) return jump(cpu);
  capture(cpu);
}

void ask() {
  psx_state_request(at_safe_point, nullptr);
}

}  // namespace

extern "C" {

unsigned psx_rewind_round_depth(long depth) {
  return nearest(kDepths, depth);
}

unsigned psx_rewind_round_interval(long frames) {
  return nearest(kIntervals, frames);
}

// Before the settings are resolved this only stores the preference. It neither creates nor frees
// the history: psx_rewind_enabled also needs a successful psx_rewind_configure.
void psx_rewind_set_enabled(int on) {
  s_enabled_pref = on ? 1 : 0;
  if (psx_host_options()->rewind < 0 && s_enabled >= 0) s_enabled = s_enabled_pref;
}

void psx_rewind_set_depth(unsigned depth) {
  s_depth_pref = (int)nearest(kDepths, (long)depth);
  // The history and thumbnails keep their present size until the next psx_rewind_configure.
  if (s_enabled >= 0) s_depth = (unsigned)s_depth_pref;
}

void psx_rewind_set_interval(unsigned frames) {
  s_interval_pref = (int)nearest(kIntervals, (long)frames);
  if (s_enabled >= 0) s_interval = (unsigned)s_interval_pref;
}

unsigned psx_rewind_interval(void) {
  resolve();
  return s_interval;
}

unsigned psx_rewind_depth(void) {
  resolve();
  return s_depth;
}

void psx_rewind_configure(u32 bios_checksum, u32 entry_pc) {
  resolve();
  if (!s_enabled) return;
  // Snapshots of the previous identity go first; the new checksum and entry are handed to each
  // later save and load.
  psx_rewind_shutdown();
  s_bios = bios_checksum;
  s_entry = entry_pc;
  // The thumbnails are sized only if the store was created, so an empty vector below also stands
  // for a failed store.
  if (psx_rewind_store_create(s_depth)) s_thumbs.assign(s_depth, Thumb{});
  if (s_thumbs.empty()) {
    psx_rewind_shutdown();
    psx_log(PSX_LOG_ERROR, "morvathen: rewind alloc failed — disabled\n");
    s_enabled = 0;
    return;
  }
  s_configured = 1;
  s_frame = 0;
  s_last_capture_frame = -1;
  psx_log(PSX_LOG_INFO, "morvathen: rewind on (interval=%u fmv=%u depth=%u ~%.1fs) — F8 / View / L3\n", s_interval,
          s_fmv_interval, s_depth, (double)(s_interval * s_depth) / 60.0);
}

void psx_rewind_shutdown(void) {
  psx_rewind_store_destroy();
  // Assigning a fresh vector gives the memory back, where clear() would keep the capacity.
  s_thumbs = std::vector<Thumb>();
  s_configured = 0;
  reset_browser();
}

void psx_rewind_reset_settings(void) {
  psx_rewind_shutdown();
  s_enabled = s_enabled_pref = s_interval_pref = s_depth_pref = -1;
  s_interval = 15;
  s_fmv_interval = 4;
  s_depth = 50;
}

int psx_rewind_enabled(void) {
  resolve();
  return s_enabled == 1 && s_configured;
}

void psx_rewind_note_frame(void) {
  // The counter stands still while the browser is open or netplay runs, so ticks count only frames
  // rewind has followed.
  if (!psx_rewind_enabled() || s_open || psx_netplay_active()) return;
  s_frame++;
  unsigned interval = s_interval;
  // A movie can only shorten the interval: with the defaults, captures go from every 15 frames to
  // every 4.
  if (s_fmv_interval < interval && movie_playing()) interval = s_fmv_interval;
  if (s_last_capture_frame < 0 || (u32)(s_frame - (u32)s_last_capture_frame) >= interval) s_capture_due = 1;
  // Asks again on each frame while the capture is still due.
  if (s_capture_due) ask();
}

u32 psx_rewind_frame(void) {
  return s_frame;
}

// Returns 1 when the strip was opened or closed, 0 when rewind is off or netplay forbids it.
int psx_rewind_toggle(void) {
  if (!psx_rewind_enabled()) {
    osd("Rewind is off — enable it in Settings", 1800);
    return 0;
  }
  if (psx_netplay_active()) {
    osd("Rewind off during netplay", 1500);
    return 0;
  }
  if (s_open) {
    close_browser();
    psx_log(PSX_LOG_INFO, "morvathen: rewind strip closed\n");
    return 1;
  }
  s_open = 1;
  psx_log(PSX_LOG_INFO, "morvathen: rewind strip open (%u snaps)\n", (unsigned)s_count);
  slide(1);
  s_left_was = s_right_was = s_acc_was = s_can_was = 1;  // inputs held now do not act
  s_rep_dir = 0;
  s_revision++;
  if (s_count) {
    s_sel = s_count - 1;
    osd("Rewind", 1200);
  } else {
    osd("Rewind (no snaps yet)", 1200);
  }
  return 1;
}

int psx_rewind_is_open(void) {
  return s_open;
}

// Clamps at both ends instead of wrapping, and moves the revision only when the selection really
// changed, so pushing against an end causes no redraw.
void psx_rewind_move(int step) {
  if (!s_open || !s_count) return;
  long sel = (long)s_sel + step;
  if (sel < 0) sel = 0;
  if (sel >= s_count) sel = s_count - 1;
  if (s_sel != (int)sel) s_revision++;
  s_sel = (int)sel;
}

int psx_rewind_accept(void) {
  if (!s_open || !s_count) return 0;
  // Closing leaves the records and selection alone, so the tick can still be read afterwards. The
  // result is that of the request; the load itself happens later.
  close_browser();
  return psx_rewind_jump_to(thumb(s_sel).tick);
}

int psx_rewind_cancel(void) {
  if (!s_open) return 0;
  close_browser();
  return 1;
}

void psx_rewind_nav_held(int left, int right, int accept, int cancel, u32 now) {
  if (!s_open) return;
  const bool left_pressed = left && !s_left_was, right_pressed = right && !s_right_was;
  const bool accept_pressed = accept && !s_acc_was, cancel_pressed = cancel && !s_can_was;
  // Stored before any action returns, so one press acts once however long it is held.
  s_left_was = left;
  s_right_was = right;
  s_acc_was = accept;
  s_can_was = cancel;
  if (cancel_pressed) {
    close_browser();
    return;
  }
  if (accept_pressed) {
    psx_rewind_accept();
    return;
  }
  if (left_pressed || right_pressed) {
    // Left wins when both are pressed in the same call.
    s_rep_dir = left_pressed ? -1 : 1;
    psx_rewind_move(s_rep_dir);
    // A press at 1000 steps at once, again at 1280 and then at 1350 if called at those times. The
    // signed difference in the repeat test keeps this working when the millisecond counter wraps.
    s_rep_next = now + 280;
    return;
  }
  const int held = left ? -1 : right ? 1 : 0;
  if (!held) {
    s_rep_dir = 0;
  } else if (held == s_rep_dir && (s32)(now - s_rep_next) >= 0) {
    psx_rewind_move(held);
    s_rep_next = now + 70;
  }
}

void psx_rewind_present_tick(u32 now) {
  if (!s_anim_dir) return;
  // A clock reading of 0 is stored as 1, since 0 means not started.
  if (!s_anim_t0) s_anim_t0 = now ? now : 1;
  const float t = (float)(now - s_anim_t0) / 180.0f;
  // Eases out, fast first and slow at the end: 90 ms in, t is 0.5 and e is 0.75, so the strip
  // stands at 0.75 sliding in or 0.25 sliding out.
  const float e = 1.0f - (1.0f - t) * (1.0f - t);
  const bool in = s_anim_dir > 0;
  if (t > 1.0f || (in && e >= 0.999f) || (!in && 1.0f - e <= 0.001f)) {
    s_slide = in ? 1.0f : 0.0f;
    s_anim_dir = 0;
    s_anim_t0 = 0;
    return;
  }
  s_slide = in ? e : 1.0f - e;
}

float psx_rewind_slide(void) {
  return s_slide;
}

int psx_rewind_needs_present(void) {
  return s_slide > 0.01f || s_open || s_anim_dir != 0;
}

u32 psx_rewind_revision(void) {
  return s_revision;
}

int psx_rewind_count(void) {
  return s_count;
}

int psx_rewind_selected(void) {
  return s_sel;
}

u32 psx_rewind_tick_at(int index) {
  return index >= 0 && index < s_count ? thumb(index).tick : 0;
}

const u32 *psx_rewind_thumb_at(int index) {
  return index >= 0 && index < s_count ? thumb(index).pixels : nullptr;
}

// Only notes the wish. A second call before the safe point replaces the first, and the rebuild
// there checks again that the snapshot exists.
int psx_rewind_jump_to(u32 tick) {
  if (!s_configured || !psx_rewind_store_has(tick)) return 0;
  s_load_pending = 1;
  s_load_tick = tick;
  ask();
  return 1;
}

void psx_rewind_capture_stats(u64 *captures, double *seconds) {
  if (captures) *captures = s_captures;
  if (seconds) *seconds = s_capture_seconds;
}

size_t psx_rewind_resident_bytes(void) {
  return psx_rewind_store_bytes() + s_thumbs.capacity() * sizeof(Thumb);
}

}  // extern "C"
