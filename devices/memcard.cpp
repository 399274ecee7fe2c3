// Memory-card image files: binding, formatting, atomic write-back, rebinding.
#include "devices/memcard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/psx_error.h"
#include "core/psx_zero.h"
#include "util/psx_log.h"

namespace {

// Keeps two card images in memory, ties them to files, and saves by replacing the whole file.
// Initialisation clears both slots, then loads the file at the chosen path or creates a formatted
// card there. Sector writes change the image in memory and mark it dirty; nothing reaches the disk
// until a flush, which goes through write_image_file and leaves the slot dirty if it fails, so a
// later flush tries again. The rebinding calls change the path under an image, and
// memcard_reload_bound goes the other way, replacing the images with what the files hold.
struct MemcardSlot {
  u8 image[MEMCARD_IMAGE_BYTES];
  char path[MEMCARD_PATH_MAX];
  // Sector reads and writes are refused while this is 0. A slot can have a path without it, as
  // when memcard_rebind_path names a file for an empty slot; a reload or an import then sets it.
  int present;
  int dirty;
  // Set by the first failed save and cleared by a good one, so repeated retries log one message
  // instead of one per attempt.
  int save_failure_logged;
  char error[MEMCARD_PATH_MAX + 160];
  char save_why[128];                 /* why the last save failed, "" after a good one */
  // One bit per sector, 1024 / 8 = 128 bytes: sector 10 is bit 2 of byte 1.
  u8 unsaved[MEMCARD_FRAMES / 8];     /* sectors changed since the file was last written */
};

MemcardSlot cards[2];

bool valid_slot(int slot) { return slot == 0 || slot == 1; }

void slot_error(int slot, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// The slot must already be 0 or 1, as it indexes `cards` unchecked. A message too long for the
// buffer is cut, and the log counts slots from 1.
void slot_error(int slot, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(cards[slot].error, sizeof cards[slot].error, fmt, ap);
  va_end(ap);
  psx_log(PSX_LOG_ERROR, "morvathen: memory card %d: %s\n", slot + 1, cards[slot].error);
}

// Copies the terminator too, so 511 characters is the longest path that fits. On false, `dst`
// keeps its old contents.
bool set_path(char *dst, const char *src) {
  const size_t n = std::strlen(src);
  if (n >= MEMCARD_PATH_MAX) return false;
  std::memcpy(dst, src, n + 1);
  return true;
}

/* Creates the directory and its parents (mode 0755); failures are ignored. */
void make_dirs(const char *dir) {
  char p[MEMCARD_PATH_MAX];
  if (!dir || !set_path(p, dir)) return;
  size_t n = std::strlen(p);
  while (n > 1 && (p[n - 1] == '/' || p[n - 1] == '\\')) p[--n] = 0;
  // Cuts the string at each separator in turn: "/a/b" makes "/a" here and "/a/b" after the loop.
  // Starting at 1 keeps a leading separator from giving an empty name.
  for (size_t i = 1; i < n; ++i) {
    if (p[i] != '/' && p[i] != '\\') continue;
    const char c = p[i];
    p[i] = 0;
    mkdir(p, 0755);
    p[i] = c;
  }
  mkdir(p, 0755);
}

/* The file a save replaces: for a symbolic link its final target, so the link
   stays and the card it names changes; else the path itself. 0, or -1 with
   the reason in `why` (a dangling link, a target path too long). */
int save_target(const char *path, char *out, const char **why) {
  struct stat st;
  // A path that does not exist yet also takes this branch, which lets a new card be created.
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) {
    std::snprintf(out, PATH_MAX, "%s", path);
    return 0;
  }
  if (!realpath(path, out)) {
    *why = errno == ENOENT ? "it is a symbolic link to a file that does not exist" : std::strerror(errno);
    return -1;
  }
  return 0;
}

/* Replaces `path` (or the file a link at `path` names) with the image:
   temporary file beside it, flushed to disk, then renamed over. Returns 0, or
   -1 with errno-style text in `why`. */
int write_image_file(const char *path, const u8 *image, const char **why) {
  char target[PATH_MAX];
  // The link must be resolved first: rename would replace the link itself, not the file it names.
  if (save_target(path, target, why) != 0) return -1;
  path = target;
  char tmp[PATH_MAX + 8];
  if (std::snprintf(tmp, sizeof tmp, "%s.tmp", path) >= int(sizeof tmp)) {
    *why = "path too long";
    return -1;
  }
  // The temporary file sits in the target's directory, so the rename stays within one file system.
  // O_TRUNC drops whatever an interrupted save left there.
  const int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  size_t done = 0;
  while (done < MEMCARD_IMAGE_BYTES) {
    const ssize_t w = write(fd, image + done, MEMCARD_IMAGE_BYTES - done);
    // A signal before any byte was written is not a failure; a short write just moves `done`
    // forward.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += size_t(w);
  }
  const bool written = done == MEMCARD_IMAGE_BYTES;
  // Taken before fsync and close, which may overwrite errno.
  const int saved_errno = errno;
  // The data must be on disk before the rename, or a crash could leave the new name pointing at
  // incomplete contents.
  const bool synced = written && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  // The tests run left to right, so the rename happens only after a full write, a flush and a
  // close. On a failure before it, the old file is still whole and just the temporary one is
  // removed.
  if (!written || !synced || !closed || rename(tmp, path) != 0) {
    *why = std::strerror(written ? errno : (saved_errno ? saved_errno : ENOSPC));
    unlink(tmp);
    return -1;
  }
  return 0;
}

// `missing` is kept apart from `error` because bind_slot creates a card for the first and must
// leave the file alone for the second.
enum class ReadResult { ok, missing, error };

/* Reads up to one card image from fd; the count read (short at end of file
   or on an error). */
size_t read_image_bytes(int fd, u8 *out) {
  size_t done = 0;
  while (done < MEMCARD_IMAGE_BYTES) {
    const ssize_t r = read(fd, out + done, MEMCARD_IMAGE_BYTES - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += size_t(r);
  }
  return done;
}

/* Reads a file that must be exactly one image; the caller's buffer changes
   only on success. */
ReadResult read_image_file(const char *path, u8 *image, PsxError *why) {
  /* Non-blocking, so a FIFO or device answers at once and is then refused. */
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    struct stat st;
    // Opening a dangling link also gives ENOENT. Without this test it would count as a missing
    // file, and bind_slot would try to create a card through the link.
    if (errno == ENOENT && lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
      char target[MEMCARD_PATH_MAX];
      const ssize_t n = readlink(path, target, sizeof target - 1);
      // readlink adds no terminator, hence the byte held back above; a failed call gives an empty
      // name.
      target[n > 0 ? n : 0] = 0;
      psx_error_set(why, "\"%s\" is a symbolic link to \"%s\", which does not exist", path, target);
      return ReadResult::error;
    }
    if (errno == ENOENT) return ReadResult::missing;
    psx_error_set(why, "cannot read \"%s\": %s", path, std::strerror(errno));
    return ReadResult::error;
  }
  struct stat st;
  // Checks the open descriptor, not the path, so the file tested is the one read below.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    psx_error_set(why, "\"%s\" is not a regular file", path);
    close(fd);
    return ReadResult::error;
  }
  if (st.st_size != MEMCARD_IMAGE_BYTES) {
    psx_error_set(why, "\"%s\" is %lld bytes, not a %d-byte card image", path, (long long)st.st_size,
                  MEMCARD_IMAGE_BYTES);
    close(fd);
    return ReadResult::error;
  }
  // The read goes here first, so one that stops halfway cannot damage the image the caller holds.
  static u8 scratch[MEMCARD_IMAGE_BYTES];
  const size_t done = read_image_bytes(fd, scratch);
  close(fd);
  if (done != MEMCARD_IMAGE_BYTES) {
    psx_error_set(why, "reading \"%s\" stopped after %zu bytes", path, done);
    return ReadResult::error;
  }
  std::memcpy(image, scratch, MEMCARD_IMAGE_BYTES);
  return ReadResult::ok;
}

