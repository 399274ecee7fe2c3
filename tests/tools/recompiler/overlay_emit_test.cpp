// Overlay windows become module sources with the loader's exports and a
// ".ranges" manifest of every function found from the entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recomp_input.h"
#include "recomp_overlay.h"
#include "util/crc32.h"

namespace {

// Flattens the words least significant byte first, the order in which the little-endian guest
// stores them: 0x0C040004 becomes 04 00 04 0C.
std::vector<uint8_t> words(std::initializer_list<uint32_t> w) {
  std::vector<uint8_t> b;
  for (uint32_t v : w)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}

// 0x80100000: jal 0x80100010 (slot nop) / jr ra (slot nop); 0x80100010: addiu v0, a0, 1 / jr ra (slot nop).
const std::vector<uint8_t> kWindow =
    words({0x0C040004, 0x00000000, 0x03E00008, 0x00000000, 0x24820001, 0x03E00008, 0x00000000, 0x00000000});

TEST(OverlayEmit, ManifestHoldsEveryFunctionWithItsRangesAndChecksum) {
  recomp::OverlayWindow w = recomp::load_overlay_window("ovl.bin", kWindow, 0x80100000u);
  // Only the caller is given as an entry; the second function counted below has to be found
  // through its jal.
  w.entries = {0x80100000u};
  w.pair_id = 0x1122334455667788ull;
  w.has_pair_id = true;
  w.provenance = "hosted";
  const recomp::OverlayModule m = recomp::emit_overlay_module(w);
  EXPECT_EQ(m.functions, 2u);
  char want[512];
  // Each checksum covers just its function's range, delay slot included: four words (16 bytes) for
  // the caller, three (12) for the leaf. The window's eighth word belongs to neither.
  const uint32_t crc_main = crc32_compute(kWindow.data(), 16), crc_leaf = crc32_compute(kWindow.data() + 16, 12);
  std::snprintf(want, sizeof want,
                "# morvathen overlay provenance hosted-v1\nS 80000000\nP 1122334455667788\n"
                "F 80100000 %08X\nR 80100000 00000010\nF 80100010 %08X\nR 80100010 0000000C\n",
                crc_main, crc_leaf);
  EXPECT_EQ(m.ranges, want);
  // The stem joins the physical load address to the checksum of the whole window, trailing word
  // included, in lower-case hex where the manifest uses upper case.
  EXPECT_EQ(m.stem, "00100000_" + [] {
    char h[16];
    std::snprintf(h, sizeof h, "%08x", crc32_compute(kWindow.data(), kWindow.size()));
    return std::string(h);
  }());
  for (const char *text : {"EXPORT u32 overlay_abi(void) { return 25u; }", "EXPORT void overlay_init(",
                           "EXPORT void overlay_flush_cycles(void)", "return 0x1122334455667788ull;",
                           "EXPORT void func_80100000(CPUState *ctx);", "EXPORT void func_80100010(CPUState *ctx);",
                           "psx_ovl_bad_entry(ctx, resume)"})
    EXPECT_NE(m.source.find(text), std::string::npos) << text;
}

TEST(OverlayEmit, KusegWindowsAndBadWindows) {
  recomp::OverlayWindow w = recomp::load_overlay_window("ovl.bin", kWindow, 0x00100000u);
  w.entries = {0x00100010u};
  const recomp::OverlayModule m = recomp::emit_overlay_module(w);
  // rfind from position 0 can match only at the start, so this is a prefix test. F keeps the KUSEG
  // address while R gives the same code at its KSEG0 address.
  EXPECT_EQ(m.ranges.rfind("S 00000000\nF 00100010 ", 0), 0u) << m.ranges;
  EXPECT_NE(m.ranges.find("R 80100010 0000000C\n"), std::string::npos) << m.ranges;
  EXPECT_EQ(m.source.find("overlay_pair_id"), std::string::npos);

  // The window spans only 0x20 bytes from 0x00100000, so this entry lies outside it.
  w.entries = {0x80200000u};
  EXPECT_THROW(recomp::emit_overlay_module(w), recomp::InputError);
  EXPECT_THROW(recomp::load_overlay_window("ovl.bin", words({1, 2}), 0), recomp::InputError);
  EXPECT_THROW(recomp::load_overlay_window("ovl.bin", {1, 2, 3}, 0x80100000u), recomp::InputError);
  // 0x807FFFF0 plus 0x20 bytes ends at 0x80800010, past the 8 MiB mark at 0x80800000.
  EXPECT_THROW(recomp::load_overlay_window("ovl.bin", kWindow, 0x807FFFF0u), recomp::InputError);
}

}  // namespace
