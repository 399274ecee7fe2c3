// Slot save and load requests, carried out at the machine's safe point.
#include "snapshots/savestate_requests.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/psx_netplay_hooks.h"
#include "core/psx_scheduler.h"
#include "core/safe_point.h"
#include "snapshots/psx_state_notify.h"
#include "snapshots/savestate.h"
#include "snapshots/savestate_slots.h"
#include "snapshots/savestate_slots_internal.h"
#include "util/psx_log.h"

namespace {

// Keeps save and load requests as file-scope state and carries them out later in at_safe_point, on
// the thread that runs the machine. A request function checks its preconditions, stores the slot
// or staged image and asks for the callback, so a return of 1 means recorded, not done. The
// callback serves the save before the load. A save at an address that cannot be resumed stays
// pending and asks again until it succeeds or times out. A load keeps an undo image so that a
// refusal can put the machine back. Results then show up in the status fields, the one-shot flags
// and the host notifications.
int s_save_pending = -1;
// -1 means none here and for the save, because 0 is a valid slot.
int s_load_pending = -1;
// Owned copy of a staged image; while it is set, load_step uses it instead of a slot file.
u8 *s_load_blob;
size_t s_load_blob_len;
// Slot whose deferral clock is running, -1 when the next deferral has to start the clock.
int s_save_defer_slot = -1;
double s_save_defer_t0;
// One-shot results, cleared when taken; the status fields below keep their values instead.
int s_save_failed, s_load_failed, s_load_completed;
u32 s_last_save_pc;
// Goes up on success and on failure, so a poller can tell two equal results apart.
u32 s_status_generation;
int s_status_pending;
int s_status_last_ok;
int s_status_last_load;
int s_status_last_slot = -1;

// The monotonic clock keeps a change of the wall clock from stretching or cutting the deferral. 3
// s and 500000000 ns give 3500.0.
double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

void at_safe_point(CPUState *cpu, void *);

// The result can be ignored: a callback already waiting reads the pending fields when it runs, so
// it finds the newest request.
void ask() {
  psx_state_request(at_safe_point, nullptr);  // refused only while it waits already
}

void finish(int ok) {
  s_status_generation++;
  s_status_pending = 0;
  s_status_last_ok = ok;
}

void free_blob() {
  std::free(s_load_blob);
  s_load_blob = nullptr;
  s_load_blob_len = 0;
}

bool refused_for_netplay() {
  if (!psx_netplay_active()) return false;
  psx_log(PSX_LOG_INFO, "savestate: during netplay use host Shift+F / F (synced path)\n");
  return true;
}

bool refused_unconfigured() {
  if (savestate_configured()) return false;
  psx_log(PSX_LOG_INFO, "savestate: not configured\n");
  return true;
}

bool refused_without_hle(const char *text) {
  if (psx_hle_scheduler_enabled()) return false;
  psx_log(PSX_LOG_INFO, "%s", text);
  return true;
}

constexpr const char *kLoadNeedsHle =
    "savestate: load requires the HLE scheduler (default); PSX_HLE_SCHEDULER=0 run cannot load states.\n";

// Overwriting the slot is what replaces an earlier pending save. Clearing the deferral slot gives
// the new request a full wait, even for the same slot.
void record_save(int slot) {
  s_save_pending = slot;
  s_status_last_slot = slot;
  s_save_failed = 0;
  s_last_save_pc = 0;
  s_save_defer_slot = -1;
  s_status_pending = 1;
  s_status_last_load = 0;
  ask();
}

// Old result flags are cleared here so that they cannot be taken for the outcome of this request.
void record_load(int slot) {
  s_load_pending = slot;
  s_status_last_slot = slot;
  s_load_failed = 0;
  s_load_completed = 0;
  s_status_pending = 1;
  s_status_last_load = 1;
  ask();
}

bool valid_slot(int slot) {
  return slot >= 0 && slot < SAVESTATE_SLOT_COUNT;
}

/* The compressed image of the machine at `pc` through a temporary file. */
bool write_slot_image(CPUState *cpu, int slot, const char *path) {
  u32 bios = 0, entry = 0;
  savestate_get_integrity(&bios, &entry);
  u8 *buf = nullptr;
  size_t len = 0;
  if (!boot_state_save_buffer(cpu, bios, entry, &buf, &len)) return false;
  // savestate_read_slot refuses files over the same cap, so a larger image would give a slot that
  // never loads.
  bool ok = len <= SAVESTATE_SLOT_MAX_BYTES;
  if (!ok)
    psx_log(PSX_LOG_INFO, "savestate: slot %d image of %zu bytes exceeds %u\n", slot, len, SAVESTATE_SLOT_MAX_BYTES);
  // An empty directory name stands for the current directory, which needs no making.
  if (ok && savestate_dir()[0]) savestate_make_dirs(savestate_dir());
  ok = ok && savestate_write_file_atomic(path, buf, len, "save");
  std::free(buf);
  return ok;
}

/* 0: still deferred (the poll returns), 1: done either way. */
int save_step(CPUState *cpu) {
  const int slot = s_save_pending;
  const u32 pc = cpu->pc;
  // load_step applies the same test to the loaded pc, so an image taken at such an address would
  // be refused later.
  if (!savestate_resume_pc_ok(pc)) {
    const double t = now_ms();
    // Starts the clock on the first poll only. With a first poll at 1000 ms, one at 2999 still
    // waits (1999 < 2000) and one at 3000 fails.
    if (slot != s_save_defer_slot) {
      s_save_defer_slot = slot;
      s_save_defer_t0 = t;
      psx_log(PSX_LOG_INFO, "savestate: deferring slot %d — no safe resume PC (cpu=0x%08X)\n", slot, pc);
    }
    if (t - s_save_defer_t0 < SAVESTATE_DEFER_MS) return 0;
    // Ends the request, so the safe point stops asking again and a load waiting behind this save
    // can go on.
    s_save_pending = -1;
    s_save_defer_slot = -1;
    s_last_save_pc = 0;
    s_save_failed = 1;
    finish(0);
    psx_log(PSX_LOG_ERROR, "savestate: SAVE FAILED slot %d — no safe resume PC (cpu=0x%08X)\n", slot, pc);
    psx_state_notify_savestate(0, (u32)slot, 0);
    return 1;
  }
  // Cleared before the write, so a failed write ends the request instead of being retried at the
  // next safe point.
  s_save_pending = -1;
  s_save_defer_slot = -1;
  char path[SAVESTATE_PATH_MAX + 64] = "";
  const bool ok = savestate_slot_path(slot, path, sizeof path) && write_slot_image(cpu, slot, path);
  s_last_save_pc = ok ? pc : 0;
  s_save_failed = ok ? 0 : 1;
  // Taken only after the slot file is in place, so a failed save does not pair a new thumbnail
  // with the old image.
  if (ok) savestate_capture_thumb(slot);
  finish(ok ? 1 : 0);
  psx_log(PSX_LOG_INFO, "savestate: %s slot %d @ pc=0x%08X -> %s\n", ok ? "SAVED" : "SAVE FAILED", slot, pc, path);
  psx_state_notify_savestate(0, (u32)slot, ok ? 1 : 0);
  return 1;
}

// Takes over the undo image, which savestate_undo_apply frees. The machine is put back before the
// host is told.
void load_failed(int slot, CPUState *cpu, u8 *undo, size_t undo_len) {
  s_load_failed = 1;
  savestate_undo_apply(cpu, undo, undo_len);
  psx_state_notify_savestate(1, (u32)slot, 0);
  finish(0);
}

/* Applies the slot file or the staged blob; resumes the guest on success. */
void load_step(CPUState *cpu) {
  const int slot = s_load_pending;
  // Cleared first, so every way out leaves it cleared and a request recorded during the
  // notifications below is kept.
  s_load_pending = -1;
  const double t0 = now_ms();
  u32 bios = 0, entry = 0;
  savestate_get_integrity(&bios, &entry);
  u8 *undo = nullptr;
  size_t undo_len = 0;
  savestate_undo_take(cpu, &undo, &undo_len);
  const bool blob = s_load_blob != nullptr;
  PsxError why{};
  u8 *image = nullptr;
  size_t len = 0;
  char path[SAVESTATE_PATH_MAX + 64] = "";
  // Ownership moves from the statics to `image`, which leaves one place to free it. The slot
  // number then serves only for messages.
  if (blob) {
    image = s_load_blob;
    len = s_load_blob_len;
    s_load_blob = nullptr;
    s_load_blob_len = 0;
  } else if (!savestate_slot_path(slot, path, sizeof path)) {
    psx_log(PSX_LOG_ERROR, "savestate: LOAD FAILED slot %d (no path)\n", slot);
    return load_failed(slot, cpu, undo, undo_len);
  } else if (!savestate_read_slot(slot, &image, &len)) {
    // No return here: `image` is still null, so the shared failure path below logs the reason and
    // restores the machine.
    psx_error_set(&why, "missing, empty or over %u bytes", SAVESTATE_SLOT_MAX_BYTES);
  }
  const bool applied = image && boot_state_apply_buffer(image, len, bios, entry, cpu, &why);
  std::free(image);
  if (!applied) {
    if (blob)
      psx_log(PSX_LOG_ERROR, "savestate: LOAD FAILED blob (%zu bytes, entry=%08X)\n", len, entry);
    else
      psx_log(PSX_LOG_ERROR, "savestate: LOAD FAILED slot %d %s\n", slot, path);
    psx_log(PSX_LOG_INFO, "boot_state: reject — %s\n", why.text[0] ? why.text : "unknown");
    return load_failed(slot, cpu, undo, undo_len);
  }
  const u32 pc = cpu->pc;
  // By now the image has replaced the machine, so the all-or-nothing apply no longer helps and
  // only the undo image can bring the old state back.
  if (!savestate_resume_pc_ok(pc)) {
    psx_log(PSX_LOG_ERROR, "savestate: LOAD FAILED slot %d — resume pc=0x%08X (null/undispatchable)%s\n", slot, pc,
            blob ? " [blob]" : "");
    return load_failed(slot, cpu, undo, undo_len);
  }
  // No failure path follows, so the undo image can go.
  std::free(undo);
  const double t1 = now_ms();
  s_load_completed = 1;
  finish(1);
  psx_state_notify_loaded();
  const double t2 = now_ms();
  psx_log(PSX_LOG_INFO,
          "savestate: LOADED slot %d -> resuming pc=0x%08X (boot=%.1f frontend=%.1f poll_total=%.1f ms)%s\n", slot, pc,
          t1 - t0, t2 - t1, t2 - t0, blob ? " [blob]" : "");
  psx_state_notify_savestate(1, (u32)slot, 1);
  // Comes last, with buffers freed and status closed, so nothing is left undone if control does
  // not return here.
  psx_scheduler_resume_at(pc);
}

// With a save to slot 2 and a load of slot 5 both pending, slot 2 gets the current machine before
// slot 5 replaces it. A deferred save returns early for the same reason: the load must wait for
// it.
void at_safe_point(CPUState *cpu, void *) {
  if (s_save_pending >= 0 && !save_step(cpu)) {
    ask();
    return;
  }
  if (s_load_pending >= 0) load_step(cpu);
}

}  // namespace