/* Binds a slot to `path`: loads it, or creates a formatted card when the file
   does not exist. Anything else leaves the slot empty and the file alone. */
void bind_slot(int slot, const char *path) {
  MemcardSlot &c = cards[slot];
  // A refused path leaves c.path as it was, which is empty after memcard_init_slots has cleared
  // the slots.
  if (!set_path(c.path, path)) {
    slot_error(slot, "path too long (%zu characters): \"%.64s...\"", std::strlen(path), path);
    return;
  }
  PsxError why;
  switch (read_image_file(c.path, c.image, &why)) {
    case ReadResult::ok: c.present = 1; return;
    case ReadResult::missing: {
      memcard_format_image(c.image);
      const char *err = "";
      if (write_image_file(c.path, c.image, &err) == 0) {
        c.present = 1;
      } else {
        slot_error(slot, "cannot create \"%s\": %s; slot left empty", c.path, err);
        // With no path, a later flush has no file to write and an import is refused.
        c.path[0] = 0;
      }
      return;
    }
    case ReadResult::error:
      slot_error(slot, "%s; slot left empty and the file untouched", why.text);
      c.path[0] = 0;
      return;
  }
}

// Byte 127 becomes the XOR of the 127 before it. For the header frame that is 0x4D ^ 0x43 = 0x0E;
// in a directory frame the two 0xFF bytes cancel and leave 0xA0.
void frame_checksum(u8 *frame) {
  u8 x = 0;
  for (int i = 0; i < 127; ++i) x ^= frame[i];
  frame[127] = x;
}

}  // namespace

