/*
 * Turns raw input into a Program whose code can be looked up by guest execution address. The bytes
 * from read_file go to load_rom or load_exe together with a Listing from parse_listing, and each
 * loader checks them before cutting them into CodeSpaces and setting the roots. Bad input ends in
 * an InputError, so a partly filled Program or Listing is never returned. Afterwards space_of
 * finds the space that holds an address and word_at reads the instruction there.
 */
#include "recomp_input.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "recomp_text.h"

namespace recomp {

namespace {

// Reads a little-endian word; the caller must make sure that o + 3 is inside b. Bytes 00 00 01 80
// give 0x80010000. Each byte is widened first, because shifting a promoted int by 24 could reach
// its sign bit.
uint32_t le32(const std::vector<uint8_t> &b, size_t o) {
  return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}

// Base 0 lets the prefix pick the radix: 0x1F, 31 and 037 all give 31. On failure *out is left
// untouched.
bool parse_u32(const std::string &s, uint32_t *out) {
  // Without this test an empty string would pass as 0, since strtoull stops right at the
  // terminator.
  if (s.empty()) return false;
  char *end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so a stale value would
  // reject a good number.
  errno = 0;
  const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  if (errno || *end || v > 0xFFFFFFFFull) return false;
  *out = uint32_t(v);
  return true;
}

// Takes exactly eight digits with no 0x prefix, the form of the address column in 32-bit nm
// output.
bool is_hex_word(const std::string &s) {
  if (s.size() != 8) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// Does no range check of its own: a must lie in this space with four bytes left, which a non-null
// result from space_of guarantees.
uint32_t CodeSpace::word_at(uint32_t a) const {
  const size_t o = a - exec_base;
  return le32(bytes, o);
}

// Returns null for a misaligned address, one outside every space, or one with fewer than four
// bytes left. The pointer refers into spaces, so adding or removing spaces can invalidate it.
const CodeSpace *Program::space_of(uint32_t exec_addr) const {
  for (const auto &s : spaces)
    if ((exec_addr & 3) == 0 && s.contains(exec_addr) && exec_addr - s.exec_base + 4 <= s.bytes.size()) return &s;
  return nullptr;
}

std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot open");
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) throw InputError(path + ": read error");
  return bytes;
}

// One directive per line ('#' starts a comment):
//   entry ADDR                   extra function entry (execution address)
//   kernel ROMOFF RAMLO RAMHI    ROM bytes the image copies to RAM [RAMLO, RAMHI) and runs there
//   shell PHYS                   physical address of the boot shell's entry
//   patch START END              RAM range the image patches in its own kernel copy
//   probe ADDR                   probe point: the debug server's probe log before the instruction
//   restore_return ADDR          return point of a call of the routine that restores an
//                                interrupted context (a resumable label; the state-load escape)
// A line "XXXXXXXX T name" (nm output) is an entry for code symbols (types T, t).
Listing parse_listing(const std::string &path, const std::string &text) {
  Listing l;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in a message matches the file.
    ++n;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::vector<std::string> tok;
    for (std::string t; ls >> t;) tok.push_back(t);
    if (tok.empty()) continue;
    // Always throws, so the code after a failed check can rely on the operand count and values.
    auto bad = [&](const char *what) { throw InputError(fmt("%s:%d: %s", path.c_str(), n, what)); };
    std::vector<uint32_t> v;
    // Must come before the number loop, which would reject the type letter and the symbol name.
    // "80010000 T main" adds an entry, while "80010000 D table" is skipped without an error.
    if (tok.size() >= 2 && is_hex_word(tok[0]) && tok[1].size() == 1) {
      if (tok[1] == "T" || tok[1] == "t") l.entries.push_back(uint32_t(std::strtoul(tok[0].c_str(), nullptr, 16)));
      continue;
    }
    for (size_t i = 1; i < tok.size(); ++i) {
      uint32_t x;
      if (!parse_u32(tok[i], &x)) bad("not a number");
      v.push_back(x);
    }
    if (tok[0] == "entry") {
      if (v.size() != 1) bad("entry takes one address");
      l.entries.push_back(v[0]);
    } else if (tok[0] == "kernel") {
      if (v.size() != 3) bad("kernel takes ROM offset, RAM start and RAM end");
      // RAMLO and RAMHI are offsets from the start of RAM, not segment addresses, and RAMHI may
      // equal kRamWindow because it is exclusive. A non-empty window here lets load_rom subtract
      // the bounds without wrapping.
      if (v[2] <= v[1] || v[1] >= kRamWindow || v[2] > kRamWindow || (v[1] & 3) || (v[2] & 3) || (v[0] & 3))
        bad("kernel window is empty, misaligned or outside RAM");
      // A later kernel line replaces an earlier one, whereas entry and patch lines accumulate.
      l.has_kernel = true;
      l.kernel_rom_off = v[0];
      l.kernel_ram_lo = v[1];
      l.kernel_ram_hi = v[2];
    } else if (tok[0] == "shell") {
      if (v.size() != 1) bad("shell takes one address");
      l.shell_entry = v[0];
    } else if (tok[0] == "deliver_event_ret") {
      if (v.size() != 1) bad("deliver_event_ret takes one address");
      l.deliver_event_ret = v[0];
    } else if (tok[0] == "probe" || tok[0] == "restore_return") {
      if (v.size() != 1 || (v[0] & 3)) bad("probe and restore_return take one word-aligned address");
      (tok[0] == "probe" ? l.probes : l.restore_returns).insert(v[0]);
    } else if (tok[0] == "patch") {
      if (v.size() != 2 || v[1] <= v[0]) bad("patch takes a start and a larger end");
      l.patch_ranges.emplace_back(v[0], v[1]);
    } else {
      bad("unknown directive");
    }
  }
  return l;
}

