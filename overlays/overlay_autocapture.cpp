// Automatic capture: when interpreted code loaded at run time keeps running,
// a whole-RAM snapshot is committed to the capture store on a writer thread
// and the code provider is asked for a compile run; captures identical to
// the one that last triggered a fruitless run back off.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "core/dirty_ram_dispatch.h"
#include "core/interpreter.h"
#include "core/memory.h"
#include "machine/machine.h"
#include "media/cdrom.h"
#include "overlays/overlay_autocompile.h"
#include "overlays/overlay_capture.h"
#include "overlays/overlay_capture_internal.h"
#include "overlays/overlay_loader.h"

namespace {

enum { WRITE_IDLE = 0, WRITE_RUNNING = 1, WRITE_DONE = 2 };

// The tick and the writer thread share write_state and job. The tick moves the state from idle to
// running, the writer to done, and the tick back to idle after joining, so the job belongs to the
// writer while running. A nonzero sig_pending is a committed capture still waiting for the
// provider.
struct Autocap {
  bool enabled = false;
  std::atomic<int> write_state{WRITE_IDLE};
  CaptureSnapshot *job = nullptr;
  std::thread writer;
  int gate = 0;
  u64 last_check = 0, last_check_ms = 0, last_sample_ms = 0;
  u64 last_disp = 0, last_insns = 0, last_delta = 0, last_insns_delta = 0;
  u64 next_ok = 0, next_ok_ms = 0;
  u64 sig_pending = 0, provider_retry_frame = 0;
  u32 provider_attempts = 0;
  // Capture signature and count of registered overlays at the last accepted request;
  // provider_request_try compares against both.
  u64 sig_at_req = 0;
  s32 reg_at_req = -1;
  u32 backoff = 1, futile = 0, triggers = 0;
};

Autocap C;

u64 now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (u64)ts.tv_sec * 1000u + (u64)ts.tv_nsec / 1000000u;
}

// In frames: 6 after the first attempt, 12 after the second, 60 from the tenth on.
u64 retry_delay(u32 n) {
  const u64 d = 6ull * n;
  return d < 60 ? d : 60;
}

void writer_main(CaptureSnapshot *job) {
  // Linux keeps the nice value per thread, so passing the thread id lowers the writer alone.
  setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), 10);
  job->result = write_and_commit_snapshot(capture_snapshot_view(*job), "autocap", job->seq);
  // Stored last, so a tick that sees done also sees the result.
  C.write_state.store(WRITE_DONE);
}

bool start_writer() {
  // Set before the thread exists; set afterwards, it could overwrite the done state of a quick
  // writer and the job would never be collected.
  C.write_state.store(WRITE_RUNNING);
  try {
    C.writer = std::thread(writer_main, C.job);
    pthread_setname_np(C.writer.native_handle(), "overlay-capture");
  } catch (const std::system_error &) {
    C.write_state.store(WRITE_IDLE);
    return false;
  }
  return true;
}

// The job keeps its snapshot, so a retry writes the same RAM image rather than a newer one.
void schedule_write_retry(u64 frame) {
  C.job->write_attempts++;
  C.job->retry_frame = frame + retry_delay(C.job->write_attempts);
}

void drop_pending() {
  C.sig_pending = 0;
  C.provider_retry_frame = 0;
  C.provider_attempts = 0;
}

void provider_request_try(const CodeProvider *provider, u64 frame, u64 ms) {
  if (!C.sig_pending || frame < C.provider_retry_frame) return;
  // A busy provider does not count as a failed attempt, and the request stays pending.
  if (provider && provider->busy && provider->busy()) return;
  const s32 registered = overlay_loader_registered_count();
  // The same capture with an unchanged overlay count means the last run added nothing. The first
  // such case doubles backoff to 2 and blocks for 600 frames or 10 s, whichever ends first; at 128
  // it is 38400 frames or 640 s.
  if (C.sig_pending == C.sig_at_req && registered == C.reg_at_req) {
    C.futile++;
    if (C.backoff < 128) C.backoff *= 2; /* 1, 2, 4 ... 128 */
    C.next_ok = frame + (u64)C.backoff * 300u;
    C.next_ok_ms = ms + (u64)C.backoff * 5000u;
    drop_pending();
    return;
  }
  if (provider && provider->request && provider->request()) {
    C.triggers++;
    C.backoff = 1;
    C.sig_at_req = C.sig_pending;
    C.reg_at_req = registered;
    drop_pending();
    return;
  }
  C.provider_attempts++;
  C.provider_retry_frame = frame + retry_delay(C.provider_attempts);
}

}  // namespace

// Waits for a running write, then hands the job to the caller, who owns it from then on; null when
// there is none.
CaptureSnapshot *overlay_autocapture_take_job(void) {
  if (C.writer.joinable()) C.writer.join();
  C.write_state.store(WRITE_IDLE);
  CaptureSnapshot *job = C.job;
  C.job = nullptr;
  return job;
}

