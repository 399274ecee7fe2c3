/*
 * Keeps a player id and its secret as one line of a private file and reads them back. The path
 * call builds a name that the other three can take, and each of the four reports 0 or -1. Write
 * refuses what read would cut or split wrongly, so a stored pair comes back whole if the caller's
 * buffers are large enough.
 */
#include "net/vosk_secret_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "util/atomic_file.h"
#include "config/user_state_dir.h"

namespace {

// Holds the longest line that write accepts: 63 + 1 + 95 + 1 = 160 bytes.
constexpr size_t kMaxLine = 167;
constexpr size_t kMaxId = 63;
constexpr size_t kMaxSecret = 95;

// cap must be at least 1, or cap - 1 wraps. With limit 63, a cap of 64 keeps 63 characters and a
// cap of 16 keeps 15, plus the closing zero.
void copy_cut(char *dst, size_t cap, const char *src, size_t n, size_t limit) {
  if (n > limit) n = limit;
  if (n >= cap) n = cap - 1;
  memcpy(dst, src, n);
  dst[n] = 0;
}

}  // namespace

extern "C" {

int vosk_secret_file_path(char *out, size_t cap) {
  if (!out || !cap) return -1;
  const std::filesystem::path dir = MorvathenV4::user_state_dir();
  if (dir.empty()) return -1;
  const std::string path = (dir / VOSK_SECRET_FILE_NAME).string();
  if (path.size() >= cap) return -1;
  memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

int vosk_secret_file_write(const char *path, const char *player_id, const char *secret) {
  if (!path || !*path || !player_id || !*player_id || !secret || !*secret) return -1;
  /* The line format has no room for blanks or line ends inside a field. */
  if (strpbrk(player_id, " \r\n") || strpbrk(secret, "\r\n") || strlen(player_id) > kMaxId ||
      strlen(secret) > kMaxSecret)
    return -1;
  const std::filesystem::path p(path);
  if (p.has_parent_path() && !MorvathenV4::make_private_dirs(p.parent_path())) return -1;
  const std::string line = std::string(player_id) + " " + secret + "\n";
  return MorvathenV4::write_private_file_atomically(p, line) ? 0 : -1;
}

int vosk_secret_file_read(const char *path, char *player_id, size_t id_cap, char *secret, size_t secret_cap) {
  if (!path || !player_id || !id_cap || !secret || !secret_cap) return -1;
  // Emptied first, so a failed open or split leaves two empty strings instead of old contents.
  player_id[0] = 0;
  secret[0] = 0;
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  // Asked of the open descriptor, so the answer holds for the very file that is read below.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  if (st.st_mode & 077) (void)fchmod(fd, st.st_mode & 0700);
  char buf[kMaxLine + 1];
  size_t got = 0;
  while (got < kMaxLine) {
    const ssize_t n = ::read(fd, buf + got, kMaxLine - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += (size_t)n;
  }
  ::close(fd);
  buf[got] = 0;
  buf[strcspn(buf, "\r\n")] = 0;
  const char *blank = strchr(buf, ' ');
  // Refuses a line without a blank, with an empty id or with an empty secret; later blanks belong
  // to the secret.
  if (!blank || blank == buf || !blank[1]) return -1;
  copy_cut(player_id, id_cap, buf, (size_t)(blank - buf), kMaxId);
  copy_cut(secret, secret_cap, blank + 1, strlen(blank + 1), kMaxSecret);
  return 0;
}

int vosk_secret_file_remove(const char *path) {
  if (!path || !*path) return -1;
  return ::unlink(path) == 0 || errno == ENOENT ? 0 : -1;
}

}  // extern "C"