// With a kernel window, its ROM bytes become a space that executes in RAM, and the ROM before and
// after it becomes separate spaces. For ROM offset 0x10000 and RAM 0x500 to 0x8500 the length is
// 0x8000, so ROM code covers offsets 0 to 0x10000 and 0x18000 to 0x80000.
Program load_rom(const std::string &path, const std::vector<uint8_t> &bytes, const Listing &listing) {
  if (bytes.size() != kRomSize)
    throw InputError(fmt("%s: ROM image is %zu bytes (expected %u)", path.c_str(), bytes.size(), kRomSize));
  Program p;
  p.is_rom = true;
  p.path = path;
  p.file = bytes;
  p.listing = listing;
  uint32_t k_off = 0, k_len = 0;
  if (listing.has_kernel) {
    k_off = listing.kernel_rom_off;
    k_len = listing.kernel_ram_hi - listing.kernel_ram_lo;
    // The sum is taken in 64 bits because a large offset plus the length could wrap and pass the
    // test.
    if (uint64_t(k_off) + k_len > kRomSize)
      throw InputError(
          fmt("%s: kernel window [0x%X,+0x%X) exceeds the %u-byte ROM", path.c_str(), k_off, k_len, kRomSize));
  }
  auto add_rom = [&](uint32_t lo, uint32_t hi) {
    // Drops an empty piece, as when the window starts at offset 0 or ends with the ROM.
    if (hi <= lo) return;
    CodeSpace s;
    s.exec_base = kRomKseg1 + lo;
    s.label_base = kRomKseg1 + lo;
    s.name_base = kRomPhys + lo;
    s.bytes.assign(bytes.begin() + lo, bytes.begin() + hi);
    p.spaces.push_back(std::move(s));
  };
  add_rom(0, k_len ? k_off : kRomSize);
  if (k_len) {
    add_rom(k_off + k_len, kRomSize);
    CodeSpace k;
    k.exec_base = 0x80000000u + listing.kernel_ram_lo;
    // Labels of the RAM copy use the ROM address the bytes came from. With the window above,
    // 0x80000504 executes the word whose label is 0xBFC10004.
    k.label_base = kRomKseg1 + k_off;
    k.name_base = listing.kernel_ram_lo;
    k.kernel = true;
    k.bytes.assign(bytes.begin() + k_off, bytes.begin() + k_off + k_len);
    p.spaces.push_back(std::move(k));
  }
  // The reset vector and the general exception vector used while the CPU runs with its boot
  // vectors in ROM.
  p.roots = {kRomKseg1, kRomKseg1 + 0x180};
  return p;
}

// The size check comes first, since the magic comparison, the header reads and the later
// subtraction of kExeHeader all depend on it. File bytes past the text stay in file but do not
// become code.
Program load_exe(const std::string &path, const std::vector<uint8_t> &bytes, const Listing &listing) {
  if (bytes.size() < kExeHeader)
    throw InputError(
        fmt("%s: truncated PS-X EXE: %zu bytes, the header alone is %u", path.c_str(), bytes.size(), kExeHeader));
  if (std::memcmp(bytes.data(), "PS-X EXE", 8) != 0)
    throw InputError(path + ": not a PS-X EXE (no \"PS-X EXE\" magic at offset 0)");
  Program p;
  p.path = path;
  p.file = bytes;
  p.listing = listing;
  ExeHeader &h = p.exe;
  h.pc0 = le32(bytes, 0x10);
  h.gp0 = le32(bytes, 0x14);
  h.t_addr = le32(bytes, 0x18);
  h.t_size = le32(bytes, 0x1C);
  h.b_addr = le32(bytes, 0x28);
  h.b_size = le32(bytes, 0x2C);
  h.s_addr = le32(bytes, 0x30);
  h.s_size = le32(bytes, 0x34);
  if (h.t_size == 0) throw InputError(path + ": malformed PS-X EXE: the text size is 0");
  if (h.t_size & 3)
    throw InputError(fmt("%s: malformed PS-X EXE: text size 0x%X is not a multiple of 4", path.c_str(), h.t_size));
  if (bytes.size() - kExeHeader < h.t_size)
    throw InputError(fmt("%s: truncated PS-X EXE: the header says %u text bytes, the file holds %zu", path.c_str(),
                         h.t_size, bytes.size() - kExeHeader));
  // Masking removes the segment bits, so 0x80010000 and 0xA0010000 both test as physical 0x10000.
  const uint32_t phys = h.t_addr & 0x1FFFFFFFu;
  if ((h.t_addr & 3) || phys >= kRamWindow || uint64_t(phys) + h.t_size > kRamWindow)
    throw InputError(
        fmt("%s: malformed PS-X EXE: text 0x%08X+0x%X does not lie in RAM", path.c_str(), h.t_addr, h.t_size));
  // One unsigned comparison covers both ends: a pc0 below t_addr wraps to a huge offset and fails.
  // Nothing is masked here, so pc0 must use the same segment as t_addr.
  if ((h.pc0 & 3) || h.pc0 - h.t_addr >= h.t_size)
    throw InputError(fmt("%s: malformed PS-X EXE: entry point 0x%08X lies outside the text 0x%08X-0x%08X", path.c_str(),
                         h.pc0, h.t_addr, h.t_addr + h.t_size - 1));
  CodeSpace s;
  s.exec_base = h.t_addr;
  s.label_base = h.t_addr;
  s.name_base = h.t_addr;
  s.bytes.assign(bytes.begin() + kExeHeader, bytes.begin() + kExeHeader + h.t_size);
  p.spaces.push_back(std::move(s));
  p.roots = {h.pc0};
  return p;
}

}  // namespace recomp
