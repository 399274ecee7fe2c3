/*
 * Turns a PS-X EXE file or buffer into a header, its text and an analysis guard count. The file
 * path checks the header first, then loads the whole image and hands it to the buffer path, which
 * repeats the checks because it can be called directly. Failure is an empty optional or false with
 * the reason in the error string. A later step can cut the parsed text down to a configured size,
 * rewriting header and data together.
 */
#include "config/ps1_exe_parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace Morvathen {
namespace {

constexpr uint32_t kRamWindow = 0x800000;  // 8 MiB main-RAM window per segment
// The header and at least one 4-byte word of text, 2052 bytes.
constexpr size_t kMinFile = PS1ExeHeader::kSize + 4;

// KUSEG, KSEG0 and KSEG1 by the top three address bits; null for the others.
const char *segment_name(uint32_t address) {
  switch (address >> 29) {
    case 0:
      return "KUSEG";
    case 4:
      return "KSEG0";
    case 5:
      return "KSEG1";
    default:
      return nullptr;
  }
}

uint32_t segment_base(uint32_t address) {
  return address & 0xE0000000u;
}
uint32_t phys(uint32_t address) {
  return address & 0x1FFFFFFFu;
}

bool in_main_ram(uint32_t address) {
  // Other segments have no name and fail first. In KSEG0, 0x807FFFFF is inside and 0x80800000 is
  // not.
  return segment_name(address) && phys(address) < kRamWindow;
}

// The file must hold the header and exactly the text it announces.
bool size_matches(const PS1ExeHeader &header, uint64_t got, std::string &error) {
  // Trailing bytes are refused just like missing ones: a text_size of 0x800 needs a file of
  // exactly 4096 bytes.
  const uint64_t expected = uint64_t(PS1ExeHeader::kSize) + header.text_size();
  if (got == expected) return true;
  error = fmt::format("File size mismatch: header specifies {} bytes total (2048 + {}), got {}", expected,
                      header.text_size(), got);
  return false;
}

}  // namespace

bool PS1ExeHeader::has_magic() const {
  return std::memcmp(bytes.data(), "PS-X EXE", 8) == 0;
}
bool PS1ExeHeader::has_guard_magic() const {
  return std::memcmp(bytes.data() + 0x7E0, "MORVGRD1", 8) == 0;
}

std::optional<PS1Executable> PS1ExeParser::parse_file(const std::filesystem::path &path, std::string &error) {
  // Opened at the end, so that tellg gives the file's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = fmt::format("Failed to open file: {}", path.string());
    return std::nullopt;
  }
  const std::streamoff size = in.tellg();
  if (size < 0) {
    error = "Failed to read file";
    return std::nullopt;
  }
  if (size_t(size) < kMinFile) {
    error = fmt::format("File too small: {} bytes (minimum 2052 bytes)", size);
    return std::nullopt;
  }
  // The header decides whether the rest is worth reading: a wrong file (a
  // disc image, say) is refused before it is loaded into memory.
  in.seekg(0);
  PS1ExeHeader header;
  if (!in.read(reinterpret_cast<char *>(header.bytes.data()), PS1ExeHeader::kSize)) {
    error = "Failed to read file";
    return std::nullopt;
  }
  // An entry point warning left here by validate_header is dropped on success; parse_buffer writes
  // it again into error.
  std::string problem;
  if (!validate_header(header, problem) || !size_matches(header, uint64_t(size), problem)) {
    error = problem;
    return std::nullopt;
  }
  std::vector<uint8_t> buffer(header.bytes.begin(), header.bytes.end());
  // The stream already stands just behind the header, so the next read puts the text right after
  // the copied header bytes.
  buffer.resize(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char *>(buffer.data()) + PS1ExeHeader::kSize,
               size - std::streamoff(PS1ExeHeader::kSize))) {
    error = "Failed to read file";
    return std::nullopt;
  }
  return parse_buffer(buffer, error);
}

