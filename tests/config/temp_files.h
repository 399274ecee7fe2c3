// A scratch directory for tests that need real files, removed afterwards.
#ifndef MORV_TESTS_CONFIG_TEMP_FILES_H
#define MORV_TESTS_CONFIG_TEMP_FILES_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morv_test_XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &path() const { return root_; }
  std::filesystem::path operator/(const std::filesystem::path &rel) const { return root_ / rel; }

  // Writes `content` byte for byte, creating parent directories.
  std::filesystem::path write(const std::filesystem::path &rel, const std::string &content) const {
    const std::filesystem::path p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  std::filesystem::path root_;
};

inline std::string read_file(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The message of the std::exception that `f` throws, or "<no exception>".
template <class F>
std::string thrown_message(F f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "<no exception>";
}

// Runs `f` with the working directory set to `dir`.
template <class F>
void in_dir(const std::filesystem::path &dir, F f) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  f();
  std::filesystem::current_path(cwd);
}

#endif
