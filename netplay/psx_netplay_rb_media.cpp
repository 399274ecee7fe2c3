// Rollback around movie media and the media key frames; see the header.
#include "netplay/psx_netplay_rb_media.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/host_options.h"
#include "util/host_clock.h"
#include "devices/mdec.h"
#include "gpu/gpu.h"
#include "media/cdrom_diag.h"
#include "netplay/psx_netplay.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_state.h"
#include "snapshots/savestate.h"
#include "util/psx_log.h"

namespace {

// Follows a movie from its first media tick through its aftermath and decides when inputs may be
// invented and rewinds begun around it. rb_fmv_tick_settle advances the shared state `m` once per
// tick and publishes the snapshot policy to g_rb; the gates answer from that state. When the
// digests fork, the heal step or the platform stream begins a rewind whose episode opens a
// key-frame exchange. The host then probes with a checksum and sends its snapshot if the peer's
// differs, and the pump re-simulates from a received image. An exchange runs from begin through
// ready to end.
struct CrcEntry {
  uint32_t tick, size, sum;
};

// A peer's frame digest comes a round trip after the tick ran: the cores
// match at a settle step when the agreement confirms this far behind it.
constexpr uint32_t kConfirmLag = 8;

// A single instance, cleared as a whole by psx_netplay_rb_media_reset. It owns the `pin` buffer,
// so that has to be freed before the struct is overwritten.
struct Media {
  PsxRbMovie mv;
  int32_t ended;  // a movie has ended since the reset
  // Tells "tick 0 was stepped" apart from "nothing was stepped yet", which stepped_tick alone
  // could not.
  int32_t stepped;
  uint32_t stepped_tick;  // one settle step per tick
  // The key-frame exchange of the current episode.
  int32_t kf_episode, kf_ready, kf_sending, kf_host_armed;
  uint32_t kf_load, peer_match_through;
  uint32_t kf_miss_logged;  // load tick reported without a host snapshot
  int32_t kf_reload;        // a received key frame waits to be re-simulated from
  uint64_t kf_begin_ms;     // when the exchange began
  uint8_t *pin;
  size_t pin_size;
  CrcEntry crc[PSX_RB_MEDIA_CRC_RING];
  // crc_head is the slot written next; crc_count grows until the ring is full and then stays
  // there.
  uint32_t crc_head, crc_count;
} m;

// Declared separately to carry the format attribute, which lets the compiler check the arguments
// against the format. The newline is added inside, so callers leave it out.
void log_line(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  psx_log_v(PSX_LOG_DEBUG, fmt, ap);
  va_end(ap);
  psx_log(PSX_LOG_DEBUG, "\n");
  std::fflush(stderr);
}

// Without a session this reads as tick 0, before any deadline. That is why several gates test
// g_np.session first and then ask whether a deadline is set at all.
uint32_t session_tick() {
  return g_np.session ? vosk_session_sim_tick(g_np.session) : 0;
}

uint32_t max_u32(uint32_t a, uint32_t b) {
  return a > b ? a : b;
}

constexpr uint32_t kHealSticky = 300;  // ticks a post-movie heal keeps invention held
constexpr uint32_t kHealLoops = 4;     // heal key frames for one fork
constexpr uint32_t kStreamCap = 6;     // stale-tip key frames before the fork is accepted
constexpr uint64_t kKeyFrameWaitMs = 4000;  // an episode's post waits this long for its key frame
// Separate literals, because a hex escape swallows the hex digits that follow it: the section sign
// written directly before 114 would become one overlong escape.
#define SECT "\xC2\xA7"
#define DASH "\xE2\x80\x94"

bool movie_now() {
  return g_rb.media_active || m.mv.in_movie;
}

// The last tick of the movie window: the largest of the settle deadline,
// media high + 24 and media end + 24; 0 when none is set.
uint32_t window_end() {
  const PsxRbMovie &v = m.mv;
  uint32_t e = v.settle_until;
  if (v.media_hi) e = max_u32(e, v.media_hi + PSX_RB_FMV_SETTLE);
  if (v.media_end) e = max_u32(e, v.media_end + PSX_RB_FMV_SETTLE);
  return e;
}

// Both ends are inside. With media_lo 900 and media_end 1000 the window is 900 to 1024, and tick
// 1024 still counts although the test against settle_until is over by then. An end of 0 means no
// movie has been seen.
bool in_window(uint32_t tick) {
  const uint32_t e = window_end();
  return e && m.mv.media_lo <= tick && tick <= e;
}

bool platform_in_force() {
  const PsxRbMovie &v = m.mv;
  return v.platform_nondet || v.platform_keep || v.platform_next_kf;
}

void clear_platform(const char *reason) {
  PsxRbMovie &v = m.mv;
  if (!platform_in_force()) return;
  log_line("morvathen: rb " SECT "114 platform nondet cleared (%s)", reason ? reason : "?");
  v.platform_nondet = 0;
  v.platform_keep = v.platform_next_kf = v.platform_stream_count = 0;
}

// The fork tick goes with the deadline, so the platform stream stops treating that fork as one
// already healed.
void clear_sticky(const char *reason) {
  PsxRbMovie &v = m.mv;
  if (!v.heal_sticky_until) return;
  log_line("morvathen: rb post-FMV heal sticky cleared (%s)", reason ? reason : "?");
  v.heal_sticky_until = 0;
  v.heal_fork = 0;
}

// Also drops a promote sweep that nobody has taken yet.
void clear_cooldown(const char *reason) {
  m.mv.rewind_cooldown = 0;
  m.mv.promote_sweep = 0;
  log_line("morvathen: rb rewind cooldown cleared (%s)", reason);
}

// Every seat now runs from the key frame of `load`: a digest fork before
// it is history, the agreement starts again after it.
void forget_fork_before(uint32_t load) {
  uint32_t at = 0, local = 0, peer = 0;
  if (!g_np.session || !vosk_hc_peek_mismatch(&g_np.hash_confirm, &at, &local, &peer) || at > load) return;
  vosk_hc_prime_after(&g_np.hash_confirm, load);
  log_line("morvathen: rb MEDIA-KF load=%u heals fork=%u (digests agree again after it)", load, at);
}

// Everything after a movie that still keeps every tick saved.
bool aftermath(uint32_t tick) {
  const PsxRbMovie &v = m.mv;
  if (tick < v.settle_until || v.desync_hold) return true;
  // Ends at the earlier of two limits. After a movie end at 1000 with lockstep_until 1120, ticks
  // up to 1151 count; however far lockstep is extended, tick 1332 is out.
  return m.ended && tick < v.lockstep_until + 32 && tick < v.media_end + 332;
}

// Copies the policy to g_rb, so it has to run again after a change to the hold or the lockstep
// deadline, or g_rb would show the old state for the rest of the tick.
void publish_policy(uint32_t tick, int media) {
  g_rb.media_active = media;
  g_rb.media_interval = fmv_media_snap_interval();
  g_rb.media_aftermath = !media && aftermath(tick);
}

// Called from the gates, so asking a question can end the hold. During platform nondeterminism the
// hold does not run out by time and waits for a rematch or for the fork to be accepted.
void expire_hold(uint32_t tick) {
  if (m.mv.desync_hold && m.mv.desync_arm && !m.mv.platform_nondet && tick >= m.mv.desync_arm + PSX_RB_FMV_DESYNC_HOLD)
    psx_netplay_rb_clear_fmv_desync_hold("invent-hold expired (no rematch)");
}

// The g_rb flags are cleared with the buffer, so the pinned tick is not offered as a load once its
// bytes are gone.
void drop_pin() {
  std::free(m.pin);
  m.pin = nullptr;
  m.pin_size = 0;
  g_rb.pinned_kf_valid = 0;
  g_rb.pinned_kf_tick = 0;
}

// Releases the lockstep window at `tick` with cap `cap`.
void release(uint32_t tick, uint32_t cap, bool matched) {
  PsxRbMovie &v = m.mv;
  v.lockstep_until = max_u32(v.lockstep_until, tick + PSX_RB_FMV_UNLOCK_GRACE);
  v.released = 1;
  const char *reason = "invent off through unlock_grace \xC2\xA7" "113";
  const char *suffix = tick < cap ? "; cores matched" : "; MAX";
  if (!matched) {
    v.promote_sweep = 0;
    v.lockstep_until = max_u32(v.lockstep_until, tick + 128);
    v.desync_hold = 1;
    // An arm tick of 0 means "not armed" to expire_hold, so tick 0 is stored as 1.
    v.desync_arm = tick ? tick : 1;
    v.rewind_cooldown = max_u32(v.rewind_cooldown, tick + PSX_RB_FMV_DESYNC_HOLD);
    log_line("morvathen: rb rewind cooldown until sim=%u (%s)", v.rewind_cooldown,
             "FMV lockstep MAX unmatched (cores never confirmed)");
    log_line("morvathen: rb DESYNC \xE2\x80\x94 FMV lockstep MAX unmatched sim=%u streak=%u cap=%u \xE2\x80\x94 invent/begin "
             "held until cores rematch (confirm=%u) or invent-hold expires (+%u ticks) / netplay save",
             tick, v.streak, cap, PSX_RB_FMV_CONFIRM, PSX_RB_FMV_DESYNC_HOLD);
    reason = "DESYNC hold \xE2\x80\x94 invent off until rematch";
    suffix = "; MAX unmatched";
  } else {
    v.promote_sweep = 1;
  }
  log_line("morvathen: rb FMV lockstep RELEASE sim=%u streak=%u cap=%u dense_until=%u (unlock_grace=%u; "
           "promote_sweep%s; %s)",
           tick, v.streak, cap, v.lockstep_until, PSX_RB_FMV_UNLOCK_GRACE, suffix, reason);
}

}  // namespace

