// Translation in a running machine: guest RAM of the memory bus, the real
// dispatch hook table and CPU-to-VRAM uploads through GP0 on the software GPU.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/host_options.h"
#include "core/cpu_state.h"
#include "core/memory.h"
#include "core/psx_mod_hooks.h"
#include "gpu/gpu.h"
#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "mods/text_xlate.h"
#include "mods/text_xlate_sjis.h"
#include "tests/config/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace text_xlate;

// Shift-JIS of the full-width capitals: 'A' is 82 60.
const Bytes kCinder = {0x82, 0x62, 0x82, 0x68, 0x82, 0x6D, 0x82, 0x63, 0x82, 0x64, 0x82, 0x71};
// The full-width form of EMBERS, which is what the English text must become in guest memory: E is
// 82 64, four after A.
const Bytes kEmbers = {0x82, 0x64, 0x82, 0x6C, 0x82, 0x61, 0x82, 0x64, 0x82, 0x71, 0x82, 0x72};
// "かなカナ": two hiragana (82 A9, 82 C8) and two katakana (83 4A, 83 69).
const Bytes kKana = {0x82, 0xA9, 0x82, 0xC8, 0x83, 0x4A, 0x83, 0x69};
// The stack pointer each fixture test starts with. The translated copy is placed relative to it.
constexpr uint32_t kSp = 0x801FF000u;
// Where the copy is expected: 0x900 bytes below the stack pointer, rounded down to a multiple of
// 8, which gives 0x801FE700 here. It has to follow the placement used by the translator.
constexpr uint32_t kScratch = (kSp - 0x900u) & ~7u;

std::string hex(const Bytes &b) {
  std::string out;
  char d[3];
  for (uint8_t v : b) {
    std::snprintf(d, sizeof d, "%02x", v);
    out += d;
  }
  return out;
}

// The mask strips the segment bits and keeps an offset into 2 MiB, so 0x80010000 becomes 0x10000.
// Only the start is masked, so the address plus the length must stay inside RAM.
void poke(uint32_t addr, const Bytes &b) { std::memcpy(memory_get_ram_ptr() + (addr & 0x1FFFFF), b.data(), b.size()); }
Bytes peek(uint32_t addr, size_t n) {
  const uint8_t *p = memory_get_ram_ptr() + (addr & 0x1FFFFF);
  return Bytes(p, p + n);
}

// The string is cut at the returned length, not at a NUL. A small size lets a test see how the
// report behaves when its records do not fit.
std::string report(const char *sub, int size = 1 << 16) {
  std::vector<char> buf(size_t(size), '\0');
  const int n = text_xlate_debug_json(sub, buf.data(), size);
  return std::string(buf.data(), size_t(n));
}

// The translator's tables, capture records and hooks outlive a single test, so the fixture resets
// the settings and memory before each one and disarms the translator afterwards. Capture records
// do persist between tests, so tests search for their own hash.
class XlateRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // A language in the environment would override the one given to load(), so it is removed and
    // the host options are dropped to be read again.
    unsetenv("PSX_LANG");
    psx_host_options_set(nullptr);
    memory_reset();
    std::memset(&cpu, 0, sizeof cpu);
    cpu.gpr[29] = kSp;
  }
  void TearDown() override {
    // Capture has to be set to 0 before the init call below, which then runs on a folder without
    // translations and leaves everything off. The hooks go last, since init may have installed
    // them again.
    setenv("PSX_XLATE_CAPTURE", "0", 1);
    psx_host_options_set(nullptr);
    testing::internal::CaptureStderr();
    text_xlate_init(empty.path().c_str(), "en");
    testing::internal::GetCapturedStderr();
    unsetenv("PSX_XLATE_CAPTURE");
    psx_host_options_set(nullptr);
    psx_mod_set_hooks(nullptr);
  }
  void load(const std::string &table, const char *lang = "en") {
    dir.write("translations/t.toml", table);
    testing::internal::CaptureStderr();
    text_xlate_init(dir.path().c_str(), lang);
    testing::internal::GetCapturedStderr();
  }
  // Through the machine's hook table, as the dispatcher calls it.
  void dispatch(uint32_t a0, uint32_t pc = 0x80012000u) {
    // Register 4 is a0, the argument in which the tests pass a message pointer.
    cpu.gpr[4] = a0;
    psx_mod_text_on_dispatch(&cpu, pc);
  }
  CPUState cpu;
  TempDir dir, empty;
};