extern "C" {

// Frames 0 to 63 are laid out one by one, and those not set here, such as 36 to 62, stay zero. The
// remaining 122,880 bytes are filled with 0xFF.
void memcard_format_image(u8 *image) {
  std::memset(image, 0, MEMCARD_IMAGE_BYTES);
  image[0] = 'M';
  image[1] = 'C';
  frame_checksum(image);
  for (int f = 1; f <= 15; ++f) {
    u8 *e = image + f * MEMCARD_FRAME_BYTES;
    // The high nibble is not 5, so memcard_summary_path counts these entries as unused.
    e[0] = 0xA0;
    e[8] = e[9] = 0xFF;
    frame_checksum(e);
  }
  for (int f = 16; f <= 35; ++f) {
    u8 *e = image + f * MEMCARD_FRAME_BYTES;
    e[0] = e[1] = e[2] = e[3] = 0xFF;
    e[8] = e[9] = 0xFF;
    frame_checksum(e);
  }
  // Must follow the checksum of frame 0, so that the copy carries it too.
  std::memcpy(image + 63 * MEMCARD_FRAME_BYTES, image, MEMCARD_FRAME_BYTES);
  std::memset(image + 64 * MEMCARD_FRAME_BYTES, 0xFF, MEMCARD_IMAGE_BYTES - 64 * MEMCARD_FRAME_BYTES);
}

// An explicit path wins over the directory; with neither, the slot stays empty. A null config
// enables both slots with their default names.
void memcard_init_slots(const char *dir, const MemcardSlotConfig *config) {
  // Drops earlier images without saving them, so flush first if they matter.
  psx_zero_fill(cards, sizeof cards);
  if (dir && *dir) make_dirs(dir);
  for (int slot = 0; slot < 2; ++slot) {
    const char *explicit_path = config ? (slot ? config->slot2_path : config->slot1_path) : nullptr;
    const int enabled = config ? (slot ? config->slot2_enabled : config->slot1_enabled) : 1;
    if (!enabled) continue;
    // Larger than a slot path on purpose: a name cut to 543 characters is still too long for
    // set_path, so it is refused instead of binding some shortened path.
    char path[MEMCARD_PATH_MAX + 32];
    if (explicit_path && *explicit_path) {
      std::snprintf(path, sizeof path, "%s", explicit_path);
    } else if (dir && *dir) {
      std::snprintf(path, sizeof path, "%s/card%d.mcd", dir, slot + 1);
    } else {
      continue;
    }
    bind_slot(slot, path);
  }
}

void memcard_init(const char *dir) { memcard_init_slots(dir, nullptr); }

// Replaces an existing file at `path`, whatever it held. No slot is touched and no directory is
// made.
int memcard_format_file(const char *path) {
  if (!path || !*path || std::strlen(path) >= MEMCARD_PATH_MAX) return -1;
  static u8 image[MEMCARD_IMAGE_BYTES];
  memcard_format_image(image);
  const char *why = "";
  return write_image_file(path, image, &why);
}

// Returns 0 even when the file is missing or invalid; the answer is in `found` and `valid`. Only a
// null `out` gives -1.
int memcard_summary_path(const char *path, MemcardSummary *out) {
  if (!out) return -1;
  std::memset(out, 0, sizeof *out);
  out->total = 15;
  if (!path || !*path) return 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  out->found = 1;
  struct stat st;
  const bool have_stat = fstat(fd, &st) == 0;
  if (!have_stat || !S_ISREG(st.st_mode)) {  /* a FIFO would never end */
    close(fd);
    return 0;
  }
  static u8 scratch[MEMCARD_IMAGE_BYTES];
  // Stops at one image, so a larger file also reports 131,072 bytes read; the size test below is
  // what rejects it.
  const size_t done = read_image_bytes(fd, scratch);
  out->bytes_read = s64(done);
  close(fd);
  // A valid summary means the file would bind: exactly one image, "MC" first.
  if (done == MEMCARD_IMAGE_BYTES && have_stat && st.st_size == MEMCARD_IMAGE_BYTES && scratch[0] == 'M' &&
      scratch[1] == 'C') {
    out->valid = 1;
    // Entry e lies in frame e, after the header: a first byte of 0x51 shifts to 5 and sets
    // used_flags[e - 1].
    for (int e = 1; e <= 15; ++e)
      if ((scratch[e * MEMCARD_FRAME_BYTES] >> 4) == 0x5) {
        out->used_flags[e - 1] = 1;
        ++out->used;
      }
  }
  if (have_stat) out->mtime = s64(st.st_mtime);
  return 0;
}

int memcard_is_present(int slot) { return valid_slot(slot) ? cards[slot].present : 0; }

int memcard_read_sector(int slot, u32 sector, u8 *out) {
  if (!valid_slot(slot) || !cards[slot].present || sector >= MEMCARD_FRAMES || !out) return -1;
  std::memcpy(out, cards[slot].image + sector * MEMCARD_FRAME_BYTES, MEMCARD_FRAME_BYTES);
  return 0;
}

// Changes memory only. The sector counts as unsaved even if the data equals what was there.
int memcard_write_sector(int slot, u32 sector, const u8 *data) {
  if (!valid_slot(slot) || !cards[slot].present || sector >= MEMCARD_FRAMES || !data) return -1;
  std::memcpy(cards[slot].image + sector * MEMCARD_FRAME_BYTES, data, MEMCARD_FRAME_BYTES);
  cards[slot].dirty = 1;
  cards[slot].unsaved[sector / 8] |= u8(1u << (sector % 8));
  return 0;
}

int memcard_flush(int slot) {
  if (!valid_slot(slot)) return -1;
  MemcardSlot &c = cards[slot];
  // A clean slot succeeds even without a path; a dirty one without a path fails.
  if (!c.dirty || !c.path[0]) return c.dirty ? -1 : 0;
  const char *why = "";
  if (write_image_file(c.path, c.image, &why) != 0) {
    if (!c.save_failure_logged) slot_error(slot, "saving \"%s\" failed: %s; kept in memory, will retry", c.path, why);
    c.save_failure_logged = 1;
    // Refreshed on every failed try, even when the log message is held back.
    std::snprintf(c.save_why, sizeof c.save_why, "%s", why);
    return -1;
  }
  // Reached only after the file was replaced; clearing `dirty` earlier would lose the changes of a
  // failed save.
  c.dirty = 0;
  c.save_failure_logged = 0;
  c.error[0] = 0;
  c.save_why[0] = 0;
  std::memset(c.unsaved, 0, sizeof c.unsaved);
  return 0;
}

// Results are dropped here; a failed save shows in memcard_slot_error and memcard_unsaved_sectors.
void memcard_flush_all(void) {
  memcard_flush(0);
  memcard_flush(1);
}

int memcard_export_raw(int slot, u8 *out) {
  if (!valid_slot(slot) || !out || !cards[slot].present) return -1;
  std::memcpy(out, cards[slot].image, MEMCARD_IMAGE_BYTES);
  return 0;
}

// Needs a path but not a present card, so it can fill a slot that is bound and empty. If the save
// fails, the new image stays in memory, still dirty.
int memcard_import_raw(int slot, const u8 *data) {
  if (!valid_slot(slot) || !data || !cards[slot].path[0]) return -1;
  std::memcpy(cards[slot].image, data, MEMCARD_IMAGE_BYTES);
  cards[slot].present = 1;
  cards[slot].dirty = 1;
  std::memset(cards[slot].unsaved, 0xFF, sizeof cards[slot].unsaved);
  return memcard_flush(slot);
}

// Carries the images in memory over to the new directory, replacing card files already there. The
// result is 0 even if a save fails; the slot keeps the error.
int memcard_rebind_dir(const char *dir) {
  if (!dir || !*dir) return -1;
  make_dirs(dir);
  for (int slot = 0; slot < 2; ++slot) {
    MemcardSlot &c = cards[slot];
    if (!c.present && !c.path[0]) continue;
    char path[MEMCARD_PATH_MAX + 32];
    std::snprintf(path, sizeof path, "%s/card%d.mcd", dir, slot + 1);
    if (!set_path(c.path, path)) continue;
    // The new file holds none of this image yet, so all sectors count as unsaved and the flush
    // really writes.
    c.dirty = 1;
    std::memset(c.unsaved, 0xFF, sizeof c.unsaved);
    memcard_flush(slot);
  }
  return 0;
}

// Changes paths alone; null or empty keeps the old one. A dirty slot flushed afterwards writes to
// the new path, while memcard_reload_bound loads from it.
int memcard_rebind_paths(const char *path1, const char *path2) {
  if (path1 && *path1) set_path(cards[0].path, path1);
  if (path2 && *path2) set_path(cards[1].path, path2);
  return 0;
}

// An empty path unbinds the slot and drops unsaved changes. Otherwise the path is stored and its
// parent directory made, but the file is neither read nor written.
int memcard_rebind_path(int slot, const char *path) {
  if (!valid_slot(slot)) return -1;
  MemcardSlot &c = cards[slot];
  if (!path || !*path) {
    c.path[0] = 0;
    c.present = c.dirty = 0;
    std::memset(c.unsaved, 0, sizeof c.unsaved);
    return 0;
  }
  if (!set_path(c.path, path)) return -1;
  char parent[MEMCARD_PATH_MAX];
  std::memcpy(parent, c.path, sizeof parent);
  char *sep = nullptr;
  for (char *p = parent; *p; ++p)
    if (*p == '/' || *p == '\\') sep = p;
  // A separator at the very start means the parent is the root, which needs no creating.
  if (sep && sep != parent) {
    *sep = 0;
    make_dirs(parent);
  }
  return 0;
}

// Discards unsaved changes in both slots. Unlike bind_slot, it creates nothing for a missing file:
// the slot becomes empty, keeps its path and logs no error.
int memcard_reload_bound(void) {
  for (int slot = 0; slot < 2; ++slot) {
    MemcardSlot &c = cards[slot];
    if (c.path[0]) {
      PsxError why;
      const ReadResult r = read_image_file(c.path, c.image, &why);
      c.present = r == ReadResult::ok;
      if (r == ReadResult::error) slot_error(slot, "%s; slot left empty and the file untouched", why.text);
    } else {
      c.present = 0;
    }
    c.dirty = 0;
    std::memset(c.unsaved, 0, sizeof c.unsaved);
  }
  return 0;
}

int memcard_debug_info(int slot, const char **path, u8 *first_two, int *present, int *dirty) {
  if (!valid_slot(slot)) return -1;
  if (path) *path = cards[slot].path;
  if (first_two) {
    first_two[0] = cards[slot].image[0];
    first_two[1] = cards[slot].image[1];
  }
  if (present) *present = cards[slot].present;
  if (dirty) *dirty = cards[slot].dirty;
  return 0;
}

u32 memcard_debug_read_buffer(int slot, u32 offset, u32 length, u8 *out) {
  if (!valid_slot(slot) || !cards[slot].present || !out || !length || offset >= MEMCARD_IMAGE_BYTES) return 0;
  // Compares with the space left, so offset + length cannot overflow: offset 131,000 with length
  // 200 gives 72 bytes. The offset test above keeps the subtraction from wrapping.
  const u32 n = length < MEMCARD_IMAGE_BYTES - offset ? length : MEMCARD_IMAGE_BYTES - offset;
  std::memcpy(out, cards[slot].image + offset, n);
  return n;
}

const char *memcard_slot_error(int slot) { return valid_slot(slot) ? cards[slot].error : ""; }

// `path` and `why` are filled in for a clean slot too, and point into the slot's own storage, so
// they change with it.
int memcard_unsaved_sectors(int slot, const char **path, const char **why) {
  if (!valid_slot(slot)) return 0;
  const MemcardSlot &c = cards[slot];
  if (path) *path = c.path;
  if (why) *why = c.save_why;
  if (!c.dirty) return 0;
  int n = 0;
  // After an import or a directory change all 128 bytes are 0xFF, which counts to 1,024.
  for (u8 bits : c.unsaved) n += __builtin_popcount(bits);
  return n;
}

}  // extern "C"
