// PS-X EXE header checks, the analysis-guard record and narrowing to a
// configured text size, over hand-built images and a real guest program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "config/ps1_exe_parser.h"
#include "tests/config/temp_files.h"

using Morvathen::PS1Executable;
using Morvathen::PS1ExeHeader;
using Morvathen::PS1ExeParser;

namespace {

// Stores the word low byte first, as the header fields are laid out: 0x80010000 at 0x18 becomes 00
// 00 01 80. Nothing here checks the range, so the buffer must already hold o + 4 bytes.
void put32(std::vector<uint8_t> &b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = uint8_t(v >> (8 * i));
}

// A well-formed image: magic, entry, load address, text size, optional BSS.
std::vector<uint8_t> image(uint32_t load, uint32_t size, uint32_t entry, uint32_t file_text = ~0u) {
  // The default ~0u makes the file hold exactly the text that the header promises. Any other
  // file_text sets the real length alone: size 16 with file_text 4096 gives 6144 bytes whose
  // header still says 16. This also lets a case claim more than 8 MiB without allocating it.
  std::vector<uint8_t> b(2048 + (file_text == ~0u ? size : file_text), 0);
  std::memcpy(b.data(), "PS-X EXE", 8);
  put32(b, 0x10, entry);
  put32(b, 0x18, load);
  put32(b, 0x1C, size);
  // Initial stack pointer, which the smallest-image test reads back through stack_base().
  put32(b, 0x30, 0x801FFFF0u);
  // Each run of 256 bytes holds every value once, so the text is almost entirely nonzero and a
  // small shift in copied data shows up. A test that needs zero text must clear it itself.
  for (size_t i = 2048; i < b.size(); ++i) b[i] = uint8_t(i * 7 + 1);
  return b;
}

// Starts from an empty string, so the returned message can only come from this parse. The
// expectation is not fatal: if the parse succeeds, the caller's comparison still runs on whatever
// text was left.
std::string parse_error(const std::vector<uint8_t> &b) {
  std::string error;
  auto exe = PS1ExeParser::parse_buffer(b, error);
  EXPECT_FALSE(exe.has_value());
  return error;
}

// Returns standard output only. A command that cannot start or prints nothing gives an empty
// string, so callers have to check for the text they need. Lines longer than the buffer arrive in
// pieces and are joined again by the append.
std::string read_tool(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  char buf[256];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  return out;
}

}  // namespace

TEST(PsxExe, SmallestLoadableImage) {
  std::string error;
  // One instruction of text, 2048 + 4 = 2052 bytes, is the minimum that the size limit accepts.
  auto exe = PS1ExeParser::parse_buffer(image(0x80010000, 4, 0x80010000), error);
  ASSERT_TRUE(exe) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(exe->data.size(), 4u);
  EXPECT_EQ(exe->header.stack_base(), 0x801FFFF0u);
  // The header bytes that could hold a guard record are zero here, so there is no magic and the
  // count is 0.
  EXPECT_EQ(exe->analysis_guard_bytes, 0u);
}

