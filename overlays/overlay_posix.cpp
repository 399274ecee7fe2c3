// Cache directory walk, module names and the trusted module open.
#include "overlays/overlay_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/psx_bios_module.h"

namespace {

// Needs eight digits in a row: a terminator among them fails like any other non-digit, so a short
// string is not read past its end. *v is written only on success.
bool hex8(const char *p, u32 *v) {
  u32 x = 0;
  for (int i = 0; i < 8; i++) {
    const char c = p[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Each digit moves the earlier ones up four bits: "1A" gives 0x1, then 0x1A. Eight digits fill
    // the 32 bits exactly.
    x = x << 4 | (u32)d;
  }
  *v = x;
  return true;
}

// a need not be terminated, since n bounds it. The length test comes first, so b cannot run out
// inside the loop.
bool ieq(const char *a, size_t n, const char *b) {
  if (std::strlen(b) != n) return false;
  for (size_t i = 0; i < n; i++)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

/* The descriptor each trusted open mapped its module through. The loader
   names the module by that descriptor, so it stays open while the module is
   loaded: a reused number would make the loader take a later module for the
   one already loaded under the same name. */
struct OpenModule {
  void *handle;
  int fd;
};
// Entries 0 to s_open_count - 1 are live. Their order is not kept, because a close moves the last
// one into the gap.
OpenModule s_open[4608];
int s_open_count;

// stat follows symbolic links, so a link to a regular file passes here, while
// psx_overlay_posix_open_trusted refuses it through O_NOFOLLOW.
bool regular_file(const char *path, s64 *mtime) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (mtime) *mtime = (s64)st.st_mtime;
  return true;
}

}  // namespace

extern "C" {

int psx_overlay_cache_name_parse(const char *name, u32 *region, u32 *image_checksum) {
  if (!name) return 0;
  const size_t n = std::strlen(name);
  // 8 + 1 + 8 + 3 characters make 20, and a further "_XXXXXXXX" makes 29. The fixed indexes below
  // rely on this length test.
  if (n != 20 && n != 29) return 0;
  u32 r, c, x;
  if (!hex8(name, &r) || name[8] != '_' || !hex8(name + 9, &c)) return 0;
  if (n == 29 && (name[17] != '_' || !hex8(name + 18, &x))) return 0;
  // The suffix is matched with its case, unlike the hex digits.
  if (std::strcmp(name + n - 3, ".so") != 0) return 0;
  if (region) *region = r;
  if (image_checksum) *image_checksum = c;
  return 1;
}

int psx_overlay_posix_scan_cache_dir(const char *dir, OverlayScanVisitor visitor, void *ctx) {
  DIR *d = dir ? opendir(dir) : nullptr;
  if (!d) return 0;
  int seen = 0;
  while (const dirent *de = readdir(d)) {
    OverlayScanEntry e{};
    if (!psx_overlay_cache_name_parse(de->d_name, &e.region, &e.image_checksum)) continue;
    const int len = std::snprintf(e.path, sizeof e.path, "%s/%s", dir, de->d_name);
    // A cut-off path could name a different file, so the entry is skipped and not counted.
    if (len < 0 || (size_t)len >= sizeof e.path) continue;
    if (!regular_file(e.path, &e.modified)) continue;
    std::memcpy(e.name, de->d_name, std::strlen(de->d_name) + 1); /* 20 or 29 characters */
    seen++;
    // The entry lives only for this turn of the loop, so a visitor must copy what it wants to
    // keep. The entry that ends the walk is already counted.
    if (visitor && visitor(&e, ctx)) break;
  }
  closedir(d);
  return seen;
}

int psx_overlay_posix_find_other_cache_tag(const char *tier_dir, const char *expected_tag, char *out, size_t size) {
  DIR *d = tier_dir ? opendir(tier_dir) : nullptr;
  if (!d) return 0;
  int found = 0;
  while (const dirent *de = readdir(d)) {
    if (std::strncmp(de->d_name, "cg", 2) != 0 || std::strcmp(de->d_name, expected_tag) == 0) continue;
    char sub[1024];
    const int len = std::snprintf(sub, sizeof sub, "%s/%s", tier_dir, de->d_name);
    if (len < 0 || (size_t)len >= sizeof sub) continue;
    // The visitor stops at the first module, as one is enough to prove that the directory is in
    // use.
    if (psx_overlay_posix_scan_cache_dir(sub, [](const OverlayScanEntry *, void *) { return 1; }, nullptr) > 0) {
      if (out && size) std::snprintf(out, size, "%s", de->d_name);
      found = 1;
      break;
    }
  }
  closedir(d);
  return found;
}

u32 cache_seg_from_path(const char *path) {
  if (!path) return 0x80000000u;
  const char *end = path + std::strlen(path);
  const char *slash = end;
  while (slash > path && slash[-1] != '/' && slash[-1] != '\\') slash--;
  // A bare file name has no parent directory and gets the default segment.
  if (slash == path) return 0x80000000u;
  const char *dir_end = slash - 1;
  const char *dir = dir_end;
  while (dir > path && dir[-1] != '/' && dir[-1] != '\\') dir--;
  // For "x/seg-kseg1/a.so", dir points at the "s" of "seg-kseg1" and dir_end at the separator
  // after it, so n is 9.
  const size_t n = size_t(dir_end - dir);
  if (ieq(dir, n, "seg-kuseg")) return 0x00000000u;
  if (ieq(dir, n, "seg-kseg1")) return 0xA0000000u;
  return 0x80000000u;
}

int path_component_eq(const char *path, const char *name) {
  if (!path || !name) return 0;
  const char *p = path;
  while (*p) {
    while (*p == '/' || *p == '\\') p++;
    const char *s = p;
    while (*p && *p != '/' && *p != '\\') p++;
    // After a trailing separator p equals s; that empty component is ignored, so an empty name
    // does not match.
    if (p > s && ieq(s, size_t(p - s), name)) return 1;
  }
  return 0;
}

void *psx_overlay_posix_open_trusted(const char *path, PsxError *err) {
  /* The module runs in-process: the file must be ours and nobody else's to
     change. It is checked through the descriptor that the loader then maps,
     so it cannot be swapped between the check and the load. */
  const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    psx_error_set(err, "cannot open: %s", std::strerror(errno));
    return nullptr;
  }
  struct stat st;
  const char *why = nullptr;
  // Declared outside the branches because why may point into it until the message is set.
  char detail[96] = "";
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (st.st_uid != geteuid()) {
    std::snprintf(detail, sizeof detail, "owned by uid %u, not by this user (uid %u)", (unsigned)st.st_uid,
                  (unsigned)geteuid());
    why = detail;
  } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    std::snprintf(detail, sizeof detail, "writable by group or others (mode %04o)", (unsigned)(st.st_mode & 07777));
    why = detail;
  }
  if (why) {
    psx_error_set(err, "refused: %s", why);
    close(fd);
    return nullptr;
  }
  // Tested before loading, so a module that did load is sure of a table entry to hold its
  // descriptor.
  if (s_open_count >= (int)(sizeof s_open / sizeof s_open[0])) {
    psx_error_set(err, "refused: too many modules open");
    close(fd);
    return nullptr;
  }
  char fd_path[64];
  std::snprintf(fd_path, sizeof fd_path, "/proc/self/fd/%d", fd);
  void *h = psx_overlay_posix_library_open(fd_path, err);
  if (!h) {
    close(fd);
    return nullptr;
  }
  s_open[s_open_count++] = OpenModule{h, fd};
  return h;
}

void psx_overlay_posix_close_trusted(void *library) {
  if (!library) return;
  // One record is dropped per call, so a handle recorded twice needs two closes.
  for (int i = s_open_count - 1; i >= 0; i--)
    if (s_open[i].handle == library) {
      // Unload first, then close: the number may be reused only once no loaded module carries it
      // in its name.
      psx_overlay_posix_library_close(library);
      close(s_open[i].fd);
      // With five entries and i = 1, the count becomes 4 and entry 4 moves to 1. The last entry is
      // simply copied onto itself.
      s_open[i] = s_open[--s_open_count];
      return;
    }
  // A library without a table entry is still unloaded; there is just no descriptor to close.
  psx_overlay_posix_library_close(library);
}

void *psx_overlay_posix_library_entry(void *library, u32 entry) {
  char name[24];
  std::snprintf(name, sizeof name, "func_%08X", entry);
  return psx_overlay_posix_library_symbol(library, name);
}

}  // extern "C"
