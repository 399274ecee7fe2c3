// PS-X EXE images: header checks, the text copy, the analysis-guard record
// and the narrowing to a configured text size.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/ps1_exe_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> buffer(data, data + size);
  std::string error;
  std::optional<Morvathen::PS1Executable> exe = Morvathen::PS1ExeParser::parse_buffer(buffer, error);
  if (!exe) return 0;
  exe->validate(error);
  Morvathen::decode_analysis_guard_bytes(exe->header, exe->header.text_size());
  const uint32_t size_word = exe->header.text_size();
  for (uint32_t bound : {size_word, size_word & ~0x7FFu, (size_word + 0x7FFu) & ~0x7FFu, 0x800u, 0xFFFFF800u})
    if (bound) {
      Morvathen::PS1Executable copy = *exe;
      Morvathen::apply_static_analysis_bound(copy, bound, error);
    }
  return 0;
}
