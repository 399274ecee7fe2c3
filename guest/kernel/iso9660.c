/* ISO 9660 lookup on the disc: the primary volume descriptor at LBA 16, its
   root directory record, then one directory per path component; and walks
   over a directory's records for firstfile and nextfile. Names compare
   case-insensitively; a name without ";version" matches any version. Records
   are checked against their sector before they are used. */
#include "kernel.h"

#define ISO_MAX_DIR_SECTORS 32u /* larger directories are read only this far */
#define NO_SECTOR 0xFFFFFFFFu

static u8 s_sector[2048] __attribute__((aligned(4)));
static u32 s_sector_lba = NO_SECTOR; /* the sector s_sector holds */

static u32 le32(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

static int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

static int read_sector(u32 lba) {
  if (lba == s_sector_lba) return 0;
  s_sector_lba = NO_SECTOR;
  if (cd_read_sectors(lba, 1, s_sector) != 0) return -1;
  s_sector_lba = lba;
  return 0;
}

/* The pattern [pat, pat + len) against a record's file identifier: '?'
   matches any one character of the name, '*' all the rest of it (what
   follows a '*' is not looked at). */
static int name_matches(const char *pat, u32 len, const u8 *id, u32 id_len) {
  u32 i = 0;
  for (u32 p = 0; p < len; p++, i++) {
    if (pat[p] == '*') return 1;
    if (i == id_len) return 0;
    if (pat[p] == '?' ? id[i] == ';' : upper(pat[p]) != upper(id[i])) return 0;
  }
  return i == id_len || id[i] == ';';
}

void iso_walk_begin(IsoDirWalk *w, const IsoFile *dir) {
  w->dir = *dir;
  w->sector = 0;
  w->at = 0;
}

int iso_walk_next(IsoDirWalk *w, const char *pattern, u32 pattern_len, IsoFile *file, char *id, u32 id_cap) {
  u32 sectors = (w->dir.size + 2047) / 2048;
  if (sectors > ISO_MAX_DIR_SECTORS) sectors = ISO_MAX_DIR_SECTORS;
  for (; w->sector < sectors; w->sector++, w->at = 0) {
    if (read_sector(w->dir.lba + w->sector) != 0) return -1;
    while (w->at + 34 <= 2048) {
      const u8 *rec = s_sector + w->at;
      const u32 rec_len = rec[0];
      if (rec_len == 0) break; /* the rest of the sector is padding */
      const u32 id_len = rec[32];
      if (rec_len < 34 || w->at + rec_len > 2048 || 33 + id_len > rec_len) break;
      w->at += rec_len;
      const int self_or_parent = id_len == 1 && rec[33] <= 1;
      if (self_or_parent || !name_matches(pattern, pattern_len, rec + 33, id_len)) continue;
      file->lba = le32(rec + 2);
      file->size = le32(rec + 10);
      file->is_dir = (rec[25] & 2) != 0;
      if (id && id_cap) {
        const u32 n = id_len < id_cap - 1 ? id_len : id_cap - 1;
        for (u32 i = 0; i < n; i++) id[i] = (char)upper(rec[33 + i]);
        k_memset(id + n, 0, id_cap - n);
      }
      return 1;
    }
  }
  return 0;
}

/* The file or directory of the first `len` characters of `path`. */
static int lookup(const char *path, u32 len, IsoFile *out) {
  s_sector_lba = NO_SECTOR; /* a lookup reads the disc afresh */
  if (read_sector(16) != 0) return -1;
  static const char magic[5] = "CD001";
  if (s_sector[0] != 1) return -1;
  for (int i = 0; i < 5; i++)
    if (s_sector[1 + i] != (u8)magic[i]) return -1;
  IsoFile cur = {le32(s_sector + 0x9C + 2), le32(s_sector + 0x9C + 10), 1};
  const char *end = path + len;
  while (path < end && (*path == '\\' || *path == '/')) path++;
  while (path < end) {
    u32 n = 0;
    while (path + n < end && path[n] != '\\' && path[n] != '/') n++;
    if (!cur.is_dir) return 0;
    IsoDirWalk w;
    iso_walk_begin(&w, &cur);
    const int r = iso_walk_next(&w, path, n, &cur, 0, 0);
    if (r != 1) return r;
    path += n;
    while (path < end && (*path == '\\' || *path == '/')) path++;
  }
  *out = cur;
  return 1;
}

int iso_find(const char *path, IsoFile *out) {
  IsoFile f;
  const int r = lookup(path, k_strlen(path), &f);
  if (r != 1) return r;
  if (f.is_dir) return 0;
  *out = f;
  return 1;
}

int iso_find_dir(const char *path, u32 len, IsoFile *out) {
  IsoFile f;
  const int r = lookup(path, len, &f);
  if (r != 1) return r;
  if (!f.is_dir) return 0;
  *out = f;
  return 1;
}
