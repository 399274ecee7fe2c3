/*
 * Replaces a file by filling a temporary sibling, syncing it and renaming it over the target. Both
 * public functions call write_with_mode and differ only in the permissions they ask for. The order
 * of steps matters: permissions are set before content is written, and content is synced before
 * the rename exposes it.
 */
#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace MorvathenV4 {
namespace {

std::atomic<unsigned> s_temp_counter{0};

void set_error(std::string *error, const std::string &what, const std::filesystem::path &p, int err) {
  if (error) *error = what + " " + p.string() + ": " + std::strerror(err);
}

// Opens a fresh temporary file beside `path`; mode 0666 lets the umask decide
// the permissions like for any other file the program creates.
int open_temp(const std::filesystem::path &path, std::filesystem::path &temp, mode_t mode) {
  // A sibling is on the target's file system as a rule, which rename needs. A bare name such as
  // "a.txt" has no parent and uses ".".
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = dir / ("." + path.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
                  std::to_string(s_temp_counter.fetch_add(1)));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    // Only a name collision is retried, each time with a new counter value; other errors return at
    // once with errno set.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool write_with_mode(const std::filesystem::path &path, std::string_view content, std::string *error,
                     bool owner_only) {
  std::filesystem::path temp;
  const int fd = open_temp(path, temp, owner_only ? 0600 : 0666);
  if (fd < 0) {
    set_error(error, "cannot create a temporary file for", path, errno);
    return false;
  }
  struct stat old_file;
  if (owner_only)
    (void)::fchmod(fd, 0600);  // whatever the umask
  else if (::stat(path.c_str(), &old_file) == 0)
    (void)::fchmod(fd, old_file.st_mode & 07777);  // keep its permissions
  const char *p = content.data();
  size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so EIO stands in. The code is saved before close and
    // unlink can change it.
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(temp.c_str());
      set_error(error, "cannot write", path, err);
      return false;
    }
    // A write may be short: 4096 of 10000 bytes leaves 5904 for the next pass.
    p += n;
    left -= size_t(n);
  }
  const int sync_err = ::fsync(fd) != 0 ? errno : 0;
  // Closed even after a failed sync, whose error is the one reported.
  const int close_err = ::close(fd) != 0 ? errno : 0;
  if (sync_err || close_err) {
    const int err = sync_err ? sync_err : close_err;
    ::unlink(temp.c_str());
    set_error(error, "cannot flush", path, err);
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    set_error(error, "cannot replace", path, err);
    return false;
  }
  return true;
}

}  // namespace

bool write_file_atomically(const std::filesystem::path &path, std::string_view content, std::string *error) {
  return write_with_mode(path, content, error, false);
}

bool write_private_file_atomically(const std::filesystem::path &path, std::string_view content,
                                   std::string *error) {
  return write_with_mode(path, content, error, true);
}

}  // namespace MorvathenV4
