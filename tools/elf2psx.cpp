// elf2psx: packs a linked guest ELF (MIPS R3000A, little-endian) into a PS-X EXE
// or a 512 KiB ROM image.
//
//   elf2psx exe <in.elf> <out.exe>   body at the ELF's load address, 2,048-byte header
//   elf2psx rom <in.elf> <out.rom>   image placed at 0x1FC00000 (any segment view)
//
// PS-X EXE header (all little-endian words):
//   0x000 "PS-X EXE"   0x010 pc   0x014 gp   0x018 load address   0x01C body size
//   0x020 data addr/size (0)   0x028 bss addr   0x02C bss size
//   0x030 stack base   0x034 stack offset   0x04C marker text   0x800 body
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kHeaderSize = 0x800;
constexpr uint32_t kRomSize = 512 * 1024;
constexpr uint32_t kRomBase = 0x1FC00000;
// Lies 16 bytes below the end of the 2 MiB of RAM.
constexpr uint32_t kDefaultStack = 0x801FFFF0;

// One PT_LOAD entry. pack_exe places it by vaddr and pack_rom by paddr, so a ROM can store data
// that is linked to run at another address.
struct Segment {
  uint32_t vaddr, paddr, filesz, memsz, offset;
};

// Segments refer to bytes by offset, so the whole file is kept. The packers' copies rely on
// read_elf having checked that each stored range lies inside it. The has_ flags tell a symbol of
// value 0 from a missing one.
struct Elf {
  uint32_t entry = 0;
  std::vector<Segment> segments;
  std::vector<uint8_t> bytes;
  bool has_gp = false, has_stack = false;
  uint32_t gp = 0, stack = 0;
};

[[noreturn]] void fail(const std::string& file, const std::string& what) {
  throw std::runtime_error(file + ": " + what);
}

// There is no bounds check here: read_elf passes each range through its need check first.
uint16_t rd16(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b[o] | b[o + 1] << 8); }
uint32_t rd32(const std::vector<uint8_t>& b, size_t o) {
  return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}
void wr32(std::vector<uint8_t>& b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = uint8_t(v >> (8 * i));
}

Elf read_elf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, "cannot open");
  Elf e;
  e.bytes.assign(std::istreambuf_iterator<char>(in), {});
  const auto& b = e.bytes;
  // The end is 64-bit so that the sum of two 32-bit header fields cannot wrap around and pass.
  auto need = [&](uint64_t end, const char* what) {
    if (end > b.size()) fail(path, std::string("truncated ") + what);
  };
  need(52, "ELF header");
  if (std::memcmp(b.data(), "\x7f" "ELF", 4) != 0) fail(path, "not an ELF file");
  if (b[4] != 1 || b[5] != 1) fail(path, "not a 32-bit little-endian ELF");
  if (rd16(b, 18) != 8) fail(path, "not a MIPS ELF");
  e.entry = rd32(b, 24);
  const uint32_t phoff = rd32(b, 28), shoff = rd32(b, 32);
  const uint16_t phentsize = rd16(b, 42), phnum = rd16(b, 44);
  const uint16_t shentsize = rd16(b, 46), shnum = rd16(b, 48);
  for (uint32_t i = 0; i < phnum; ++i) {
    const uint64_t o = phoff + uint64_t(i) * phentsize;
    need(o + 32, "program header");
    if (rd32(b, o) != 1) continue;  // PT_LOAD only
    // The values follow the field order of Segment, not that of the file, hence the offset comes
    // last.
    Segment s{rd32(b, o + 8), rd32(b, o + 12), rd32(b, o + 16), rd32(b, o + 20), rd32(b, o + 4)};
    need(uint64_t(s.offset) + s.filesz, "segment data");
    // Segments that take no memory are dropped, so they cannot affect the load address.
    if (s.memsz) e.segments.push_back(s);
  }
  if (e.segments.empty()) fail(path, "no loadable segments");
  // Symbols _gp and __psx_stack_base, when the link defines them.
  for (uint32_t i = 0; i < shnum; ++i) {
    const uint64_t o = shoff + uint64_t(i) * shentsize;
    need(o + 40, "section header");
    if (rd32(b, o + 4) != 2) continue;  // SHT_SYMTAB
    const uint32_t symoff = rd32(b, o + 16), symsize = rd32(b, o + 20), link = rd32(b, o + 24);
    // The link field of a symbol table is the section number of its string table.
    const uint64_t so = shoff + uint64_t(link) * shentsize;
    need(so + 40, "string table header");
    const uint32_t stroff = rd32(b, so + 16), strsize = rd32(b, so + 20);
    need(uint64_t(symoff) + symsize, "symbol table");
    need(uint64_t(stroff) + strsize, "string table");
    // Symbols are 16 bytes each, with the value at offset 4; an incomplete last one is ignored.
    for (uint32_t s = 0; s + 16 <= symsize; s += 16) {
      const uint32_t name = rd32(b, symoff + s);
      if (name >= strsize) continue;
      const char* n = reinterpret_cast<const char*>(&b[stroff + name]);
      const size_t maxlen = strsize - name;
      // The length is capped at the end of the string table, as a name may lack its terminating
      // zero.
      const std::string sym(n, strnlen(n, maxlen));
      if (sym == "_gp") e.has_gp = true, e.gp = rd32(b, symoff + s + 4);
      if (sym == "__psx_stack_base") e.has_stack = true, e.stack = rd32(b, symoff + s + 4);
    }
  }
  return e;
}

