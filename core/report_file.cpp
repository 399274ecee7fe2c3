/*
 * Writes a report to a temporary file beside its target and renames it into place only after every
 * byte is written and the file closed. The first error is kept, the temporary removed and the
 * failure flagged for the rest of the run. Paths come from fixed static buffers, without heap
 * allocation here.
 */
#include "core/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

char s_dir[1024];
char s_path[1200];
char s_failed_name[64]; /* the last report whose failure was said */
volatile int s_failed;

void say(const char *path, int err) {
  char line[1400];
  const int n =
      std::snprintf(line, sizeof line, "psx: cannot write %s: %s\n", path, err ? std::strerror(err) : "short write");
  // snprintf returns the untruncated length, so a cut line writes only the 1399 characters the
  // buffer holds.
  if (n > 0) (void)!write(2, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

}  // namespace

extern "C" void psx_report_set_dir(const char *dir) {
  std::snprintf(s_dir, sizeof s_dir, "%s", dir ? dir : "");
}

extern "C" const char *psx_report_path(const char *name) {
  if (s_dir[0])
    std::snprintf(s_path, sizeof s_path, "%s/%s", s_dir, name);
  else
    std::snprintf(s_path, sizeof s_path, "%s", name);
  return s_path;
}

extern "C" int psx_report_write(const char *name, const char *data, size_t len) {
  char path[sizeof s_path], tmp[sizeof s_path + 32];
  // Copied because the next psx_report_path call overwrites the shared buffer.
  std::snprintf(path, sizeof path, "%s", psx_report_path(name));
  /* Runs from one install write beside each other: each has its own temp. */
  std::snprintf(tmp, sizeof tmp, "%s.%ld.tmp", path, long(getpid()));
  int err = 0;
  const int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    err = errno;
  } else {
    while (len > 0) {
      const ssize_t w = write(fd, data, len);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // A write of zero bytes sets no errno, so it is treated as a full disk.
        err = w < 0 ? errno : ENOSPC;
        break;
      }
      data += w;
      len -= size_t(w);
    }
    if (close(fd) != 0 && !err) err = errno;
    if (!err && rename(tmp, path) != 0) err = errno;
    if (err) unlink(tmp);
  }
  if (!err) return 0;
  s_failed = 1;
  // Only the latest failed name is kept, so repeated failures of one report are said once.
  if (std::strncmp(s_failed_name, name, sizeof s_failed_name) != 0) {
    std::snprintf(s_failed_name, sizeof s_failed_name, "%s", name);
    say(path, err);
  }
  return -1;
}

extern "C" int psx_report_write_failed(void) {
  return s_failed;
}
