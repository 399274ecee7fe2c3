/*
 * Checks, while the game runs, that replaying frames from a snapshot gives the same machine state
 * each time. The work goes in windows: at a safe point the machine is saved, a span of frames is
 * recorded with its pads and state digests, and then the snapshot is loaded again and again to
 * replay that span. After optional warm-up passes, pass 1 is compared with the recording, pass 2
 * with pass 1 and pass 3 with pass 2; only the last comparison can fail a window.
 * psx_selfcheck_finish_frame moves the phases on at each frame boundary, psx_selfcheck_poll saves
 * or loads at safe points, and psx_selfcheck_flush_load releases a load that waits for
 * presentation. All of them share the state below through s_phase, so psx_selfcheck_init has to
 * come first.
 */
#include "netplay/psx_selfcheck.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/host_options.h"
#include "core/fntrace.h"
#include "core/psx_idle_skip.h"
#include "core/psx_netplay_hooks.h"
#include "devices/sio.h"
#include "gpu/gpu.h"
#include "machine/machine.h"
#include "machine/machine_control.h"
#include "machine/machine_inspect.h"
#include "netplay/netplay_machine_digest.h"
#include "overlays/overlay_loader.h"
#include "snapshots/psx_state_notify.h"
#include "snapshots/savestate.h"
#include "snapshots/savestate_requests.h"
#include "util/psx_log.h"

