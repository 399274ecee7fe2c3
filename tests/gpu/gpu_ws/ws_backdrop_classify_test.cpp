// The backdrop-site classifier over hand-assembled windows: the camera scroll
// computation (camera * 0x66666667 >> 32 >> 5) and its two adds, the forms
// that are no site, and the two backward tracers.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/gpu_ws.h"
#include "tests/mips_asm.h"

namespace {

using namespace mipsasm;

// The worked sequence: the first add at index 7, the second at 8.
std::vector<u32> scroll(u32 imm1, u32 imm2) {
  return camera_scroll(imm1, imm2, false);
}

constexpr u32 kStart = 0x000A0000u;

struct Kind {
  int kind, magnitude;
};

Kind at(const std::vector<u32> &w, int index) {
  Kind k{};
  k.kind = psx_ws_backdrop_kind_at(w.data(), int(w.size()), kStart, kStart + 4u * u32(index), &k.magnitude);
  return k;
}

}  // namespace

TEST(BackdropClassify, WorkedSequenceGivesBothAdds) {
  const std::vector<u32> w = scroll(16, 176);
  EXPECT_EQ(at(w, 7).kind, 1);
  EXPECT_EQ(at(w, 7).magnitude, 160);
  EXPECT_EQ(at(w, 8).kind, 2);
  EXPECT_EQ(at(w, 8).magnitude, 160);
  for (int i : {0, 3, 4, 6}) EXPECT_EQ(at(w, i).kind, 0) << i;
  // The larger immediate first: the kinds swap.
  const std::vector<u32> r = scroll(176, 16);
  EXPECT_EQ(at(r, 7).kind, 2);
  EXPECT_EQ(at(r, 8).kind, 1);
  EXPECT_EQ(at(r, 8).magnitude, 160);
}

TEST(BackdropClassify, FormsThatAreNoSite) {
  struct Case {
    const char *name;
    std::vector<u32> words;
  };
  std::vector<Case> cases;
  cases.push_back({"equal immediates", scroll(16, 16)});
  std::vector<u32> branch = scroll(16, 176);
  branch.insert(branch.begin() + 6, bne(t5, zero, 1));  // between the MFHI and the SRA
  cases.push_back({"branch before the shift", branch});
  std::vector<u32> bare = scroll(16, 176);
  bare[1] = kNop;  // the constant is a bare LUI
  cases.push_back({"bare LUI constant", bare});
  std::vector<u32> other = scroll(16, 176);
  other[3] = lh(t1, t2, 0x0178);  // not the camera halfword
  cases.push_back({"other halfword", other});
  std::vector<u32> shift = scroll(16, 176);
  shift[6] = sra(t4, t3, 4);
  cases.push_back({"shift by 4", shift});
  std::vector<u32> unsigned_mult = scroll(16, 176);
  unsigned_mult[4] = multu(t0, t1);
  cases.push_back({"MULTU", unsigned_mult});
  for (const Case &c : cases) {
    for (int i = 0; i < int(c.words.size()); ++i)
      EXPECT_EQ(at(c.words, i).kind, 0) << c.name << " at " << i;
  }
}

TEST(BackdropClassify, OperandsSwappedAndCameraThroughAdds) {
  std::vector<u32> w = scroll(16, 176);
  w[4] = mult(t1, t0);
  EXPECT_EQ(at(w, 7).kind, 1);
  // The camera x moved by two adds before the multiply still qualifies.
  std::vector<u32> moved = scroll(16, 176);
  moved.insert(moved.begin() + 4, {addiu(t1, t1, 8), addu(t1, t1, t5)});
  EXPECT_EQ(at(moved, 9).kind, 1);
  EXPECT_EQ(at(moved, 10).kind, 2);
}

TEST(BackdropClassify, CameraAddressIsASetting) {
  std::vector<u32> w = scroll(16, 176);
  w[3] = lh(t1, t2, 0x0186);
  EXPECT_EQ(at(w, 7).kind, 0);
  gpu_ws_set_backdrop_camera_addr(0x1F800186u);
  EXPECT_EQ(at(w, 7).kind, 1);
  gpu_ws_set_backdrop_camera_addr(0x1F800176u);
}

TEST(BackdropClassify, ConstantTracer) {
  const std::vector<u32> w = {lui(t0, 0x6666), ori(t0, t0, 0x6667), addu(t1, zero, t0), addiu(t2, zero, 0xFFFF),
                              addu(t3, t0, t1), addu(t4, zero, zero)};
  struct Case {
    int position, reg, depth, ok;
    u32 value;
  } cases[] = {
      {1, t0, 1, 1, 0x66660000u},  // the LUI
      {2, t0, 2, 1, 0x66666667u},  // ORI on the LUI
      {2, t0, 1, 0, 0},            // out of depth
      {3, t1, 3, 1, 0x66666667u},  // a move of it
      {3, t1, 2, 0, 0},
      {4, t2, 1, 1, 0xFFFFFFFFu},  // ADDIU from zero, sign-extended
      {5, t3, 3, 0, 0},            // two nonzero sources
      {6, t4, 1, 1, 0},            // ADDU zero, zero
      {6, zero, 0, 1, 0},          // register 0
      {0, t0, 3, 0, 0},            // no writer in the window
  };
  for (const Case &c : cases) {
    u32 v = 0xDEADu;
    EXPECT_EQ(psx_ws_bd_constant(w.data(), int(w.size()), c.position, 0, c.reg, c.depth, &v), c.ok)
        << c.position << " r" << c.reg;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.position << " r" << c.reg;
    }
  }
  // The lower bound cuts the search.
  EXPECT_EQ(psx_ws_bd_constant(w.data(), int(w.size()), 2, 1, t0, 3, nullptr), 0);
}

TEST(BackdropClassify, ConstantTracerHopsOverAJumpDelaySlot) {
  // Position 5 is reached only by the BEQ: the ORI in the J's delay slot
  // is not on the way, the one in the BEQ's delay slot is.
  std::vector<u32> w = {lui(t0, 0x6666), beq(zero, zero, 3), ori(t0, t0, 0x6667), j(0), ori(t0, zero, 0x1234),
                        kNop};
  u32 v = 0;
  ASSERT_EQ(psx_ws_bd_constant(w.data(), int(w.size()), 5, 0, t0, 3, &v), 1);
  EXPECT_EQ(v, 0x66666667u);
  w[1] = kNop;  // nothing reaches position 5
  EXPECT_EQ(psx_ws_bd_constant(w.data(), int(w.size()), 5, 0, t0, 3, &v), 0);
}

TEST(BackdropClassify, CameraTracer) {
  const std::vector<u32> w = {lui(t2, 0x1F80), lh(t1, t2, 0x0176), addiu(t3, t1, 4), subu(t4, t5, t1),
                              subu(t5, t1, t5)};
  EXPECT_EQ(psx_ws_bd_camera(w.data(), int(w.size()), 2, 0, t1, 2), 1);
  EXPECT_EQ(psx_ws_bd_camera(w.data(), int(w.size()), 3, 0, t3, 2), 1);
  EXPECT_EQ(psx_ws_bd_camera(w.data(), int(w.size()), 3, 0, t3, 1), 0);  // one step too few
  EXPECT_EQ(psx_ws_bd_camera(w.data(), int(w.size()), 4, 0, t4, 3), 0);  // SUBU: only rs counts
  EXPECT_EQ(psx_ws_bd_camera(w.data(), int(w.size()), 5, 0, t5, 3), 1);
  EXPECT_EQ(psx_ws_bd_camera(w.data(), int(w.size()), 2, 0, zero, 3), 0);
}
