/* ISO 9660 lookup on the disc: the primary volume descriptor at LBA 16, its
   root directory record, then one directory per path component. Names
   compare case-insensitively; a component without ";version" matches any
   version. Records are checked against their sector before they are used. */
#include "kernel.h"

#define ISO_MAX_DIR_SECTORS 32u /* larger directories are read only this far */

static u8 s_sector[2048] __attribute__((aligned(4)));

static u32 le32(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

static int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

/* The component [name, name + len) against a record's file identifier. */
static int name_matches(const char *name, u32 len, const u8 *id, u32 id_len) {
  u32 i = 0;
  for (; i < len && i < id_len; i++)
    if (upper(name[i]) != upper(id[i])) break;
  if (i == len) return i == id_len || id[i] == ';';
  return 0;
}

static int find_in_dir(const IsoFile *dir, const char *name, u32 len, IsoFile *out) {
  u32 sectors = (dir->size + 2047) / 2048;
  if (sectors > ISO_MAX_DIR_SECTORS) sectors = ISO_MAX_DIR_SECTORS;
  for (u32 s = 0; s < sectors; s++) {
    if (cd_read_sectors(dir->lba + s, 1, s_sector) != 0) return -1;
    u32 at = 0;
    while (at + 34 <= 2048) {
      const u8 *rec = s_sector + at;
      const u32 rec_len = rec[0];
      if (rec_len == 0) break; /* the rest of the sector is padding */
      const u32 id_len = rec[32];
      if (rec_len < 34 || at + rec_len > 2048 || 33 + id_len > rec_len) break;
      if (name_matches(name, len, rec + 33, id_len)) {
        out->lba = le32(rec + 2);
        out->size = le32(rec + 10);
        out->is_dir = (rec[25] & 2) != 0;
        return 1;
      }
      at += rec_len;
    }
  }
  return 0;
}

int iso_find(const char *path, IsoFile *out) {
  if (cd_read_sectors(16, 1, s_sector) != 0) return -1;
  static const char magic[5] = "CD001";
  if (s_sector[0] != 1) return -1;
  for (int i = 0; i < 5; i++)
    if (s_sector[1 + i] != (u8)magic[i]) return -1;
  IsoFile cur = {le32(s_sector + 0x9C + 2), le32(s_sector + 0x9C + 10), 1};
  while (*path == '\\' || *path == '/') path++;
  while (*path) {
    u32 len = 0;
    while (path[len] && path[len] != '\\' && path[len] != '/') len++;
    if (!cur.is_dir) return 0;
    IsoFile next;
    const int r = find_in_dir(&cur, path, len, &next);
    if (r != 1) return r;
    cur = next;
    path += len;
    while (*path == '\\' || *path == '/') path++;
  }
  if (cur.is_dir) return 0;
  *out = cur;
  return 1;
}
