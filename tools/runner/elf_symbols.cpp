/*
 * Reads the symbol tables of an ELF32 image held in memory and collects symbol names with their
 * values. The file reader loads the bytes whole and hands them to the byte parser, prefixing its
 * complaint with the path. The parser checks each offset taken from the file against the buffer
 * before following it, since the integer readers index without checks of their own.
 */
#include "tools/runner/elf_symbols.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace runner {

namespace {

// ELF32 layout: header 52 bytes (e_shoff at 32, e_shentsize 46, e_shnum 48);
// section headers of 40 bytes (sh_type 4, sh_offset 16, sh_size 20,
// sh_link 24, sh_entsize 36); symbols of 16 bytes (st_name 0, st_value 4).
constexpr uint32_t kSymtab = 2;

// Assembles the bytes by hand, so host byte order and alignment don't matter. The caller must have
// made sure that at + 4 lies within the buffer.
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t> &b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}
// Compares n with the room left rather than adding at + n, so huge offsets can't wrap. With 10
// bytes, at 8 and n 4, the test is 4 <= 2 and fails.
bool fits(const std::vector<uint8_t> &b, uint64_t at, uint64_t n) {
  return at <= b.size() && n <= b.size() - at;
}

}  // namespace

// On failure `out` may already hold symbols from tables read before the bad one.
bool elf_symbols_from_bytes(const std::vector<uint8_t> &b, std::map<std::string, uint32_t> &out, std::string &what) {
  if (b.size() < 52 || std::memcmp(b.data(),
                                   "\x7F"
                                   "ELF",
                                   4) != 0) {
    what = "not an ELF file";
    return false;
  }
  if (b[4] != 1 || b[5] != 1) {
    what = "not a 32-bit little-endian ELF file";
    return false;
  }
  const uint32_t shoff = le32(b, 32);
  const uint16_t shentsize = le16(b, 46), shnum = le16(b, 48);
  // A file with no section headers passes and yields no symbols. Entries larger than 40 bytes are
  // accepted because the walk steps by shentsize.
  if (shnum && (shentsize < 40 || !fits(b, shoff, uint64_t(shnum) * shentsize))) {
    what = "section headers lie outside the file";
    return false;
  }
  for (uint32_t i = 0; i < shnum; i++) {
    const size_t sh = shoff + size_t(i) * shentsize;
    if (le32(b, sh + 4) != kSymtab) continue;
    const uint32_t off = le32(b, sh + 16), size = le32(b, sh + 20), link = le32(b, sh + 24);
    if (link >= shnum || !fits(b, off, size)) {
      what = "a symbol table lies outside the file";
      return false;
    }
    const size_t str_sh = shoff + size_t(link) * shentsize;
    const uint32_t str_off = le32(b, str_sh + 16), str_size = le32(b, str_sh + 20);
    if (!fits(b, str_off, str_size)) {
      what = "a string table lies outside the file";
      return false;
    }
    for (uint32_t s = 0; s + 16 <= size; s += 16) {
      const uint32_t name = le32(b, off + s);
      // Offset 0 means the symbol has no name.
      if (name == 0 || name >= str_size) continue;
      const char *p = reinterpret_cast<const char *>(&b[str_off + name]);
      const size_t len = strnlen(p, str_size - name);
      if (len == str_size - name) continue;  // not terminated inside its table
      // emplace keeps the first value when a name occurs again, in this table or a later one.
      out.emplace(std::string(p, len), le32(b, off + s + 4));
    }
  }
  return true;
}

bool read_elf_symbols(const std::filesystem::path &path, std::map<std::string, uint32_t> &out, std::string &error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string what;
  if (!elf_symbols_from_bytes(bytes, out, what)) {
    error = path.string() + ": " + what;
    return false;
  }
  return true;
}

}  // namespace runner