std::optional<PS1Executable> PS1ExeParser::parse_buffer(const std::vector<uint8_t> &buffer, std::string &error) {
  if (buffer.size() < kMinFile) {
    error = fmt::format("Buffer too small: {} bytes (minimum 2052 bytes)", buffer.size());
    return std::nullopt;
  }
  PS1Executable exe;
  std::copy_n(buffer.begin(), PS1ExeHeader::kSize, exe.header.bytes.begin());
  if (!validate_header(exe.header, error)) return std::nullopt;
  if (!size_matches(exe.header, buffer.size(), error)) return std::nullopt;
  const uint32_t text_size = exe.header.text_size();
  // The size match above makes this exactly text_size bytes.
  exe.data.assign(buffer.begin() + PS1ExeHeader::kSize, buffer.end());
  exe.analysis_guard_bytes = decode_analysis_guard_bytes(exe.header, text_size);
  if (!exe.validate(error)) return std::nullopt;
  return exe;
}

bool PS1ExeParser::validate_header(const PS1ExeHeader &h, std::string &error) {
  if (!h.has_magic()) {
    std::string got;
    // Stops at the first zero byte and shows unprintable bytes as '?', so a binary file still
    // gives a readable message.
    for (int i = 0; i < 8 && h.bytes[i] != 0; ++i)
      got += h.bytes[i] >= 0x20 && h.bytes[i] < 0x7F ? char(h.bytes[i]) : '?';
    error = fmt::format("Invalid magic identifier. Expected 'PS-X EXE', got '{:.8s}'", got);
    return false;
  }
  const uint32_t load = h.load_address();
  const uint32_t size = h.text_size();
  const uint32_t entry = h.entry_pc();
  // Checked before any sum with load: together with the size limits below it keeps load + size
  // under 0xA0800001, so the 32-bit sums in the entry check cannot wrap.
  if (!in_main_ram(load)) {
    error = fmt::format(
        "Invalid load address 0x{:08X}. Must be in main RAM: KUSEG 0x00000000-0x007FFFFF, KSEG0 "
        "0x80000000-0x807FFFFF or KSEG1 0xA0000000-0xA07FFFFF",
        load);
    return false;
  }
  if (size == 0) {
    error = "Invalid file size: 0 bytes";
    return false;
  }
  if (size > kRamWindow) {
    error = fmt::format("Suspicious file size: {} bytes (> 8 MiB main-RAM window)", size);
    return false;
  }
  // An end exactly at the window's limit fits: 0x807FF000 takes 0x1000 bytes but not 0x1004.
  if (phys(load) + uint64_t(size) > kRamWindow) {
    error = fmt::format("Load region overflows RAM: 0x{:08X}-0x{:08X} (beyond 0x{:08X})", load, load + size,
                        segment_base(load) + kRamWindow);
    return false;
  }
  if (!in_main_ram(entry)) {
    error = fmt::format("Invalid entry point 0x{:08X}. Must be in main RAM (KUSEG, KSEG0 or KSEG1)", entry);
    return false;
  }
  // The entry is compared with the text as a full address below, which only means something within
  // one segment.
  if (segment_base(entry) != segment_base(load)) {
    error = fmt::format(
        "Entry point 0x{:08X} ({}) and load address 0x{:08X} ({}) are in different segments; an image has one link "
        "segment",
        entry, segment_name(entry), load, segment_name(load));
    return false;
  }
  // Only a warning: the function still returns true with error filled, so callers must go by the
  // result and not by whether error is empty.
  if (entry < load || entry >= load + size)
    error = fmt::format(
        "Warning: Entry point 0x{:08X} is outside loaded range [0x{:08X}, 0x{:08X}). This may indicate "
        "overlay-based loading.",
        entry, load, load + size);
  return true;
}

