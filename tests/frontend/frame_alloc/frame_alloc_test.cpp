// No heap allocation per frame in the run loop: the program's own start-up
// runs the demo disc in a child of the test (again and again: one run has
// about 200 frames), whose operator new counts the main thread's
// allocations per frame. Frames from the 40th (past the start-up and the
// game's load from disc, which allocate once) to the one before the last of
// each run (whose tail holds the exit) are counted until 600 frames of guest
// run, VBlank host routine and, in a window, the present are seen.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "frontend/psx_main.h"
#include "frontend/vblank_host.h"
#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kFirst = 40, kFrames = 600, kMaxFrame = 4096;

bool s_counting;
pthread_t s_main;
uint64_t s_per_frame[kMaxFrame];  // allocations while the frame count had that value

void note() {
  if (!s_counting || !pthread_equal(pthread_self(), s_main)) return;
  const uint64_t frame = vblank_host_frame_count();
  if (frame < kMaxFrame) s_per_frame[frame]++;
}

void *allocate(size_t n) {
  note();
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void *allocate_aligned(size_t n, std::align_val_t a) {
  note();
  void *p = nullptr;
  if (posix_memalign(&p, size_t(a) < sizeof(void *) ? sizeof(void *) : size_t(a), n ? n : 1) == 0) return p;
  throw std::bad_alloc();
}

struct Counts {
  int status = -1;
  uint64_t allocations = 0, allocation_frame = 0, frames = 0;  // frames counted
};

// Runs the program in a child; its status and what it counted.
Counts run_child(const std::vector<std::string> &words, const std::vector<std::string> &env) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    for (const std::string &kv : env) putenv(const_cast<char *>(kv.c_str()));
    std::vector<std::string> args = words;
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    s_main = pthread_self();
    Counts c;
    while (c.frames < kFrames) {
      for (uint64_t &n : s_per_frame) n = 0;
      s_counting = true;
      c.status = psx_main(int(args.size()), argv.data());
      s_counting = false;
      const uint64_t last = vblank_host_frame_count();
      if (c.status != 0 || last < kFirst + 2 || last >= kMaxFrame) break;
      for (uint64_t f = kFirst; f + 1 < last; f++, c.frames++) {
        c.allocations += s_per_frame[f];
        if (s_per_frame[f]) c.allocation_frame = f;
      }
    }
    (void)!write(fds[1], &c, sizeof c);
    _exit(0);
  }
  close(fds[1]);
  Counts c;
  if (read(fds[0], &c, sizeof c) != ssize_t(sizeof c)) c.status = -2;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return c;
}

// A scratch install: the program's path (only its directory counts) and
// the shipped BIOS beside it.
class FrameAlloc : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(t / "bios");
    fs::create_symlink(SHIPPED_BIOS, t / "bios" / "OpenBIOS.BIN");
  }
  std::vector<std::string> args() const { return {(t / "morvathen").string(), "--disc", DEMO_DISC}; }
  TempDir t;
};

TEST_F(FrameAlloc, HeadlessRunLoopAllocatesNothingPerFrame) {
  std::vector<std::string> a = args();
  a.push_back("--headless");
  const Counts c = run_child(a, {});
  ASSERT_EQ(c.status, 0);
  ASSERT_GE(c.frames, kFrames);
  EXPECT_EQ(c.allocations, 0u) << "the last at frame " << c.allocation_frame;
}

TEST_F(FrameAlloc, WindowedRunLoopAllocatesNothingPerFrame) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  XvfbServer server;
  ASSERT_TRUE(server.start(xvfb));
  // The software renderer: what a GL driver allocates for itself (llvmpipe
  // compiles its shaders with LLVM) is not the run loop's.
  std::vector<std::string> a = args();
  a.insert(a.end(), {"--renderer", "software"});
  const Counts c = run_child(a, {"DISPLAY=" + server.display(), "PSX_HEADLESS=", "PSX_NO_LAUNCHER=1"});
  ASSERT_EQ(c.status, 0);
  ASSERT_GE(c.frames, kFrames);
  EXPECT_EQ(c.allocations, 0u) << "the last at frame " << c.allocation_frame;
}

}  // namespace

void *operator new(size_t n) { return allocate(n); }
void *operator new[](size_t n) { return allocate(n); }
void *operator new(size_t n, const std::nothrow_t &) noexcept {
  note();
  return std::malloc(n ? n : 1);
}
void *operator new[](size_t n, const std::nothrow_t &) noexcept {
  note();
  return std::malloc(n ? n : 1);
}
void *operator new(size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void *operator new[](size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t, std::align_val_t) noexcept { std::free(p); }
