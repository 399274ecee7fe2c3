// PS-X EXE headers against the console that runs them: what would overwrite
// the kernel or cannot run is refused naming the header field; what the
// console would still run passes, with a warning where it is odd.
#include "config/ps1_exe_fit.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/config/temp_files.h"

using Morvathen::PS1ExeHeader;

namespace {

// Headers are built in memory from a few fields and given to check_exe_fits_console together with
// a RAM size. The check has two outcomes besides silence: an exception whose text names the
// offending field, or a line added to the caller's warnings. The first test compares exception
// texts, the second expects acceptance with a warning only for an uncached load address, and the
// third plants a guard record in the header and expects at most a warning.
constexpr uint32_t k2MiB = 0x200000;

// Argument order is not header order: entry is third here but sits first, at 0x10. The default
// stack is 16 bytes below the end of 2 MiB, and a bss_size of 0 means no BSS.
PS1ExeHeader header(uint32_t load, uint32_t size, uint32_t entry, uint32_t stack = 0x801FFFF0u, uint32_t bss = 0,
                    uint32_t bss_size = 0) {
  PS1ExeHeader h;
  // Copies exactly the eight magic characters, without a terminating NUL.
  std::copy_n("PS-X EXE", 8, h.bytes.begin());
  h.set_word(0x10, entry);
  h.set_word(0x18, load);
  h.set_word(0x1C, size);
  h.set_word(0x28, bss);
  h.set_word(0x2C, bss_size);
  h.set_word(0x30, stack);
  return h;
}

// Returns the exception text for comparison; the warnings are discarded, so this helper cannot
// show them.
std::string refusal(const PS1ExeHeader &h, uint32_t ram = k2MiB) {
  std::vector<std::string> warnings;
  return thrown_message([&] { Morvathen::check_exe_fits_console(h, ram, warnings); });
}

}  // namespace

TEST(PsxExeFit, RefusesWhatWouldOverwriteTheKernelOrCannotRun) {
  // Ends are exclusive: text at 0x80010000 of size 0x1000 ends at 0x80011000, so an entry at that
  // address is already outside.
  const struct {
    PS1ExeHeader h;
    const char *message;
  } cases[] = {
      {header(0x80010000, 0x802, 0x80010000),
       "PS-X EXE header field text_size 0x802 is not a whole number of 4-byte words"},
      {header(0x80000000, 0x1000, 0x80000000),
       "PS-X EXE header field load_address 0x80000000: the text would overwrite the kernel's RAM "
       "0x80000000-0x8000FFFF"},
      {header(0x00000000, 0x1000, 0x00000000),
       "PS-X EXE header field load_address 0x00000000: the text would overwrite the kernel's RAM "
       "0x00000000-0x0000FFFF"},
      {header(0x8000F800, 0x1000, 0x8000F800),  // starts in the kernel's last page
       "PS-X EXE header field load_address 0x8000F800: the text would overwrite the kernel's RAM "
       "0x80000000-0x8000FFFF"},
      {header(0x80010000, 0x7F0000, 0x80010000),  // fits the 8 MiB window, not 2 MiB of RAM
       "PS-X EXE header field text_size 0x7F0000: the text [0x80010000, 0x80800000) runs past the end of the "
       "console's 2048 KiB of RAM at 0x80200000"},
      {header(0x80010000, 0x1000, 0x80011000),
       "PS-X EXE header field entry_pc 0x80011000 is outside the text [0x80010000, 0x80011000)"},
      {header(0x80010000, 0x1000, 0x80010002), "PS-X EXE header field entry_pc 0x80010002 is not word-aligned"},
      {header(0x80010000, 0x1000, 0x80010000, 0x80200010),
       "PS-X EXE header field stack_base 0x80200010 is outside RAM above the kernel (0x80010000-0x80200000)"},
      {header(0x80010000, 0x1000, 0x80010000, 0x80008000),
       "PS-X EXE header field stack_base 0x80008000 is outside RAM above the kernel (0x80010000-0x80200000)"},
      {header(0x80010000, 0x1000, 0x80010000, 0x801FFFF0, 0x80011000, 0x200000),
       "PS-X EXE header field bss_size 0x200000: the BSS [0x80011000, 0x80211000) is outside RAM above the kernel "
       "(0x80010000-0x80200000)"},
      {header(0x80010000, 0x1000, 0x80010000, 0x801FFFF0, 0x1F800000, 0x100),
       "PS-X EXE header field bss_size 0x100: the BSS [0x1F800000, 0x1F800100) is outside RAM above the kernel "
       "(0x00010000-0x00200000)"},
  };
  // Exact texts also pin the segment in which limits are printed: a load address of 0x00000000
  // gets 0x00000000-0x0000FFFF, while 0x80000000 gets 0x80000000-0x8000FFFF.
  for (const auto &c : cases) EXPECT_EQ(refusal(c.h), c.message);
}