TEST(PsxExe, FileSizeLimits) {
  TempDir t;
  std::vector<uint8_t> small = image(0x80010000, 4, 0x80010000);
  // The header still says 4 bytes of text while 3 are left. The expected messages show that the
  // minimum-length check answers before the comparison with the header's size.
  small.pop_back();
  const auto path = t.write("small.exe", std::string(small.begin(), small.end()));
  std::string error;
  EXPECT_FALSE(PS1ExeParser::parse_file(path, error));
  EXPECT_EQ(error, "File too small: 2051 bytes (minimum 2052 bytes)");
  EXPECT_EQ(parse_error(small), "Buffer too small: 2051 bytes (minimum 2052 bytes)");
  EXPECT_FALSE(PS1ExeParser::parse_file(t / "missing.exe", error));
  EXPECT_EQ(error, "Failed to open file: " + (t / "missing.exe").string());

  // A file longer than its header says, and one whose text is cut short.
  const std::vector<uint8_t> longer = image(0x80010000, 16, 0x80010000, 4096);
  EXPECT_FALSE(PS1ExeParser::parse_file(t.write("long.exe", std::string(longer.begin(), longer.end())), error));
  EXPECT_EQ(error, "File size mismatch: header specifies 2064 bytes total (2048 + 16), got 6144");
  // The text is 0x10000 = 65536 bytes by the header but 0x100 = 256 in the file, hence 67584
  // against 2304.
  const std::vector<uint8_t> cut = image(0x80010000, 0x10000, 0x80010000, 0x100);
  EXPECT_FALSE(PS1ExeParser::parse_file(t.write("cut.exe", std::string(cut.begin(), cut.end())), error));
  EXPECT_EQ(error, "File size mismatch: header specifies 67584 bytes total (2048 + 65536), got 2304");
  const std::vector<uint8_t> overlay = image(0x80010000, 16, 0x80020000);
  // A marker that the warning must replace. Because the prefix is looked for at position 0,
  // appending to the old text would fail as well.
  error = "untouched";
  auto exe = PS1ExeParser::parse_file(t.write("ovl.exe", std::string(overlay.begin(), overlay.end())), error);
  ASSERT_TRUE(exe);
  EXPECT_EQ(error.rfind("Warning: Entry point 0x80020000 is outside loaded range", 0), 0u) << error;
  const std::vector<uint8_t> ok = image(0x80010000, 16, 0x80010000);
  error = "untouched";
  EXPECT_TRUE(PS1ExeParser::parse_file(t.write("ok.exe", std::string(ok.begin(), ok.end())), error));
  EXPECT_EQ(error, "untouched");  // success leaves the text alone
}

TEST(PsxExe, HeaderProblemsInCheckOrder) {
  std::vector<uint8_t> bad_magic = image(0x80010000, 16, 0x80010000);
  // The two control bytes must come out as '?' in the message. X is not a hex digit, so it ends
  // the \x02 escape and the literal supplies exactly eight bytes.
  std::memcpy(bad_magic.data(), "CPE\x01\x02XYZ", 8);
  // Several images break more than one rule, and the message expected tells which check comes
  // first. The 0xC0010000 image has a bad entry as well as a bad load address, and the 0x800004
  // image also overruns RAM and disagrees with its file length. The zero-size case carries 16
  // bytes of text so that it gets past the minimum-length check.
  const struct {
    std::vector<uint8_t> bytes;
    const char *message;
  } cases[] = {
      {bad_magic, "Invalid magic identifier. Expected 'PS-X EXE', got 'CPE??XYZ'"},
      {image(0xC0010000, 16, 0xC0010000),
       "Invalid load address 0xC0010000. Must be in main RAM: KUSEG 0x00000000-0x007FFFFF, KSEG0 "
       "0x80000000-0x807FFFFF or KSEG1 0xA0000000-0xA07FFFFF"},
      {image(0x80800000, 16, 0x80800000),
       "Invalid load address 0x80800000. Must be in main RAM: KUSEG 0x00000000-0x007FFFFF, KSEG0 "
       "0x80000000-0x807FFFFF or KSEG1 0xA0000000-0xA07FFFFF"},
      {image(0x80010000, 0, 0x80010000, 16), "Invalid file size: 0 bytes"},
      {image(0x80000000, 0x800004, 0x80000000, 4), "Suspicious file size: 8388612 bytes (> 8 MiB main-RAM window)"},
      {image(0x80010000, 0x7F0004, 0x80010000, 4),
       "Load region overflows RAM: 0x80010000-0x80800004 (beyond 0x80800000)"},
      {image(0x80010000, 16, 0x1FC00000),
       "Invalid entry point 0x1FC00000. Must be in main RAM (KUSEG, KSEG0 or KSEG1)"},
      {image(0x80010000, 16, 0x00010000),
       "Entry point 0x00010000 (KUSEG) and load address 0x80010000 (KSEG0) are in different segments; an image has "
       "one link segment"},
      {image(0x80010000, 16, 0x80010000, 20),
       "File size mismatch: header specifies 2064 bytes total (2048 + 16), got 2068"},
      {image(0x80010000, 0x800, 0x80010000, 0x10),
       "File size mismatch: header specifies 4096 bytes total (2048 + 2048), got 2064"},
  };
  for (const auto &c : cases) EXPECT_EQ(parse_error(c.bytes), c.message);
}

