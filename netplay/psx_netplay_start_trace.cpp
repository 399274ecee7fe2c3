// Start-button traces: switches, pad edges, verdicts, bisect and consumer lines.
#include "netplay/psx_netplay_start_trace.h"

#include <cstdio>
#include <cstring>

#include "config/host_options.h"
#include "util/host_clock.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_state.h"
#include "util/psx_log.h"

namespace {

constexpr uint16_t kStart = 0x0008;  // active low

// A switch latched at its first use; `line` is printed the first time it is on.
int latched(int *cache, int on, const char *line) {
  // A negative cache means not read yet. Once it holds 0 or 1, a later change of the option has no
  // effect, and the announcement cannot be printed twice.
  if (*cache < 0) {
    *cache = on ? 1 : 0;
    if (*cache && line) {
      psx_log(PSX_LOG_DEBUG, "%s", line);
      std::fflush(stderr);
    }
  }
  return *cache;
}

// All start at -1, the mark for unread, so that the first query takes the value from the host
// options.
int s_pad_trace = -1, s_pad_log = -1, s_bisect = -1, s_no_catchup = -1, s_no_gc_update = -1, s_no_tiphold = -1,
    s_no_replay_produce = -1, s_spin = -1, s_consumer = -1;

// The local pad's last device sample and its last Start release. One record serves every source: a
// press seen at the device uses up a release that the stage had noted.
struct PadTrace {
  uint16_t dev_buttons;
  bool have_dev;
  uint32_t release_tick;
  bool release_valid;
  uint32_t stage_press_tick;
} s_trace;

// What the last line for each slot said; tick and start mean nothing until have is set for that
// slot.
struct Consumer {
  bool have[4];
  uint32_t tick[4];
  int start[4];
  uint32_t lines;
  int32_t offline_frame;
} s_consumer_state;

uint32_t s_bisect_lines;

bool online() {
  return g_np.started && g_np.session;
}

uint32_t sim_now() {
  return online() ? vosk_session_sim_tick(g_np.session) : 0;
}

void line_end() {
  std::fflush(stderr);
}

// "tip_hold=%d resim=%d episode=%d D=%d" of the rollback controller.
void rb_context(char *out, size_t size) {
  const bool rb = psx_netplay_rb_running() != 0;
  // An episode counts when this side's own phase is not live or when it follows the peer's.
  // Without a running rollback controller it reads 0, as do the two fields before it.
  const int episode = rb && (psx_rb_episode_own_phase() != RB_LIVE || psx_rb_episode_following()) ? 1 : 0;
  std::snprintf(out, size, "tip_hold=%d resim=%d episode=%d D=%d", rb ? psx_netplay_rb_tip_holding() != 0 : 0,
                rb ? psx_netplay_rb_is_resimulating() != 0 : 0, episode, g_np.delay);
}

// Judges a press by the ticks since the last Start release. After a release at tick 100, a press
// at 102 is a pulse, one at 140 a multipress, and one at 170 gets no verdict because 70 is past
// the limit of 60.
void start_down(const char *source, uint32_t sim) {
  if (s_trace.release_valid) {
    // Unsigned: a press at a tick before the release wraps to a huge gap and so gets no verdict.
    const uint32_t gap = sim - s_trace.release_tick;
    char ctx[80];
    rb_context(ctx, sizeof ctx);
    if (gap < 3)
      psx_log(PSX_LOG_INFO,
              "morvathen: rb pad-trace VERDICT pulse src=%s sim=%u gap_after_up=%u (bounce/debounce hole \xE2\x89\xA4"
              "2) %s\n",
              source, sim, gap, ctx);
    else if (gap <= 60)
      psx_log(PSX_LOG_INFO,
              "morvathen: rb pad-trace VERDICT multipress src=%s sim=%u gap_after_up=%u (capture saw multiple "
              "Start periods) %s\n",
              source, sim, gap, ctx);
    line_end();
    // The release is used up whatever the verdict, so it is judged against one press at most.
    s_trace.release_valid = false;
  }
  if (!std::strcmp(source, "stage")) s_trace.stage_press_tick = sim;
}

// A later release replaces one that no press has used yet.
void start_up(uint32_t sim) {
  s_trace.release_tick = sim;
  s_trace.release_valid = true;
}

const char *tri(int32_t v) {
  return v > 0 ? "1" : v == 0 ? "0" : "na";
}

}  // namespace

