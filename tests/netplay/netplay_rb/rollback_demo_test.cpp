// Rollbacks of the demo machine: the pad the game reads belongs to a remote
// seat whose inputs arrive three ticks late. Its missing input is predicted
// (held from the last one); when a late input shows a wrong prediction the
// machine loads the snapshot before that tick and re-simulates up to where
// it was with the corrected inputs. Every tick then ends with the digests
// of a run that had every input in time.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_scheduler.h"
#include "core/safe_point.h"
#include "devices/sio.h"
#include "machine/machine.h"
#include "media/cdrom.h"
#include "net/vosk_input_hist.h"
#include "netplay/netplay_machine_digest.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_state.h"
#include "tests/snapshots/demo_boot.h"

namespace {

constexpr u32 kEntry = 0x80010000u;
constexpr u32 kLate = 3;
constexpr u32 kMaxTicks = 1200;

/* The remote player: a direction held for a while, a button now and then.
   Its inputs come late once the scene runs with its sound effect and CD
   audio (the SPU's pending CD input is part of each snapshot). */
u16 remote_word(u32 tick) {
  u16 pressed = (tick / 9) % 3 == 0 ? 0x8000 : (tick / 9) % 3 == 1 ? 0x2000 : 0;
  if (tick % 23 < 3) pressed |= 0x4000;
  return u16(~pressed);
}

struct Match {
  bool late = false;
  u32 late_from = 200, last_tick = 420;  // the remote inputs come late from this tick
  NetplayMachineDigest digests[kMaxTicks + 1];  // the last digest of each tick
  bool media[kMaxTicks + 1];                     // movie media at the tick's end
  bool xa[kMaxTicks + 1];                        // the movie's XA sound streaming at the tick's end
  u32 rollbacks = 0, replayed = 0;
  u32 media_rollbacks = 0;  // rewinds whose span held movie media
  u32 xa_rollbacks = 0;     // rewinds to a snapshot taken while the XA sound streamed
  u32 reached = 0;  // the newest tick run
  u32 target = 0;   // of the re-simulation
  bool load_pending = false;
  u32 load_tick = 0;
  VoskInputHistory hist{};
} *s_run;

VoskInputFrame frame_of(u32 tick, u16 word) {
  VoskInputFrame f{};
  f.tick = tick;
  f.buttons = word;
  f.valid = 1;
  return f;
}

/* Whether the remote input of the tick has arrived by the newest tick run. */
bool arrived(const Match &r, u32 tick) {
  return !r.late || tick < r.late_from || tick + kLate <= r.reached + 1;
}

void stage(Match &r, u32 tick) {
  VoskInputFrame f{};
  if (arrived(r, tick)) {
    f = frame_of(tick, remote_word(tick));
    vosk_ih_promote(&r.hist, 0, &f);
  } else if (!vosk_ih_get(&r.hist, 0, tick, &f) || f.invented) {
    vosk_ih_invent_hold_last(&r.hist, 0, tick, &f);
  }
  sio_set_pad_state_slot(0, f.buttons);
}

void at_safe_point(CPUState *cpu, void *) {
  Match &r = *s_run;
  if (!r.load_pending) {
    psx_netplay_rb_snap_poll(cpu, cpu->pc);
    return;
  }
  r.load_pending = false;
  g_rb.pending_save_valid = 0;  // the mispredicted frame end
  ASSERT_EQ(psx_netplay_rb_snap_apply(cpu, r.load_tick), 1) << r.load_tick;
  psx_machine_set_frame_count(r.load_tick);
  stage(r, r.load_tick + 1);
  psx_scheduler_resume_at(cpu->pc);
}

void on_frame(void *) {
  Match &r = *s_run;
  const u32 tick = u32(psx_machine_frame_count());
  netplay_machine_digest(psx_machine_cpu(), &r.digests[tick]);
  r.media[tick] = psx_netplay_rb_fmv_media_active() != 0;
  r.xa[tick] = cdrom_xa_stream_active() != 0;
  if (g_rb.phase == RB_REPLAY) {
    r.replayed++;
    if (tick >= r.target) g_rb.phase = RB_LIVE;
  } else {
    rb_fmv_tick_settle(tick, r.media[tick], nullptr);  // the policy's movie mode
  }
  if (tick > r.reached) r.reached = tick;
  if (tick >= r.last_tick) return psx_machine_stop();
  // The remote input of the tick that arrives now: a wrong prediction rewinds
  // to the newest snapshot before it.
  const u32 arriving = tick + 1 - kLate;
  if (r.late && g_rb.phase == RB_LIVE && arriving >= r.late_from) {
    VoskInputFrame used{};
    const bool had = vosk_ih_get(&r.hist, 0, arriving, &used);
    const VoskInputFrame real = frame_of(arriving, remote_word(arriving));
    vosk_ih_promote(&r.hist, 0, &real);
    if (had && used.buttons != real.buttons) {
      u32 load = arriving - 1;
      while (load > r.late_from - 40 && !psx_netplay_rb_snap_has(load)) load--;
      ASSERT_TRUE(psx_netplay_rb_snap_has(load)) << arriving;
      r.rollbacks++;
      bool media = false;
      for (u32 u = load; u <= tick; u++) media = media || r.media[u];
      if (media) r.media_rollbacks++;
      if (r.xa[load]) r.xa_rollbacks++;
      r.load_tick = load;
      r.load_pending = true;
      r.target = tick;
      g_rb.phase = RB_REPLAY;
      g_rb.load_tick = r.load_tick;
      psx_state_request(at_safe_point, nullptr);
      return;
    }
  }
  psx_netplay_rb_request_snap(tick);
  stage(r, tick + 1);
  if (!psx_state_request_waiting(at_safe_point)) psx_state_request(at_safe_point, nullptr);
}

void run_machine(Match &r) {
  ASSERT_NE(demoboot::boot_demo_machine(MORV_TEST_BIOS, MORV_TEST_DISC, on_frame), nullptr);
  sio_set_pad_connected(0, 1);
  ASSERT_EQ(psx_netplay_rb_snap_begin(memory_get_bios_checksum(), kEntry), 1);
  vosk_ih_reset(&r.hist, 1);
  s_run = &r;
  psx_machine_run();
  psx_state_request_cancel();
  psx_netplay_rb_snap_end();
  psx_machine_shutdown();
  s_run = nullptr;
}

/* One match per process, each from a fresh boot. */
void run(Match &r) {
  void *shared = mmap(nullptr, sizeof(Match), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto *m = new (shared) Match{};
  m->late = r.late;
  m->late_from = r.late_from;
  m->last_tick = r.last_tick;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    run_machine(*m);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  r = *m;
  munmap(shared, sizeof(Match));
}

/* The spans of late inputs: the scene with its sound effect and CD audio,
   and the opening movie whose frames the MDEC decodes while its XA sound
   streams (rewinds land inside the stream and re-simulate through it). */
struct Span {
  const char *what;
  u32 late_from, last_tick;
  bool media;
};
const Span kSpans[] = {
    {"scene", 200, 420, false},
    {"movie", 40, 200, true},
};

TEST(RollbackDemo, ReSimulationAfterLateInputsEndsEveryTickAsTheRunWithInputsInTime) {
  for (const Span &span : kSpans) {
    SCOPED_TRACE(span.what);
    Match in_time;
    in_time.late_from = span.late_from;
    in_time.last_tick = span.last_tick;
    run(in_time);
    ASSERT_EQ(in_time.reached, span.last_tick);
    EXPECT_EQ(in_time.rollbacks, 0u);
    Match late;
    late.late = true;
    late.late_from = span.late_from;
    late.last_tick = span.last_tick;
    run(late);
    ASSERT_EQ(late.reached, span.last_tick);
    EXPECT_GE(late.rollbacks, (span.last_tick - span.late_from) / 8);
    EXPECT_GE(late.replayed, late.rollbacks * kLate);
    u32 media_ticks = 0, xa_ticks = 0;
    for (u32 t = span.late_from; t <= span.last_tick; t++) {
      media_ticks += in_time.media[t];
      xa_ticks += in_time.xa[t];
    }
    if (span.media) {
      EXPECT_GT(media_ticks, 20u);
      EXPECT_GE(late.media_rollbacks, 3u);
      EXPECT_GT(xa_ticks, 15u);
      EXPECT_GE(late.xa_rollbacks, 2u);
    } else {
      EXPECT_EQ(xa_ticks, 0u);
    }
    std::fprintf(stderr, "%s: media ticks %u (%u with XA), rollbacks %u (%u across media, %u into XA)\n", span.what,
                 media_ticks, xa_ticks, late.rollbacks, late.media_rollbacks, late.xa_rollbacks);
    // The last ticks ran on predictions whose inputs never came.
    u32 differing = 0;
    for (u32 t = 1; t + kLate <= span.last_tick; t++) {
      char parts[128] = "";
      if (netplay_machine_digest_diff(&in_time.digests[t], &late.digests[t], parts, sizeof parts) && differing++ < 5)
        ADD_FAILURE() << "tick " << t << " differs in " << parts;
    }
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