TEST(XlateSjis, RecordsNeedThreeCharactersOrTwoDoubleByteOnes) {
  memory_reset();
  const GuestRam ram{memory_get_ram_ptr(), g_psx_mem.ram_mask};
  // The length counts control bytes inside the record but not the terminator: two double-byte
  // characters and a line feed make 5. A term of 1 means NUL and 2 means FF FF. Refused records
  // have no length or term checked.
  struct Case {
    Bytes bytes;
    bool record;
    uint32_t len;
    int term;
  } cases[] = {
      {{'A', 'B', 0}, false, 0, 0},
      {{'A', 'B', 'C', 0}, true, 3, 1},
      {{0x82, 0x60, 0x82, 0x61, 0}, true, 4, 1},
      {{0x82, 0x60, 0x0A, 'x', 0xFF, 0xFF}, false, 0, 0},  // one double-byte and one single character
      {{0x82, 0x60, 0x82, 0x61, 0x0A, 0xFF, 0xFF}, true, 5, 2},
      {{0x0A, 'A', 'B', 'C', 0}, false, 0, 0},  // starts with a control byte
  };
  for (const Case &c : cases) {
    poke(0x80020000u, c.bytes);
    uint8_t out[512];
    uint32_t len = 0;
    int term = 0;
    EXPECT_EQ(sj_read_record(ram, 0x80020000u, out, &len, &term), c.record) << hex(c.bytes);
    if (!c.record) continue;
    EXPECT_EQ(len, c.len);
    EXPECT_EQ(term, c.term);
  }
  // 511 bytes and a terminator is the longest record; 512 are none.
  poke(0x80030000u, Bytes(511, 'a'));
  poke(0x80030000u + 511, {0});
  uint8_t out[512];
  uint32_t len = 0;
  int term = 0;
  EXPECT_TRUE(sj_read_record(ram, 0x80030000u, out, &len, &term));
  EXPECT_EQ(len, 511u);
  // Overwrites the terminator at offset 511 and puts a new one behind it, making the text 512
  // bytes long.
  poke(0x80030000u + 511, {'a', 0});
  EXPECT_FALSE(sj_read_record(ram, 0x80030000u, out, &len, &term));
}

TEST(XlateSjis, GuestFormsOfUtf8Text) {
  Bytes out;
  // ASCII becomes full-width with the high byte first: H is 82 67, the space 81 40. The line feed
  // stays a single 0A.
  sj_transcode("Hi, 1!\n", out, false);
  EXPECT_EQ(out, (Bytes{0x82, 0x67, 0x82, 0x89, 0x81, 0x43, 0x81, 0x40, 0x82, 0x50, 0x81, 0x49, 0x0A}));
  out.clear();
  // With true, the low byte comes first, so 8260 is stored as 60 82. The e-acute and the cut
  // sequence each turn into a full-width space.
  sj_transcode("\xEF\xBC\xA1\xC3\xA9\xE2", out, true);  // full-width A, e-acute, a cut sequence
  EXPECT_EQ(out, (Bytes{0x60, 0x82, 0x40, 0x81, 0x40, 0x81}));
  // Labels have no line breaks, so the line feed becomes the full-width space 8140.
  EXPECT_EQ(sj_label_codes("a\n"), (std::vector<uint16_t>{0x8281, 0x8140}));
  // Text patched in place uses halfword control codes, low byte first: the line feed is FFFE, the
  // form feed FC30 and the carriage return FC10.
  EXPECT_EQ(sj_inplace_bytes("Z\n\x0C\r"), (Bytes{0x79, 0x82, 0xFE, 0xFF, 0x30, 0xFC, 0x10, 0xFC}));
}