extern "C" {

int np_pad_trace_enabled(void) {
  return latched(&s_pad_trace, psx_host_options()->rb_pad_trace,
                 "morvathen: rb pad-trace ON (PSX_RB_PAD_TRACE=1 \xE2\x80\x94 dev/stage/tip/sio + VERDICT tags for "
                 "Start doubles)\n");
}

int psx_start_bisect_enabled(void) {
  return latched(&s_bisect, psx_host_options()->start_bisect,
                 "morvathen: start-bisect ON (PSX_START_BISECT=1 \xE2\x80\x94 every SDL/cap/stage/sio Start sample; "
                 "hold Start 1s offline + online; compare streams)\n");
}

int psx_start_bisect_no_catchup(void) {
  return latched(&s_no_catchup, psx_host_options()->start_bisect_no_catchup,
                 "morvathen: start-bisect NO catch-up budget\n");
}

int psx_start_bisect_no_gc_update_in_admit(void) {
  return latched(&s_no_gc_update, psx_host_options()->start_bisect_no_gc_update_in_admit,
                 "morvathen: start-bisect NO GameControllerUpdate in admit spin\n");
}

int psx_start_bisect_no_tiphold_capture(void) {
  return latched(&s_no_tiphold, psx_host_options()->start_bisect_no_tiphold_capture,
                 "morvathen: start-bisect NO TipHold capture refresh\n");
}

int psx_start_bisect_no_replay_produce(void) {
  return latched(&s_no_replay_produce, psx_host_options()->start_bisect_no_replay_produce,
                 "morvathen: start-bisect NO Replay tip produce\n");
}

// The spin switch is not even read until the bisect itself is on, and with a null line it turns on
// without an announcement.
int psx_start_bisect_spin_log(void) {
  return psx_start_bisect_enabled() && latched(&s_spin, psx_host_options()->start_bisect_spin, nullptr);
}

int psx_start_consumer_enabled(void) {
  return latched(&s_consumer, psx_host_options()->start_consumer,
                 "morvathen: start-consumer ON (PSX_START_CONSUMER=1 \xE2\x80\x94 per-sim Start bit at SIO apply; "
                 "hold Start offline + online; compare game-visible timelines)\n");
}

// The line number n rises only for lines that are printed, so a gap in a captured log means lost
// lines. Negative samples print as "na" and a null path as "?".
void psx_start_bisect_log(const char *path, uint32_t sim, int32_t sdl, int32_t cap, int32_t deb, int32_t sio,
                          int32_t latch, int32_t tip_hold, int32_t resim) {
  if (!psx_start_bisect_enabled()) return;
  psx_log(PSX_LOG_INFO,
          "morvathen: start-bisect n=%u mode=%s path=%s wall_ms=%u sim=%u sdl=%s cap=%s deb=%s sio=%s latch=%d "
          "tip_hold=%d resim=%d\n",
          ++s_bisect_lines, online() ? "online" : "offline", path ? path : "?", unsigned(psx_host_mono_ms()), sim,
          tri(sdl), tri(cap), tri(deb), tri(sio), latch ? 1 : 0, tip_hold ? 1 : 0, resim ? 1 : 0);
  line_end();
}

int32_t psx_start_consumer_offline_frame(void) {
  if (!psx_start_consumer_enabled()) return 0;
  return ++s_consumer_state.offline_frame;
}

// Prints one line for each tick and slot, plus one more whenever the Start state changes within a
// tick.
void psx_start_consumer_note(int32_t slot, uint32_t sim, uint16_t buttons) {
  if (!psx_start_consumer_enabled() || slot < 0 || slot > 3) return;
  Consumer &c = s_consumer_state;
  // The pad word is active low: fff7 has bit 3 clear and gives start=1.
  const int start = (buttons & kStart) ? 0 : 1;
  const char *edge = "-";
  if (c.have[slot]) {
    // Compares with the last noted tick only, so ticks that a re-simulation goes through again are
    // printed again, marked resim=1.
    if (c.tick[slot] == sim && c.start[slot] == start) return;
    // A slot's first note has nothing to compare with and keeps the "-" edge, even if Start is
    // already held.
    edge = start == c.start[slot] ? "-" : start ? "\xE2\x86\x93" : "\xE2\x86\x91";
  }
  const bool resim = online() && psx_netplay_rb_running() && psx_netplay_rb_is_resimulating();
  psx_log(PSX_LOG_INFO,
          "morvathen: start-consumer n=%u mode=%s sim=%u slot=%d start=%d edge=%s buttons=%04x wall_ms=%u "
          "resim=%d\n",
          ++c.lines, online() ? "online" : "offline", sim, slot, start, edge, buttons, unsigned(psx_host_mono_ms()),
          resim ? 1 : 0);
  line_end();
  c.have[slot] = true;
  c.tick[slot] = sim;
  c.start[slot] = start;
}

void np_pad_log_edge(const char *source, int32_t slot, uint32_t sim, uint16_t old_buttons, uint16_t new_buttons) {
  // Both switches are asked before the early return, so each gets to print its announcement even
  // when the other one is on.
  const bool log = latched(&s_pad_log, psx_host_options()->rb_pad_log,
                           "morvathen: rb pad-log ON (PSX_RB_PAD_LOG=1 \xE2\x80\x94 local edges + SIO apply; Start = "
                           "bit3 \xE2\x86\x92 buttons=fff7)\n") != 0;
  const bool trace = np_pad_trace_enabled() != 0;
  if (!log && !trace) return;
  // With active-low words a press is a bit going from 1 to 0: ffff to fff7 gives press=0008 and
  // release=0000.
  const uint16_t press = old_buttons & ~new_buttons, release = new_buttons & ~old_buttons;
  psx_log(PSX_LOG_DEBUG,
          "morvathen: rb pad-edge %s slot=%d sim=%u buttons=%04x\xE2\x86\x92%04x press=%04x release=%04x%s%s\n", source,
          slot, sim, old_buttons, new_buttons, press, release, (press & kStart) ? " START\xE2\x86\x93" : "",
          (release & kStart) ? " START\xE2\x86\x91" : "");
  line_end();
  // Other slots get their edge line but no verdict, since the release record belongs to the local
  // pad.
  if (!trace || slot != g_np.local_slot) return;
  // Verdicts come from the stages that carry the local input. An edge from another stage, such as
  // "sio", would report the same press once more and disturb the gap.
  if (std::strcmp(source, "local") && std::strcmp(source, "stage") && std::strcmp(source, "dev")) return;
  if (press & kStart) start_down(source, sim);
  if (release & kStart) start_up(sim);
}

// Prints when the sample's buttons change, so a held pad stays quiet. The first sample is printed
// even if no button is down.
void psx_netplay_pad_trace_dev(int32_t card, int32_t fallback, int32_t sdl_start, uint16_t buttons) {
  if (!np_pad_trace_enabled() || !online()) return;
  // Before the first sample the pad counts as fully released, so a Start already held then shows
  // as a press.
  const uint16_t before = s_trace.have_dev ? s_trace.dev_buttons : 0xFFFF;
  if (s_trace.have_dev && before == buttons) return;
  const bool held = !(buttons & kStart), was = s_trace.have_dev && !(before & kStart);
  char ctx[80];
  rb_context(ctx, sizeof ctx);
  const uint32_t sim = sim_now();
  psx_log(PSX_LOG_WARN,
          "morvathen: rb pad-trace dev sim=%u ms=%u card=%d fallback=%d sdl_start=%d start_bit=%d "
          "buttons=%04x\xE2\x86\x92%04x%s%s %s\n",
          sim, unsigned(psx_host_mono_ms()), card, fallback, sdl_start ? 1 : 0, held ? 1 : 0, before, buttons,
          held && !was ? " START\xE2\x86\x93" : "", !held && was ? " START\xE2\x86\x91" : "", ctx);
  line_end();
  if (held && !was) start_down("dev", sim);
  if (!held && was) start_up(sim);
  // Stored last, since the line and both edge tests above need the previous sample.
  s_trace.dev_buttons = buttons;
  s_trace.have_dev = true;
}

}  // extern "C"