extern "C" {

// One sign of the three is enough, so a movie does not end while, say, its sound still streams
// after the picture has left 24-bit mode.
int psx_netplay_rb_fmv_media_active(void) {
  return gpu_display_is_depth24() || mdec_recently_active(8) || cdrom_xa_stream_active() ? 1 : 0;
}

int psx_netplay_rb_media_kf_on(void) {
  // The option is read at the first call and kept, so a later change of it has no effect in this
  // process.
  static const int on = psx_host_options()->net_fmv_media_kf ? 1 : 0;
  return on;
}

uint32_t fmv_media_snap_interval(void) {
  static const uint32_t iv = [] {
    // A setting of 0 or less picks the default: a snapshot every 2 ticks with key frames on, every
    // 4 without.
    const int set = psx_host_options()->net_fmv_snap_interval;
    return set > 0 ? uint32_t(set) : psx_netplay_rb_media_kf_on() ? 2u : 4u;
  }();
  return iv;
}

void psx_netplay_rb_media_reset(void) {
  // Has to come before the assignment below, which would lose the pin's pointer.
  drop_pin();
  m = Media{};
}

// The pointer leads to live state that changes with each settle step. The load tick choice reads
// the media range and the heal flags through it.
const PsxRbMovie *psx_netplay_rb_movie(void) {
  return &m.mv;
}

// While media runs, this widens the movie's range. On the first tick without media it sets the
// settle and lockstep deadlines, and after that it counts agreeing ticks. Lockstep is released
// between its minimum and maximum length, early if the streak reaches PSX_RB_FMV_CONFIRM.
void rb_fmv_tick_settle(uint32_t tick, int media, VoskHashConfirm *hc) {
  PsxRbMovie &v = m.mv;
  // The gates call in several times a tick; without this test one tick could add to the streak
  // more than once.
  if (m.stepped && m.stepped_tick == tick) return;
  m.stepped = 1;
  m.stepped_tick = tick;
  if (media) {
    if (!v.in_movie) {
      v.in_movie = 1;
      v.media_lo = tick;
      log_line("morvathen: rb FMV rewind-defer ON (depth24/mdec; no invent)");
    }
    v.media_hi = max_u32(v.media_hi, tick);
    // After a rewind the tick can lie below the recorded start, so the range also grows downwards.
    if (tick < v.media_lo) v.media_lo = tick;
    if (tick % 32 == 0 && v.heartbeat_tick != tick) {
      v.heartbeat_tick = tick;
      CdromDebugSnapshot cd{};
      cdrom_debug_snapshot(&cd);
      log_line("morvathen: rb FMV media sim=%u depth24=%d mdec=%d xa=%d fmv_pend=%d cd_reading=%d mode=%02x "
               "present_pend=%d",
               tick, gpu_display_is_depth24(), mdec_recently_active(8), int(cdrom_xa_stream_active()),
               cdrom_fmv_stream_pending(), cd.reading, unsigned(cd.mode), gpu_vblank_present_pending());
    }
    publish_policy(tick, 1);
    return;
  }
  if (v.in_movie) {
    v.in_movie = 0;
    m.ended = 1;
    v.media_end = tick;
    v.media_hi = max_u32(v.media_hi, tick);
    v.streak = 0;
    v.released = 0;
    v.settle_until = tick + PSX_RB_FMV_SETTLE;
    v.lockstep_until = tick + PSX_RB_FMV_LOCKSTEP;
    // Digests from before the movie's end no longer count; agreement is built again from the ticks
    // after it.
    if (hc) vosk_hc_prime_after(hc, tick);
    log_line("morvathen: rb FMV settle until sim=%u invent_hold=%u dense_lockstep min=%u max=%u confirm=%u (no invent "
             "through lockstep MIN \xE2\x80\x94 covers loading tip+1; hc primed)",
             v.settle_until, v.lockstep_until, v.lockstep_until, tick + PSX_RB_FMV_LOCKSTEP_MAX, PSX_RB_FMV_CONFIRM);
  }
  publish_policy(tick, 0);
  if (!m.ended) return;
  // The cores match when both digests of the tick a round trip back are
  // held and equal; a digest lost on the way neither counts nor breaks the
  // streak, a disagreement breaks it.
  uint32_t at = 0, local = 0, peer = 0;
  // At tick 100 the digests of tick 91 are compared. Up to tick 8 the result is 0, meaning none,
  // which also keeps the subtraction from wrapping.
  const uint32_t back = tick > kConfirmLag ? tick - 1 - kConfirmLag : 0;
  const bool held = hc && back && vosk_hc_local_digest(hc, back, &local) && vosk_hc_peer_digest(hc, back, &peer);
  // Without a digest agreement the tick counts as a disagreement, so the streak stays 0 and
  // lockstep runs to its maximum.
  const bool differ = !hc || vosk_hc_peek_mismatch(hc, &at, &local, &peer) || (held && local != peer);
  const bool match = held && !differ;
  if (differ) v.streak = 0;
  if (match) v.streak++;
  // Once released, a streak can still lift the desync hold or the heal sticky, but it no longer
  // moves the lockstep deadline.
  if (v.released) {
    if (!match) return;
    char reason[96];
    std::snprintf(reason, sizeof reason, "cores rematched streak=%u sim=%u", v.streak, tick);
    if (v.desync_hold && v.streak > PSX_RB_FMV_CONFIRM - 1) {
      psx_netplay_rb_clear_fmv_desync_hold(reason);
      publish_policy(tick, 0);
    }
    if (v.heal_sticky_until && v.streak >= PSX_RB_FMV_CONFIRM) {
      // Agreement before the fork tick proves nothing about the fork, so the sticky stays until
      // the tick has passed it.
      if (!v.heal_fork || v.heal_fork < tick) {
        clear_sticky(reason);
      } else if (v.sticky_logged_tick != tick) {
        v.sticky_logged_tick = tick;
        log_line("morvathen: rb post-FMV heal sticky hold (tip rematch sim=%u fork=%u " DASH
                 " need walk past fork before clear)",
                 tick, v.heal_fork);
      }
    }
    return;
  }
  // A full streak does not release early: the minimum length is kept first.
  if (tick < v.media_end + PSX_RB_FMV_LOCKSTEP) return;
  const uint32_t cap = v.media_end + PSX_RB_FMV_LOCKSTEP_MAX;
  if (v.streak >= PSX_RB_FMV_CONFIRM) {
    release(tick, cap, true);
  } else if (tick < cap) {
    // Moves the deadline one tick at a time and not past the cap, so a confirmation on the next
    // step can still release promptly.
    const uint32_t until = tick + 1 < cap ? tick + 1 : cap;
    if (v.lockstep_until < until) {
      v.lockstep_until = until;
      if (v.extend_logged_tick != tick) {
        v.extend_logged_tick = tick;
        log_line("morvathen: rb FMV lockstep EXTEND until=%u sim=%u streak=%u (waiting core confirm)", until, tick,
                 v.streak);
      }
    }
  } else {
    release(tick, cap, false);
  }
  // The release or the extension above changed what the earlier publish was based on.
  publish_policy(tick, 0);
}

void psx_netplay_rb_media_settle(void) {
  rb_fmv_tick_settle(session_tick(), psx_netplay_rb_fmv_media_active(), g_np.session ? &g_np.hash_confirm : nullptr);
}

// Invention is off during a movie, under the desync hold and until the lockstep deadline. The heal
// sticky stops it only for a seat with a remote lead above 0; without a session the lead is not
// asked for and the sticky holds by itself.
int rb_lockstep_no_invent_at(uint32_t tick) {
  expire_hold(tick);
  // The post-movie heal holds invention while this seat runs ahead.
  const bool heal_hold = tick < m.mv.heal_sticky_until && (!g_np.session || psx_netplay_remote_lead() > 0);
  return movie_now() || m.mv.desync_hold || heal_hold || tick < m.mv.lockstep_until;
}

int rb_fmv_defer_rewind_at(uint32_t tick) {
  expire_hold(tick);
  // With key frames on, a rewind may start inside the movie. This returns before the settle
  // deadline is looked at, so that defers rewinds only outside a movie.
  if (m.mv.in_movie) return !psx_netplay_rb_media_kf_on();
  return m.mv.desync_hold || tick < m.mv.settle_until;
}

int rb_fmv_tick_unsafe_for_episode(uint32_t tick) {
  return movie_now() || m.mv.desync_hold || in_window(tick);
}

// Settles first so the answer rests on this tick's deadlines; the _at form takes the state as it
// stands.
int psx_netplay_rb_lockstep_no_invent(void) {
  psx_netplay_rb_media_settle();
  return rb_lockstep_no_invent_at(session_tick());
}

int psx_netplay_rb_fmv_defer_rewind(void) {
  psx_netplay_rb_media_settle();
  return rb_fmv_defer_rewind_at(session_tick());
}

// With key frames on no tick is refused, since the episode can take its state from the host's
// image.
int psx_netplay_rb_fmv_episode_unsafe(uint32_t tick) {
  psx_netplay_rb_media_settle();
  return psx_netplay_rb_media_kf_on() ? 0 : rb_fmv_tick_unsafe_for_episode(tick);
}

int psx_netplay_rb_fmv_desync_hold(void) {
  expire_hold(session_tick());
  return m.mv.desync_hold;
}

int psx_netplay_rb_rewind_suppressed(void) {
  return g_np.session ? session_tick() < m.mv.rewind_cooldown : m.mv.rewind_cooldown != 0;
}

// One-shot: reading the flag clears it, so a release leads to one sweep at most.
int psx_netplay_rb_take_promote_sweep(void) {
  const int on = m.mv.promote_sweep;
  m.mv.promote_sweep = 0;
  return on;
}

// Ends the platform state and the rewind cooldown as well, but leaves the heal sticky to its own
// rule. Does nothing when no hold is set.
void psx_netplay_rb_clear_fmv_desync_hold(const char *reason) {
  if (!m.mv.desync_hold) return;
  m.mv.desync_hold = 0;
  m.mv.desync_arm = 0;
  clear_platform(reason);
  log_line("morvathen: rb FMV DESYNC invent-hold cleared (%s)", reason ? reason : "?");
  clear_cooldown(reason ? reason : "FMV DESYNC invent-hold cleared");
}

// Clears the progress flags of an earlier exchange. The start time bounds how long the digests are
// held back.
void psx_netplay_rb_media_kf_begin(uint32_t load) {
  m.kf_episode = 1;
  m.kf_ready = m.kf_sending = m.kf_host_armed = 0;
  m.kf_load = load;
  m.kf_begin_ms = psx_host_mono_ms();
}

// An exchange begun at 10000 ms holds the digests until 14000 ms at the latest, so a key frame
// that does not arrive cannot hold them for good.
int psx_netplay_rb_media_kf_holds_digests(void) {
  return psx_netplay_rb_media_kf_busy() && psx_host_mono_ms() - m.kf_begin_ms < kKeyFrameWaitMs;
}

// Leaves kf_load and kf_reload alone, so an image already installed is still re-simulated by the
// pump.
void psx_netplay_rb_media_kf_end(void) {
  m.kf_episode = m.kf_ready = m.kf_sending = m.kf_host_armed = 0;
}

int psx_netplay_rb_media_kf_episode(void) {
  return m.kf_episode;
}

// The low byte of the load tick, the same value the host puts in its probe and transfer: load
// 0x1234 gives 0x34. Loads 256 ticks apart share a tag. -1 means no exchange.
int psx_netplay_rb_media_kf_tag(void) {
  return m.kf_episode ? int(m.kf_load & 0xFFu) : -1;
}

// True when no exchange is open, so a caller that waits on it is not held up outside key-frame
// episodes.
int psx_netplay_rb_media_kf_ready(void) {
  return !m.kf_episode || m.kf_ready;
}

int psx_netplay_rb_media_kf_busy(void) {
  return m.kf_episode && !m.kf_ready;
}

// A tick that runs again overwrites its own entry, so the ring holds one checksum per tick. Tick 0
// and empty images are not recorded.
void rb_media_crc_note(uint32_t tick, const void *image, size_t size) {
  if (!tick || !size || !image) return;
  const uint32_t sum = vosk_checksum(image, size);
  for (uint32_t i = 0; i < m.crc_count; i++) {
    // Goes from the newest entry backwards. Adding the ring size before subtracting keeps the
    // unsigned index from wrapping when crc_head is 0.
    CrcEntry &c = m.crc[(m.crc_head + PSX_RB_MEDIA_CRC_RING - 1 - i) % PSX_RB_MEDIA_CRC_RING];
    if (c.tick != tick) continue;
    c.size = uint32_t(size);
    c.sum = sum;
    return;
  }
  m.crc[m.crc_head] = CrcEntry{tick, uint32_t(size), sum};
  m.crc_head = (m.crc_head + 1) % PSX_RB_MEDIA_CRC_RING;
  if (m.crc_count < PSX_RB_MEDIA_CRC_RING) m.crc_count++;
}

int rb_media_crc_find(uint32_t tick, uint32_t *size, uint32_t *sum) {
  for (uint32_t i = 0; i < m.crc_count; i++) {
    const CrcEntry &c = m.crc[(m.crc_head + PSX_RB_MEDIA_CRC_RING - 1 - i) % PSX_RB_MEDIA_CRC_RING];
    if (c.tick != tick) continue;
    if (size) *size = c.size;
    if (sum) *sum = c.sum;
    return 1;
  }
  return 0;
}

// Makes two copies, one pinned here and one for the ring. Both are allocated and filled before the
// old pin is dropped, so running out of memory changes nothing, and `image` may itself point into
// the ring.
int rb_install_media_kf_bytes(uint32_t tick, const void *image, size_t size) {
  if (!image || !size) return 0;
  auto *pin = static_cast<uint8_t *>(std::malloc(size));
  auto *copy = static_cast<uint8_t *>(std::malloc(size));
  if (!pin || !copy) {
    std::free(pin);
    std::free(copy);
    return 0;
  }
  std::memcpy(pin, image, size);
  std::memcpy(copy, image, size);
  drop_pin();
  m.pin = pin;
  m.pin_size = size;
  g_rb.pinned_kf_valid = 1;
  g_rb.pinned_kf_tick = tick;
  // A stored copy belongs to the ring; a refused one is freed here. The exchange becomes ready in
  // both cases, since the pin alone can serve the tick.
  if (!zib_snap_ring_store(g_rb.ring, tick, copy, size)) std::free(copy);
  m.kf_ready = 1;
  return 1;
}

// Pins this seat's own snapshot of the load tick, for when no foreign image has to replace it.
// Returns 0 when the ring does not hold that tick.
int rb_media_kf_seal_local(void) {
  uint64_t size = 0;
  const uint8_t *image = g_rb.ring ? zib_snap_ring_peek(g_rb.ring, m.kf_load, &size) : nullptr;
  return image && rb_install_media_kf_bytes(m.kf_load, image, size_t(size));
}

// Answers the host's probe. 1 means this seat holds the same bytes, so no transfer is needed and
// its own snapshot becomes the key frame; 0 also covers a missing snapshot and a failed install.
int psx_netplay_rb_media_kf_probe_match(uint32_t size, uint32_t sum) {
  if (!m.kf_episode || !g_rb.ring || !psx_netplay_rb_running()) return 0;
  uint64_t have = 0;
  const uint8_t *image = zib_snap_ring_peek(g_rb.ring, m.kf_load, &have);
  if (!image || have != size || vosk_checksum(image, have) != sum) return 0;
  if (m.kf_load && size) rb_media_crc_note(m.kf_load, image, size_t(have));
  if (!rb_install_media_kf_bytes(m.kf_load, image, size_t(have))) return 0;
  m.peer_match_through = max_u32(m.peer_match_through, m.kf_load);
  forget_fork_before(m.kf_load);
  return 1;
}

// Returns 1 when the key-frame exchange has dealt with the event, even if the image was rejected,
// and 0 when no exchange is open. A call without an image pins the local snapshot.
int psx_netplay_rb_media_kf_on_ready(const void *image, size_t size) {
  if (!m.kf_episode || !psx_netplay_rb_running()) return 0;
  bool failed = false;
  if (!m.kf_ready) {
    if (image && size) {
      PsxError why{};
      // The image is checked against the BIOS id and entry point before it can reach the pin or
      // the ring. A rejected one ends the exchange and abandons the episode.
      if (!boot_state_check_buffer(image, size, g_rb.bios_id, g_rb.entry_pc, &why)) {
        log_line("morvathen: rb MEDIA-KF install reject load=%u bytes=%zu " DASH " %s", m.kf_load, size,
                 why.text[0] ? why.text : "unknown");
        psx_netplay_rb_media_kf_end();
        psx_rb_episode_abandon("MEDIA-KF install integrity reject");
        return 1;
      }
      if (rb_install_media_kf_bytes(m.kf_load, image, size)) {
        log_line("morvathen: rb MEDIA-KF installed load=%u bytes=%zu", m.kf_load, size);
        // Installing does not load the state. The pump does that later, once no re-simulation is
        // running.
        m.kf_reload = 1;
      } else {
        log_line("morvathen: rb MEDIA-KF install FAILED load=%u bytes=%zu", m.kf_load, size);
        failed = true;
      }
    } else {
      rb_media_kf_seal_local();
    }
  }
  if (!failed) m.kf_sending = 0;
  return 1;
}

// Several reasons can hold at once; the first match in this order names the stall, and lockstep is
// what remains.
const char *psx_netplay_rb_fmv_stall_tag(void) {
  if (movie_now()) return "fmv_media";
  if (psx_netplay_rb_fmv_desync_hold()) return "fmv_desync_hold";
  if (psx_netplay_rb_post_fmv_heal_sticky()) return "heal_sticky";
  if (psx_netplay_rb_fmv_settle_active()) return "fmv_settle";
  return "fmv_lockstep";
}

int psx_netplay_rb_fmv_settle_active(void) {
  return session_tick() < m.mv.settle_until;
}

// Before the release lockstep_until is the lockstep deadline itself; only after it does the same
// field bound the grace period.
int psx_netplay_rb_fmv_unlock_grace_active(void) {
  if (!m.mv.released) return 0;
  return g_np.session ? session_tick() < m.mv.lockstep_until : m.mv.lockstep_until != 0;
}

// `tick` is tested only against the movie window, while `mismatch` goes through the full unsafe
// test, so a load before the movie still needs a key frame when the fork lies inside it.
int rb_want_heal_kf(uint32_t mismatch, uint32_t tick) {
  if (!psx_netplay_rb_media_kf_on()) return 0;
  if (movie_now() || m.mv.desync_hold || in_window(tick) || rb_fmv_tick_unsafe_for_episode(mismatch)) return 1;
  return m.mv.heal_requested || m.mv.heal_kf;
}

int rb_post_fmv_heal_eligible_at(uint32_t tick) {
  const PsxRbMovie &v = m.mv;
  if (!psx_netplay_rb_media_kf_on() || movie_now()) return 0;
  if (v.desync_hold) return 1;
  if (m.ended && !v.released) {
    if (!g_np.session) return 1;
    // After a movie end at 1000 healing stays possible through tick 1364. If lockstep runs to
    // 1400, the limit moves to 1464.
    uint32_t last = v.media_end + 364;
    if (v.lockstep_until > last) last = max_u32(last, v.lockstep_until + 64);
    if (tick <= last) return 1;
  }
  return g_np.session ? tick < v.heal_sticky_until : v.heal_sticky_until != 0;
}

int rb_post_fmv_heal_eligible(void) {
  return rb_post_fmv_heal_eligible_at(session_tick());
}

int psx_netplay_rb_post_fmv_heal_eligible(void) {
  return rb_post_fmv_heal_eligible();
}

int psx_netplay_rb_post_fmv_heal_sticky(void) {
  return g_np.session ? session_tick() < m.mv.heal_sticky_until : m.mv.heal_sticky_until != 0;
}

int psx_netplay_rb_request_post_fmv_heal_kf(void) {
  PsxRbMovie &v = m.mv;
  if (!psx_netplay_rb_media_kf_on() || movie_now() || !rb_post_fmv_heal_eligible()) return 0;
  // After 4 key frames for a known fork the request is refused, except in the platform state,
  // where the stream keeps its own cap.
  if (v.heal_loops >= kHealLoops && v.heal_loop_fork && !v.platform_nondet) return 0;
  v.heal_requested = 1;
  log_line("morvathen: rb post-FMV heal KF requested (hc-fork / silent core fork; sticky_until=%u loop=%u platform=%d)",
           v.heal_sticky_until, v.heal_loops, v.platform_nondet);
  return 1;
}

// Keeps the game running while the cores stay forked: the hold stops invention and the stream
// sends key frames. `live` dates the hold, or `tip` when it is 0; without a tip the sticky counts
// from the fork and nothing is pinned as keep.
void rb_post_fmv_platform_nondet_enter(uint32_t tip, uint32_t fork, uint32_t live, const char *reason) {
  PsxRbMovie &v = m.mv;
  v.platform_nondet = 1;
  const uint32_t at = live ? live : tip;
  v.desync_hold = 1;
  v.desync_arm = at ? at : 1;
  const auto sticky_from = [&v](uint32_t base, uint32_t fork_tick, uint32_t tip_tick) {
    // Saturates instead of wrapping, since a wrapped deadline would lie in the past. A base of
    // 2000 gives 2300.
    const uint32_t until = base > UINT32_MAX - kHealSticky ? UINT32_MAX : base + kHealSticky;
    v.heal_sticky_until = max_u32(v.heal_sticky_until, until);
    v.heal_fork = fork_tick;
    log_line("morvathen: rb post-FMV heal sticky until sim=%u (fork=%u tip=%u " DASH " re-heal + invent hold)",
             v.heal_sticky_until, v.heal_fork, tip_tick);
  };
  if (tip) {
    v.platform_keep = tip;
    sticky_from(tip, fork ? fork : tip, tip);
    // Invention stays off as long as the sticky lasts, also for a seat that does not run ahead.
    v.lockstep_until = max_u32(v.lockstep_until, v.heal_sticky_until);
  } else if (fork) {
    sticky_from(fork, fork, 0);
  }
  v.platform_next_kf = at + PSX_RB_PLATFORM_KF_INTERVAL;
  v.heal_loops = 0;
  v.heal_requested = v.heal_kf = 0;
  // Lifts a cooldown left by an unmatched release, which would go on suppressing rewinds.
  clear_cooldown(SECT "114 platform nondet");
  log_line("morvathen: rb " SECT "114 platform nondet keep-live pin=%u fork=%u live=%u " DASH
           " invent off until rematch; KF stream iv=%u (%s)",
           v.platform_keep, fork, at, PSX_RB_PLATFORM_KF_INTERVAL, reason ? reason : "?");
}

// Stops healing a fork that key frames did not cure. The agreement starts again after the later of
// the two ticks, and the holds are lifted so invention can resume.
void rb_post_fmv_platform_accept(uint32_t through, uint32_t fork, const char *reason) {
  PsxRbMovie &v = m.mv;
  const uint32_t at = max_u32(through, fork);
  if (at && g_np.session) vosk_hc_prime_after(&g_np.hash_confirm, at);
  // Remembered so that the heal step and the platform stream pass over this fork when the digests
  // report it again.
  v.platform_accepted_fork = fork ? fork : at;
  v.heal_requested = v.heal_kf = 0;
  v.platform_stream_count = 0;
  clear_platform(reason);
  clear_sticky(reason);
  psx_netplay_rb_clear_fmv_desync_hold(reason);
  log_line("morvathen: rb " SECT "115 platform fork accepted through=%u fork=%u (%s) " DASH
           " invent unlocked; no re-heal for this tip+1",
           through, v.platform_accepted_fork, reason ? reason : "?");
}

// 0 stands for no accepted fork, so tick 0 does not match.
int psx_netplay_rb_platform_fork_accepted(uint32_t tick) {
  return m.mv.platform_accepted_fork && m.mv.platform_accepted_fork == tick;
}

int psx_netplay_rb_post_fmv_heal_kf(void) {
  return m.mv.heal_kf;
}

void rb_post_fmv_heal_settle(uint32_t tip, uint32_t fork, const char *where) {
  PsxRbMovie &v = m.mv;
  if (!v.heal_kf) return;
  v.heal_kf = 0;
  v.streak = 0;
  char reason[64];
  // A first heal at tip 500 enters the platform state with keep 500. If that state still holds
  // when a later heal ends at tip 516, the fork is accepted instead of being pinned again.
  if (v.platform_nondet && v.platform_keep && v.platform_keep < tip) {
    std::snprintf(reason, sizeof reason, "heal %s past platform keep", where);
    rb_post_fmv_platform_accept(tip, fork, reason);
  } else {
    std::snprintf(reason, sizeof reason, "post-FMV heal KF %s", where);
    rb_post_fmv_platform_nondet_enter(tip, fork, tip, reason);
  }
}

void rb_media_episode_committed(uint32_t, uint32_t target, uint32_t mismatch) {
  if (!m.kf_episode) return;
  rb_post_fmv_heal_settle(target, mismatch, "Live");
  if (m.kf_ready) psx_netplay_rb_media_kf_end();  // a key frame still on its way is taken after the commit
}

// Host only, and outside barriers. Looks for a digest fork that a movie explains and begins a
// key-frame episode for it, spaced by heal_next.
void psx_netplay_rb_media_heal_step(void) {
  PsxRbMovie &v = m.mv;
  VoskSession *s = g_np.session;
  if (!s || !psx_netplay_rb_media_kf_on() || g_np.local_slot > 0 || g_np.barrier_phase != NP_PHASE_NONE) return;
  if (v.platform_nondet || v.desync_hold) return;  // the platform stream heals those
  const uint32_t sim = session_tick();
  if (vosk_session_state_busy(s) || psx_netplay_rb_media_kf_busy()) {
    v.heal_next = sim + PSX_RB_PLATFORM_KF_INTERVAL;  // the key frame on its way may heal it
    return;
  }
  if (psx_netplay_rb_active() || psx_netplay_rb_is_resimulating()) return;
  uint32_t fork = 0, local = 0, peer = 0;
  if (!vosk_hc_peek_mismatch(&g_np.hash_confirm, &fork, &local, &peer) || psx_netplay_rb_platform_fork_accepted(fork))
    return;
  if (sim < 3 || sim < v.heal_next) return;
  const bool movie = movie_now() || in_window(fork) || in_window(sim);
  if (!movie && !rb_post_fmv_heal_eligible()) return;
  if (v.heal_loop_fork == fork && v.heal_loops >= kHealLoops) return;
  // Counts per fork: a new fork tick starts at 1, and the same one gets up to 4 key frames.
  v.heal_loops = v.heal_loop_fork == fork ? v.heal_loops + 1 : 1;
  v.heal_loop_fork = fork;
  v.heal_next = sim + PSX_RB_PLATFORM_KF_INTERVAL;
  // No request during the movie, where it would be refused; there rb_want_heal_kf asks for a key
  // frame without one.
  if (!movie_now()) psx_netplay_rb_request_post_fmv_heal_kf();
  log_line("morvathen: rb MEDIA-KF heal fork=%u sim=%u " DASH " key-frame episode from the host's tip (loop=%u)", fork,
           sim, v.heal_loops);
  // Rewinds from just behind the tip instead of from the fork, whose snapshots may be long gone:
  // fork 900 at sim 1000 begins at 999.
  psx_netplay_rb_begin_rewind(sim - 1, 1);
}

// Opens or closes the exchange for an episode this seat begins. A waiting heal request is used up
// here and becomes heal_kf, which rb_post_fmv_heal_settle acts on when the episode ends.
uint8_t rb_media_episode_flags(uint32_t mismatch, uint32_t load, uint32_t) {
  PsxRbMovie &v = m.mv;
  if (!rb_want_heal_kf(mismatch, load)) {
    v.heal_kf = 0;
    psx_netplay_rb_media_kf_end();
    return 0;
  }
  if (v.heal_requested) {
    v.heal_requested = 0;
    v.heal_kf = 1;
    v.heal_fork = mismatch;
  }
  psx_netplay_rb_media_kf_begin(load);
  return PSX_RB_BEGIN_MEDIA_KF;
}

// Returns 1 to refuse the peer's episode: when it needs key frames and they are off here, or when
// it is an ordinary rewind during lockstep. kf_episode reports whether a key frame is to be
// exchanged.
int rb_fmv_follow_gate(uint32_t epoch, uint32_t mismatch, uint32_t load, uint8_t flags, int *kf_episode) {
  PsxRbMovie &v = m.mv;
  rb_fmv_defer_rewind_at(session_tick());  // expires a desync hold that ran out
  const bool kf = psx_netplay_rb_media_kf_on() != 0;
  const bool lock = rb_lockstep_no_invent_at(session_tick()) != 0;
  const bool heal = rb_want_heal_kf(mismatch, load) != 0;
  const bool media = (flags & PSX_RB_BEGIN_MEDIA_KF) != 0;
  const char *hold = v.desync_hold ? " [DESYNC hold]" : "";
  if (kf_episode) *kf_episode = kf && (media || heal);
  // The inner branches choose the log text; the refusal is the same for the three.
  if ((media || heal) && !kf) {
    if (lock)
      log_line("morvathen: rb follow REFUSED epoch=%u load=%u " DASH " FMV lockstep%s", epoch, load, hold);
    else if (media)
      log_line("morvathen: rb follow REFUSED epoch=%u " DASH " MEDIA-KF disabled but peer requested media episode",
               epoch);
    else
      log_line("morvathen: rb follow REFUSED epoch=%u load=%u mismatch=%u " DASH
               " FMV media-range (lo=%u hi=%u settle_until=%u)",
               epoch, load, mismatch, v.media_lo, v.media_hi, v.settle_until);
    return 1;
  }
  if (!media && !heal && lock) {
    log_line("morvathen: rb follow REFUSED epoch=%u load=%u " DASH " FMV lockstep%s", epoch, load, hold);
    return 1;
  }
  return 0;
}

void rb_fmv_follow_begin(uint32_t mismatch, uint32_t load, uint32_t target, uint8_t flags, int kf_episode) {
  PsxRbMovie &v = m.mv;
  if (kf_episode && (flags & PSX_RB_BEGIN_MEDIA_KF)) {
    // The flags do not say whether a key frame is a heal, so its shape decides. Load 998, mismatch
    // 999 and target 1000 qualify if healing is eligible; target 1003 lies more than 4 past the
    // load and does not.
    v.heal_kf = target >= load && target <= load + 4 && load < mismatch && rb_post_fmv_heal_eligible();
    if (v.heal_kf) v.heal_fork = mismatch;
    psx_netplay_rb_media_kf_begin(load);
  } else if (kf_episode) {
    // This seat sees the need for a key frame but the peer did not flag one, so the exchange opens
    // without counting as a heal.
    v.heal_kf = 0;
    psx_netplay_rb_media_kf_begin(load);
  } else {
    v.heal_kf = 0;
    psx_netplay_rb_media_kf_end();
  }
}

// Called repeatedly, it moves one stage at a time: send the probe, wait for the reply, then either
// pin the local snapshot or start the transfer. Setting kf_ready stops it.
void psx_netplay_rb_media_kf_host_step(void) {
  VoskSession *s = g_np.session;
  if (!s || !m.kf_episode || m.kf_ready || !g_rb.ring || !psx_netplay_rb_running()) return;
  // Offered on even when the episode commits first: the peer still takes it.
  if (g_np.local_slot > 0 || g_np.barrier_phase != NP_PHASE_NONE) return;  // a barrier's probes are its own
  // Waits while the session's state channel is taken by something else.
  if (vosk_session_state_busy(s) && !m.kf_sending) return;
  const uint32_t load = m.kf_load;
  uint64_t size = 0;
  const uint8_t *image = zib_snap_ring_peek(g_rb.ring, load, &size);
  if (!image) {
    if (m.kf_miss_logged != load) {
      m.kf_miss_logged = load;
      log_line("morvathen: rb MEDIA-KF host " DASH " no snap at load=%u", load);
    }
    return;  // the snapshot may still be saved; the peer's post waits a bounded time
  }
  if (!g_rb.bios_id || !g_rb.entry_pc) {
    log_line("morvathen: rb MEDIA-KF host " DASH " integrity unset (bios=%08x entry=%08x)", g_rb.bios_id, g_rb.entry_pc);
    psx_netplay_rb_media_kf_end();
    psx_rb_episode_abandon("MEDIA-KF integrity unset");
    return;
  }
  PsxError why{};
  if (!boot_state_check_buffer(image, size_t(size), g_rb.bios_id, g_rb.entry_pc, &why)) {
    log_line("morvathen: rb MEDIA-KF host " DASH " snap reject load=%u " DASH " %s", load,
             why.text[0] ? why.text : "unknown");
    psx_netplay_rb_media_kf_end();
    psx_rb_episode_abandon("MEDIA-KF snap integrity reject");
    return;
  }
  const uint32_t sum = vosk_checksum(image, size_t(size));
  if (!m.kf_host_armed) {
    // A refused probe leaves kf_host_armed at 0, so the next step tries again.
    if (vosk_session_state_probe(s, NP_XFER_MEDIA_KF, uint8_t(load), uint32_t(size), sum) != 0) return;
    m.kf_host_armed = 1;
    log_line("morvathen: rb MEDIA-KF probe load=%u bytes=%zu crc=%08x", load, size_t(size), sum);
    return;
  }
  uint32_t all = 0;
  if (m.kf_sending || !vosk_session_state_probe_take_reply(s, &all)) return;
  vosk_session_state_probe_finish(s);
  // A positive reply means the bytes already match, which saves the transfer; both sides then pin
  // their own snapshot.
  if (all) {
    if (rb_media_kf_seal_local()) {
      forget_fork_before(load);
      m.peer_match_through = max_u32(m.peer_match_through, load);
      log_line("morvathen: rb MEDIA-KF hash match load=%u " DASH " local pin sealed", load);
    }
    return;
  }
  if (vosk_session_state_begin(s, NP_XFER_MEDIA_KF, uint8_t(load), image, uint32_t(size)) != 0) {
    log_line("morvathen: rb MEDIA-KF begin FAILED load=%u", load);
    // Disarmed so that the next step starts over with a fresh probe.
    m.kf_host_armed = 0;
    return;
  }
  m.kf_sending = 1;
  // Comes after the transfer has begun: sealing stores a new copy for this tick in the ring, so
  // `image` must not be used past this point.
  rb_media_kf_seal_local();
  forget_fork_before(load);
  log_line("morvathen: rb MEDIA-KF transfer start load=%u bytes=%zu", load, size_t(size));
}

void psx_netplay_rb_media_kf_pump(void) {
  psx_netplay_rb_media_kf_host_step();
  if (!m.kf_reload || psx_netplay_rb_is_resimulating()) return;
  // Cleared before the attempt, so a re-simulation that cannot start is logged once and not
  // retried.
  m.kf_reload = 0;
  // The peer's image replaced ours: the ticks after it run again from it.
  if (psx_netplay_rb_resimulate_from(m.kf_load))
    forget_fork_before(m.kf_load);
  else
    log_line("morvathen: rb MEDIA-KF load=%u " DASH " re-simulation could not start", m.kf_load);
  if (!psx_netplay_rb_active()) psx_netplay_rb_media_kf_end();  // its episode was committed meanwhile
}

// The host's healing during the platform state or a desync hold. It sends a key frame every
// PSX_RB_PLATFORM_KF_INTERVAL ticks while the digests disagree, and merely moves the date on when
// they agree or the fork is already accepted.
void psx_netplay_rb_platform_kf_stream_step(void) {
  PsxRbMovie &v = m.mv;
  if ((!v.platform_nondet && !v.desync_hold) || !psx_netplay_rb_media_kf_on() || !g_np.session) return;
  if (psx_netplay_rb_active() || vosk_session_state_busy(g_np.session) || g_np.local_slot > 0) return;
  const uint32_t sim = session_tick();
  if (sim < v.platform_next_kf) return;
  uint32_t at = 0, local = 0, peer = 0;
  const bool mismatch = vosk_hc_peek_mismatch(&g_np.hash_confirm, &at, &local, &peer) != 0;
  if (!mismatch) {
    v.platform_next_kf = sim + PSX_RB_PLATFORM_KF_INTERVAL;
    return;
  }
  const uint32_t fork = at ? at : (sim ? sim : 1);
  if (v.platform_accepted_fork && fork == v.platform_accepted_fork) {
    v.platform_next_kf = sim + PSX_RB_PLATFORM_KF_INTERVAL;
    return;
  }
  uint32_t from = fork;
  // The same fork again, or the tick right after the pinned one, means the last key frame did not
  // cure it. With keep 500, fork 501 and sim 540 the rewind starts from 540.
  if ((v.heal_fork && fork == v.heal_fork) || (v.platform_keep && fork == v.platform_keep + 1)) {
    if (fork < sim) {
      log_line("morvathen: rb " SECT "115 KF stream ride host tip fork=%u\xE2\x86\x92%u sim=%u (stale tip+1)", fork, sim,
               sim);
      from = sim;
    }
    // The count is raised first, so six key frames go out for a stale fork and the seventh attempt
    // accepts it.
    if (++v.platform_stream_count > kStreamCap) {
      log_line("morvathen: rb " SECT "115 KF stream CAP fork=%u count=%u sim=%u " DASH " accept platform tip+1", fork,
               v.platform_stream_count, sim);
      rb_post_fmv_platform_accept(v.platform_keep < sim ? sim - 1 : v.platform_keep, fork,
                                  "KF stream limit at stale tip+1");
      return;
    }
  } else {
    // A fork elsewhere is new and gets the full number of attempts.
    v.platform_stream_count = 0;
  }
  v.platform_next_kf = sim + PSX_RB_PLATFORM_KF_INTERVAL;
  v.heal_requested = 1;
  v.heal_loops = 0;
  log_line("morvathen: rb " SECT "114 KF stream begin fork=%u stream_mm=%u sim=%u (platform nondet; stream=%u)", fork,
           from, sim, v.platform_stream_count);
  psx_netplay_rb_begin_rewind(from, 1);
}

// The buffer stays owned here and is freed by the next install or reset, so a caller must not keep
// the pointer. Another tick than the pinned one gives null.
const uint8_t *psx_netplay_rb_media_kf_pin(uint32_t tick, size_t *size) {
  if (!m.pin || !g_rb.pinned_kf_valid || g_rb.pinned_kf_tick != tick) return nullptr;
  if (size) *size = m.pin_size;
  return m.pin;
}

}  // extern "C"