TEST_F(XlateRun, DispatchedMessagesPointAtATranslatedCopyBelowTheStack) {
  load("[[entry]]\nsrc_hex = \"" + hex(kCinder) + "\"\nen = \"EMBERS\"\n"
       "[[entry]]\nsrc_hex = \"" + hex(kKana) + "\"\nen = \"ab\\nc\"\n");
  poke(0x80010000u, kCinder);
  poke(0x80010000u + 12, {0});
  // Loading a table for an armed language must install the hook, because dispatch() reaches the
  // translator only through the hook table.
  ASSERT_TRUE(psx_mod_dispatch_hooked());
  dispatch(0x80010000u);
  ASSERT_EQ(cpu.gpr[4], kScratch);
  Bytes want = kEmbers;
  want.push_back(0);
  EXPECT_EQ(peek(kScratch, 13), want);
  Bytes stock = kCinder;
  stock.push_back(0);
  EXPECT_EQ(peek(0x80010000u, 13), stock);  // the game's bytes stay
  // A pointer into the copy is not translated again.
  dispatch(kScratch + 2);
  EXPECT_EQ(cpu.gpr[4], kScratch + 2);

  // An FF FF record keeps its terminator; a line feed becomes FE FF there.
  poke(0x80011000u, kKana);
  poke(0x80011000u + 8, {0xFF, 0xFF});
  dispatch(0x80011000u);
  // The same scratch address is used again, so this copy overwrites the EMBERS one.
  ASSERT_EQ(cpu.gpr[4], kScratch);
  EXPECT_EQ(peek(kScratch, 10), (Bytes{0x82, 0x81, 0x82, 0x82, 0xFE, 0xFF, 0x82, 0x83, 0xFF, 0xFF}));

  // A kernel routine's pointer is left alone (its stack lies in kernel data).
  dispatch(0x80010000u, 0x80002154u);
  EXPECT_EQ(cpu.gpr[4], 0x80010000u);

  // A stack pointer below 0x80001000 leaves the register alone.
  cpu.gpr[29] = 0x80000800u;
  dispatch(0x80010000u);
  EXPECT_EQ(cpu.gpr[4], 0x80010000u);
}

TEST_F(XlateRun, DisarmedLanguageTranslatesNothing) {
  load("[[entry]]\nsrc_hex = \"" + hex(kCinder) + "\"\nen = \"EMBERS\"\n", "jp");
  poke(0x80010000u, kCinder);
  poke(0x80010000u + 12, {0});
  EXPECT_FALSE(psx_mod_dispatch_hooked());
  // No hook is installed, so the function is called directly to show that it does nothing by
  // itself either. The first call has a0 at zero, the second points at text that is in the table.
  text_xlate_on_dispatch(&cpu, 0x80012000u);
  cpu.gpr[4] = 0x80010000u;
  text_xlate_on_dispatch(&cpu, 0x80012000u);
  EXPECT_EQ(cpu.gpr[4], 0x80010000u);
  EXPECT_NE(report("stats").find("\"lang\":\"jp\",\"apply\":false"), std::string::npos);
}

TEST_F(XlateRun, LabelsMessagesAndSeparatorsArePatchedInPlace) {
  const Bytes label(7, 'L'), message = {'M', 'S', 'G', 'X', 'Y'};
  load("[[glyph_label]]\naddr = 0x80040000\nsrc_hex = \"" + hex(label) + "\"\nen = \"ABCDEFGHIJ\"\n"
       "[[glyph_label]]\naddr = 0x80040010\nsrc_hex = \"" + hex(label) + "\"\nen = \"Q\"\n"
       "[[entry]]\nsrc_hex = \"" + hex(message) + "\"\nen = \"uvw\"\nram_addr = 0x80040020\n"
       "[[msg_sep]]\naddr = 0x80040030\n");
  poke(0x80040000u, label);
  poke(0x80040010u, label);
  poke(0x80040020u, message);
  poke(0x80040025u, {0x55, 0x55});
  poke(0x80040030u, {0x40, 0x81});
  // The pointer is null, so only the periodic patching can act. Any run of 512 calls contains one
  // that patches, wherever the counter stood before.
  for (int i = 0; i < 512; ++i) dispatch(0);  // every 512th call patches
  // Seven bytes hold three double-byte characters, so the ten letters are cut to ABC and the odd
  // last byte keeps its old value.
  EXPECT_EQ(peek(0x80040000u, 7), (Bytes{0x60, 0x82, 0x61, 0x82, 0x62, 0x82, 'L'}));
  // A text shorter than its label is padded with full-width spaces, which wipes out the old
  // characters.
  EXPECT_EQ(peek(0x80040010u, 7), (Bytes{0x70, 0x82, 0x40, 0x81, 0x40, 0x81, 'L'}));
  // Five bytes leave room for u, v and a NUL, so w is dropped. The 55 55 behind the message shows
  // that nothing is written past its end.
  EXPECT_EQ(peek(0x80040020u, 7), (Bytes{0x95, 0x82, 0x96, 0x82, 0, 0x55, 0x55}));
  EXPECT_EQ(peek(0x80040030u, 2), (Bytes{0xFF, 0xFF}));
  const std::string stats = report("stats");
  EXPECT_NE(stats.find("\"glyph_labels\":2,\"glyph_patched\":2,\"glyph_pending\":0"), std::string::npos) << stats;
  EXPECT_NE(stats.find("\"msg_inplace\":1,\"msg_inplace_patched\":1,\"msg_inplace_pending\":0"), std::string::npos);
  EXPECT_EQ(report("glyph", 200), "[]");
  EXPECT_EQ(report("glyph").rfind("[{\"addr\":\"80040000\",\"width\":7,\"patched\":true,\"en\":\"ABCDEFGHIJ\"},", 0), 0u);
}

