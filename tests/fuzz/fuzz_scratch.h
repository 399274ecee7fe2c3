// The scratch folder of a harness whose reader takes a path: one per process,
// removed at exit. Inputs are written byte for byte; a reader must leave the
// file it was given as it was, which expect_unchanged checks.
#ifndef MORV_TESTS_FUZZ_FUZZ_SCRATCH_H
#define MORV_TESTS_FUZZ_FUZZ_SCRATCH_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/config/temp_files.h"

inline const TempDir &fuzz_scratch() {
  static const TempDir dir;
  return dir;
}

// A fresh file each time: truncating one in place makes some file systems
// flush it on close, which costs more than the read under test.
inline std::filesystem::path fuzz_write(const std::filesystem::path &rel, const std::string &bytes) {
  std::error_code ec;
  std::filesystem::remove(fuzz_scratch() / rel, ec);
  return fuzz_scratch().write(rel, bytes);
}

inline std::filesystem::path fuzz_write(const std::filesystem::path &rel, const uint8_t *data, size_t size) {
  return fuzz_write(rel, std::string(reinterpret_cast<const char *>(data), size));
}

inline void fuzz_expect_unchanged(const std::filesystem::path &path, const uint8_t *data, size_t size) {
  if (read_file(path) == std::string(reinterpret_cast<const char *>(data), size)) return;
  std::fprintf(stderr, "%s: the reader changed the file it was given\n", path.c_str());
  std::abort();
}

#endif
