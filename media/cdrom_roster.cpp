// Multi-disc roster: the game's discs, the selected one, and swaps through
// the lid cycle, now or at the machine's next safe point.
#include <cstdio>
#include <cstring>

#include "core/psx_snapshot_hooks.h"
#include "core/safe_point.h"
#include "media/cdrom_internal.h"
#include "util/psx_log.h"

namespace {

char s_roster[CDROM_ROSTER_MAX][CDROM_ROSTER_PATH_BYTES];
s32 s_roster_count;
s32 s_selected;

/* The change waiting for the safe point: 0 a re-insert, n a swap to disc n
   whose image is open already. */
s32 s_change = -1;
IsoReaderHandle *s_change_iso;

/* Roster disc n's image, opened; null (the reason logged) when it does not
   open. */
IsoReaderHandle *open_roster_disc(s32 n) {
  PsxError err{};
  IsoReaderHandle *iso = iso_open_report(s_roster[n - 1], &err);
  if (!iso)
    psx_log(PSX_LOG_ERROR, "morvathen: CD-ROM: disc %d did not mount: %s\n", n,
            err.text[0] ? err.text : s_roster[n - 1]);
  return iso;
}

/* The lid opens, `iso` (roster disc n's image) replaces the disc and the
   lid closes two seconds later. */
void mount_roster_disc(s32 n, IsoReaderHandle *iso) {
  cd_lid_begin_open();
  if (g_cd.iso) iso_close(g_cd.iso);
  g_cd.iso = iso;
  cd_unreadable_reset();
  g_cd.request_reg &= 0x7F;
  cd_ring_clear();
  g_cd.last_sector_lba = -1;
  g_cd.last_sector_size = 0;
  g_cd.setloc_lba = -1;
  cd_warm_reset_tracker();
  s_selected = n;
  psx_snapshot_set_disc_scope(s_roster_count >= 2 ? n : 0);
  cd_trace('M', (u32)n, 1, 0);
}

bool valid_disc(s32 n) {
  return n >= 1 && n <= s_roster_count && s_roster[n - 1][0];
}

void drop_change() {
  if (s_change_iso) iso_close(s_change_iso);
  s_change_iso = nullptr;
  s_change = -1;
}

void change_at_safe_point(CPUState *, void *);

/* Queues the change (replacing one that waits); 0, the image closed, when
   no request can be queued. */
int request_change(s32 n, IsoReaderHandle *iso) {
  if (!psx_state_request_waiting(change_at_safe_point) && !psx_state_request(change_at_safe_point, nullptr)) {
    if (iso) iso_close(iso);
    return 0;
  }
  drop_change();
  s_change = n;
  s_change_iso = iso;
  return 1;
}

void change_at_safe_point(CPUState *, void *) {
  const s32 n = s_change;
  IsoReaderHandle *iso = s_change_iso;
  s_change = -1;
  s_change_iso = nullptr;
  if (n == 0) debug_force_cd_reinsert();
  if (n > 0) mount_roster_disc(n, iso);
}

}  // namespace

extern "C" {

void cdrom_disc_roster_set(const char *const *paths, s32 count, s32 selected) {
  drop_change();
  std::memset(s_roster, 0, sizeof s_roster);
  s_roster_count = 0;
  s_selected = 0;
  if (!paths || count <= 0) return;
  for (s32 i = 0; i < count && s_roster_count < CDROM_ROSTER_MAX; i++) {
    const char *p = paths[i];
    if (!p) continue;
    const size_t n = std::strlen(p);
    if (n >= CDROM_ROSTER_PATH_BYTES) continue;
    std::memcpy(s_roster[s_roster_count++], p, n + 1);
  }
  if (selected >= 1 && selected <= s_roster_count) s_selected = selected;
}

s32 cdrom_disc_roster_count(void) {
  return s_roster_count;
}

const char *cdrom_disc_roster_path(s32 n) {
  return (n >= 1 && n <= s_roster_count) ? s_roster[n - 1] : nullptr;
}

s32 cdrom_disc_selected(void) {
  return s_selected;
}

int cdrom_disc_select(s32 n) {
  if (!valid_disc(n)) return 0;
  IsoReaderHandle *iso = open_roster_disc(n);
  return iso && request_change(n, iso);
}

int cdrom_disc_reinsert_request(void) {
  return request_change(0, nullptr);
}

s32 cdrom_disc_change_pending(void) {
  return psx_state_request_waiting(change_at_safe_point) ? s_change : -1;
}

s32 cdrom_mounted_sector_count(void) {
  return g_cd.iso ? iso_sector_count(g_cd.iso) : 0;
}

s32 cdrom_mounted_track_count(void) {
  return g_cd.iso ? iso_track_count(g_cd.iso) : 0;
}

void debug_force_cd_reinsert(void) {
  cd_lid_begin_open();
}

}  // extern "C"