// Writes to a temporary name and then renames, so a failed write leaves the previous output in
// place. The inner block closes the stream before the rename.
void write_file(const std::string& path, const std::vector<uint8_t>& data) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) fail(tmp, "cannot create");
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    // Pushes out buffered bytes so that the check below sees a late write error.
    out.flush();
    if (!out) fail(tmp, "write failed");
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) fail(path, "cannot replace");
}

// Drops the top three address bits: 0x80010000, 0xA0010000 and 0x00010000 all give 0x00010000.
uint32_t phys(uint32_t a) { return a & 0x1FFFFFFF; }

std::vector<uint8_t> pack_exe(const std::string& path, const Elf& e) {
  // lo becomes the load address, file_hi the end of the stored bytes and mem_hi the end of the
  // memory in use. Gaps between segments are stored as zeros.
  uint32_t lo = UINT32_MAX, file_hi = 0, mem_hi = 0;
  for (const auto& s : e.segments) {
    if (phys(s.vaddr) + s.memsz > 0x200000) fail(path, "segment outside the 2 MiB of RAM");
    lo = std::min(lo, s.vaddr);
    file_hi = std::max(file_hi, s.vaddr + s.filesz);
    mem_hi = std::max(mem_hi, s.vaddr + s.memsz);
  }
  if (e.entry < lo || e.entry >= file_hi) fail(path, "entry point outside the program text");
  const uint32_t text = file_hi - lo;
  // Pads the body to whole 2,048-byte units: 0x1234 bytes of text become 0x1800.
  const uint32_t body = (text + kHeaderSize - 1) / kHeaderSize * kHeaderSize;
  std::vector<uint8_t> out(kHeaderSize + body, 0);
  std::memcpy(out.data(), "PS-X EXE", 8);
  wr32(out, 0x10, e.entry);
  wr32(out, 0x14, e.has_gp ? e.gp : 0);
  wr32(out, 0x18, lo);
  wr32(out, 0x1C, body);
  // Both ends are rounded up to words. With file_hi 0x80012345 and mem_hi 0x80012400, the range
  // starts at 0x80012348 and has 0xB8 bytes. An empty range is written as address 0 and size 0.
  const uint32_t bss = (file_hi + 3) & ~3u, bss_end = (mem_hi + 3) & ~3u;
  wr32(out, 0x28, bss_end > bss ? bss : 0);
  wr32(out, 0x2C, bss_end > bss ? bss_end - bss : 0);
  wr32(out, 0x30, e.has_stack ? e.stack : kDefaultStack);
  wr32(out, 0x34, 0);
  const char marker[] = "Cinder Hollow guest program";
  std::memcpy(&out[0x4C], marker, sizeof marker);
  for (const auto& s : e.segments)
    std::memcpy(&out[kHeaderSize + (s.vaddr - lo)], &e.bytes[s.offset], s.filesz);
  return out;
}

std::vector<uint8_t> pack_rom(const std::string& path, const Elf& e) {
  std::vector<uint8_t> out(kRomSize, 0);
  // The comparison is physical, so an entry linked at 0x9FC00000 passes as well.
  if (phys(e.entry) != kRomBase) fail(path, "entry point is not the reset vector 0xBFC00000");
  for (const auto& s : e.segments) {
    // A segment without stored bytes adds nothing to the ROM and may lie in RAM, so it skips the
    // range check.
    if (!s.filesz) continue;
    const uint32_t at = phys(s.paddr);
    if (at < kRomBase || uint64_t(at) + s.filesz > uint64_t(kRomBase) + kRomSize)
      fail(path, "segment outside the 512 KiB ROM");
    std::memcpy(&out[at - kRomBase], &e.bytes[s.offset], s.filesz);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // The exit code is 2 for wrong arguments and 1 for a failure while reading, packing or writing.
  if (argc != 4 || (std::strcmp(argv[1], "exe") != 0 && std::strcmp(argv[1], "rom") != 0)) {
    std::fprintf(stderr, "usage: elf2psx exe|rom <in.elf> <out>\n");
    return 2;
  }
  try {
    const Elf e = read_elf(argv[2]);
    const bool exe = std::strcmp(argv[1], "exe") == 0;
    // The image is complete in memory before write_file starts, so an ELF that is refused leaves
    // the output file untouched.
    write_file(argv[3], exe ? pack_exe(argv[2], e) : pack_rom(argv[2], e));
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "elf2psx: %s\n", ex.what());
    return 1;
  }
  return 0;
}
