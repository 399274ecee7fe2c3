/* The file functions for the "cdrom:" device: open, lseek, read and close,
   A(00h)-A(04h) = B(32h)-B(36h), and firstfile B(42h) and nextfile B(43h)
   for the files of a directory. Files are read-only; reads of any length
   and position go through whole sectors. */
#include "kernel.h"

#define KERNEL_FILES 4
#define FD_FIRST 2 /* 0 and 1 are the TTY */

typedef struct OpenFile {
  u32 used;
  IsoFile file;
  u32 pos;
} OpenFile;

static OpenFile s_files[KERNEL_FILES];
static u8 s_sector[2048] __attribute__((aligned(4)));

static int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

const char *k_cdrom_path(const char *name) {
  static const char device[6] = "cdrom:";
  for (int i = 0; i < 6; i++)
    if (upper(name[i]) != upper(device[i])) return 0;
  return name + 6;
}

static OpenFile *file_of(int fd) {
  if (fd < FD_FIRST || fd >= FD_FIRST + KERNEL_FILES || !s_files[fd - FD_FIRST].used) return 0;
  return &s_files[fd - FD_FIRST];
}

int k_open(const char *name, u32 mode) {
  const char *path = k_cdrom_path(name);
  if (!path || (mode & 2u) || !cd_present()) return -1; /* the disc cannot be written */
  for (int i = 0; i < KERNEL_FILES; i++) {
    if (s_files[i].used) continue;
    if (iso_find(path, &s_files[i].file) != 1) return -1;
    s_files[i].used = 1;
    s_files[i].pos = 0;
    return FD_FIRST + i;
  }
  return -1;
}

int k_lseek(int fd, s32 offset, int whence) {
  OpenFile *f = file_of(fd);
  if (!f) return -1;
  s32 base = whence == 0 ? 0 : whence == 1 ? (s32)f->pos : whence == 2 ? (s32)f->file.size : -1;
  if (base < 0 || base + offset < 0) return -1;
  f->pos = (u32)(base + offset);
  return (int)f->pos;
}

int k_read(int fd, void *dst, u32 len) {
  OpenFile *f = file_of(fd);
  if (!f) return -1;
  if (f->pos >= f->file.size) return 0;
  if (len > f->file.size - f->pos) len = f->file.size - f->pos;
  len = k_ram_clip(dst, len);
  u8 *out = dst;
  u32 done = 0;
  while (done < len) {
    const u32 sector = f->file.lba + f->pos / 2048, at = f->pos % 2048;
    const u32 left = len - done;
    if (at == 0 && left >= 2048 && ((u32)(out + done) & 3u) == 0) {
      const u32 whole = left / 2048;
      if (cd_read_sectors(sector, whole, out + done) != 0) return done ? (int)done : -1;
      done += whole * 2048;
      f->pos += whole * 2048;
      continue;
    }
    if (cd_read_sectors(sector, 1, s_sector) != 0) return done ? (int)done : -1;
    u32 n = 2048 - at;
    if (n > left) n = left;
    k_memcpy(out + done, s_sector + at, n);
    done += n;
    f->pos += n;
  }
  return (int)done;
}

int k_close(int fd) {
  OpenFile *f = file_of(fd);
  if (!f) return -1;
  f->used = 0;
  return fd;
}

/* The search firstfile starts and nextfile goes on with: a directory and
   the pattern its files are matched against. */
static struct {
  u32 active;
  IsoDirWalk walk;
  char pattern[20];
  u32 pattern_len;
} s_search;

/* The first file matching the path's last component, which may hold the
   wildcards '?' and '*'; directories are not listed. */
KDirEntry *k_firstfile(const char *name, KDirEntry *out) {
  s_search.active = 0;
  const char *path = name ? k_cdrom_path(name) : 0;
  if (!path || !out || !cd_present()) return 0;
  const char *leaf = path;
  for (const char *p = path; *p; p++)
    if (*p == '\\' || *p == '/') leaf = p + 1;
  const u32 n = k_strlen(leaf);
  IsoFile dir;
  if (n == 0 || n >= sizeof s_search.pattern || iso_find_dir(path, (u32)(leaf - path), &dir) != 1) return 0;
  k_memcpy(s_search.pattern, leaf, n);
  s_search.pattern_len = n;
  iso_walk_begin(&s_search.walk, &dir);
  s_search.active = 1;
  return k_nextfile(out);
}

/* The next file of the search; 0 (and the search ends) when none is left. */
KDirEntry *k_nextfile(KDirEntry *out) {
  if (!out || !s_search.active) return 0;
  IsoFile file;
  for (;;) {
    if (iso_walk_next(&s_search.walk, s_search.pattern, s_search.pattern_len, &file, out->name, sizeof out->name) !=
        1) {
      s_search.active = 0;
      return 0;
    }
    if (!file.is_dir) break;
  }
  out->attr = 0;
  out->size = (s32)file.size;
  out->next = 0;
  out->head = (s32)file.lba;
  k_memset(out->system, 0, sizeof out->system);
  return out;
}
