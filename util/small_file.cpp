#include "util/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/psx_log.h"

namespace MorvathenV4 {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

SmallFileRead refuse(std::string &error, const std::string &sentence) {
  error = sentence;
  return SmallFileRead::refused;
}

}  // namespace

int open_regular_file(const std::filesystem::path &path, std::string &error) {
  const std::string name = path.string();
  // O_NONBLOCK: opening a FIFO with no writer returns at once, so it is
  // refused by the type check below rather than hanging here.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    error = "cannot open " + name + ": " + std::strerror(err);
    errno = err;
    return -1;
  }
  struct stat st {};
  const char *why = ::fstat(fd, &st) != 0  ? "cannot be examined"
                    : S_ISDIR(st.st_mode)  ? "it is a directory"
                    : !S_ISREG(st.st_mode) ? "it is not a regular file"
                                           : nullptr;
  if (!why) return fd;
  ::close(fd);
  error = "cannot read " + name + ": " + why;
  errno = EINVAL;
  return -1;
}

std::FILE *open_regular_stream(const std::filesystem::path &path) {
  std::string error;
  const int fd = open_regular_file(path, error);
  if (fd < 0) return nullptr;
  std::FILE *f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

SmallFileRead read_small_file(const std::filesystem::path &path, std::string &text, std::string &error) {
  const std::string name = path.string();
  Fd fd(open_regular_file(path, error));
  if (fd.get() < 0) return errno == ENOENT ? SmallFileRead::missing : SmallFileRead::refused;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return refuse(error, "cannot read " + name + ": " + std::strerror(errno));
  if ((uintmax_t)st.st_size > kMaxSmallFileBytes)
    return refuse(error, "cannot read " + name + ": it is " + std::to_string((uintmax_t)st.st_size) +
                             " bytes; configuration files are limited to 1 MiB");
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(error, "cannot read " + name + ": " + std::strerror(errno));
    if (n == 0) break;
    bytes.append(buffer, (size_t)n);
    if (bytes.size() > kMaxSmallFileBytes)  // grew while read
      return refuse(error, "cannot read " + name + ": it grew past 1 MiB while read");
  }
  text = std::move(bytes);
  return SmallFileRead::ok;
}

std::vector<std::string> ini_text_lines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    const size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
    lines.emplace_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

std::vector<std::string> read_ini_lines(const std::filesystem::path &path, const char *tag, SmallFileRead *status) {
  std::string text, error;
  const SmallFileRead read = read_small_file(path, text, error);
  if (status) *status = read;
  if (read == SmallFileRead::refused) psx_log(PSX_LOG_WARN, "[%s] %s\n", tag ? tag : "Config", error.c_str());
  return read == SmallFileRead::ok ? ini_text_lines(text) : std::vector<std::string>{};
}

void report_ini_line(const char *tag, const std::string &path, int line_no, std::string_view why,
                     std::string_view line) {
  std::string shown;
  for (const char c : line.substr(0, 120)) shown += (unsigned char)c < 0x20 || c == 0x7F ? '?' : c;
  psx_log(PSX_LOG_WARN, "[%s] %s:%d: %.*s, line left as it is: %s\n", tag ? tag : "Config", path.c_str(), line_no,
          (int)why.size(), why.data(), shown.c_str());
}

bool small_file_replaceable(const std::filesystem::path &path, const char *tag) {
  std::string text, error;
  if (read_small_file(path, text, error) != SmallFileRead::refused) return true;
  psx_log(PSX_LOG_WARN, "[%s] %s; left as it is\n", tag ? tag : "Config", error.c_str());
  return false;
}

}  // namespace MorvathenV4