TEST(PsxExe, ExactFitAndSegments) {
  std::string error;
  // 0x80010000 + 0x7F0000 = 0x80800000, the exclusive end of the RAM window. Four bytes more is
  // the overflow case above.
  EXPECT_TRUE(PS1ExeParser::parse_buffer(image(0x80010000, 0x7F0000, 0x80010000), error)) << error;
  EXPECT_TRUE(PS1ExeParser::parse_buffer(image(0xA0010000, 16, 0xA0010000), error)) << error;
  EXPECT_TRUE(PS1ExeParser::parse_buffer(image(0x00010000, 16, 0x00010008), error)) << error;
}

TEST(PsxExe, EntryOutsideTheTextWarnsButLoads) {
  std::string error;
  // The text range is half-open: 0x80010000 + 16 = 0x80010010 is the first address outside it. The
  // image is still returned, so a non-empty error string does not by itself mean failure.
  auto exe = PS1ExeParser::parse_buffer(image(0x80010000, 16, 0x80010010), error);
  ASSERT_TRUE(exe);
  EXPECT_EQ(error,
            "Warning: Entry point 0x80010010 is outside loaded range [0x80010000, 0x80010010). This may indicate "
            "overlay-based loading.");
}

TEST(PsxExe, BssMayOnlyCoverZeroTextBytes) {
  std::vector<uint8_t> b = image(0x80010000, 0x1000, 0x80010000);
  put32(b, 0x28, 0x80010F00);
  put32(b, 0x2C, 0x200);
  // The BSS at 0x80010F00 covers the last 0x100 bytes of text and runs 0x100 past its end. Those
  // text bytes have to be zero for the overlap to be accepted.
  std::fill(b.end() - 0x100, b.end(), 0);
  std::string error;
  EXPECT_TRUE(PS1ExeParser::parse_buffer(b, error)) << error;
  // 0x80 bytes before the end is address 0x80010F80, inside the overlap. One nonzero byte there is
  // enough for rejection, and it stays set for the steps below.
  b[b.size() - 0x80] = 1;
  EXPECT_EQ(parse_error(b),
            "BSS section [0x80010F00, 0x80011100) overlaps non-zero code/data [0x80010000, 0x80011000)");
  // This range ends at 0x8000F200, before the text starts, so it touches no code. It is refused
  // for its position alone.
  put32(b, 0x28, 0x8000F000);
  EXPECT_EQ(parse_error(b), "BSS section [0x8000F000, 0x8000F200) begins before code [0x80010000, 0x80011000)");
  put32(b, 0x28, 0x80011000);  // right after the text
  EXPECT_TRUE(PS1ExeParser::parse_buffer(b, error)) << error;
}

TEST(PsxExe, GuardRecord) {
  // The record sits inside the 2048-byte header: eight magic bytes at 0x7E0, then the byte count
  // as a word at 0x7E8.
  auto header_with = [](uint32_t count) {
    PS1ExeHeader h;
    std::memcpy(h.bytes.data() + 0x7E0, "MORVGRD1", 8);
    h.set_word(0x7E8, count);
    return h;
  };
  // The largest count accepted, with the smallest text that allows it: 4096 + 4 = 4100.
  EXPECT_EQ(decode_analysis_guard_bytes(header_with(4096), 4100), 4096u);
  EXPECT_EQ(decode_analysis_guard_bytes(header_with(4096), 4096), 0u);  // needs 4 more text bytes
  EXPECT_EQ(decode_analysis_guard_bytes(header_with(6), 0x1000), 0u);   // not a multiple of 4
  EXPECT_EQ(decode_analysis_guard_bytes(header_with(0), 0x1000), 0u);
  // A multiple of 4 with ample text, yet refused: 4096 is the upper limit.
  EXPECT_EQ(decode_analysis_guard_bytes(header_with(4100), 0x10000), 0u);
  PS1ExeHeader no_magic = header_with(8);
  // Changes only the last character of the magic, so a comparison of fewer than eight bytes would
  // be caught.
  no_magic.bytes[0x7E7] = '2';
  EXPECT_EQ(decode_analysis_guard_bytes(no_magic, 0x1000), 0u);

  std::vector<uint8_t> b = image(0x80010000, 0x2000, 0x80010000);
  std::memcpy(b.data() + 0x7E0, "MORVGRD1", 8);
  put32(b, 0x7E8, 0x40);
  std::string error;
  auto exe = PS1ExeParser::parse_buffer(b, error);
  ASSERT_TRUE(exe);
  EXPECT_EQ(exe->analysis_guard_bytes, 0x40u);
}

