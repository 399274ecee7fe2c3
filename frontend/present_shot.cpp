/*
 * Passes one screenshot path to the presenter under a mutex and the result back through two
 * atomics. Taking a request clears it before the file is written, so one queued during the write
 * waits for a later service call. Whoever takes a request must finish with present_shot_done, or
 * the sequence number that marks completion does not move.
 */
#include "frontend/present_shot.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "frontend/host_warning.h"
#include "util/png_write.h"
#include "util/psx_log.h"

namespace fs = std::filesystem;

namespace {

std::mutex s_present_shot_mtx;
bool s_present_shot_pending;
char s_present_shot_path[PRESENT_SHOT_PATH_MAX];
std::atomic<uint32_t> s_present_shot_seq{0};
std::atomic<int> s_present_shot_ok{0};
std::string s_dir = "screenshots";

/* A relative name with no ".." component, below the directory. */
bool confined(const char *path) {
  const fs::path p(path);
  // "a/b.png" passes; "/b.png" and "a/" (no file name) do not. The root name test catches a
  // Windows name such as "C:b.png", which is relative yet leaves the directory.
  if (p.empty() || p.is_absolute() || p.has_root_name() || !p.has_filename()) return false;
  for (const fs::path &part : p)
    if (part == "..") return false;
  return true;
}

bool write_rgb(const char *path, const uint32_t *argb, int width, int height, int stride) {
  std::vector<uint8_t> rgb;
  try {
    rgb.resize(size_t(width) * size_t(height) * 3);
  } catch (const std::bad_alloc &) {
    psx_log(PSX_LOG_ERROR, "morvathen: cannot write %s: out of memory\n", path);
    return false;
  }
  for (int y = 0; y < height; y++) {
    const uint32_t *row = argb + size_t(y) * size_t(stride);
    uint8_t *o = rgb.data() + size_t(y) * size_t(width) * 3;
    for (int x = 0; x < width; x++) {
      // Alpha is dropped and the order becomes red, green, blue: 0xFF102030 is stored as 10, 20,
      // 30 in hex.
      o[3 * x] = uint8_t(row[x] >> 16);
      o[3 * x + 1] = uint8_t(row[x] >> 8);
      o[3 * x + 2] = uint8_t(row[x]);
    }
  }
  std::error_code ec;
  const fs::path parent = fs::path(path).parent_path();
  // With `ec` a failure here does not throw; the PNG write that follows decides the result.
  if (!parent.empty()) fs::create_directories(parent, ec);
  std::string err;
  if (png_write_rgb(path, rgb.data(), width, height, &err)) return true;
  psx_log(PSX_LOG_ERROR, "morvathen: screenshot failed: %s\n", err.c_str());
  return false;
}

}  // namespace

extern "C" {

void present_shot_set_dir(const char *dir) {
  std::lock_guard<std::mutex> lock(s_present_shot_mtx);
  s_dir = dir && *dir ? dir : "screenshots";
}

int present_shot_request(const char *path) {
  if (!path || !*path || g_headless || !confined(path)) return 0;
  std::lock_guard<std::mutex> lock(s_present_shot_mtx);
  const std::string full = (fs::path(s_dir) / path).string();
  // The longest path that fits has 511 characters, leaving one byte for the terminator.
  if (full.size() >= PRESENT_SHOT_PATH_MAX) return 0;  // a shortened name would be another file
  std::memcpy(s_present_shot_path, full.c_str(), full.size() + 1);
  s_present_shot_pending = true;
  return 1;
}

int present_shot_take(char *buffer, size_t size) {
  if (!buffer || size < 1) return 0;
  std::lock_guard<std::mutex> lock(s_present_shot_mtx);
  if (!s_present_shot_pending) return 0;
  std::snprintf(buffer, size, "%s", s_present_shot_path);
  s_present_shot_pending = false;
  return 1;
}

int present_shot_pending(void) {
  std::lock_guard<std::mutex> lock(s_present_shot_mtx);
  return s_present_shot_pending ? 1 : 0;
}

void present_shot_done(int ok) {
  s_present_shot_ok.store(ok != 0 ? 1 : 0, std::memory_order_relaxed);
  // The release pairs with the acquire in present_shot_seq: a thread that sees the new number and
  // then reads the flag gets this attempt's result or a newer one. Reading the flag first loses
  // that.
  s_present_shot_seq.fetch_add(1, std::memory_order_release);
}

uint32_t present_shot_seq(void) { return s_present_shot_seq.load(std::memory_order_acquire); }

int present_shot_ok(void) { return s_present_shot_ok.load(std::memory_order_relaxed); }

int present_shot_service(const uint32_t *argb, int width, int height, int stride) {
  char path[PRESENT_SHOT_PATH_MAX];
  if (!present_shot_take(path, sizeof path)) return 0;
  // A stride below the width would make each row run into the next. A rejected picture still goes
  // on to present_shot_done, so the requester is not left waiting.
  const bool ok = argb && width > 0 && height > 0 && stride >= width && write_rgb(path, argb, width, height, stride);
  present_shot_done(ok);
  return 1;
}

}  // extern "C"