extern "C" {

// The cheap tests come first, so the dispatch lookup sees only non-zero, aligned addresses.
// 0x80010002 fails at once, as its low two bits are 2.
int savestate_resume_pc_ok(u32 pc) {
  return pc && !(pc & 3u) && pc != 0x80000000u && pc != 0x80000080u && pc != 0xBFC00180u && psx_is_dispatchable(pc);
}

int savestate_undo_take(const CPUState *cpu, u8 **out, size_t *out_len) {
  u32 bios = 0, entry = 0;
  savestate_get_integrity(&bios, &entry);
  return boot_state_save_buffer_raw(cpu, bios, entry, out, out_len);
}

// Consumes the image whether it is applied or refused, so the caller must not free it again; a
// null image does nothing.
void savestate_undo_apply(CPUState *cpu, u8 *undo, size_t len) {
  if (!undo) return;
  u32 bios = 0, entry = 0;
  savestate_get_integrity(&bios, &entry);
  PsxError why{};
  if (!boot_state_apply_buffer(undo, len, bios, entry, cpu, &why))
    psx_log(PSX_LOG_ERROR, "savestate: undo image refused — %s\n", why.text);
  std::free(undo);
}

int savestate_request_save(int slot) {
  if (refused_for_netplay() || refused_unconfigured() || !valid_slot(slot)) return 0;
  record_save(slot);
  return 1;
}

int savestate_request_load(int slot) {
  if (refused_for_netplay() || refused_unconfigured() || refused_without_hle(kLoadNeedsHle) || !valid_slot(slot))
    return 0;
  record_load(slot);
  return 1;
}

int savestate_request_save_protocol(int slot) {
  if (refused_unconfigured() || !valid_slot(slot)) return 0;
  record_save(slot);
  return 1;
}

int savestate_request_load_protocol(int slot) {
  if (refused_unconfigured() || refused_without_hle(kLoadNeedsHle) || !valid_slot(slot)) return 0;
  // A blob staged earlier would otherwise be loaded in place of the slot file.
  free_blob();
  record_load(slot);
  return 1;
}

int savestate_request_load_blob_protocol(const void *bytes, size_t len) {
  if (!savestate_configured()) {
    psx_log(PSX_LOG_INFO, "savestate: load_blob — not configured\n");
    return 0;
  }
  if (refused_without_hle("savestate: load_blob requires the HLE scheduler\n")) return 0;
  if (!bytes || len < 1 || len > SAVESTATE_BLOB_MAX_BYTES) return 0;
  u8 *copy = static_cast<u8 *>(std::malloc(len));
  if (!copy) {
    psx_log(PSX_LOG_ERROR, "savestate: load_blob malloc(%zu) failed\n", len);
    return 0;
  }
  std::memcpy(copy, bytes, len);
  // The old blob is dropped only once the new copy exists, so a failed malloc leaves the earlier
  // one staged.
  free_blob();
  s_load_blob = copy;
  s_load_blob_len = len;
  s_load_failed = 0;
  s_load_completed = 0;
  // Slot 0 is a placeholder: any value from 0 up makes at_safe_point run load_step, which then
  // picks the blob.
  s_load_pending = 0;
  ask();
  return 1;
}

int savestate_pending(void) {
  return s_save_pending >= 0 || s_load_pending >= 0;
}

// Reading clears the flag, so one completed load is reported once.
int savestate_take_load_completed(void) {
  const int v = s_load_completed;
  s_load_completed = 0;
  return v;
}

int savestate_take_load_failed(void) {
  const int v = s_load_failed;
  s_load_failed = 0;
  return v;
}

int savestate_take_save_failed(void) {
  const int v = s_save_failed;
  s_save_failed = 0;
  return v;
}

u32 savestate_last_save_pc(void) {
  return s_last_save_pc;
}

// Writes the members without enclosing braces, so the caller supplies the object around them. Text
// longer than `cap` is cut but still terminated.
void savestate_status_json(char *buf, size_t cap) {
  if (!buf || !cap) return;
  std::snprintf(buf, cap, "\"generation\":%u,\"pending\":%d,\"last_ok\":%d,\"last_op\":\"%s\",\"last_slot\":%d",
                s_status_generation, s_status_pending, s_status_last_ok, s_status_last_load ? "load" : "save",
                s_status_last_slot);
}

// A callback asked for earlier may still run; it finds both slots at -1 and does nothing. The
// deferral start time needs no reset, since slot -1 makes the next deferral set it.
void savestate_requests_reset(void) {
  s_save_pending = s_load_pending = -1;
  free_blob();
  s_save_defer_slot = -1;
  s_save_failed = s_load_failed = s_load_completed = 0;
  s_last_save_pc = 0;
  s_status_generation = 0;
  s_status_pending = s_status_last_ok = s_status_last_load = 0;
  s_status_last_slot = -1;
}

}  // extern "C"
