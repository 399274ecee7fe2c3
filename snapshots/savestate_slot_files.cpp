// Slot files: existence, reading under the 16 MiB cap, the image check, and
// storing an image received from elsewhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "snapshots/savestate.h"
#include "snapshots/savestate_slots.h"
#include "snapshots/savestate_slots_internal.h"
#include "util/psx_log.h"

namespace {

/* The slot file's size when it is a non-empty file, else -1. */
long long slot_size(int slot, long long *mtime) {
  char path[SAVESTATE_PATH_MAX + 64];
  struct stat st;
  // An unusable slot number, a directory and an empty file all count as no slot, just like a
  // missing file.
  if (!savestate_slot_path(slot, path, sizeof path) || stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
    return -1;
  if (mtime) *mtime = (long long)st.st_mtime;
  return (long long)st.st_size;
}

/* Makes a rename in the directory holding `path` survive a power loss. */
bool sync_parent_dir(const char *path) {
  char dir[2 * SAVESTATE_PATH_MAX];
  // "/a/b.pst" gives "/a", "/b.pst" keeps the one character "/", and a bare "b.pst" gives ".".
  const char *slash = std::strrchr(path, '/');
  if (!slash)
    std::snprintf(dir, sizeof dir, ".");
  else
    std::snprintf(dir, sizeof dir, "%.*s", slash == path ? 1 : (int)(slash - path), path);
  const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

}  // namespace

extern "C" {

// The bytes go to a temporary name beside the target, since a rename replaces a file in one step
// only within a file system. Until that rename an existing file at `path` stays whole, and each
// failure after the temporary file is opened removes it. `what` only labels the messages.
int savestate_write_file_atomic(const char *path, const void *bytes, size_t len, const char *what) {
  char tmp[2 * SAVESTATE_PATH_MAX];
  // snprintf returns the length it needed, so a result of at least the buffer size means the name
  // was cut.
  if (std::snprintf(tmp, sizeof tmp, "%s.tmp", path) >= (int)sizeof tmp) {
    psx_log(PSX_LOG_ERROR, "savestate: %s path too long: %s\n", what, path);
    return 0;
  }
  std::FILE *f = std::fopen(tmp, "wb");
  if (!f) {
    psx_log(PSX_LOG_ERROR, "savestate: %s fopen('%s') failed: %s\n", what, tmp, std::strerror(errno));
    return 0;
  }
  const size_t wrote = len ? std::fwrite(bytes, 1, len, f) : 0;
  if (wrote != len) {
    psx_log(PSX_LOG_ERROR, "savestate: %s fwrite('%s') %zu/%zu failed: %s\n", what, tmp, wrote, len,
            std::strerror(errno));
    std::fclose(f);
    std::remove(tmp);
    return 0;
  }
  // fflush hands the stdio buffer to the kernel first; fsync alone would miss bytes still held in
  // it.
  const bool flushed = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  // fclose stands first in the condition so that the file is closed even when the flush failed.
  if (std::fclose(f) != 0 || !flushed) {
    psx_log(PSX_LOG_ERROR, "savestate: %s flush/close('%s') failed: %s\n", what, tmp, std::strerror(errno));
    std::remove(tmp);
    return 0;
  }
  if (std::rename(tmp, path) != 0) {
    psx_log(PSX_LOG_ERROR, "savestate: %s rename('%s') failed: %s\n", what, path, std::strerror(errno));
    std::remove(tmp);
    return 0;
  }
  // Only logged, because the new file already has its final name and can be read.
  if (!sync_parent_dir(path))
    psx_log(PSX_LOG_ERROR, "savestate: %s directory sync('%s') failed: %s\n", what, path, std::strerror(errno));
  return 1;
}

int savestate_slot_exists(int slot) {
  return slot_size(slot, nullptr) > 0;
}

int savestate_slot_mtime(int slot, long long *mtime) {
  // Set before the lookup, so the caller reads 0 rather than an old value when there is no slot
  // file.
  if (mtime) *mtime = 0;
  long long t = 0;
  if (slot_size(slot, &t) <= 0) return 0;
  if (mtime) *mtime = t;
  return 1;
}

// On success the caller owns the buffer and frees it. On failure the outputs stay null and 0,
// which load_step relies on.
int savestate_read_slot(int slot, u8 **out, size_t *out_len) {
  if (!out || !out_len) return 0;
  *out = nullptr;
  *out_len = 0;
  const long long size = slot_size(slot, nullptr);
  // The cap also bounds the allocation below, whatever size the file has.
  if (size <= 0 || size > (long long)SAVESTATE_SLOT_MAX_BYTES) return 0;
  char path[SAVESTATE_PATH_MAX + 64];
  savestate_slot_path(slot, path, sizeof path);
  std::FILE *f = std::fopen(path, "rb");
  u8 *buf = f ? static_cast<u8 *>(std::malloc((size_t)size)) : nullptr;
  // The size came from an earlier stat. A file that has shrunk since gives a short read, one that
  // has grown has a byte where EOF is expected, and both are refused.
  const bool read = buf && std::fread(buf, 1, (size_t)size, f) == (size_t)size && std::fgetc(f) == EOF;
  if (f) std::fclose(f);
  if (!read) {
    std::free(buf);
    return 0;
  }
  *out = buf;
  *out_len = (size_t)size;
  return 1;
}

// Reads the whole file and checks it against the configured identity without touching the machine.
// Failures before the image check give the fixed words "not_configured" or "missing" as the
// reason.
int savestate_slot_compatible(int slot, PsxError *reason) {
  if (reason) reason->text[0] = '\0';
  if (!savestate_configured()) {
    psx_error_set(reason, "not_configured");
    return 0;
  }
  u8 *buf = nullptr;
  size_t len = 0;
  if (!savestate_read_slot(slot, &buf, &len)) {
    psx_error_set(reason, "missing");
    return 0;
  }
  u32 bios = 0, entry = 0;
  savestate_get_integrity(&bios, &entry);
  const int ok = boot_state_check_buffer(buf, len, bios, entry, reason);
  std::free(buf);
  return ok;
}

// Every check runs before the file is written, so a refused image leaves the slot's present file
// as it was.
int savestate_write_slot(int slot, const void *bytes, size_t len) {
  if (!savestate_slot_usable(slot)) {
    psx_log(PSX_LOG_ERROR, "savestate: write_slot=%d failed (not configured / bad slot) dir='%s' configured=%d\n", slot,
            savestate_dir(), savestate_configured());
    return 0;
  }
  if (!bytes || !len) return 0;
  // Same limit as savestate_read_slot, so what is stored here can be read back.
  if (len > SAVESTATE_SLOT_MAX_BYTES) {
    psx_log(PSX_LOG_ERROR, "savestate: write_slot=%d refused — %zu bytes, at most %u\n", slot, len,
            SAVESTATE_SLOT_MAX_BYTES);
    return 0;
  }
  u32 bios = 0, entry = 0;
  savestate_get_integrity(&bios, &entry);
  PsxError why{};
  if (!boot_state_check_buffer(bytes, len, bios, entry, &why)) {
    psx_log(PSX_LOG_ERROR, "savestate: write_slot=%d refused — %s\n", slot,
            why.text[0] ? why.text : "not an image of this build");
    return 0;
  }
  char path[SAVESTATE_PATH_MAX + 64];
  if (!savestate_slot_path(slot, path, sizeof path)) return 0;
  if (savestate_dir()[0]) savestate_make_dirs(savestate_dir());
  return savestate_write_file_atomic(path, bytes, len, "write_slot");
}

}  // extern "C"
