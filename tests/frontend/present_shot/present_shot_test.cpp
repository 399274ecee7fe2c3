// Screenshot requests and their PNG files, decoded with libpng.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "frontend/host_warning.h"
#include "util/png_write.h"
#include "frontend/present_shot.h"
#include "tests/config/temp_files.h"
#include "tests/unprivileged.h"

namespace fs = std::filesystem;

namespace {

// The file decoded by libpng to 8-bit RGB; empty when it is no PNG.
std::vector<uint8_t> decode(const fs::path &p, int &w, int &h) {
  // libpng's simplified reader rejects an image whose version field is unset, so this comes before
  // the first call.
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, p.c_str())) return {};
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which sizes the buffer from it: 3x2 in RGB gives 18 bytes.
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) {
    png_image_free(&img);
    return {};
  }
  // Written on success only, so a failed decode leaves the caller's zeros in place.
  w = int(img.width);
  h = int(img.height);
  return px;
}

// The fixed seed gives the same bytes on each run, and random bytes barely compress, which the
// size-limit test relies on to get past its limit.
std::vector<uint8_t> noise(size_t n) {
  std::mt19937 rng(7);
  std::vector<uint8_t> v(n);
  for (uint8_t &b : v) b = uint8_t(rng());
  return v;
}

// Counts through subfolders and skips directories, so a leftover temporary raises the number
// wherever it lies below dir.
size_t files_in(const fs::path &dir) {
  size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) n++;
  return n;
}

// Gives each test an empty request queue and a screenshot directory of its own. The queue,
// directory and g_headless are process-wide, so whatever one test leaves would otherwise reach the
// next.
class PresentShot : public ::testing::Test {
 protected:
  void SetUp() override {
    g_headless = 0;
    char drain[PRESENT_SHOT_PATH_MAX];
    // Takes until nothing is left, since a test such as TakeNeedsABuffer ends with its request
    // still pending.
    while (present_shot_take(drain, sizeof drain)) {
    }
    present_shot_set_dir(dir.path().c_str());
  }
  void TearDown() override { present_shot_set_dir(nullptr); }
  TempDir dir;
};

}  // namespace

TEST(PngWrite, DecodesToThePixelsGiven) {
  TempDir t;
  // Odd widths give rows of 9 and 1923 bytes, neither a multiple of four, so a writer that padded
  // its rows would show up as shifted pixels.
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {3, 2}, {641, 480}};
  for (const auto &s : sizes) {
    const std::vector<uint8_t> rgb = noise(size_t(s.w) * s.h * 3);
    const fs::path p = t / ("n" + std::to_string(s.w) + ".png");
    std::string err;
    ASSERT_TRUE(png_write_rgb(p.c_str(), rgb.data(), s.w, s.h, &err)) << err;
    int w = 0, h = 0;
    EXPECT_EQ(decode(p, w, h), rgb) << s.w << "x" << s.h;
    EXPECT_EQ(w, s.w);
    EXPECT_EQ(h, s.h);
  }
  EXPECT_EQ(files_in(t.path()), 3u);  // no temporary left
}

TEST(PngWrite, CompressesAPlainFrame) {
  TempDir t;
  const int w = 1920, h = 1080;
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  // i / 3 / w is the row and the mask keeps bits 4 to 7, so the grey changes every 16 rows and
  // repeats after 256: row 20 gives 16, row 300 gives 32.
  for (size_t i = 0; i < rgb.size(); i++) rgb[i] = uint8_t((i / 3 / w) & 0xF0);  // bands
  const fs::path p = t / "big.png";
  ASSERT_TRUE(png_write_rgb(p.c_str(), rgb.data(), w, h, nullptr));
  // The raw frame is 6,220,800 bytes, so the file must stay below 311,040.
  EXPECT_LT(fs::file_size(p), rgb.size() / 20);
  int dw = 0, dh = 0;
  EXPECT_EQ(decode(p, dw, dh), rgb);
}

TEST(PngWrite, RefusesBadArguments) {
  TempDir t;
  const uint8_t px[3] = {1, 2, 3};
  const fs::path p = t / "x.png";
  std::string err;
  EXPECT_FALSE(png_write_rgb(nullptr, px, 1, 1, &err));
  EXPECT_FALSE(png_write_rgb("", px, 1, 1, &err));
  EXPECT_FALSE(png_write_rgb(p.c_str(), nullptr, 1, 1, &err));
  EXPECT_FALSE(png_write_rgb(p.c_str(), px, 0, 1, &err));
  EXPECT_FALSE(png_write_rgb(p.c_str(), px, 1, -1, &err));
  EXPECT_FALSE(fs::exists(p));
}

