// Rollback around movie media and the media key frames; see the header.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/mdec.h"
#include "gpu/gpu.h"
#include "media/cdrom.h"
#include "media/cdrom_diag.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_state.h"
#include "snapshots/savestate.h"

namespace {

struct CrcEntry {
  uint32_t tick, size, sum;
};

// A peer's frame digest comes a round trip after the tick ran: the cores
// match at a settle step when the agreement confirms this far behind it.
constexpr uint32_t kConfirmLag = 8;

struct Media {
  PsxRbMovie mv;
  int32_t ended;  // a movie has ended since the reset
  int32_t stepped;
  uint32_t stepped_tick;  // one settle step per tick
  // The key-frame exchange of the current episode.
  int32_t kf_episode, kf_ready, kf_sending;
  uint32_t kf_load, peer_match_through;
  uint8_t *pin;
  size_t pin_size;
  CrcEntry crc[PSX_RB_MEDIA_CRC_RING];
  uint32_t crc_head, crc_count;
} m;

void log_line(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

uint32_t session_tick() {
  return g_np.session ? vosk_session_sim_tick(g_np.session) : 0;
}

uint32_t max_u32(uint32_t a, uint32_t b) {
  return a > b ? a : b;
}

// Everything after a movie that still keeps every tick saved.
bool aftermath(uint32_t tick) {
  const PsxRbMovie &v = m.mv;
  if (tick < v.settle_until || v.desync_hold) return true;
  return m.ended && tick < v.lockstep_until + 32 && tick < v.media_end + 332;
}

void publish_policy(uint32_t tick, int media) {
  g_rb.media_active = media;
  g_rb.media_interval = fmv_media_snap_interval();
  g_rb.media_aftermath = !media && aftermath(tick);
}

void expire_hold(uint32_t tick) {
  if (m.mv.desync_hold && m.mv.desync_arm && tick >= m.mv.desync_arm + PSX_RB_FMV_DESYNC_HOLD)
    psx_netplay_rb_clear_fmv_desync_hold("invent-hold expired (no rematch)");
}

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

int psx_netplay_rb_fmv_media_active(void) {
  return gpu_display_is_depth24() || mdec_recently_active(8) || cdrom_xa_stream_active() ? 1 : 0;
}

int psx_netplay_rb_media_kf_on(void) {
  static const int on = [] {
    const char *v = std::getenv("PSX_NET_FMV_MEDIA_KF");
    return v && v[0] == '0' ? 0 : 1;
  }();
  return on;
}

uint32_t fmv_media_snap_interval(void) {
  static const uint32_t iv = [] {
    const char *v = std::getenv("PSX_NET_FMV_SNAP_INTERVAL");
    if (!v || !*v) return psx_netplay_rb_media_kf_on() ? 2u : 4u;
    char *end = nullptr;
    const unsigned long n = std::strtoul(v, &end, 10);
    return end != v && !*end && n >= 1 && n <= 16 ? uint32_t(n) : 4u;
  }();
  return iv;
}

void psx_netplay_rb_media_reset(void) {
  drop_pin();
  m = Media{};
}

const PsxRbMovie *psx_netplay_rb_movie(void) {
  return &m.mv;
}

void rb_fmv_tick_settle(uint32_t tick, int media, VoskHashConfirm *hc) {
  PsxRbMovie &v = m.mv;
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
  const uint32_t back = tick > kConfirmLag ? tick - 1 - kConfirmLag : 0;
  const bool held = hc && back && vosk_hc_local_digest(hc, back, &local) && vosk_hc_peer_digest(hc, back, &peer);
  const bool differ = !hc || vosk_hc_peek_mismatch(hc, &at, &local, &peer) || (held && local != peer);
  const bool match = held && !differ;
  if (differ) v.streak = 0;
  if (match) v.streak++;
  if (v.released) {
    if (match && v.desync_hold && v.streak > PSX_RB_FMV_CONFIRM - 1) {
      char reason[96];
      std::snprintf(reason, sizeof reason, "cores rematched streak=%u sim=%u", v.streak, tick);
      psx_netplay_rb_clear_fmv_desync_hold(reason);
      publish_policy(tick, 0);
    }
    return;
  }
  if (tick < v.media_end + PSX_RB_FMV_LOCKSTEP) return;
  const uint32_t cap = v.media_end + PSX_RB_FMV_LOCKSTEP_MAX;
  if (v.streak >= PSX_RB_FMV_CONFIRM) {
    release(tick, cap, true);
  } else if (tick < cap) {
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
  publish_policy(tick, 0);
}

void psx_netplay_rb_media_settle(void) {
  rb_fmv_tick_settle(session_tick(), psx_netplay_rb_fmv_media_active(), g_np.session ? &g_np.hash_confirm : nullptr);
}

int rb_lockstep_no_invent_at(uint32_t tick) {
  expire_hold(tick);
  return g_rb.media_active || m.mv.in_movie || m.mv.desync_hold || tick < m.mv.lockstep_until;
}

int rb_fmv_defer_rewind_at(uint32_t tick) {
  expire_hold(tick);
  if (m.mv.in_movie) return !psx_netplay_rb_media_kf_on();
  return m.mv.desync_hold || tick < m.mv.settle_until;
}

int rb_fmv_tick_unsafe_for_episode(uint32_t tick) {
  const PsxRbMovie &v = m.mv;
  if (v.in_movie || v.desync_hold) return 1;
  uint32_t e = v.settle_until;
  if (v.media_hi) e = max_u32(e, v.media_hi + PSX_RB_FMV_SETTLE);
  if (v.media_end) e = max_u32(e, v.media_end + PSX_RB_FMV_SETTLE);
  if (!e) return 0;
  return v.media_lo <= tick && tick <= e;
}

int psx_netplay_rb_lockstep_no_invent(void) {
  psx_netplay_rb_media_settle();
  return rb_lockstep_no_invent_at(session_tick());
}

int psx_netplay_rb_fmv_defer_rewind(void) {
  psx_netplay_rb_media_settle();
  return rb_fmv_defer_rewind_at(session_tick());
}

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

int psx_netplay_rb_take_promote_sweep(void) {
  const int on = m.mv.promote_sweep;
  m.mv.promote_sweep = 0;
  return on;
}

void psx_netplay_rb_clear_fmv_desync_hold(const char *reason) {
  if (!m.mv.desync_hold) return;
  m.mv.desync_hold = 0;
  m.mv.desync_arm = 0;
  log_line("morvathen: rb FMV DESYNC invent-hold cleared (%s)", reason ? reason : "?");
  m.mv.rewind_cooldown = 0;
  m.mv.promote_sweep = 0;
  log_line("morvathen: rb rewind cooldown cleared (%s)", reason ? reason : "FMV DESYNC invent-hold cleared");
}

void psx_netplay_rb_media_kf_begin(uint32_t load) {
  m.kf_episode = 1;
  m.kf_ready = 0;
  m.kf_sending = 1;
  m.kf_load = load;
}

int psx_netplay_rb_media_kf_ready(void) {
  return !m.kf_episode || m.kf_ready;
}

int psx_netplay_rb_media_kf_busy(void) {
  return m.kf_episode && !m.kf_ready;
}

void rb_media_crc_note(uint32_t tick, const void *image, size_t size) {
  if (!tick || !size || !image) return;
  const uint32_t sum = vosk_checksum(image, size);
  for (uint32_t i = 0; i < m.crc_count; i++) {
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
  if (!zib_snap_ring_store(g_rb.ring, tick, copy, size)) std::free(copy);
  m.kf_ready = 1;
  return 1;
}

int rb_media_kf_seal_local(void) {
  uint64_t size = 0;
  const uint8_t *image = g_rb.ring ? zib_snap_ring_peek(g_rb.ring, m.kf_load, &size) : nullptr;
  return image && rb_install_media_kf_bytes(m.kf_load, image, size_t(size));
}

int psx_netplay_rb_media_kf_probe_match(uint32_t size, uint32_t sum) {
  if (!m.kf_episode || !g_rb.ring || !psx_netplay_rb_running()) return 0;
  uint64_t have = 0;
  const uint8_t *image = zib_snap_ring_peek(g_rb.ring, m.kf_load, &have);
  if (!image || have != size || vosk_checksum(image, have) != sum) return 0;
  if (m.kf_load && size) rb_media_crc_note(m.kf_load, image, size_t(have));
  if (!rb_install_media_kf_bytes(m.kf_load, image, size_t(have))) return 0;
  m.peer_match_through = max_u32(m.peer_match_through, m.kf_load);
  return 1;
}

int psx_netplay_rb_media_kf_on_ready(const void *image, size_t size) {
  if (!m.kf_episode || !psx_netplay_rb_running()) return 0;
  bool failed = false;
  if (!m.kf_ready) {
    if (image && size) {
      char why[256] = "";
      if (!boot_state_check_buffer(image, size, g_rb.bios_id, g_rb.entry_pc, why, sizeof why)) {
        log_line("morvathen: rb MEDIA-KF install reject load=%u bytes=%zu \xE2\x80\x94 %s", m.kf_load, size,
                 why[0] ? why : "unknown");
        m.kf_sending = 0;
        m.kf_episode = 0;
        psx_rb_episode_abandon("MEDIA-KF install integrity reject");
        return 1;
      }
      if (rb_install_media_kf_bytes(m.kf_load, image, size)) {
        log_line("morvathen: rb MEDIA-KF installed load=%u bytes=%zu", m.kf_load, size);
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

const uint8_t *psx_netplay_rb_media_kf_pin(uint32_t tick, size_t *size) {
  if (!m.pin || !g_rb.pinned_kf_valid || g_rb.pinned_kf_tick != tick) return nullptr;
  if (size) *size = m.pin_size;
  return m.pin;
}

}  // extern "C"