TEST(PsxExeFit, AcceptsWhatTheConsoleRuns) {
  std::vector<std::string> warnings;
  // Text and BSS up to the last byte of RAM, the stack at its end, no stack at all.
  for (const PS1ExeHeader &h :
       {header(0x80010000, 0x1F0000, 0x801FFFFC, 0x80200000), header(0x80010000, 4, 0x80010000, 0),
        header(0x80010000, 0x1000, 0x80010000, 0x801FFFF0, 0x80011000, 0x1EF000)}) {
    // The first header's text ends at 0x80010000 + 0x1F0000 = 0x80200000 with its entry in the
    // last word, and the third one's BSS ends there too, at 0x80011000 + 0x1EF000. Touching the
    // end of RAM is allowed, as is a stack of 0.
    EXPECT_NO_THROW(Morvathen::check_exe_fits_console(h, k2MiB, warnings));
  }
  EXPECT_TRUE(warnings.empty());
  // With 8 MiB of RAM the large text fits.
  EXPECT_NO_THROW(Morvathen::check_exe_fits_console(header(0x80010000, 0x7F0000, 0x80010000), 0x800000, warnings));
  // Uncached, but it runs.
  EXPECT_NO_THROW(
      Morvathen::check_exe_fits_console(header(0xA0010000, 0x1000, 0xA0010000, 0xA01FFFF0), k2MiB, warnings));
  // The vector is shared by all the calls above, so a size of 1 also shows that the 8 MiB case
  // added nothing.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "PS-X EXE header field load_address 0xA0010000 is in KSEG1: the console runs the program uncached");
}

TEST(PsxExeFit, AGuardRecordTheTextCannotHoldIsWarnedAboutAndIgnored) {
  // A count must be a multiple of 4 from 4 to 4096, with count + 4 within the text. So 4096 fails
  // with 4096 bytes of text but passes with 4100, and 4100 fails however large the text is. For
  // 0xFFFFFFFF a 32-bit count + 4 would wrap to 3, so that row also guards against an overflowing
  // comparison.
  const struct {
    uint32_t count, text_size;
    bool warned;
  } cases[] = {
      {0xFFFFFFFFu, 0x1000, true}, {4096, 4096, true},  {6, 0x1000, true},     {0, 0x1000, true},
      {4100, 0x10000, true},       {4096, 4100, false}, {0x40, 0x1000, false},
  };
  for (const auto &c : cases) {
    PS1ExeHeader h = header(0x80010000, c.text_size, 0x80010000);
    // The record is an eight-byte tag at 0x7E0 followed directly by its count at 0x7E8.
    std::memcpy(h.bytes.data() + 0x7E0, "MORVGRD1", 8);
    h.set_word(0x7E8, c.count);
    std::vector<std::string> warnings;
    EXPECT_NO_THROW(Morvathen::check_exe_fits_console(h, k2MiB, warnings));
    // Must be an ASSERT, because warnings[0] is read next and would be out of bounds if the
    // expected warning were absent. The streamed count tells which row failed.
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.count;
    if (c.warned) {
      EXPECT_EQ(warnings[0], fmt::format("PS-X EXE header field guard_bytes {} (0x{:X}) of the \"MORVGRD1\" record is "
                                         "not 4 to 4096 in steps of 4 with 4 text bytes after it (text_size {}); the "
                                         "record is ignored",
                                         c.count, c.count, c.text_size));
    }
  }
}