TEST(PsxExe, NarrowingToConfiguredTextSize) {
  std::string error;
  auto parsed = PS1ExeParser::parse_buffer(image(0x80010000, 0x12800, 0x80010000), error);
  ASSERT_TRUE(parsed);
  // Set by hand so that the cut below has a nonzero count to clear.
  parsed->analysis_guard_bytes = 8;

  PS1Executable same = *parsed;
  // 0x12800 rounded up to 4 KiB is 0x13000. That one larger size is accepted, and it neither pads
  // the data nor changes the header.
  EXPECT_TRUE(apply_static_analysis_bound(same, 0x13000, error));  // the page-rounded reservation
  EXPECT_EQ(same.data.size(), 0x12800u);
  EXPECT_EQ(same.header.text_size(), 0x12800u);

  PS1Executable cut = *parsed;
  EXPECT_TRUE(apply_static_analysis_bound(cut, 0x12000, error));
  EXPECT_EQ(cut.data.size(), 0x12000u);
  EXPECT_EQ(cut.header.text_size(), 0x12000u);
  EXPECT_EQ(cut.analysis_guard_bytes, 0u);
  EXPECT_TRUE(std::equal(cut.data.begin(), cut.data.end(), parsed->data.begin()));

  // The order of checks shows here too. 0x1002 is not page-aligned either but is reported for
  // instruction alignment, and 0x7F0004 also exceeds the EXE but is reported for RAM. 0x14000 is
  // page-aligned, yet the only larger size allowed is 0x13000.
  const struct {
    uint32_t n;
    const char *message;
  } failures[] = {
      {0x12400, "truncated game.text_size 0x12400 must be 4 KiB page-aligned"},
      {0, "game.text_size must be nonzero"},
      {0x1002, "game.text_size 0x1002 is not instruction-aligned"},
      {0x7F0004, "game.text_size 0x7F0004 extends past PS1 RAM"},
      {0x14000,
       "game.text_size 0x14000 exceeds PS-X EXE size 0x12800 and is not its canonical page-rounded reservation"},
  };
  for (const auto &f : failures) {
    PS1Executable copy = *parsed;
    EXPECT_FALSE(apply_static_analysis_bound(copy, f.n, error));
    EXPECT_EQ(error, f.message);
    // A refused size must leave the image uncut.
    EXPECT_EQ(copy.data.size(), 0x12800u);
  }
  // Cutting to 0x2000 would end the text at 0x80012000, which is exclusive, so the entry point
  // would be the first address lost.
  auto late = PS1ExeParser::parse_buffer(image(0x80010000, 0x3000, 0x80012000), error);
  ASSERT_TRUE(late);
  EXPECT_FALSE(apply_static_analysis_bound(*late, 0x2000, error));
  EXPECT_EQ(error, "game.text_size 0x2000 excludes entry_pc 0x80012000");
}

TEST(PsxExe, RealGuestProgramMatchesItsElf) {
  const std::string exe_path = std::string(MORV_BINARY_DIR) + "/guest/smoke.exe";
  std::string error;
  auto exe = PS1ExeParser::parse_file(exe_path, error);
  ASSERT_TRUE(exe) << error;
  // SMOKE_ELF has to be a string literal, since it is joined to the command at compile time.
  const std::string elf = read_tool("mipsel-linux-gnu-readelf -h " SMOKE_ELF);
  const size_t at = elf.find("Entry point address:");
  ASSERT_NE(at, std::string::npos);
  // The search for "0x" starts at the label so that an earlier hex number in the output is not
  // taken. Base 16 accepts the prefix, and parsing stops at the first character that is not a hex
  // digit.
  const uint32_t entry = uint32_t(std::stoul(elf.substr(elf.find("0x", at)), nullptr, 16));
  EXPECT_EQ(exe->header.entry_pc(), entry);
  EXPECT_EQ(exe->header.load_address(), 0x80010000u);  // guest/lib/exe.ld
  EXPECT_EQ(exe->data.size() + 2048, std::filesystem::file_size(exe_path));
}