TEST_F(XlateRun, CaptureRecordsUntranslatedMessagesAndTheReportListsThem) {
  // Capture is switched on through the environment, and the options must be read again before
  // load() for it to count. The variable is removed straight after, so later tests do not inherit
  // it.
  setenv("PSX_XLATE_CAPTURE", "1", 1);
  psx_host_options_set(nullptr);
  load("[[entry]]\nsrc_hex = \"" + hex(kCinder) + "\"\nen = \"EMBERS\"\n", "jp");
  unsetenv("PSX_XLATE_CAPTURE");
  psx_host_options_set(nullptr);
  Bytes message = kKana;
  message.insert(message.end(), kKana.begin(), kKana.end());
  // Puts a terminator in front of the message. Capture wants the pointer to follow one, so that a
  // pointer into the middle of a text is not recorded.
  poke(0x8005FFFFu, {0});
  poke(0x80060000u, message);
  poke(0x80060000u + 16, {0});
  poke(0x80061001u, {0xFF});
  poke(0x80061002u, message);
  poke(0x80061002u + 16, {0});
  cpu.gpr[31] = 0x80011111u;
  dispatch(0x80060000u, 0x80020000u);
  // The second sighting comes from another caller. The record is expected to show this newer pc
  // and ra, with a count of 2.
  cpu.gpr[31] = 0x80022222u;
  dispatch(0x80060000u, 0x80030000u);
  dispatch(0x80061002u);  // after a single FF: not captured
  const std::string all = report("all");
  const uint64_t h = text_xlate_message_hash(message.data(), message.size());
  char key[64];
  std::snprintf(key, sizeof key, "{\"hash\":\"%016llx\"", (unsigned long long)h);
  const size_t at = all.find(key);
  ASSERT_NE(at, std::string::npos) << all;
  // Cuts one record out, from its hash to the next closing brace. The copy at 0x80061002 has the
  // same bytes and so the same hash; had it been captured, the count would be 3.
  EXPECT_EQ(all.substr(at, all.find('}', at) - at + 1),
            std::string(key) + ",\"addr\":\"80060000\",\"pc\":\"80030000\",\"ra\":\"80022222\",\"len\":16,"
                               "\"count\":2,\"term\":\"nul\",\"xl\":false,\"hex\":\"" + hex(message) + "\"}");
  EXPECT_NE(report("todo").find(key), std::string::npos);

  // A translation added and reloaded takes the message off the to-do list.
  dir.write("translations/more.toml", "[[entry]]\nsrc_hex = \"" + hex(message) + "\"\nen = \"kana\"\n");
  testing::internal::CaptureStderr();
  // The reload reads both files in the folder, so the count is the CINDER entry plus the new one.
  EXPECT_EQ(report("reload"), "{\"reloaded\":true,\"entries\":2}");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(report("todo").find(key), std::string::npos);
  EXPECT_NE(report("all").find(std::string(key) + ",\"addr\":\"80060000\""), std::string::npos);
}