// A file size limit stands in for a full disk: the write fails, the error
// names the file and neither the file nor a temporary remains.
TEST(PngWrite, FullDiskLeavesNoFile) {
  TempDir t;
  const fs::path p = t / "full.png";
  const std::vector<uint8_t> rgb = noise(size_t(128) * 128 * 3);
  // The size limit and the ignored signal cannot be undone cleanly in the test process, so a child
  // takes them and reports through its exit status.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default SIGXFSZ kills the process at the limit; ignored, the write returns an error that
    // the writer has to handle.
    signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes against 49,152 bytes of noise, so the limit is hit however well the writer
    // compresses.
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::string err;
    const bool ok = png_write_rgb(p.c_str(), rgb.data(), 128, 128, &err);
    // _exit skips destructors and exit handlers, so the child neither removes the parent's TempDir
    // nor runs the test program's own shutdown.
    _exit(!ok && err.find(p.string()) != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(files_in(t.path()), 0u);
}

TEST(PngWrite, KeepsTheOldFileWhenTheDirectoryIsReadOnly) {
  // Root ignores permission bits, so the read-only folder has an effect only without privileges.
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    const fs::path p = t.write("ro/old.png", "old");
    fs::permissions(t / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const uint8_t px[3] = {9, 9, 9};
    std::string err;
    EXPECT_FALSE(png_write_rgb(p.c_str(), px, 1, 1, &err));
    EXPECT_NE(err.find("old.png"), std::string::npos) << err;
    // Write permission comes back before the checks so that the folder's contents can be deleted
    // afterwards.
    fs::permissions(t / "ro", fs::perms::owner_all);
    EXPECT_EQ(read_file(p), "old");
    EXPECT_EQ(files_in(t / "ro"), 1u);
  }));
}

TEST_F(PresentShot, RequestsOutsideTheDirectoryAreRefused) {
  // With its terminating zero this name is one byte too long for a PRESENT_SHOT_PATH_MAX buffer,
  // even before the directory is added.
  const std::string long_name(PRESENT_SHOT_PATH_MAX, 'a');
  const struct {
    const char *path;
    int queued;
  } cases[] = {
      {"a.png", 1},       {"sub/b.png", 1},   {"./c.png", 1},       {nullptr, 0},       {"", 0},
      {"../a.png", 0},    {"sub/../../a.png", 0}, {"sub/..", 0},    {"..", 0},          {"/tmp/a.png", 0},
      {"sub/", 0},        {long_name.c_str(), 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(present_shot_request(c.path), c.queued) << (c.path ? c.path : "(null)");
    char got[PRESENT_SHOT_PATH_MAX];
    // Shows that a refused request queued nothing, and empties the queue for the next case.
    EXPECT_EQ(present_shot_take(got, sizeof got), c.queued);
    if (c.queued) {
      EXPECT_EQ(fs::path(got), dir / c.path);
    }
  }
}

TEST_F(PresentShot, HeadlessRefuses) {
  g_headless = 1;
  EXPECT_EQ(present_shot_request("a.png"), 0);
  EXPECT_EQ(present_shot_pending(), 0);
  g_headless = 0;
}

TEST_F(PresentShot, TakeNeedsABuffer) {
  ASSERT_EQ(present_shot_request("a.png"), 1);
  EXPECT_EQ(present_shot_take(nullptr, 10), 0);
  char b[4];
  EXPECT_EQ(present_shot_take(b, 0), 0);
  // The refused takes must not consume the request.
  EXPECT_EQ(present_shot_pending(), 1);
}

// Two requests before a present: the second is written, the sequence moves once.
TEST_F(PresentShot, TheLaterRequestIsWrittenOnce) {
  // With stride 3 the picture is entries 0, 1, 3 and 4. Entry 3 has alpha 0 yet its colour is
  // expected in full, so alpha is dropped, not blended.
  const uint32_t argb[6] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0x00A0B0C0u, 0xFFFFFFFFu, 0xFF000000u};
  // The counter runs on across tests, so only its change can be checked.
  const uint32_t seq = present_shot_seq();
  ASSERT_EQ(present_shot_request("first.png"), 1);
  ASSERT_EQ(present_shot_request("shots/second.png"), 1);
  // Rows of 2 pixels, stride 3: the third pixel of each row is padding.
  EXPECT_EQ(present_shot_service(argb, 2, 2, 3), 1);
  EXPECT_EQ(present_shot_service(argb, 2, 2, 3), 0);  // nothing pending
  EXPECT_EQ(present_shot_seq(), seq + 1);
  EXPECT_EQ(present_shot_ok(), 1);
  EXPECT_FALSE(fs::exists(dir / "first.png"));
  int w = 0, h = 0;
  const std::vector<uint8_t> want = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xA0, 0xB0, 0xC0, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(decode(dir / "shots/second.png", w, h), want);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
}

TEST_F(PresentShot, FailedAttemptsCompleteWithOkZero) {
  const uint32_t px = 0xFF112233u;
  // Good shot first so the flag has something to flip from.
  ASSERT_EQ(present_shot_request("ok.png"), 1);
  ASSERT_EQ(present_shot_service(&px, 1, 1, 1), 1);
  ASSERT_EQ(present_shot_ok(), 1);
  // No picture read back.
  uint32_t seq = present_shot_seq();
  ASSERT_EQ(present_shot_request("none.png"), 1);
  // The result 1 means that a request was completed, not that a file was written; present_shot_ok
  // tells the two apart.
  EXPECT_EQ(present_shot_service(nullptr, 0, 0, 0), 1);
  EXPECT_EQ(present_shot_seq(), seq + 1);
  EXPECT_EQ(present_shot_ok(), 0);
  EXPECT_FALSE(fs::exists(dir / "none.png"));
  // A name whose directory cannot be made: a plain file is in the way.
  dir.write("blocked", "x");
  seq = present_shot_seq();
  // The name itself is acceptable, so the request is queued and the failure appears only when it
  // is serviced.
  ASSERT_EQ(present_shot_request("blocked/a.png"), 1);
  EXPECT_EQ(present_shot_service(&px, 1, 1, 1), 1);
  EXPECT_EQ(present_shot_seq(), seq + 1);
  EXPECT_EQ(present_shot_ok(), 0);
}
