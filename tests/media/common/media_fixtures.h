// Shared helpers of the disc media tests: scratch folders, files, running
// the real tools (genisoimage, xorriso, chdman, sox, our psxdisc) and
// reading raw BIN sectors without going through the reader under test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace media_test {

namespace fs = std::filesystem;

inline const std::string kPsxdisc = std::string(MORV_BINARY_DIR) + "/tools/psxdisc";

// A fresh folder under the build tree, removed when the test ends.
class TempDir {
 public:
  TempDir() {
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(t ? t->test_suite_name() : "x") + "_" + (t ? t->name() : "y");
    for (char &c : name)
      if (c == '/') c = '_';
    path_ = fs::path(MORV_BINARY_DIR) / "tests" / "media_tmp" / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path &path() const { return path_; }
  std::string operator/(const std::string &name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

inline int run(const std::string &cmd, std::string *out = nullptr) {
  FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[512];
  std::string text;
  while (fgets(buf, sizeof buf, p)) text += buf;
  const int st = pclose(p);
  if (out) *out = text;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

inline std::string q(const std::string &s) {
  return "'" + s + "'";
}

inline std::vector<uint8_t> slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void spit(const std::string &path, const std::vector<uint8_t> &bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

inline void spit_text(const std::string &path, const std::string &text) {
  spit(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> pattern(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto &b : v) b = uint8_t(rng());
  return v;
}

// Compressible but not trivial content: numbered text lines.
inline std::vector<uint8_t> text_lines(std::size_t n, unsigned seed) {
  std::string s;
  std::mt19937 rng(seed);
  while (s.size() < n) s += "line " + std::to_string(rng() % 100000) + " of a disc fixture\n";
  s.resize(n);
  return {s.begin(), s.end()};
}

// A small tree: SYSTEM.CNF, an executable-sized file, nested folders, a file
// spanning many sectors and an empty one.
inline void make_tree(const fs::path &root) {
  spit_text((root / "SYSTEM.CNF").string(),
            "BOOT = cdrom:\\SLUS_007.43;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n");
  spit((root / "SLUS_007.43").string(), pattern(6144, 1));
  spit((root / "DATA" / "LEVEL1" / "MAP.BIN").string(), pattern(70000, 2));
  spit((root / "DATA" / "TEXT.TXT").string(), text_lines(50000, 3));
  spit((root / "DATA" / "EMPTY.DAT").string(), {});
  spit((root / "README.TXT").string(), text_lines(1000, 4));
}

// One 2,352-byte sector of a BIN file, read directly.
inline std::vector<uint8_t> bin_sector(const std::vector<uint8_t> &bin, uint32_t lba) {
  return {bin.begin() + std::ptrdiff_t(lba) * 2352, bin.begin() + std::ptrdiff_t(lba + 1) * 2352};
}

// A fixture folder shared by the tests of one binary (each runs as its own
// process, possibly in parallel): made once under a lock, and made again
// whenever the disc writer was rebuilt; `make` returns false when it failed.
inline fs::path shared_fixture(const std::string &name, const std::function<bool(const fs::path &)> &make) {
  const fs::path dir = fs::path(MORV_BINARY_DIR) / "tests" / "media_fixtures" / name;
  fs::create_directories(dir.parent_path());
  const std::string lock = dir.string() + ".lock";
  const int fd = ::open(lock.c_str(), O_CREAT | O_RDWR, 0644);
  ::flock(fd, LOCK_EX);
  struct stat st {};
  ::stat(kPsxdisc.c_str(), &st);
  const std::string want = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
  const fs::path stamp = dir / ".made";
  std::ifstream in(stamp);
  const std::string have{std::istreambuf_iterator<char>(in), {}};
  if (have != want) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (make(dir)) std::ofstream(stamp) << want;
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return dir;
}

inline bool have_tool(const char *name) {
  return run(std::string("command -v ") + name) == 0;
}

}  // namespace media_test
