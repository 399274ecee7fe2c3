// PS-X EXE files: a 2,048-byte header followed by the text the BIOS copies to
// guest RAM. The parser checks that an image is loadable and self-consistent
// and reports the first problem as a sentence; it also decodes the optional
// analysis-guard record an outside tool may store in the header's padding.
//
// Header fields (little-endian):
//   0x000  8  "PS-X EXE"          0x028  4  BSS start
//   0x010  4  initial PC           0x02C  4  BSS size (0 = none)
//   0x018  4  text load address    0x030  4  initial stack base (0 = none)
//   0x01C  4  text size            0x7E0  8  "MORVGRD1" when a guard record is present
//                                  0x7E8  4  guard byte count
#ifndef MORV_CONFIG_PS1_EXE_PARSER_H
#define MORV_CONFIG_PS1_EXE_PARSER_H

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Morvathen {

struct PS1ExeHeader {
  static constexpr size_t kSize = 2048;
  std::array<uint8_t, kSize> bytes{};  // kept byte for byte

  uint32_t word(size_t offset) const {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
  }
  void set_word(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(v >> (8 * i));
  }
  uint32_t entry_pc() const { return word(0x10); }
  uint32_t load_address() const { return word(0x18); }
  uint32_t text_size() const { return word(0x1C); }
  uint32_t bss_address() const { return word(0x28); }
  uint32_t bss_size() const { return word(0x2C); }
  uint32_t stack_base() const { return word(0x30); }
  uint32_t guard_bytes() const { return word(0x7E8); }
  bool has_magic() const;
  bool has_guard_magic() const;
};
static_assert(sizeof(PS1ExeHeader) == PS1ExeHeader::kSize, "the header is a file format");

struct PS1Executable {
  PS1ExeHeader header;
  std::vector<uint8_t> data;  // the text, exactly text_size bytes
  uint32_t analysis_guard_bytes = 0;

  bool validate(std::string &error) const;
};

class PS1ExeParser {
 public:
  static std::optional<PS1Executable> parse_file(const std::filesystem::path &path, std::string &error);
  static std::optional<PS1Executable> parse_buffer(const std::vector<uint8_t> &buffer, std::string &error);
  // On success an entry point outside the loaded text leaves a warning in
  // `error` (overlay-loaded programs start that way).
  static bool validate_header(const PS1ExeHeader &header, std::string &error);
};

// The guard count when the record is well formed for a text of `text_size`
// bytes (1..4096, a multiple of 4, with at least 4 text bytes beyond it); else 0.
uint32_t decode_analysis_guard_bytes(const PS1ExeHeader &header, uint32_t text_size);

// Narrows a parsed image to a configured text size: shorter sizes must be
// page-aligned and truncate the text, a longer one must be the page-rounded
// reservation of the header's size.
bool apply_static_analysis_bound(PS1Executable &exe, uint32_t text_size, std::string &error);

}  // namespace Morvathen

#endif