bool PS1Executable::validate(std::string &error) const {
  if (!PS1ExeParser::validate_header(header, error)) return false;
  const uint32_t size = header.text_size();
  if (size != data.size()) {
    error = fmt::format("Code data size mismatch: header specifies {} bytes, got {}", size, data.size());
    return false;
  }
  const uint32_t bss = header.bss_address();
  const uint32_t bss_size = header.bss_size();
  if (bss_size == 0) return true;
  const uint32_t load = header.load_address();
  const uint32_t text_end = load + size;
  // Compared by physical address, so a BSS given in KSEG1 is still matched against a text in
  // KSEG0. Starting at or past the text's end, it cannot overlap.
  if (phys(bss) >= phys(text_end)) return true;
  if (phys(bss) < phys(load)) {
    error = fmt::format("BSS section [0x{:08X}, 0x{:08X}) begins before code [0x{:08X}, 0x{:08X})", bss, bss + bss_size,
                        load, text_end);
    return false;
  }
  // A BSS that starts inside the text is accepted if the file holds only zeros from there on. With
  // 0x2000 bytes of text at 0x80010000 and the BSS at 0x80011800, from is 0x1800 and the last
  // 0x800 bytes are scanned.
  const size_t from = phys(bss) - phys(load);
  if (std::any_of(data.begin() + from, data.end(), [](uint8_t b) { return b != 0; })) {
    error = fmt::format("BSS section [0x{:08X}, 0x{:08X}) overlaps non-zero code/data [0x{:08X}, 0x{:08X})", bss,
                        bss + bss_size, load, text_end);
    return false;
  }
  return true;
}

uint32_t decode_analysis_guard_bytes(const PS1ExeHeader &header, uint32_t text_size) {
  const uint32_t n = header.guard_bytes();
  // Zero stands for no usable record. At least one word of text must remain beside the guard, so a
  // count of 16 needs a text of 20 bytes or more.
  if (!header.has_guard_magic() || n < 1 || n > 4096 || n % 4 != 0 || uint64_t(text_size) < uint64_t(n) + 4) return 0;
  return n;
}

// Accepts n as the text's own size, as a smaller whole number of pages, or as the size rounded up
// to the next page. Only the smaller one changes exe, and a refusal leaves it untouched.
bool apply_static_analysis_bound(PS1Executable &exe, uint32_t n, std::string &error) {
  PS1ExeHeader &h = exe.header;
  const uint32_t load = h.load_address();
  const uint32_t size = h.text_size();
  const uint32_t entry = h.entry_pc();
  if (n == 0) {
    error = "game.text_size must be nonzero";
    return false;
  }
  if (n % 4 != 0) {
    error = fmt::format("game.text_size 0x{:X} is not instruction-aligned", n);
    return false;
  }
  if (phys(load) + uint64_t(n) > kRamWindow) {
    error = fmt::format("game.text_size 0x{:X} extends past PS1 RAM", n);
    return false;
  }
  // Takes the smaller of n and size, so a bound above the file's text cannot admit an entry point
  // that has no bytes behind it.
  if (entry < load || uint64_t(entry) >= uint64_t(load) + std::min(n, size)) {
    error = fmt::format("game.text_size 0x{:X} excludes entry_pc 0x{:08X}", n, entry);
    return false;
  }
  if (n == size) return true;
  if (n < size) {
    if (n % 4096 != 0) {
      error = fmt::format("truncated game.text_size 0x{:X} must be 4 KiB page-aligned", n);
      return false;
    }
    // Header and payload must agree beforehand, or the resize below might grow the data instead of
    // cutting it.
    if (exe.data.size() != size) {
      error = fmt::format("cannot apply analysis bound: EXE payload is {} bytes, header is {}", exe.data.size(), size);
      return false;
    }
    // Header and data shrink together, since validate requires them to match. The guard count was
    // decoded against the old size, so it is cleared.
    h.set_word(0x1C, n);
    exe.data.resize(n);
    exe.analysis_guard_bytes = 0;
    return true;
  }
  // Rounds size up to 4 KiB: for 0x2800 a bound of 0x3000 is accepted, with the text left at
  // 0x2800, and 0x4000 is refused.
  if (uint64_t(n) == ((uint64_t(size) + 0xFFF) & ~uint64_t(0xFFF))) return true;
  error = fmt::format(
      "game.text_size 0x{:X} exceeds PS-X EXE size 0x{:X} and is not its canonical page-rounded reservation", n, size);
  return false;
}

}  // namespace Morvathen
