// The exit trace's text for hand-built CPU records and trace rings: the
// tail holds the last min(seq, 128) records oldest first, the stack window
// forty words from sp - 64 rounded down to a word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/exit_trace.h"
#include "tests/config/temp_files.h"

namespace {

// Guest memory whose word at an address is the address plus one.
u32 word_at(u32 address) {
  // Since the value depends on the address, a word read from the wrong place shows up in the
  // expected text.
  return address + 1;
}

// Builds a CPU record with registers 31 (return address) and 29 (stack pointer) set and the others
// zero. Stack words come through the read_word callback, so no guest memory has to exist.
CPUState cpu_at(u32 pc, u32 ra, u32 sp) {
  CPUState c{};
  c.pc = pc;
  c.gpr[31] = ra;
  c.gpr[29] = sp;
  c.read_word = word_at;
  return c;
}

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A null ring is accepted when the sequence count is 0. The window starts at 0x801FFF00 - 0x40 =
// 0x801FFEC0, and forty words of four bytes put the last at 0x801FFEC0 + 0x9C = 0x801FFF5C.
TEST(ExitTrace, WithoutRecordsTheTailIsEmptyAndFortyStackWordsFollow) {
  const std::string t = format_exit_trace(cpu_at(0x80010000u, 0x80012344u, 0x801FFF00u), nullptr, 0);
  // Searching backwards from position 0 can match only at the start, so this compares the
  // beginning of the text.
  EXPECT_EQ(t.rfind("{\n  \"final_pc\": \"0x80010000\",\n  \"final_ra\": \"0x80012344\",\n  \"final_sp\": "
                    "\"0x801FFF00\",\n  \"fntrace_seq\": 0,\n  \"tail\": [\n  ],\n  \"stack\": [\n",
                    0),
            0u)
      << t;
  EXPECT_EQ(count(t, "{\"addr\""), 40u);
  EXPECT_NE(t.find("    {\"addr\":\"0x801FFEC0\",\"val\":\"0x801FFEC1\"},\n"), std::string::npos) << t;
  // The last word has no comma after it, as JSON requires.
  EXPECT_NE(t.find("    {\"addr\":\"0x801FFF5C\",\"val\":\"0x801FFF5D\"}\n  ]\n}\n"), std::string::npos) << t;
}

TEST(ExitTrace, AnUnalignedStackPointerStartsTheWindowAtTheWordBelow) {
  const std::string t = format_exit_trace(cpu_at(0, 0, 0x801FFF03u), nullptr, 0);
  // 0x801FFF03 - 64 = 0x801FFEC3, rounded down to 0x801FFEC0
  EXPECT_NE(t.find("\"stack\": [\n    {\"addr\":\"0x801FFEC0\""), std::string::npos) << t;
}

TEST(ExitTrace, TheTailHoldsTheLastRecordsOldestFirst) {
  std::vector<PsxFnTraceRecord> ring(PSX_FNTRACE_RING);
  // Frame, target and arguments are all derived from n, so a printed record can be traced to its
  // slot. Record 172 has frame 17 and target 0x80010000 + 4 x 172 = 0x800102B0.
  for (u32 n = 0; n < 300; n++) ring[n] = PsxFnTraceRecord{n / 10, 0x80010000u + 4 * n, 0x80020000u, n, n + 1, 0, 0, 0,
                                                          0x801FF000u};
  // Below 128 records the tail starts at record 0; the rest of the ring is filled too, but the
  // count of 3 keeps it out.
  const std::string few = format_exit_trace(cpu_at(0, 0, 0x801FFF00u), ring.data(), 3);
  EXPECT_EQ(count(few, "{\"seq\""), 3u);
  EXPECT_NE(few.find("    {\"seq\":0,\"frame\":0,\"target\":\"0x80010000\",\"ra\":\"0x80020000\",\"sp\":"
                     "\"0x801FF000\",\"a0\":\"0x00000000\",\"a1\":\"0x00000001\"},\n"),
            std::string::npos)
      << few;
  EXPECT_NE(few.find("\"a1\":\"0x00000003\"}\n  ],\n"), std::string::npos) << few;

  // 300 - 128 = 172 is the first record shown, and 171 must be gone.
  const std::string many = format_exit_trace(cpu_at(0, 0, 0x801FFF00u), ring.data(), 300);
  EXPECT_EQ(count(many, "{\"seq\""), 128u);
  EXPECT_NE(many.find("\"tail\": [\n    {\"seq\":172,\"frame\":17,\"target\":\"0x800102B0\""), std::string::npos)
      << many.substr(0, 400);
  EXPECT_NE(many.find("{\"seq\":299,"), std::string::npos);
  EXPECT_EQ(many.find("{\"seq\":171,"), std::string::npos);
}

TEST(ExitTrace, IsWrittenIntoTheGivenFolderAndAnUnwritableOneIsSilent) {
  TempDir t;
  ASSERT_TRUE(write_exit_trace(t.path(), cpu_at(0x80010000u, 0, 0x801FFF00u)));
  EXPECT_EQ(read_file(t / "psx_cps_exit_trace.json").rfind("{\n  \"final_pc\": \"0x80010000\"", 0), 0u);
  // The parent folder does not exist and is not created; the failure comes back as false.
  EXPECT_FALSE(write_exit_trace(t / "missing" / "folder", cpu_at(0, 0, 0)));
}

}  // namespace
