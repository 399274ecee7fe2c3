// Once per root: slot files of the time before per-BIOS directories move
// into "openbios" (images of the shipped open BIOS) or "scph1001".
#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "snapshots/savestate.h"
#include "snapshots/savestate_slots.h"
#include "snapshots/savestate_slots_internal.h"
#include "snapshots/snap_cursor.h"

namespace {

// Sorts old slot files lying directly in the root into per-BIOS directories, then leaves a marker
// that makes later calls return at once. The name pattern picks the candidates and the first 12
// bytes of each choose its directory. Files are renamed, not copied, and one whose target name is
// taken stays where it is.
constexpr const char *kMarker = ".pst_bios_isolated";

/* "state_" + 1..8 hex digits + "_slot" + 2 digits + ".pst". */
bool legacy_name(const char *name) {
  if (std::strncmp(name, "state_", 6) != 0) return false;
  const char *p = name + 6;
  int hex = 0;
  while (hex < 9 && std::isxdigit((unsigned char)p[hex])) hex++;
  // The scan stops at nine digits, so a ninth digit is seen and refused.
  // "state_80010000_slot03.pst" passes; a name with a disc token fails because "_slot" must follow
  // the digits directly.
  if (hex < 1 || hex > 8) return false;
  p += hex;
  return std::strncmp(p, "_slot", 5) == 0 && std::isdigit((unsigned char)p[5]) && std::isdigit((unsigned char)p[6]) &&
         std::strcmp(p + 7, ".pst") == 0;
}

const char *token_of(const char *path, u32 openbios_wordsum) {
  u8 head[12];
  std::FILE *f = std::fopen(path, "rb");
  const bool read = f && std::fread(head, 1, sizeof head, f) == sizeof head;
  if (f) std::fclose(f);
  // A file too short for the three header words, or an open BIOS sum of 0, falls back to
  // "scph1001".
  if (!read || !openbios_wordsum) return "scph1001";
  SnapReader r = snap_reader(head, sizeof head);
  const u32 magic = snap_get_u32(&r), version = snap_get_u32(&r), bios = snap_get_u32(&r);
  const bool open = magic == BOOT_STATE_MAGIC && (version == 7 || version == 8) && bios == openbios_wordsum;
  return open ? "openbios" : "scph1001";
}

}  // namespace

extern "C" void savestate_migrate_root(const char *root, u32 openbios_wordsum) {
  char marker[SAVESTATE_PATH_MAX + 32];
  std::snprintf(marker, sizeof marker, "%s/%s", root, kMarker);
  struct stat st;
  if (stat(marker, &st) == 0) return;
  savestate_make_dirs(root);
  int moved = 0, skipped = 0;
  if (DIR *d = opendir(root)) {
    while (dirent *e = readdir(d)) {
      if (!legacy_name(e->d_name)) continue;
      char from[SAVESTATE_PATH_MAX + 64], dir[SAVESTATE_PATH_MAX + 64], to[2 * SAVESTATE_PATH_MAX];
      std::snprintf(from, sizeof from, "%s/%s", root, e->d_name);
      if (stat(from, &st) != 0 || !S_ISREG(st.st_mode)) continue;
      std::snprintf(dir, sizeof dir, "%s/%s", root, token_of(from, openbios_wordsum));
      savestate_make_dirs(dir);
      std::snprintf(to, sizeof to, "%s/%s", dir, e->d_name);
      // rename would silently replace an existing target, so the stat comes first and keeps the
      // file already there.
      if (stat(to, &st) == 0 || std::rename(from, to) != 0)
        skipped++;
      else
        moved++;
    }
    closedir(d);
  }
  char text[96];
  const int n =
      std::snprintf(text, sizeof text, "morvathen-pst-bios-isolated-v1\nmoved=%d\nskipped=%d\n", moved, skipped);
  // Written last, even when nothing moved. A run cut short leaves no marker and is repeated, and
  // files already moved are no longer in the root to be found again.
  savestate_write_file_atomic(marker, text, (size_t)n, "migration marker");
  if (moved || skipped)
    std::printf("morvathen: savestate BIOS isolate — migrated %d legacy .pst (skipped %d) under %s\n", moved, skipped,
                root);
}