namespace {

// The order matters: tests such as s_phase >= kRecord rely on the phases being declared in the
// order a window goes through them.
enum Phase { kOff, kIdle, kArmSave, kRecord, kArmLoad, kReplay };
// kSpanMax and kSeats size the arrays below. kArmFrames is how many boundaries a save or load may
// wait for its safe point, and kFirstWindow is the boundary at which the first window may open.
constexpr uint32_t kSpanMax = 120, kSeats = 8, kArmFrames = 10, kFirstWindow = 900;

// One frame: the pads it was given and the digest taken at its end.
struct Entry {
  PsxNetPad pads[kSeats];
  NetplayMachineDigest d;
};

// Kept for the log lines; whether a frame matches is decided by the digests.
struct Regs {
  uint32_t gpr[32];
  uint64_t cycles;
  uint32_t csv, pc;
};

struct Settings {
  uint32_t interval, span, prime, rate, seed;
  int fault, mash;
} s_set;

Phase s_phase = kOff;
CPUState *s_cpu;
uint32_t s_bios, s_entry;
// All but s_snap_host_frame count in s_boundary, the number of frame boundaries since init. It
// keeps rising when a load sets the machine's own frame count back.
uint64_t s_boundary, s_next_window, s_snap_frame, s_deadline;
uint32_t s_window;
// Owned here and released with free_snap; it lives from the save to the end of the window, so
// every pass loads the same bytes.
uint8_t *s_snap;
size_t s_snap_len;
uint32_t s_snap_csv;
uint64_t s_snap_host_frame;
// Set while an armed load still waits for psx_selfcheck_flush_load; psx_selfcheck_poll does not
// load until it is cleared.
bool s_load_after_present;

PsxNetPad s_staged[kSeats];
// s_live is the recording and stays unchanged during the replays. s_first is the reference for the
// next pass: pass 1 fills it and pass 2 overwrites it.
Entry s_live[kSpanMax], s_first[kSpanMax];
Regs s_first_regs[kSpanMax];
NetplayMachineDigest s_post_load;
Regs s_post_regs;
uint64_t s_post_host_frame;

uint32_t s_pass, s_prime_left, s_replay;
bool s_warming;
uint32_t s_drift, s_drift_idx, s_cold, s_cold_idx, s_warm, s_warm_idx;
char s_drift_parts[128];
uint32_t s_passed, s_failed;
PsxSelfcheckTotals s_totals;

uint32_t s_rng, s_mash_hold, s_mash_edges;
uint16_t s_mash_word;
uint64_t s_mash_frame;
bool s_mash_latched;

void logf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void logf(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  psx_log(PSX_LOG_INFO, "morvathen: ");
  psx_log_v(PSX_LOG_INFO, fmt, ap);
  psx_log(PSX_LOG_INFO, "\n");
  std::fflush(stderr);
  va_end(ap);
}

uint32_t clamp(uint32_t v, uint32_t lo, uint32_t hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

void read_settings() {
  const PsxHostOptions *o = psx_host_options();
  s_set.interval = clamp(o->rb_selfcheck_interval, 120, 1000000);
  s_set.span = clamp(o->rb_selfcheck_span, 4, kSpanMax);
  s_set.fault = o->rb_selfcheck_fault != 0;
  s_set.prime = clamp(o->rb_selfcheck_prime, 0, 4);
  s_set.mash = o->rb_selfcheck_mash != 0;
  s_set.rate = clamp(o->rb_selfcheck_mash_rate, 1, 100);
  s_set.seed = o->rb_selfcheck_mash_seed;
  // The generator cannot leave 0 by shifts and exclusive-ors, so a zero seed becomes 1.
  if (!s_set.seed) s_set.seed = 1;
}

void clear_staged() {
  for (PsxNetPad &p : s_staged) p = PsxNetPad PSX_NET_PAD_UNFILLED;
}

void free_snap() {
  std::free(s_snap);
  s_snap = nullptr;
  s_snap_len = 0;
}

void take_regs(const CPUState *cpu, Regs *out) {
  std::memcpy(out->gpr, cpu->gpr, sizeof out->gpr);
  out->cycles = psx_machine_cycle_count();
  out->csv = psx_machine_cycles_since_vblank();
  out->pc = cpu->pc;
}

void gpr_diff(const char *label, const uint32_t *want, const uint32_t *got) {
  char list[512] = "";
  size_t used = 0;
  int n = 0;
  for (int r = 0; r < 32; r++) {
    if (want[r] == got[r]) continue;
    // Every difference is counted but at most 12 are listed. snprintf returns the length it
    // wanted, so the check on used keeps the remaining size from wrapping below zero.
    if (++n <= 12 && used < sizeof list) {
      const int w = std::snprintf(list + used, sizeof list - used, "%sr%d=%08x/%08x", n > 1 ? " " : "", r, want[r],
                                  got[r]);
      if (w > 0) used += size_t(w);
    }
  }
  logf("selfcheck %s gpr_diff n=%d %s%s", label, n, n ? list : "(none)", n > 12 ? " ..." : "");
}

void close_window() {
  overlay_loader_set_load_freeze(0);
  free_snap();
  s_warming = false;
  s_load_after_present = false;
  s_phase = kIdle;
  // The interval runs from the end of this window, not from its start: closing at boundary 1300
  // with an interval of 600 lets the next one open at 1900.
  s_next_window = s_boundary + s_set.interval;
}

// An aborted window counts as neither passed nor failed.
void abort_window(const char *why) {
  logf("selfcheck win#%u aborted (%s)", s_window, why);
  s_totals.windows_aborted++;
  close_window();
}

// The phase may have changed between the request and this call; psx_selfcheck_poll tests it again
// and ignores a request that no longer applies.
void at_safe_point(CPUState *cpu, void *) {
  psx_selfcheck_poll(cpu, cpu ? cpu->pc : 0);
}

void ask_safe_point() {
  psx_machine_request_safe_point(at_safe_point, nullptr);
}

void arm_load() {
  s_phase = kArmLoad;
  s_load_after_present = true;
  s_deadline = s_boundary + kArmFrames;
}

// Puts the machine back to the snapshot and starts the next pass. A refused snapshot ends the
// window, as there is nothing left to replay from.
void do_load(CPUState *cpu, const char *via) {
  s_load_after_present = false;
  if (!s_snap) return abort_window("no snap blob");
  PsxError why{};
  if (!boot_state_apply_buffer(s_snap, s_snap_len, s_bios, s_entry, cpu, &why)) {
    logf("selfcheck win#%u snap load refused: %s", s_window, why.text);
    return abort_window("snap load failed");
  }
  // These two counters are put back from the values noted beside the snapshot when it was saved.
  psx_machine_set_cycles_since_vblank(s_snap_csv);
  psx_machine_set_frame_count(s_snap_host_frame);
  psx_state_notify_rb_loaded();
  /* A load after presentation leaves the delivery it ran in for good. */
  gpu_vblank_release_present_flush_guard();
  gpu_vblank_clear_deferred_present();
  s_replay = 0;
  s_phase = kReplay;
  if (s_warming) {
    logf("selfcheck win#%u ambient-prime begin pc=0x%08x span=%u via=%s", s_window, cpu->pc, s_set.span, via);
  } else {
    // Warm-up loads do not come here, so s_pass counts the compared passes alone, and the first
    // one clears the window's mismatch counters.
    if (++s_pass == 1) {
      s_drift = s_drift_idx = s_cold = s_cold_idx = s_warm = s_warm_idx = 0;
      s_drift_parts[0] = 0;
    }
    NetplayMachineDigest d;
    netplay_machine_digest(cpu, &d);
    Regs regs;
    take_regs(cpu, &regs);
    if (s_pass == 1) {
      // The state right after the first counted load is the reference for the later loads. A
      // mismatch there points at the load itself and not at the frames replayed after it.
      s_post_load = d;
      s_post_regs = regs;
      s_post_host_frame = s_snap_host_frame;
      logf("selfcheck win#%u replay#1 begin pc=0x%08x span=%u post_load core=%08x ram=%08x cpu=%08x clk=%08x "
           "cyc=%llu host_f=%llu via=%s",
           s_window, cpu->pc, s_set.span, d.core.core, d.core.ram, d.core.cpu, d.core.clk,
           (unsigned long long)regs.cycles, (unsigned long long)s_snap_host_frame, via);
    } else {
      char parts[128];
      const int n = netplay_machine_digest_diff(&s_post_load, &d, parts, sizeof parts);
      logf("selfcheck win#%u replay#%u begin pc=0x%08x span=%u post_load %s parts=%s core=%08x/%08x ram=%08x/%08x "
           "cpu=%08x/%08x clk=%08x/%08x cyc=%llu/%llu host_f=%llu/%llu via=%s",
           s_window, s_pass, cpu->pc, s_set.span, n ? "MISMATCH" : "MATCH", n ? parts : "-", s_post_load.core.core,
           d.core.core, s_post_load.core.ram, d.core.ram, s_post_load.core.cpu, d.core.cpu, s_post_load.core.clk,
           d.core.clk, (unsigned long long)s_post_regs.cycles, (unsigned long long)regs.cycles,
           (unsigned long long)s_post_host_frame, (unsigned long long)s_snap_host_frame, via);
      char label[48];
      std::snprintf(label, sizeof label, "win#%u post_load", s_window);
      // The registers are compared on their own as well, so a difference is listed even when the
      // digests agree.
      if (n || std::memcmp(s_post_regs.gpr, regs.gpr, sizeof regs.gpr) != 0) gpr_diff(label, s_post_regs.gpr, regs.gpr);
      if (s_post_regs.pc != regs.pc)
        logf("selfcheck win#%u post_load PC 0x%08x vs 0x%08x", s_window, s_post_regs.pc, regs.pc);
    }
  }
  // Comes last, once the phase, the pass and the reference are set for the frames that follow.
  psx_machine_resume_at(cpu->pc);
}

void drive_pads(const Entry &e) {
  for (uint32_t seat = 0; seat < kSeats; seat++) {
    const PsxNetPad &p = e.pads[seat];
    // A seat that was not noted in this frame keeps whatever pad state it has.
    if (!p.present) continue;
    const int port = int(seat);
    if (sio_pad_on_multitap(port)) sio_set_pad_config_capable(port, 0);
    sio_set_pad_state_slot(port, p.buttons);
    sio_set_pad_sticks(port, p.lx, p.ly, p.rx, p.ry);
    sio_request_pad_type(port, p.analog);
  }
}

void report_window() {
  const uint32_t span = s_set.span;
  char drift[200];
  if (s_drift)
    std::snprintf(drift, sizeof drift, "restore-drift %u/%u (first idx=%u parts=%s)", s_drift, span, s_drift_idx,
                  s_drift_parts);
  else
    std::snprintf(drift, sizeof drift, "restore-drift 0/%u", span);
  char mash[32] = "";
  if (s_set.mash) std::snprintf(mash, sizeof mash, " mash_edges=%u", s_mash_edges);
  // Warm mismatches alone decide the verdict. Cold mismatches and drift from the recording are
  // reported and added to the totals, but a window with them can still pass.
  if (s_warm) {
    s_failed++;
    s_totals.windows_failed++;
    logf("selfcheck win#%u FAIL warm-resim(#2vs#3) mismatched=%u/%u first_idx=%u; cold(#1vs#2) mismatched=%u/%u "
         "first_idx=%u; %s (pass=%u fail=%u)%s",
         s_window, s_warm, span, s_warm_idx, s_cold, span, s_cold_idx, drift, s_passed, s_failed, mash);
  } else {
    s_passed++;
    s_totals.windows_passed++;
    logf("selfcheck win#%u PASS warm-resim(#2vs#3) %u/%u; cold(#1vs#2) mismatched=%u/%u; %s (pass=%u fail=%u)%s",
         s_window, span, span, s_cold, span, drift, s_passed, s_failed, mash);
  }
  s_totals.cold_mismatches += s_cold;
  s_totals.warm_mismatches += s_warm;
  s_totals.restore_drifts += s_drift;
}

// Handles the end of one replayed frame: sets the pads, takes the digest, compares it as the pass
// requires, and after the last frame arms the next load or closes the window.
void replay_frame() {
  if (savestate_pending()) return abort_window("user savestate during replay");
  const uint32_t i = s_replay;
  if (i < s_set.span) {
    // The recorded pads go in before the digest is taken, since the digest has a part for the pad
    // port.
    drive_pads(s_live[i]);
    Entry cur{};
    std::memcpy(cur.pads, s_live[i].pads, sizeof cur.pads);
    netplay_machine_digest(s_cpu, &cur.d);
    Regs regs;
    take_regs(s_cpu, &regs);
    char parts[128];
    if (s_warming) {
      // warm-up passes only bring the host's caches to their replay state
    } else if (s_pass == 1) {
      s_first[i] = cur;
      s_first_regs[i] = regs;
      // The counter rises for every differing frame, while the body runs for the first one only,
      // so index and parts describe where the drift began.
      if (netplay_machine_digest_diff(&s_live[i].d, &cur.d, parts, sizeof parts) && !s_drift++) {
        s_drift_idx = i;
        std::snprintf(s_drift_parts, sizeof s_drift_parts, "%s", parts);
      }
    } else if (s_pass == 2) {
      if (netplay_machine_digest_diff(&s_first[i].d, &cur.d, parts, sizeof parts) && !s_cold++) {
        s_cold_idx = i;
        logf("selfcheck win#%u COLD idx=%u parts=%s raw_pc=%08x/%08x", s_window, i, parts, s_first_regs[i].pc,
             regs.pc);
        char label[48];
        std::snprintf(label, sizeof label, "win#%u cold idx=%u", s_window, i);
        gpr_diff(label, s_first_regs[i].gpr, regs.gpr);
      }
      // Pass 2 becomes the reference even where it differed, so pass 3 is measured against a
      // replay that also followed another replay.
      s_first[i] = cur;
      s_first_regs[i] = regs;
    } else {
      // Counts frames of pass 3 only, the ones that decide the verdict.
      s_totals.frames_compared++;
      const Entry &want = s_first[i];
      const Regs &wr = s_first_regs[i];
      if (netplay_machine_digest_diff(&want.d, &cur.d, parts, sizeof parts)) {
        logf("selfcheck win#%u DIVERGE idx=%u parts=%s core=%08x/%08x ram=%08x/%08x cpu=%08x/%08x clk=%08x/%08x "
             "av=%08x/%08x cd=%08x/%08x sio=%08x/%08x cyc=%llu/%llu d_cyc=%lld csv=%u/%u host_f=%llu raw_pc=%08x/%08x",
             s_window, i, parts, want.d.core.core, cur.d.core.core, want.d.core.ram, cur.d.core.ram, want.d.core.cpu,
             cur.d.core.cpu, want.d.core.clk, cur.d.core.clk, want.d.av, cur.d.av, want.d.cd, cur.d.cd, want.d.sio,
             cur.d.sio, (unsigned long long)wr.cycles, (unsigned long long)regs.cycles,
             (long long)(regs.cycles - wr.cycles), wr.csv, regs.csv, (unsigned long long)psx_machine_frame_count(),
             wr.pc, regs.pc);
        if (!s_warm++) {
          s_warm_idx = i;
          char label[48];
          std::snprintf(label, sizeof label, "win#%u idx=%u", s_window, i);
          gpr_diff(label, wr.gpr, regs.gpr);
        }
      }
    }
  }
  if (++s_replay < s_set.span) return;
  if (s_warming) {
    // At least 1 on entry, because warming is set only for a nonzero prime. With a prime of 2, the
    // first pass leaves 1 and the second leaves 0, which starts the counted passes.
    if (--s_prime_left) {
      logf("selfcheck win#%u ambient-prime pass done (%u left)", s_window, s_prime_left);
    } else {
      logf("selfcheck win#%u ambient-prime done \xE2\x80\x94 starting counted resims", s_window);
      s_warming = false;
      s_pass = 0;
    }
    return arm_load();
  }
  if (s_pass == 1) {
    if (s_set.fault) {
      s_first[s_set.span / 2].d.core.ram ^= 1u;
      logf("selfcheck win#%u fault injected idx=%u", s_window, s_set.span / 2);
    }
    return arm_load();
  }
  if (s_pass == 2) return arm_load();
  report_window();
  close_window();
}

void record_frame() {
  if (savestate_pending()) return abort_window("user savestate during record");
  // The boundary was already raised for this frame, hence the 1. A snapshot at boundary 900 gives
  // index 0 at 901, and with a span of 60 the last frame is index 59 at 960.
  const uint64_t i = s_boundary - s_snap_frame - 1;
  if (i < s_set.span) {
    Entry &e = s_live[i];
    std::memcpy(e.pads, s_staged, sizeof e.pads);
    netplay_machine_digest(s_cpu, &e.d);
  }
  // Each frame must note its own pads; a seat that stays silent is recorded as not filled.
  clear_staged();
  if (i + 1 < s_set.span) return;
  s_pass = 0;
  s_prime_left = s_set.prime;
  s_warming = s_set.prime != 0;
  arm_load();
}

// A xorshift generator over s_rng: the same seed and the same sequence of calls give the same
// buttons again.
uint32_t next_rand() {
  uint32_t x = s_rng;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  if (!x) x = 0xA5A5A5A5u;
  s_rng = x;
  return x;
}

}  // namespace

extern "C" {

void psx_selfcheck_init(CPUState *cpu, uint32_t bios_checksum, uint32_t entry_pc) {
  // Ends an earlier run first, so init may be called again. If the option is off or the machine
  // cannot load states, the phase stays kOff and the other entry points do nothing.
  psx_selfcheck_shutdown();
  if (!psx_host_options()->rb_selfcheck) return;
  if (!psx_machine_can_load_states()) {
    logf("selfcheck disabled \xE2\x80\x94 requires the HLE scheduler (rewind longjmp)");
    return;
  }
  s_cpu = cpu;
  s_bios = bios_checksum;
  s_entry = entry_pc;
  read_settings();
  s_rng = s_set.seed;
  s_mash_word = 0xFFFF;
  s_mash_hold = s_mash_edges = 0;
  s_mash_latched = false;
  s_boundary = 0;
  s_next_window = kFirstWindow;
  s_window = s_passed = s_failed = 0;
  s_totals = PsxSelfcheckTotals{};
  clear_staged();
  s_phase = kIdle;
  if (psx_idle_skip_is_enabled()) {
    psx_idle_skip_set_enabled(0);
    logf("selfcheck \xE2\x80\x94 idle_skip forced off");
  }
  logf("selfcheck enabled interval=%u span=%u fault=%d prime=%u mash=%d rate=%u seed=%u", s_set.interval, s_set.span,
       s_set.fault, s_set.prime, s_set.mash, s_set.rate, s_set.seed);
}

void psx_selfcheck_shutdown(void) {
  // The overlay freeze is held from kArmSave on, so there is nothing to lift when idle or off.
  if (s_phase >= kArmSave) overlay_loader_set_load_freeze(0);
  free_snap();
  s_phase = kOff;
  s_warming = s_load_after_present = false;
  s_cpu = nullptr;
}

int psx_selfcheck_enabled(void) {
  return s_phase != kOff;
}
int psx_selfcheck_resim_active(void) {
  return s_phase >= kRecord;
}
// True from the moment a load is armed, one phase later than psx_selfcheck_input_locked, which
// covers recording as well.
int psx_selfcheck_replay_input(void) {
  return s_phase == kArmLoad || s_phase == kReplay;
}
int psx_selfcheck_input_locked(void) {
  return s_phase >= kRecord;
}

void psx_selfcheck_note_pad(uint32_t seat, uint16_t buttons, uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3,
                            uint8_t analog) {
  // Pads matter while a recording is near or running. Replays take theirs from s_live, so notes
  // made then are dropped. Within a frame the last note for a seat wins.
  if ((s_phase != kArmSave && s_phase != kRecord) || seat >= kSeats) return;
  s_staged[seat] = PsxNetPad{buttons, s0, s1, s2, s3, uint8_t(analog ? 1 : 0), 1};
}

int psx_selfcheck_mash_override(uint16_t *word) {
  // Refuses during the load and replay phases, where new random buttons would not match the
  // recording.
  if (!s_set.mash || !word || (s_phase != kIdle && s_phase != kArmSave && s_phase != kRecord)) return 0;
  // Every query within one frame gets the same word, and the generator moves on once per boundary
  // at most.
  if (s_mash_latched && s_mash_frame == s_boundary) {
    *word = s_mash_word;
    return 1;
  }
  const uint16_t before = s_mash_word;
  if (s_mash_hold) {
    s_mash_hold--;
  } else {
    static const uint16_t kButtons[12] = {0x0010, 0x0040, 0x0080, 0x0020, 0x1000, 0x2000,
                                          0x4000, 0x8000, 0x0400, 0x0800, 0x0100, 0x0200};
    uint32_t r = next_rand();
    const uint32_t roll = r % 100;
    r = next_rand();
    // The rate is a percentage: at 30, rolls 0 to 29 press something and the rest release
    // everything for 1 to 3 frames.
    if (roll >= s_set.rate) {
      s_mash_word = 0xFFFF;
      s_mash_hold = r % 3;
    } else {
      uint16_t pressed = kButtons[next_rand() % 12];
      // Adds up to two more buttons; drawing the same one again changes nothing.
      for (uint32_t k = r % 3; k; k--) pressed |= kButtons[next_rand() % 12];
      if (next_rand() % 100 < 8) pressed |= 0x0008;
      // The pad word is active low, so a lone 0x4000 becomes 0xBFFF.
      s_mash_word = uint16_t(~pressed);
      // The hold counts the frames after this one, so a press lasts 2 to 4 frames.
      s_mash_hold = next_rand() % 3 + 1;
    }
  }
  if (s_mash_word != before) s_mash_edges++;
  s_mash_latched = true;
  s_mash_frame = s_boundary;
  *word = s_mash_word;
  return 1;
}

void psx_selfcheck_finish_frame(int hold_off) {
  if (s_phase == kOff) return;
  // Netplay loads states of its own, so the check gives way and stays off until the next init.
  if (psx_netplay_active()) {
    logf("selfcheck off (netplay active)");
    psx_selfcheck_shutdown();
    return;
  }
  if (s_phase == kReplay) psx_machine_end_load_resume();
  s_boundary++;
  switch (s_phase) {
    case kIdle:
      // A condition that is not met only puts the window off; the same test runs again at the next
      // boundary.
      if (s_boundary < s_next_window || hold_off || !fntrace_is_game_started() || gpu_display_is_depth24() ||
          savestate_pending())
        return;
      s_window++;
      clear_staged();
      // Overlay loading stays frozen until close_window or shutdown, so the recording and its
      // replays run under the same setting.
      overlay_loader_set_load_freeze(1);
      s_phase = kArmSave;
      s_deadline = s_boundary + kArmFrames;
      ask_safe_point();
      return;
    case kArmSave:
      clear_staged();
      // Armed at boundary 900, the save is asked for again up to 910 and the window is given up at
      // 911.
      if (s_boundary > s_deadline) return abort_window("no BB-edge save opportunity");
      ask_safe_point();
      return;
    case kRecord:
      return record_frame();
    case kArmLoad:
      if (s_boundary > s_deadline) abort_window("no BB-edge load opportunity");
      return;
    case kReplay:
      return replay_frame();
    case kOff:
      return;
  }
}

void psx_selfcheck_flush_load(void) {
  if (s_phase != kArmLoad || !s_load_after_present || psx_netplay_active()) return;
  if (!s_cpu) return abort_window("load with null cpu");
  if (!s_snap) return abort_window("no snap blob");
  // Must be cleared before the request, because psx_selfcheck_poll refuses to load while it is
  // set.
  s_load_after_present = false;
  ask_safe_point();
}

void psx_selfcheck_poll(CPUState *cpu, uint32_t candidate) {
  if ((s_phase != kArmSave && s_phase != kArmLoad) || psx_netplay_active() || !cpu) return;
  if (s_phase == kArmLoad) {
    if (!s_load_after_present) do_load(cpu, "present");
    return;
  }
  // Only the safe point's own resume address: another one would skip or
  // repeat guest work when the snapshot resumes.
  if (!savestate_resume_pc_ok(candidate)) return;
  // The snapshot needs the candidate address as its pc, while the running CPU must keep its own,
  // so a copy is saved.
  CPUState copy = *cpu;
  copy.pc = candidate;
  free_snap();
  if (!boot_state_save_buffer_raw(&copy, s_bios, s_entry, &s_snap, &s_snap_len)) return abort_window("snap save failed");
  s_snap_frame = s_boundary;
  s_snap_csv = psx_machine_cycles_since_vblank();
  s_snap_host_frame = psx_machine_frame_count();
  s_phase = kRecord;
  // Pads noted before the snapshot belong to guest work that the replay does not repeat.
  clear_staged();
  logf("selfcheck win#%u snap boundary=%llu pc=0x%08x bytes=%zu span=%u csv=%u host_f=%llu%s", s_window,
       (unsigned long long)s_boundary, candidate, s_snap_len, s_set.span, s_snap_csv,
       (unsigned long long)s_snap_host_frame, candidate != cpu->pc ? " (picked)" : "");
}

void psx_selfcheck_totals(PsxSelfcheckTotals *out) {
  if (out) *out = s_totals;
}

}  // extern "C"