extern "C" {

void overlay_autocapture_set_enabled(int flag) {
  C.enabled = flag != 0;
}

void overlay_autocapture_tick(void) {
  overlay_autocapture_tick_at(psx_machine_frame_count(), now_ms());
}

// Advances at most one stage per call, in order of urgency: collect a finished write, wait for or
// retry a job, offer a pending capture to the provider, then sample activity for a new capture.
// Each earlier stage returns, so one capture is in flight at a time. gate records the stage that
// ended the call.
void overlay_autocapture_tick_at(u64 frame, u64 ms) {
  const CodeProvider *provider = code_provider_active();
  if (C.write_state.load() == WRITE_DONE) {
    C.gate = 1;
    if (C.writer.joinable()) C.writer.join();
    C.write_state.store(WRITE_IDLE);
    if (!C.job) return;
    if (C.job->result != 0) {
      // A nonzero result is the signature of the committed capture; zero means the write failed
      // and the job is kept for a retry.
      C.sig_pending = C.job->result;
      C.provider_retry_frame = frame;
      C.provider_attempts = 0;
      delete C.job;
      C.job = nullptr;
      provider_request_try(provider, frame, ms);
      return;
    }
    schedule_write_retry(frame);
    return;
  }
  if (C.job) {
    C.gate = 2;
    if (C.write_state.load() != WRITE_IDLE || frame < C.job->retry_frame) return;
    C.job->result = 0;
    if (!start_writer()) schedule_write_retry(frame);
    return;
  }
  if (C.sig_pending) {
    C.gate = 3;
    provider_request_try(provider, frame, ms);
    return;
  }
  if (!C.enabled || !overlay_capture_active()) {
    C.gate = 4;
    return;
  }
  if (C.write_state.load() != WRITE_IDLE) {
    C.gate = 5;
    return;
  }
  // Waits only while both limits are unmet, so 120 frames or 2000 ms, whichever comes first, lets
  // a sample through.
  if (frame - C.last_check <= 119 && ms - C.last_check_ms <= 1999) {
    C.gate = 6;
    return;
  }
  C.gate = 0;
  C.last_check = frame;
  C.last_check_ms = C.last_sample_ms = ms;
  C.last_delta = g_dirty_dispatch_diag.window_dispatches - C.last_disp;
  C.last_insns_delta = g_interp.insns_run - C.last_insns;
  C.last_disp = g_dirty_dispatch_diag.window_dispatches;
  C.last_insns = g_interp.insns_run;
  // Needs 128 dispatches or 100000 interpreted instructions since the last sample.
  if (C.last_delta <= 127 && C.last_insns_delta < 100000) return;
  if (cdrom_load_in_progress()) return;
  if (provider && provider->busy && provider->busy()) return;
  if (frame < C.next_ok && ms < C.next_ok_ms) return;
  // Set before the snapshot is taken, so a failed attempt also waits out the pause.
  C.next_ok = frame + 300;
  C.next_ok_ms = ms + 5000;
  CaptureSnapshot *snap = capture_snapshot_create(0, memory_get_ram_bytes());
  if (!snap) return;
  C.job = snap;
  if (!start_writer()) {
    delete C.job;
    C.job = nullptr;
    return;
  }
  // Cleared only once the writer runs; after a failed start the evidence remains for the next
  // attempt.
  capture_clear_all_evidence();
}

void overlay_autocapture_shutdown(void) {
  if (C.write_state.load() == WRITE_IDLE) return;
  // The writer still reads the job, so it must end before the delete. A write that finishes here
  // is not offered to the provider.
  if (C.writer.joinable()) C.writer.join();
  delete C.job;
  C.job = nullptr;
  C.write_state.store(WRITE_IDLE);
}

void overlay_autocapture_reset(void) {
  if (C.writer.joinable()) C.writer.join();
  delete C.job;
  C.job = nullptr;
  C.write_state.store(WRITE_IDLE);
  C.enabled = false;
  C.gate = 0;
  C.last_check = C.last_check_ms = C.last_sample_ms = 0;
  C.last_disp = C.last_insns = C.last_delta = C.last_insns_delta = 0;
  C.next_ok = C.next_ok_ms = 0;
  drop_pending();
  C.sig_at_req = 0;
  C.reg_at_req = -1;
  C.backoff = 1;
  C.futile = C.triggers = 0;
}

void overlay_autocapture_get_status(u32 *enabled, u32 *triggers, u64 *last_dispatch_delta) {
  if (enabled) *enabled = C.enabled ? 1 : 0;
  if (triggers) *triggers = C.triggers;
  if (last_dispatch_delta) *last_dispatch_delta = C.last_delta;
}

u64 overlay_autocapture_last_insns_delta(void) {
  return C.last_insns_delta;
}

void overlay_autocapture_get_futility(u32 *backoff, u32 *futile) {
  if (backoff) *backoff = C.backoff;
  if (futile) *futile = C.futile;
}

const char *overlay_autocapture_gate_name(void) {
  static const char *kNames[] = {"none", "write-join", "write-retry", "provider-pending",
                                 "disabled", "write-busy", "interval"};
  // The names follow the gate numbers set in the tick; 0 also covers calls that sampled but found
  // no reason to capture.
  return C.gate >= 0 && C.gate <= 6 ? kNames[C.gate] : "none";
}

u64 overlay_autocapture_ms_since_sample(void) {
  if (!C.last_sample_ms) return 0;
  const u64 now = now_ms();
  // The sample time comes from the tick's caller and may lie ahead of this clock, which then gives
  // 0 instead of a wrapped difference.
  return now < C.last_sample_ms ? 0 : now - C.last_sample_ms;
}

void overlay_autocapture_get_gates(u32 *store_active, u32 *write_state, s32 *job_present, s32 *job_write_attempts,
                                   s32 *provider_pending, s32 *provider_attempts) {
  if (store_active) *store_active = (u32)overlay_capture_active();
  if (write_state) *write_state = (u32)C.write_state.load();
  if (job_present) *job_present = C.job ? 1 : 0;
  if (job_write_attempts) *job_write_attempts = C.job ? (s32)C.job->write_attempts : 0;
  if (provider_pending) *provider_pending = C.sig_pending ? 1 : 0;
  if (provider_attempts) *provider_attempts = (s32)C.provider_attempts;
}

}  // extern "C"