TEST_F(XlateRun, LongMessagesAtTheStartOfRamKeepTheirFirstNinetySixBytes) {
  setenv("PSX_XLATE_CAPTURE", "1", 1);
  psx_host_options_set(nullptr);
  load("[[entry]]\nsrc_hex = \"" + hex(kCinder) + "\"\nen = \"EMBERS\"\n", "jp");
  unsetenv("PSX_XLATE_CAPTURE");
  psx_host_options_set(nullptr);
  Bytes message;
  while (message.size() < 120) message.insert(message.end(), kKana.begin(), kKana.end());
  poke(0x80000000u, message);  // nothing before it in main RAM: no terminator needed
  poke(0x80000000u + 120, {0});
  cpu.gpr[31] = 0x80033333u;
  for (int reg = 5; reg <= 7; ++reg) cpu.gpr[reg] = 0xFFFFFFFFu;  // address 0 would name the message too
  dispatch(0x80000000u, 0x80040000u);
  char key[64];
  std::snprintf(key, sizeof key, "{\"hash\":\"%016llx\"",
                (unsigned long long)text_xlate_message_hash(message.data(), message.size()));
  const std::string all = report("all");  // records of earlier tests stay
  const size_t at = all.find(key);
  ASSERT_NE(at, std::string::npos) << all;
  // Only the hex dump is shortened: the length still says 120 and the hash covers all 120 bytes.
  EXPECT_EQ(all.substr(at, all.find('}', at) - at + 1),
            std::string(key) + ",\"addr\":\"80000000\",\"pc\":\"80040000\",\"ra\":\"80033333\",\"len\":120,"
                               "\"count\":1,\"term\":\"nul\",\"xl\":false,\"hex\":\"" +
                hex(Bytes(message.begin(), message.begin() + 96)) + "\"}");
  // A small report still closes its brackets: no record fits.
  EXPECT_EQ(report("all", 400), "[]");
}

// CPU-to-VRAM upload of w x h pixels at (x, y) through GP0.
void upload(int x, int y, int w, int h, const std::vector<uint16_t> &pixels) {
  const auto gp0 = [](uint32_t word) {
    gpu_set_gp0_source(0xFFFFFFFFu);
    gpu_write_gp0(word);
  };
  // The transfer is a command word, the position with y in the upper half, the size with the
  // height in the upper half, then the pixels.
  gp0(0xA0000000u);
  gp0(uint32_t(y) << 16 | uint32_t(x));
  gp0(uint32_t(h) << 16 | uint32_t(w));
  // Each word carries two pixels, the first in the lower half. An odd count is filled up with a
  // zero pixel.
  for (size_t i = 0; i < pixels.size(); i += 2)
    gp0(pixels[i] | uint32_t(i + 1 < pixels.size() ? pixels[i + 1] : 0) << 16);
}

TEST_F(XlateRun, UploadedFontPixelsAreReplacedWhenTheyMatch) {
  // The hex is in memory order, low byte first: the source pixels are 1, 2, 3, 4 and each
  // replacement is 0x7FFF.
  load("[[vram_patch]]\nx = 64\ny = 32\nw = 2\nh = 2\nsrc_hex = \"0100020003000400\"\nen_hex = \"ff7fff7fff7fff7f\"\n");
  gr_set_backend(0);
  sw_renderer_set_scale(1);
  gpu_init();
  upload(64, 32, 2, 1, {1, 2});  // half of the patch: left alone
  EXPECT_EQ(gr_vram_read(64, 32), 1);
  // The rows cover columns 62 to 65, so the patch at 64 is found inside a larger upload. The 9s
  // beside it must survive.
  upload(62, 32, 4, 2, {9, 9, 1, 2, 9, 9, 3, 4});
  EXPECT_EQ(gr_vram_read(64, 32), 0x7FFF);
  EXPECT_EQ(gr_vram_read(65, 33), 0x7FFF);
  EXPECT_EQ(gr_vram_read(63, 32), 9);
  upload(64, 32, 2, 2, {1, 2, 3, 5});  // one pixel differs
  EXPECT_EQ(gr_vram_read(64, 32), 1);
  // Of the three uploads only the second matched in full, hence one application.
  EXPECT_EQ(report("vpatch"), "{\"applied_now\":0,\"patches\":[{\"x\":64,\"y\":32,\"w\":2,\"h\":2,\"applied\":1}]}");
}

}  // namespace
