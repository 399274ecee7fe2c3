// Warm routes (configured Setloc sequences served at their own rate), the
// post-load boost that caps outstanding delays after a state load, and the
// load predicates the host, netplay and overlays ask.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/cdrom_internal.h"
#include "util/psx_log.h"

namespace {

// Only the first `s_route_count` entries are in use. Routes are appended and leave only all
// together, so an index stays valid until `cd_warm_remove_all`.
CdromWarmRoute s_routes[CDROM_WARM_ROUTES_MAX];
s32 s_route_count;

// Position in the routes: idle, armed (a route's `arm_lba` was seen) or active (its first entry
// followed). `armed` and `active` are never both set. `next` is the entry expected after the
// current one, and -1 marks an unset index or sector.
struct Tracker {
  s32 configured, enabled, armed, armed_lba, active, active_index, next, last_lba;
} s_t = {0, 0, 0, -1, 0, -1, 0, -1};

struct WarmStats {
  u64 matches, mismatches, sectors, consumer_waits, consumer_wait_cycles;
} s_stats;

bool index_valid() {
  return s_t.active_index >= 0 && s_t.active_index < s_route_count;
}

/* Caps the controller's outstanding delays at the boost cap. */
void cap_delays(bool log) {
  const u64 now = cd_now();
  // Delays are only shortened: a deadline nearer than the cap stays as it is.
  if (g_cd.pending.active && g_cd.pending.due > now + kCdBoostCap) {
    if (log) {
      const u64 old = g_cd.pending.due - now;
      psx_log(PSX_LOG_INFO, "cdrom: savestate clamped pending cmd=0x%02X delay %d -> %d\n", g_cd.pending.cmd,
              (int)(old > 0x7FFFFFFF ? 0x7FFFFFFF : old), (int)kCdBoostCap);
    }
    g_cd.pending.due = now + kCdBoostCap;
  }
  // The delay and its deadline have to move together. A running XA stream is left alone, so its
  // sectors keep their pace.
  if (g_cd.reading && !g_cd.xa_stream_active && g_cd.read_delay > (s32)kCdBoostCap) {
    if (log) psx_log(PSX_LOG_INFO, "cdrom: savestate clamped read_delay %d -> %d\n", g_cd.read_delay, (int)kCdBoostCap);
    g_cd.read_delay = (s32)kCdBoostCap;
    g_cd.timing_next_due = now + kCdBoostCap;
  }
  // An unset deadline, 0, is never beyond the cap and so stays unset.
  if (g_cd.irq_present_due > now + kCdBoostCap) g_cd.irq_present_due = now + kCdBoostCap;
}

}  // namespace

bool cd_warm_active() {
  return s_t.active != 0;
}

s32 cd_warm_rate() {
  return index_valid() ? s_routes[s_t.active_index].rate : g_cd.instant_max_per_frame;
}

s32 cd_warm_pace() {
  if (!index_valid()) return 17640;
  // Registration keeps the rate at 1 or more, so this cannot divide by zero. The result has a
  // floor: a quotient of 137 comes back as 500.
  const s32 v = (s32)(kCdCyclesPerFrame / (u32)s_routes[s_t.active_index].rate);
  return v < 500 ? 500 : v;
}

// Forgets the position only; the routes, the enabled flag and the counters stay.
void cd_warm_reset_tracker() {
  s_t.armed = 0;
  s_t.armed_lba = -1;
  s_t.active = 0;
  s_t.active_index = -1;
  s_t.next = 0;
  s_t.last_lba = -1;
}

void cd_warm_remove_all() {
  std::memset(s_routes, 0, sizeof s_routes);
  s_route_count = 0;
  s_t.configured = s_t.enabled = 0;
  cd_warm_reset_tracker();
  s_stats = WarmStats{};
}

// With `arm_lba` 100 and entries 200, 300: Setloc 100 arms, 200 activates with `next` 1, and 300
// moves `next` to 2. Repeating the last sector is allowed; another one ends the route as a
// mismatch.
void cd_warm_track_setloc(s32 x) {
  if (!s_t.configured || !s_t.enabled) return;
  // Comes first, so an arming sector restarts the tracking even in the middle of an active route,
  // and without counting a mismatch.
  for (s32 i = 0; i < s_route_count; i++) {
    if (s_routes[i].arm_lba == x) {
      cd_warm_reset_tracker();
      s_t.armed = 1;
      s_t.armed_lba = x;
      s_t.last_lba = x;
      return;
    }
  }
  if (s_t.active) {
    bool mismatch;
    if (!index_valid()) {
      mismatch = x != s_t.last_lba;
    } else if (x == s_t.last_lba) {
      mismatch = false;
    } else {
      const CdromWarmRoute &r = s_routes[s_t.active_index];
      // The count is tested before the entry is read; past the last entry only a repeat of the
      // last sector keeps the route active.
      mismatch = !(s_t.next < r.count && x == r.lbas[s_t.next]);
      if (!mismatch) {
        s_t.last_lba = x;
        s_t.next++;
      }
    }
    if (mismatch) {
      s_stats.mismatches++;
      cd_warm_reset_tracker();
    }
    return;
  }
  if (s_t.armed) {
    // Routes may share an `arm_lba`; their first entries tell them apart, and of equal ones the
    // earliest registered wins.
    for (s32 i = 0; i < s_route_count; i++) {
      if (s_routes[i].arm_lba == s_t.armed_lba && s_routes[i].lbas[0] == x) {
        s_t.active_index = i;
        s_stats.matches++;
        s_t.armed = 0;
        s_t.armed_lba = -1;
        s_t.active = 1;
        s_t.next = 1;
        s_t.last_lba = x;
        return;
      }
    }
    s_stats.mismatches++;
    s_t.armed = 0;
    s_t.armed_lba = -1;
  }
}

