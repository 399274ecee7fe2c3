// The runner's parts that need no machine: its command line, the TTY line
// rules, digests, the result file, expectations, symbols and the checker.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/mman.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/psx_zero.h"
#include "tools/runner/elf_symbols.h"
#include "tools/runner/runner_check.h"
#include "tools/runner/runner_expect.h"
#include "tools/runner/runner_options.h"
#include "tools/runner/runner_outputs.h"

namespace fs = std::filesystem;
using namespace runner;

namespace {

// Calls parse_options the way main would, with the program name in front. The vector is taken by
// value, so the insertion leaves the caller's list, such as a row of a case table, unchanged.
bool parse(std::vector<const char *> args, Options &o, std::string &error) {
  args.insert(args.begin(), "psxrun");
  return parse_options((int)args.size(), args.data(), o, error);
}

// Gives a test an empty folder of its own. What an earlier run left is deleted first, since a
// leftover picture or result could change the outcome; two tests must therefore not share a name.
fs::path scratch(const std::string &name) {
  const fs::path p = fs::path(MORV_BINARY_DIR) / "tests" / "runner_parts" / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next line reads it. Binary mode keeps \r\n as given.
void write(const fs::path &p, const std::string &text) {
  std::ofstream(p, std::ios::binary) << text;
}

// A w x h RGB picture, every pixel `rgb` but (x, y), which is `odd`.
void picture(const fs::path &p, int w, int h, unsigned rgb, int x = -1, int y = -1, unsigned odd = 0) {
  // Three bytes a pixel and no padding between rows, which is why the stride passed to
  // stbi_write_png is w * 3.
  std::vector<unsigned char> px((size_t)w * h * 3);
  for (int i = 0; i < w * h; i++) {
    // With the default x and y of -1 the index is -w - 1, for instance -3 in a 2 x 2 picture,
    // which no i reaches; the picture is then of one colour.
    const unsigned c = (i == y * w + x) ? odd : rgb;
    px[3 * i] = (unsigned char)(c >> 16), px[3 * i + 1] = (unsigned char)(c >> 8), px[3 * i + 2] = (unsigned char)c;
  }
  // A failed ASSERT marks the test as failed but returns from this helper alone; the calling test
  // goes on.
  ASSERT_TRUE(stbi_write_png(p.c_str(), w, h, 3, px.data(), w * 3));
}

}  // namespace

TEST(RunnerOptions, AcceptsEveryOption) {
  Options o;
  std::string error;
  // Most options take the argument after them as their value, while --interp and --frame-digests
  // stand alone. The text for --stop-on-tty holds spaces and equals signs and must arrive whole.
  ASSERT_TRUE(parse({"--bios", "b.bin", "--exe", "p.exe", "--out", "o", "--frames", "600", "--dump-every", "60",
                     "--scheduler", "fiber", "--interp", "--boot", "embedded", "--time-limit", "2.5", "--stop-on-tty", "=== Done ===",
                     "--frame-digests"},
                    o, error))
      << error;
  EXPECT_EQ(o.bios, "b.bin");
  EXPECT_EQ(o.exe, "p.exe");
  EXPECT_EQ(o.out, "o");
  EXPECT_EQ(o.frames, 600u);
  EXPECT_EQ(o.dump_every, 60u);
  EXPECT_EQ(o.scheduler, Scheduler::Fiber);
  EXPECT_TRUE(o.interp);
  EXPECT_EQ(o.exe_boot, ExeBoot::Embedded);
  EXPECT_DOUBLE_EQ(o.time_limit, 2.5);
  EXPECT_EQ(o.stop_on_tty, "=== Done ===");
  EXPECT_TRUE(o.frame_digests);
}

// Without --outputs both kinds are on. A list switches on just the kinds it names, in either
// order, and "none" switches both off.
TEST(RunnerOptions, OutputsNameWhatTheRunWritesAtItsEnd) {
  const struct {
    std::vector<const char *> args;
    bool digests, pictures;
  } cases[] = {
      {{"--bios", "b"}, true, true},
      {{"--bios", "b", "--outputs", "none"}, false, false},
      {{"--bios", "b", "--outputs", "digests"}, true, false},
      {{"--bios", "b", "--outputs", "pictures"}, false, true},
      {{"--bios", "b", "--outputs", "pictures,digests"}, true, true},
  };
  for (const auto &c : cases) {
    // Each row starts from default options, so a flag set by one row cannot leak into the next.
    Options o;
    std::string error;
    ASSERT_TRUE(parse(c.args, o, error)) << error;
    EXPECT_EQ(o.exit_digests, c.digests) << c.args.size();
    EXPECT_EQ(o.exit_pictures, c.pictures) << c.args.size();
  }
}

// A refusal has to name the argument at fault. The numeric rows cover a sign, an exponent, a value
// too large for 64 bits, which must not wrap round to a small count, and "nan", which is not
// positive. In an --outputs list an unknown word, an empty list and a trailing comma are all
// refused.
TEST(RunnerOptions, RefusesBadArgumentsNamingThem) {
  const struct {
    std::vector<const char *> args;
    const char *says;
  } cases[] = {
      {{}, "--bios is required"},
      {{"--bios"}, "--bios needs a value"},
      {{"--bios", "b", "--frames", "-3"}, "--frames takes a whole number, not \"-3\""},
      {{"--bios", "b", "--frames", "99999999999999999999999"}, "--frames takes a whole number"},
      {{"--bios", "b", "--dump-every", "1e3"}, "--dump-every takes a whole number"},
      {{"--bios", "b", "--scheduler", "threads"}, "--scheduler takes hle or fiber, not \"threads\""},
      {{"--bios", "b", "--boot", "rom"}, "--boot takes disc or embedded"},
      {{"--bios", "b", "--time-limit", "0"}, "--time-limit takes a positive number"},
      {{"--bios", "b", "--time-limit", "nan"}, "--time-limit takes a positive number"},
      {{"--bios", "b", "--disc", "d.cue", "--exe", "p.exe"}, "--disc and --exe exclude each other"},
      {{"--bios", "b", "--headless"}, "unknown argument --headless"},
      {{"--bios", "b", "--out", ""}, "--out names no folder"},
      {{"--bios", "b", "--stop-on-tty", ""}, "--stop-on-tty needs a text to look for"},
      {{"--bios", "b", "--outputs", "digests,png"}, "--outputs takes none or a comma list of digests and pictures"},
      {{"--bios", "b", "--outputs", ""}, "--outputs takes none or a comma list"},
      {{"--bios", "b", "--outputs", "digests,"}, "--outputs takes none or a comma list"},
  };
  for (const auto &c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(parse(c.args, o, error)) << c.says;
    // The expected text may be just the start of the message, so a substring search is enough.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// A line ends at \r, at \n or at the pair \r\n, which counts once; the reverse order \n\r counts
// as two ends. So "cr\r\rlf\n\r" gives "cr", an empty line, "lf" and another empty line. Text
// after the last end is still a line. When the bytes start in the middle of a line, everything up
// to the first end is dropped, and with no end at all nothing is left.
TEST(RunnerOutputs, TtyLinesFollowTheCaptureRules) {
  // Longer than the 256 characters at which a line is cut: 300 become 256 and 44. A line of
  // exactly 256 is already complete when its \n arrives, so that \n closes an empty line, as the
  // last case shows.
  const std::string long_line(300, 'x');
  const struct {
    std::string bytes;
    bool from_middle;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\n", false, {"a", "b"}},
      {"one\rtwo\rthree", false, {"one", "two", "three"}},
      {"cr\r\rlf\n\r", false, {"cr", "", "lf", ""}},
      {"lost\r\nnext\r", true, {"next"}},
      {"lost\rnext\n", true, {"next"}},
      {"\n\npartial", false, {"", "", "partial"}},
      {"tail of a lost line\nnext\n", true, {"next"}},
      {"no line feed at all", true, {}},
      {long_line + "\n", false, {std::string(256, 'x'), std::string(44, 'x')}},
      {std::string(256, 'y') + "\n", false, {std::string(256, 'y'), ""}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(tty_lines_from_bytes(c.bytes.data(), c.bytes.size(), c.from_middle), c.lines) << c.bytes.substr(0, 30);
}

TEST(RunnerOutputs, Sha256MatchesTheStandardVectors) {
  EXPECT_EQ(sha256_hex("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A length of zero is a valid message with a digest of its own, not an error.
  EXPECT_EQ(sha256_hex("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Two things are held together: the digest equals that of an ordinary buffer with the same bytes,
// and computing it does not bring untouched pages into memory.
TEST(RunnerOutputs, MemoryDigestHashesUntouchedPagesAsZeros) {
  constexpr size_t kPages = 6;
  // The offsets below are built from the page size of the host, so the test does not depend on it
  // being 4096.
  const size_t page = psx_zero_page_size();
  // A fresh anonymous mapping reads as zeros but has no pages behind it until they are touched. A
  // vector would not do for this, because filling it with zeros writes to all of its pages.
  void *map = mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  unsigned char *m = static_cast<unsigned char *>(map);
  /* The same bytes in an ordinary buffer: pages 1 and 4 written (4 at its
     edges), 2 only read, 0, 3 and 5 never touched. */
  std::vector<unsigned char> copy(kPages * page, 0);
  // Each value goes to the map and to the copy, which keeps the two equal. With pages of 4096
  // bytes, offset 4096 gets the low byte of 28675, which is 3.
  for (size_t i : {page, page + 100, 2 * page - 1, 4 * page, 5 * page - 1}) m[i] = copy[i] = (unsigned char)(i * 7 + 3);
  // The volatile access keeps the compiler from dropping a load whose value it could do without.
  // The read alone makes page 2 count as touched, although it still holds nothing but zeros.
  EXPECT_EQ(static_cast<volatile unsigned char *>(m)[2 * page + 5], 0);
  unsigned char never[kPages];
  // The state before the digest is asserted first; otherwise the comparison after it would prove
  // nothing. A 1 marks a page never touched: 0, 3 and 5.
  ASSERT_EQ(psx_zero_pages_untouched(m, kPages, never), 1);
  ASSERT_EQ(std::vector<int>(never, never + kPages), (std::vector<int>{1, 0, 0, 1, 0, 1}));
  /* The whole digest maps none of the untouched pages. */
  EXPECT_EQ(memory_sha256_hex(m, kPages * page), sha256_hex(copy.data(), copy.size()));
  // Asked again after hashing. Had the digest read the mapping straight through, pages 0, 3 and 5
  // would now be 0.
  ASSERT_EQ(psx_zero_pages_untouched(m, kPages, never), 1);
  EXPECT_EQ(std::vector<int>(never, never + kPages), (std::vector<int>{1, 0, 0, 1, 0, 1}));
  // Ranges that do not line up with pages, where a zero run has to be cut to length. With
  // 4096-byte pages the first runs from 100 to 200 bytes short of the end, and the last starts one
  // byte into page 2 and ends 18 bytes into page 5.
  struct Case {
    size_t off, len;
  } const cases[] = {
      {100, kPages * page - 300},          // partial pages at both ends
      {page - 1, 2},                       // across one page edge only
      {3 * page, page},                    // one untouched page
      {page + 50, 0},                      // nothing
      {2 * page + 1, 3 * page + 17},       // from a read page past written ones
  };
  for (const Case &c : cases)
    EXPECT_EQ(memory_sha256_hex(m + c.off, c.len), sha256_hex(copy.data() + c.off, c.len))
        << "offset " << c.off << " length " << c.len;
  munmap(map, kPages * page);
}

TEST(RunnerOutputs, ResultFileHoldsOneKeyALine) {
  RunResult r;
  r.exit = "fatal";
  r.reason = "BREAK";
  r.pc = 0x80010234u;
  r.frames = 12;
  // The cycles of exactly one emulated second, so emulated_seconds must read 1.000000.
  r.cycles = 33868800;
  r.report = "/o/psx_last_run_report.json";
  Digests d{"aa", "bb", "cc"};
  const std::string text = format_result(r, d, true);
  // The searched text spans several lines, so it fixes their order as well as their content.
  EXPECT_NE(text.find("exit fatal\nreason BREAK\npc 0x80010234\nframes 12\ncycles 33868800\nemulated_seconds 1.000000\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("sha256_ram aa\nsha256_vram bb\nsha256_spu_ram cc\ntty_truncated 1\nreport /o/psx_last_run_report.json\n"),
            std::string::npos)
      << text;
  // Frame numbers are padded to six digits; load_test_folder expects reference pictures under the
  // same names.
  EXPECT_EQ(frame_picture_name(60), "display_000060.png");
  EXPECT_EQ(frame_digest_line(7, 3951360, d), "frame 7 cycles 3951360 ram aa vram bb spu_ram cc\n");
  // An exit code line comes between pc and frames for a guest_exit. In the fatal result above,
  // frames follows pc directly.
  r.exit = "guest_exit";
  r.exit_code = 3;
  EXPECT_NE(format_result(r, d, false).find("exit guest_exit\nreason BREAK\npc 0x80010234\nexit_code 3\nframes 12\n"),
            std::string::npos);
}

TEST(RunnerExpect, ParsesEveryDirective) {
  Expectations e;
  std::string error;
  // A value is the rest of its line: inner blanks stay, as in "printf_[  12]", while the \r before
  // a line feed is dropped. Comment and blank lines are skipped.
  const std::string text =
      "# comment\n\nstatus 1\npass a_b\npass printf_[  12]\nline kernel: x\noutput text with  blanks\r\n"
      "crash BREAK @ PC=0x{site}\nreport cause 0x00000024\nmodes hle fiber interp\nframes 240\ntime 30\n"
      "boot embedded\nsha256 vram " + std::string(64, 'a') + "\nenv PSX_DATA_SHARDS=1\nenv PSX_X=a=b\n"
      "differential off\n";
  ASSERT_TRUE(parse_expectations(text, "expect.txt", e, error)) << error;
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.passes, (std::vector<std::string>{"a_b", "printf_[  12]"}));
  EXPECT_EQ(e.lines, std::vector<std::string>{"kernel: x"});
  EXPECT_EQ(e.outputs, std::vector<std::string>{"text with  blanks"});
  // The placeholder is kept as written at this stage; resolve_symbols is what turns {site} into an
  // address.
  EXPECT_EQ(e.crashes, std::vector<std::string>{"BREAK @ PC=0x{site}"});
  ASSERT_EQ(e.reports.size(), 1u);
  EXPECT_EQ(e.reports[0].first, "cause");
  EXPECT_EQ(e.reports[0].second, "0x00000024");
  EXPECT_EQ(e.modes, (std::vector<std::string>{"hle", "fiber", "interp"}));
  EXPECT_EQ(e.frames, 240u);
  EXPECT_EQ(e.time_limit, 30);
  EXPECT_EQ(e.boot, "embedded");
  EXPECT_FALSE(e.differential);
  EXPECT_EQ(e.digests.at("vram"), std::string(64, 'a'));
  // The split is at the first equals sign, so PSX_X=a=b names PSX_X with the value "a=b".
  EXPECT_EQ(e.env, (std::vector<std::pair<std::string, std::string>>{{"PSX_DATA_SHARDS", "1"}, {"PSX_X", "a=b"}}));
}

// The first row fails on its second line, which shows that good lines before it are counted. The
// row for "sha256 stack" has 64 valid digits, so the area name alone is at fault. A capitalised
// word is "not a directive", whereas a lower-case one that is not known is an "unknown directive".
TEST(RunnerExpect, RefusesBadLinesWithFileAndLine) {
  const struct {
    const char *text, *says;
  } cases[] = {
      {"pass ok\nstatus 300\n", "expect.txt:2: status takes 0..255"},
      {"modes hle threads\n", "expect.txt:1: unknown mode \"threads\""},
      {"frames 0\n", "frames takes a positive whole number"},
      {"boot rom\n", "boot takes disc or embedded"},
      {"differential on\n", "differential takes off"},
      {"sha256 vram ABC\n", "sha256 takes ram|vram|spu_ram and 64 lower-case hex digits"},
      {"sha256 stack " "0000000000000000000000000000000000000000000000000000000000000000\n", "sha256 takes"},
      {"report cause\n", "report takes KEY VALUE"},
      {"env PSX_X\n", "env takes NAME=VALUE"},
      {"env =1\n", "env takes NAME=VALUE"},
      {"pass\n", "pass needs a value"},
      {"Pass x\n", "not a directive: Pass x"},
      {"again x\n", "unknown directive: again x"},
  };
  for (const auto &c : cases) {
    Expectations e;
    std::string error;
    EXPECT_FALSE(parse_expectations(c.text, "expect.txt", e, error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(RunnerExpect, FolderBringsTtyAndReferencePictures) {
  const fs::path dir = scratch("folder");
  write(dir / "expect.txt", "frames 240\n");
  write(dir / "tty.txt", "one\r\ntwo\n");
  // A source file beside the references is no picture and must not upset the loading.
  write(dir / "prog.c", "");
  picture(dir / "display.png", 2, 2, 0);
  picture(dir / "display_000060.png", 2, 2, 0);
  picture(dir / "display_000090.png", 2, 2, 0);
  // This is the kind of name check_run gives a produced picture that did not match. It has to be
  // passed over, or a failed run would add a reference to the next one.
  picture(dir / "display.actual.png", 2, 2, 0);
  Expectations e;
  std::string error;
  ASSERT_TRUE(load_test_folder(dir, {}, e, error)) << error;
  EXPECT_EQ(e.frames, 240u);
  // tty.txt is split by line ends, so the \r of the first line is not part of the text.
  EXPECT_EQ(*e.tty, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(e.pictures, (std::vector<std::string>{"display.png", "display_000060.png", "display_000090.png"}));
  // The runner dumps at a fixed interval, so it must hit all the wanted frames: for 60 and 90 the
  // largest such step is 30. display.png belongs to no frame number, and with no numbered pictures
  // the interval is 0.
  EXPECT_EQ(dump_interval_for(e.picture_frames), 30u);
  EXPECT_EQ(dump_interval_for({}), 0u);

  write(dir / "other.txt", "frames 5\n");
  Expectations f;
  // A second path replaces the folder's own expect.txt, hence 5 frames and not 240. If that path
  // cannot be read it is an error, with no falling back to the folder's file.
  ASSERT_TRUE(load_test_folder(dir, dir / "other.txt", f, error)) << error;
  EXPECT_EQ(f.frames, 5u);
  EXPECT_FALSE(load_test_folder(dir, dir / "missing.txt", f, error));
  EXPECT_NE(error.find("missing.txt: cannot be read"), std::string::npos) << error;

  // A PNG with any other name is refused, so a misspelt reference cannot go unnoticed.
  picture(dir / "screenshot.png", 2, 2, 0);
  EXPECT_FALSE(load_test_folder(dir, {}, f, error));
  EXPECT_NE(error.find("screenshot.png: not a reference picture name"), std::string::npos) << error;
  // Removed again so that the picture for frame 0 is the one thing left to refuse.
  fs::remove(dir / "screenshot.png");
  picture(dir / "display_000000.png", 2, 2, 0);
  EXPECT_FALSE(load_test_folder(dir, {}, f, error));
  EXPECT_NE(error.find("frame 0 is never shown"), std::string::npos) << error;
}

// The text is changed in place. Braces and name give way to eight digits, zeros in front, so 0x40
// becomes 00000040; the "0x" before {site} belongs to the text and stays.
TEST(RunnerExpect, SymbolsBecomeEightUpperCaseDigits) {
  const std::map<std::string, uint32_t> syms = {{"site", 0x8001a2b4u}, {"low", 0x40u}};
  std::string text = "BREAK @ PC=0x{site}, then {low}";
  std::string error;
  ASSERT_TRUE(resolve_symbols(text, syms, error));
  EXPECT_EQ(text, "BREAK @ PC=0x8001A2B4, then 00000040");
  std::string bad = "at {nowhere}";
  EXPECT_FALSE(resolve_symbols(bad, syms, error));
  EXPECT_EQ(error, "symbol nowhere is not in the program");
}

// The guest's ELF as binutils' nm sees it.
TEST(RunnerElf, SymbolsAgreeWithNm) {
  const fs::path elf = fs::path(MORV_BINARY_DIR) / "guest" / "obj" / "trap_break" / "trap_break.elf";
  std::map<std::string, uint32_t> syms;
  std::string error;
  ASSERT_TRUE(read_elf_symbols(elf, syms, error)) << error;
  FILE *p = popen((std::string(GUEST_NM) + " " + elf.string()).c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[512];
  int checked = 0;
  while (std::fgets(line, sizeof line, p)) {
    unsigned long long value = 0;
    char kind = 0, name[400];
    // Lines without an address, such as those for undefined symbols, do not yield three fields and
    // are passed over. The width of 399 leaves room for the terminator in name.
    if (std::sscanf(line, "%llx %c %399s", &value, &kind, name) != 3) continue;
    // Checked before the lookup below, because operator[] would insert a missing name with the
    // value 0.
    ASSERT_TRUE(syms.count(name)) << name;
    EXPECT_EQ(syms[name], (uint32_t)value) << name;
    checked++;
  }
  pclose(p);
  // If nm failed or printed nothing the loop would have compared nothing, and the test would pass
  // without this count.
  EXPECT_GT(checked, 10);
  EXPECT_TRUE(syms.count("break_site"));
}

TEST(RunnerElf, RefusesFilesThatAreNoElfOrCutShort) {
  const fs::path elf = fs::path(MORV_BINARY_DIR) / "guest" / "obj" / "trap_break" / "trap_break.elf";
  std::ifstream in(elf, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1000u);
  std::map<std::string, uint32_t> syms;
  std::string what;
  // An ELF32 header is 52 bytes long, so 40 bytes cannot hold one.
  EXPECT_FALSE(elf_symbols_from_bytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40), syms, what));
  EXPECT_EQ(what, "not an ELF file");
  // Half the file keeps the header whole, but the section headers it points to now lie past the
  // end.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + (long)bytes.size() / 2);
  EXPECT_FALSE(elf_symbols_from_bytes(cut, syms, what));
  EXPECT_EQ(what, "section headers lie outside the file");
  std::vector<uint8_t> big = bytes;
  // Byte 5 of an ELF file gives its byte order. The rest of the copy is unchanged, so this one
  // byte causes the refusal.
  big[5] = 2;  // big-endian
  EXPECT_FALSE(elf_symbols_from_bytes(big, syms, what));
  EXPECT_EQ(what, "not a 32-bit little-endian ELF file");
  std::string error;
  EXPECT_FALSE(read_elf_symbols("/nonexistent/x.elf", syms, error));
  EXPECT_EQ(error, "/nonexistent/x.elf: cannot be read");
}

TEST(RunnerCheck, PictureDifferencesAreDescribed) {
  const fs::path dir = scratch("pictures");
  picture(dir / "want.png", 4, 3, 0xFF0000);
  picture(dir / "same.png", 4, 3, 0xFF0000);
  // The odd pixel at (2,1) has index 1 * 4 + 2 = 6 of 12. As the single difference it is both
  // corners of the reported box and the first one found.
  picture(dir / "one_off.png", 4, 3, 0xFF0000, 2, 1, 0xF80000);
  picture(dir / "wide.png", 5, 3, 0xFF0000);
  EXPECT_EQ(compare_pictures(dir / "want.png", dir / "same.png"), "");
  EXPECT_EQ(compare_pictures(dir / "want.png", dir / "one_off.png"),
            "one_off.png: 1 of 12 pixels differ within (2,1)-(2,1); first at (2,1): got #F80000, expected #FF0000");
  // The size is compared before the pixels, so pictures of different shape get a short message and
  // no pixel count.
  EXPECT_EQ(compare_pictures(dir / "want.png", dir / "wide.png"), "wide.png: 5x3, expected 4x3");
  EXPECT_EQ(compare_pictures(dir / "want.png", dir / "none.png"), (dir / "none.png").string() + ": not produced");
}

TEST(RunnerCheck, LineDiffShowsTheFirstDifference) {
  EXPECT_TRUE(line_diff({"a", "b"}, {"a", "b"}).empty());
  EXPECT_EQ(line_diff({"a", "b", "c", "d"}, {"a", "b", "c", "x"}),
            (std::vector<std::string>{"first difference at line 4 (expected 4 lines, got 4):", "    b", "    c",
                                      "  - d", "  + x"}));
  // When one side has run out there is no line to show for it, so "extra" appears without a "-"
  // line.
  EXPECT_EQ(line_diff({"a"}, {"a", "extra"}),
            (std::vector<std::string>{"first difference at line 2 (expected 1 lines, got 2):", "    a", "  + extra"}));
}

// One run breaks many expectations at once, and check_run must list them all in a fixed order
// instead of stopping at the first. The status of 1 is the expected one and causes no message.
TEST(RunnerCheck, EveryExpectationIsChecked) {
  const fs::path test = scratch("check_test"), out = scratch("check_out");
  picture(test / "display.png", 2, 2, 0x00FF00);
  picture(out / "display.png", 2, 2, 0x00FF00, 1, 1, 0);
  Expectations e;
  e.status = 1;
  e.passes = {"a", "b"};
  e.lines = {"kernel: hi"};
  e.outputs = {"psxrun: run report"};
  e.crashes = {"BREAK @ PC=0x80010000"};
  e.reports = {{"cause", "0x00000024"}};
  // The run has a digest for vram, though a different one, and none for ram, which gives two kinds
  // of message. They come out with ram first, although vram is listed first here.
  e.digests = {{"vram", std::string(64, 'b')}, {"ram", std::string(64, 'c')}};
  e.tty = std::vector<std::string>{"kernel: hi", "PASS a", "PASS b"};
  e.pictures = {"display.png"};
  RunOutput run;
  run.status = 1;
  run.output = "psxrun: fatal halt";
  run.result = {{"exit", "fatal"}, {"sha256_vram", std::string(64, 'a')}};
  run.tty = {"kernel: hi", "PASS a", "FAIL c got=1 want=2"};
  run.has_crash_note = true;
  run.crash_note = "BREAK @ PC=0x80010004, code=0x0\n";
  run.has_report = true;
  // The key "cause" sits inside the cpu object and still meets the report expectation, so the list
  // below has no message about it.
  run.report = "{\n  \"reason\": \"x\",\n  \"cpu\": {\"pc\": \"0x0\", \"cause\": \"0x00000024\"},\n}";
  const std::vector<std::string> f = check_run(e, run, test, out);
  const std::vector<std::string> want = {
      "guest reports FAIL c got=1 want=2",
      "missing PASS b",
      "the output lacks \"psxrun: run report\"",
      "tty.txt: first difference at line 3 (expected 3 lines, got 3):",
      "tty.txt:     kernel: hi",
      "tty.txt:     PASS a",
      "tty.txt:   - PASS b",
      "tty.txt:   + FAIL c got=1 want=2",
      "psx_crash.txt lacks \"BREAK @ PC=0x80010000\": BREAK @ PC=0x80010004, code=0x0\n",
      "no sha256 of ram in result.txt",
      "sha256 vram: got " + std::string(64, 'a') + ", expected " + std::string(64, 'b'),
      "display.png: 1 of 4 pixels differ within (1,1)-(1,1); first at (1,1): got #000000, expected #00FF00; produced "
      "picture left as " + (test / "display.actual.png").string(),
  };
  EXPECT_EQ(f, want);
  EXPECT_TRUE(fs::exists(test / "display.actual.png"));
  // The picture left beside the reference is the produced one, pixel for pixel.
  EXPECT_EQ(compare_pictures(out / "display.png", test / "display.actual.png"), "");
}

// With no expectations set, a run still has to exit 0, end by itself or at its frame count, and
// print at least one PASS line. The folders do not exist, which does not matter as no pictures are
// expected.
TEST(RunnerCheck, StatusZeroNeedsANormalEnd) {
  Expectations e;
  RunOutput run;
  run.status = 0;
  run.tty = {"PASS x"};
  run.result = {{"exit", "frames"}};
  EXPECT_TRUE(check_run(e, run, "/nonexistent", "/nonexistent").empty());
  run.result = {{"exit", "ended"}};
  EXPECT_TRUE(check_run(e, run, "/nonexistent", "/nonexistent").empty());
  run.result = {{"exit", "time_limit"}, {"reason", "time limit of 60 s passed"}};
  run.tty = {};
  EXPECT_EQ(check_run(e, run, "/nonexistent", "/nonexistent"),
            (std::vector<std::string>{"the run did not end normally: time_limit (time limit of 60 s passed)",
                                      "no PASS line"}));
  // A runner killed by a signal leaves no result. The signal and the missing file are reported,
  // with no further complaint about how the run ended.
  run.result.clear();
  run.status = -1;
  run.signal = 11;
  run.tty = {"PASS x"};
  EXPECT_EQ(check_run(e, run, "/nonexistent", "/nonexistent"),
            (std::vector<std::string>{"the runner was killed by signal 11", "no result.txt"}));
}
