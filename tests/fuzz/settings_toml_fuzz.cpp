// "settings.toml": read leniently, never throwing for its content. Whatever
// it keeps must write out in the fixed layout and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/user_settings.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::filesystem::path path = fuzz_write("settings.toml", data, size);
  const MorvathenV4::UserSettings settings = MorvathenV4::load_user_settings(path);
  fuzz_expect_unchanged(path, data, size);
  if (settings.syntax_error || !settings.read_error.empty()) return 0;
  const std::string text = MorvathenV4::format_user_settings(settings);
  const std::filesystem::path again = fuzz_write("again.toml", text);
  const MorvathenV4::UserSettings reread = MorvathenV4::load_user_settings(again);
  if (reread.syntax_error || MorvathenV4::format_user_settings(reread) != text) {
    std::fprintf(stderr, "settings written from a read file do not read back the same:\n%s\n", text.c_str());
    std::abort();
  }
  return 0;
}