void cd_warm_note_sector() {
  s_stats.sectors++;
}

void cd_warm_note_consumer_wait(u32 cycles) {
  s_stats.consumer_waits++;
  s_stats.consumer_wait_cycles += cycles;
}

extern "C" {

void cdrom_register_warm_route(s32 arm_lba, const s32 *lbas, s32 count, s32 rate) {
  // Bad arguments or a full table drop the route silently, before a slot is taken.
  if (count < 1 || count > CDROM_WARM_ROUTE_LBAS || !lbas || arm_lba < 0 || s_route_count >= CDROM_WARM_ROUTES_MAX)
    return;
  CdromWarmRoute &r = s_routes[s_route_count++];
  r = CdromWarmRoute{};
  r.arm_lba = arm_lba;
  // The entries are copied, so the caller's array need not outlive the call.
  std::memcpy(r.lbas, lbas, sizeof(s32) * (size_t)count);
  r.count = count;
  r.rate = rate < 1 ? 1 : (rate > 4096 ? 4096 : rate);
  s_t.configured = 1;
  s_t.enabled = 1;
  cd_warm_reset_tracker();
}

void cdrom_warm_route_set_enabled(s32 enabled) {
  s_t.enabled = enabled != 0;
  if (!enabled) cd_warm_reset_tracker();
}

void cdrom_warm_route_stats_json(char *buffer, s32 size) {
  if (!buffer || size <= 0) return;
  // With no active route the first registered one is described, so the output is not empty while
  // idle.
  const CdromWarmRoute *r = index_valid() ? &s_routes[s_t.active_index] : (s_route_count ? &s_routes[0] : nullptr);
  std::snprintf(buffer, (size_t)size,
                "\"configured\":%d,\"enabled\":%d,\"armed\":%d,\"active\":%d,\"routes\":%d,\"active_route\":%d,"
                "\"arm_lba\":%d,\"route_entries\":%d,\"next_entry\":%d,\"rate\":%d,\"matches\":%llu,"
                "\"mismatches\":%llu,\"sectors\":%llu,\"consumer_waits\":%llu,\"consumer_wait_cycles\":%llu",
                s_t.configured, s_t.enabled, s_t.armed, s_t.active, s_route_count, s_t.active ? s_t.active_index : -1,
                r ? r->arm_lba : -1, r ? r->count : 0, s_t.next, r ? r->rate : 0, (unsigned long long)s_stats.matches,
                (unsigned long long)s_stats.mismatches, (unsigned long long)s_stats.sectors,
                (unsigned long long)s_stats.consumer_waits, (unsigned long long)s_stats.consumer_wait_cycles);
}

void cdrom_accelerate_after_savestate(void) {
  const bool log = g_cd_diag_options.post_load_probe;
  g_cd.boost_vblanks = kCdBoostVblanks;
  // Caps what is outstanding now; `cdrom_savestate_boost_vblank` repeats it at each vblank for
  // delays that start later.
  cap_delays(log);
  if (log)
    psx_log(PSX_LOG_INFO, "cdrom: savestate boost armed for %d vblanks (delay cap %d)\n", kCdBoostVblanks,
            (int)kCdBoostCap);
}

void cdrom_savestate_boost_vblank(void) {
  if (g_cd.boost_vblanks <= 0) return;
  cap_delays(false);
  g_cd.boost_vblanks--;
}

int cdrom_savestate_cd_wait_active(void) {
  if (g_cd.boost_vblanks <= 0) return 0;
  if (g_cd.pending.active && g_cd.pending.due > cd_now()) return 1;
  return cdrom_data_read_active();
}

s32 cdrom_savestate_boost_vblanks_remaining(void) {
  return g_cd.boost_vblanks;
}

void cdrom_resync_deadlines_after_restore(void) {
  if (g_cd.reading && g_cd.read_delay > 0)
    g_cd.timing_next_due = cd_now() + (u64)g_cd.read_delay;
  else if (!g_cd.reading)
    g_cd.timing_next_due = 0;
  g_cd.lid = CdromLidState{};
  g_cd.lid_irq_pending = 0;
}

int cdrom_load_in_progress(void) {
  if (g_cd.xa_stream_active) return 0;
  if (g_cd.reading) return 1;
  CdromReadBurst newest;
  if (cdrom_get_bursts(&newest, 1) < 1) return 0;
  // A burst counts for 30 more frames: one ending at frame 100 still answers 1 at frame 130 and 0
  // at 131. The u64 sum cannot wrap.
  return (u64)newest.end_frame + 30 >= (u64)cd_frame() ? 1 : 0;
}

int cdrom_data_read_active(void) {
  return g_cd.reading && !g_cd.xa_stream_active;
}

int cdrom_fmv_stream_pending(void) {
  // Any one of the three mode bits is enough, so a read can count here before its XA stream is
  // active, while `cdrom_data_read_active` reports it too.
  return g_cd.xa_stream_active || (g_cd.reading && (g_cd.mode_reg & (CD_MODE_XA | CD_MODE_WHOLE | CD_MODE_FILTER)));
}

}  // extern "C"
