// The guest toolchain's outputs checked against the public PS-X EXE header
// layout and the ROM's reset-vector placement, plus elf2psx's bad-input errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads the finished guest images as bytes and compares header fields and first instructions with
// fixed values, then runs elf2psx on unsuitable input. slurp() and word() serve the layout checks;
// run() gives the packer's exit status and text. A file that cannot be opened reads as empty, so
// the tests assert a size before they index.
std::vector<uint8_t> slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Little-endian read; bytes o to o + 3 must lie inside b.
uint32_t word(const std::vector<uint8_t> &b, size_t o) {
  return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}

// Appends to *out, so callers clear it between runs. stderr is merged in, and a process ended by a
// signal gives -1.
int run(const std::string &cmd, std::string *out) {
  FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  char buf[512];
  while (fgets(buf, sizeof buf, p)) *out += buf;
  const int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

const std::string kGuest = std::string(MORV_BINARY_DIR) + "/guest/";
const std::string kTool = std::string(MORV_BINARY_DIR) + "/tools/elf2psx";

TEST(GuestImages, ExeHeaderFollowsPublicLayout) {
  const auto exe = slurp(kGuest + "smoke.exe");
  ASSERT_GE(exe.size(), 0x800u);
  EXPECT_EQ(std::string(exe.begin(), exe.begin() + 8), "PS-X EXE");
  for (size_t i = 8; i < 16; ++i) EXPECT_EQ(exe[i], 0) << i;
  const uint32_t pc = word(exe, 0x10), gp = word(exe, 0x14), addr = word(exe, 0x18), size = word(exe, 0x1C);
  EXPECT_EQ(addr, 0x80010000u);
  // The text is padded to whole 2,048-byte units, and the file is exactly the header plus that
  // text.
  EXPECT_EQ(size % 0x800, 0u);
  EXPECT_EQ(exe.size(), 0x800u + size);
  EXPECT_GE(pc, addr);
  EXPECT_LT(pc, addr + size);
  EXPECT_NE(gp, 0u);
  EXPECT_EQ(word(exe, 0x30), 0x801FFFF0u);  // usual stack base
  EXPECT_EQ(word(exe, 0x20), 0u);
  EXPECT_EQ(word(exe, 0x24), 0u);
  EXPECT_EQ(word(exe, 0x2C) % 4, 0u);
  // The entry's first instruction is crt0's "addiu sp, sp, -8".
  EXPECT_EQ(word(exe, 0x800 + (pc - addr)), 0x27BDFFF8u);
}

TEST(GuestImages, RomIs512KiBWithResetCodeAtStart) {
  const auto rom = slurp(kGuest + "rom_smoke.rom");
  ASSERT_EQ(rom.size(), 512u * 1024);
  // "la sp, 0x801FFF00" assembles to lui sp, 0x8020 ; addiu sp, sp, -256.
  EXPECT_EQ(word(rom, 0), 0x3C1D8020u);
  // addiu sign-extends its immediate, so the upper half is one higher: 0x80200000 - 0x100 =
  // 0x801FFF00.
  EXPECT_EQ(word(rom, 4), 0x27BDFF00u);
}

TEST(GuestImages, PackerRejectsBadInputWithFileName) {
  const std::string bad = std::string(MORV_BINARY_DIR) + "/tests/not_an_elf.bin";
  { std::ofstream(bad) << "garbage"; }
  std::string out;
  EXPECT_EQ(run(kTool + " exe " + bad + " /tmp/morv_out.exe", &out), 1);
  EXPECT_NE(out.find(bad), std::string::npos) << out;
  EXPECT_NE(out.find("truncated ELF header"), std::string::npos) << out;

  // A real ELF cut short inside its program headers.
  const auto elf = slurp(kGuest + "obj/smoke/smoke.elf");
  // An ELF32 header takes 52 bytes, so a cut at 60 keeps it whole and ends 8 bytes into what
  // follows.
  ASSERT_GT(elf.size(), 60u);
  { std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char *>(elf.data()), 60); }
  out.clear();
  EXPECT_EQ(run(kTool + " exe " + bad + " /tmp/morv_out.exe", &out), 1);
  EXPECT_NE(out.find("truncated"), std::string::npos) << out;

  out.clear();
  // An intact ELF is refused as well when its contents do not suit a ROM.
  EXPECT_EQ(run(kTool + " rom " + kGuest + "obj/smoke/smoke.elf /tmp/morv_out.rom", &out), 1);
  EXPECT_NE(out.find("reset vector"), std::string::npos) << out;
}

}  // namespace
