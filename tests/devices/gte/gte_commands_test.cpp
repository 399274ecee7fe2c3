// GTE commands as a table: register inputs, command word, expected registers
// and FLAG, each worked out by hand from the public coprocessor documentation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/psx_cycles.h"
#include "devices/gte.h"

namespace {

// Lets one number name a register in either bank: both banks count from 0 to 31, and the offset
// keeps data register 5 apart from control register 5.
enum : u32 { C = 0x100 };  // register numbers at or above C are control registers

// Used in both directions: as a write before the command and as an expected read after it.
struct Reg {
  u32 reg, value;
};

// One row of the table. The test starts from zeroed registers, writes in, runs command and
// compares the registers named in out.
struct Case {
  // Also becomes the test's name, so it must be unique in the table and contain only letters,
  // digits and underscores.
  const char *name;
  // A register left out stays 0, and some rows depend on that: rtps_h_zero gets its H of 0 by not
  // listing it.
  std::vector<Reg> in;
  // The whole COP2 instruction word. Bit 19 shifts results right by 12 and bit 10 limits IR1 to
  // IR3 at 0 from below. In op_sf1 MAC3 is -0x800 and IR3 keeps it; op_sf1_lm differs by 0x400 in
  // the command and gets IR3 = 0.
  u32 command;
  // Only the listed registers are compared, so a row can concentrate on the ones its case is
  // about.
  std::vector<Reg> out;
};

// Control register numbers.
enum : u32 {
  // The names count up from C in hardware order, giving TRX 0x105 and FLAG 0x11F; a name added or
  // moved in the middle would shift the ones after it. Matrix words hold two signed elements, the
  // earlier one in the low half: RT0 = 0xF8000E00 is 0x0E00 followed by -0x800.
  RT0 = C + 0, RT1, RT2, RT3, RT4, TRX, TRY, TRZ, L0, L1, L2, L3, L4, RBK, GBK, BBK,
  LC0, LC1, LC2, LC3, LC4, RFC, GFC, BFC, OFX, OFY, H, DQA, DQB, ZSF3, ZSF4, FLAG
};
// Data register numbers.
enum : u32 {
  // Numbered from 0 in hardware order, so SZ0 is 16 and MAC0 is 24. Vertex and screen words hold y
  // in the high half and x in the low half. The nclip_positive row therefore describes (10, 20),
  // (-30, 40) and (50, -60), whose cross sum is 2400 = 0x960; swapping the last two points gives
  // -2400.
  VXY0 = 0, VZ0, VXY1, VZ1, VXY2, VZ2, RGBC, OTZ, IR0, IR1, IR2, IR3, SXY0, SXY1, SXY2, SXYP,
  SZ0, SZ1, SZ2, SZ3, RGB0, RGB1, RGB2, RES1, MAC0, MAC1, MAC2, MAC3, IRGB, ORGB, LZCS, LZCR
};

// Matrix elements have 12 fraction bits, so 0x1000 is 1.0. The diagonal elements are the low
// halves of RT0, RT2 and RT4. It has to be defined before the table, which copies it during
// start-up.
const std::vector<Reg> kIdentityRT = {{RT0, 0x1000}, {RT1, 0}, {RT2, 0x1000}, {RT3, 0}, {RT4, 0x1000}};

// Takes a by value, so the shared matrix is not changed. The entries of b come last and are
// written last, so they win if both lists name the same register.
std::vector<Reg> with(std::vector<Reg> a, const std::vector<Reg> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// In rtps_identity the vertex (100, -50, 1000) plus the translation (10, -20, 1000) gives (110,
// -70, 2000). H / SZ3 = 1000 / 2000 is 0x8000 with 16 fraction bits, so the screen point is (160 +
// 55, 120 - 35) = (215, 85), packed as 0x005500D7. Depth cueing gives MAC0 = -100 * 0x8000 +
// 0xC00000 = 0x8E0000, and IR0 is that shifted right by 12, 0x8E0. The depth and screen queues
// each move down one place to take the new entry.
const Case kCases[] = {
    {"rtps_identity",
     with(kIdentityRT, {{TRX, 0xA}, {TRY, 0xFFFFFFEC}, {TRZ, 0x3E8}, {VXY0, 0xFFCE0064}, {VZ0, 0x3E8},
                        {H, 0x3E8}, {OFX, 0x00A00000}, {OFY, 0x00780000}, {DQA, 0xFF9C}, {DQB, 0x00C00000},
                        {SZ0, 1}, {SZ1, 2}, {SZ2, 3}, {SZ3, 4}, {SXY0, 0x00010001}, {SXY1, 0x00020002},
                        {SXY2, 0x00030003}}),
     0x4A180001,
     {{MAC1, 0x6E}, {MAC2, 0xFFFFFFBA}, {MAC3, 0x7D0}, {IR1, 0x6E}, {IR2, 0xFFFFFFBA}, {IR3, 0x7D0},
      {SZ0, 2}, {SZ1, 3}, {SZ2, 4}, {SZ3, 0x7D0}, {SXY0, 0x00020002}, {SXY1, 0x00030003}, {SXY2, 0x005500D7},
      {SXYP, 0x005500D7}, {MAC0, 0x008E0000}, {IR0, 0x8E0}, {FLAG, 0}}},
    {"rtps_general_matrix",
     {{RT0, 0xF8000E00}, {RT1, 0x08000100}, {RT2, 0xFE000E00}, {RT3, 0x0200FF00}, {RT4, 0x0F00},
      {TRX, 0xFFFFFED4}, {TRY, 0xC8}, {TRZ, 0x5DC}, {VXY0, 0xFDC904D2}, {VZ0, 0x37A}, {H, 0x1A0},
      {OFX, 0x00A08000}, {OFY, 0x00780000}, {DQA, 0xFE60}, {DQB, 0x00E00000}},
     0x4A180001,
     {{MAC1, 0x45E}, {MAC2, 0xD1}, {MAC3, 0x88A}, {IR1, 0x45E}, {IR2, 0xD1}, {IR3, 0x88A}, {SZ3, 0x88A},
      {SXY2, 0x009F0175}, {MAC0, 0x0090D500}, {IR0, 0x90D}, {FLAG, 0}}},
    {"rtps_behind_camera",
     with(kIdentityRT, {{VXY0, 0xFD440258}, {VZ0, 0xFFFFFFCE}, {H, 0x100}, {DQA, 0x100}}),
     0x4A180001,
     {{MAC1, 0x258}, {MAC2, 0xFFFFFD44}, {MAC3, 0xFFFFFFCE}, {IR1, 0x258}, {IR2, 0xFFFFFD44},
      {IR3, 0xFFFFFFCE}, {SZ3, 0}, {SXY2, 0xFC0003FF}, {MAC0, 0x01FFFF00}, {IR0, 0x1000}, {FLAG, 0x80067000}}},
    {"rtps_lm_ir3_flag_quirk",
     with(kIdentityRT, {{VXY0, 0x0032FF9C}, {VZ0, 0xFFFFFED4}, {H, 0x100}}),
     0x4A180401,
     {{MAC1, 0xFFFFFF9C}, {MAC2, 0x32}, {MAC3, 0xFFFFFED4}, {IR1, 0}, {IR2, 0x32}, {IR3, 0},
      {SXY2, 0x00630000}, {MAC0, 0}, {IR0, 0}, {FLAG, 0x81060000}}},
    {"rtps_sf0_ir3_flag_quirk",
     with(kIdentityRT, {{VXY0, 0xFFF00010}, {VZ0, 0x100}, {H, 0x80}}),
     0x4A100001,
     {{MAC1, 0x10000}, {MAC2, 0xFFFF0000}, {MAC3, 0x100000}, {IR1, 0x7FFF}, {IR2, 0xFFFF8000},
      {IR3, 0x7FFF}, {SZ3, 0x100}, {SXY2, 0xFC0003FF}, {MAC0, 0}, {IR0, 0}, {FLAG, 0x81806000}}},
    // H = 0: the quotient is 0, so the point lands on the screen offset.
    {"rtps_h_zero",
     with(kIdentityRT, {{VXY0, 0x00060005}, {VZ0, 100}, {OFX, 0x00500000}, {OFY, 0x00300000}}),
     0x4A180001, {{SZ3, 100}, {SXY2, 0x00300050}, {MAC0, 0}, {IR0, 0}, {FLAG, 0}}},
    // Depth beyond 0xFFFF: SZ3 saturates (bit 18) and the divide uses 0xFFFF
    // (seed index 256): q = 0x1000, seen through MAC0 = DQA * q.
    {"rtps_far_depth",
     with(kIdentityRT, {{TRZ, 0x20000}, {H, 0x1000}, {DQA, 1}}),
     0x4A180001, {{MAC3, 0x20000}, {IR3, 0x7FFF}, {SZ3, 0xFFFF}, {MAC0, 0x1000}, {IR0, 1}, {FLAG, 0x80440000}}},
    // A huge translation overflows the 44-bit accumulator (bit 30) and wraps.
    {"rtps_translation_overflow", with(kIdentityRT, {{TRX, 0x7FFFFFFF}, {VXY0, 0x7FFF}}), 0x4A180001,
     {{MAC1, 0x80007FFE}, {IR1, 0xFFFF8000}, {SZ3, 0}, {SXY2, 0x0000FC00}, {FLAG, 0xC102C000}}},
    // Only IR0 limited: bit 12 does not count toward the summary.
    {"rtps_only_ir0_limited",
     with(kIdentityRT, {{VZ0, 100}, {H, 100}, {DQB, 0x01001000}}),
     0x4A180001, {{SZ3, 100}, {MAC0, 0x01001000}, {IR0, 0x1000}, {FLAG, 0x00001000}}},
    {"rtpt_three_vertices",
     with(kIdentityRT, {{VXY0, 0x0014000A}, {VZ0, 1000}, {VXY1, 0x0028FFE2}, {VZ1, 2000}, {VXY2, 0xFFC40032},
                        {VZ2, 4000}, {H, 1000}, {DQA, 0x100}, {DQB, 0x00100000}, {SZ0, 1}, {SZ1, 2}, {SZ2, 3},
                        {SZ3, 4}, {MAC0, 0x12345678}}),
     0x4A280030,
     {{SZ0, 4}, {SZ1, 1000}, {SZ2, 2000}, {SZ3, 4000}, {SXY0, 0x0014000A}, {SXY1, 0x0014FFF1},
      {SXY2, 0xFFF1000C}, {MAC1, 50}, {MAC2, 0xFFFFFFC4}, {MAC3, 4000}, {MAC0, 0x500000}, {IR0, 0x500},
      {FLAG, 0}}},
    {"nclip_positive", {{SXY0, 0x0014000A}, {SXY1, 0x0028FFE2}, {SXY2, 0xFFC40032}}, 0x4B400006,
     {{MAC0, 0x960}, {FLAG, 0}}},
    {"nclip_swapped", {{SXY0, 0x0014000A}, {SXY1, 0xFFC40032}, {SXY2, 0x0028FFE2}}, 0x4B400006,
     {{MAC0, 0xFFFFF6A0}, {FLAG, 0}}},
    {"nclip_collinear", {{SXY0, 0}, {SXY1, 0x00050005}, {SXY2, 0x000A000A}}, 0x4B400006, {{MAC0, 0}, {FLAG, 0}}},
    {"nclip_mac0_overflow", {{SXY0, 0x80008000}, {SXY1, 0x80007FFF}, {SXY2, 0x7FFF8000}}, 0x4B400006,
     {{MAC0, 0xFFFE0001}, {FLAG, 0x80010000}}},
    {"avsz3", {{ZSF3, 0x155}, {SZ0, 0xFFFF}, {SZ1, 1000}, {SZ2, 2000}, {SZ3, 3000}}, 0x4B58002D,
     {{MAC0, 0x001F3830}, {OTZ, 0x1F3}, {FLAG, 0}}},
    {"avsz3_negative_scale", {{ZSF3, 0xFFFF}, {SZ1, 1000}, {SZ2, 2000}, {SZ3, 3000}}, 0x4B58002D,
     {{MAC0, 0xFFFFE890}, {OTZ, 0}, {FLAG, 0x80040000}}},
    {"avsz3_otz_clamp", {{ZSF3, 0x2AAB}, {SZ1, 0x8000}, {SZ2, 0x8000}, {SZ3, 0x8000}}, 0x4B58002D,
     {{MAC0, 0x40008000}, {OTZ, 0xFFFF}, {FLAG, 0x80040000}}},
    {"avsz4", {{ZSF4, 0x100}, {SZ0, 0x100}, {SZ1, 0x200}, {SZ2, 0x300}, {SZ3, 0x400}}, 0x4B68002E,
     {{MAC0, 0x000A0000}, {OTZ, 0xA0}, {FLAG, 0}}},
    {"sqr_sf1", {{IR1, 0x1000}, {IR2, 0xFFFFE000}, {IR3, 0x7FFF}}, 0x4AA80428,
     {{MAC1, 0x1000}, {MAC2, 0x4000}, {MAC3, 0x3FFF0}, {IR1, 0x1000}, {IR2, 0x4000}, {IR3, 0x7FFF},
      {FLAG, 0x00400000}}},
    {"sqr_sf0", {{IR1, 0x200}, {IR2, 0xFFFFFFFC}, {IR3, 3}}, 0x4AA00428,
     {{MAC1, 0x40000}, {MAC2, 0x10}, {MAC3, 9}, {IR1, 0x7FFF}, {IR2, 0x10}, {IR3, 9}, {FLAG, 0x81000000}}},
    {"op_sf1", {{RT0, 0x1000}, {RT2, 0x2000}, {RT4, 0x3000}, {IR1, 0x300}, {IR2, 0xFFFFFE00}, {IR3, 0x100}},
     0x4B78000C,
     {{MAC1, 0x800}, {MAC2, 0x800}, {MAC3, 0xFFFFF800}, {IR1, 0x800}, {IR2, 0x800}, {IR3, 0xFFFFF800}, {FLAG, 0}}},
    {"op_sf1_lm", {{RT0, 0x1000}, {RT2, 0x2000}, {RT4, 0x3000}, {IR1, 0x300}, {IR2, 0xFFFFFE00}, {IR3, 0x100}},
     0x4B78040C, {{MAC3, 0xFFFFF800}, {IR3, 0}, {FLAG, 0x00400000}}},
    {"op_sf0", {{RT0, 0x1000}, {RT2, 0x2000}, {RT4, 0x3000}, {IR1, 0x300}, {IR2, 0xFFFFFE00}, {IR3, 0x100}},
     0x4B70000C,
     {{MAC1, 0x800000}, {MAC2, 0x800000}, {MAC3, 0xFF800000}, {IR1, 0x7FFF}, {IR2, 0x7FFF}, {IR3, 0xFFFF8000},
      {FLAG, 0x81C00000}}},
    {"mvmva_rt_v1_tr",
     {{RT0, 0xF8000E00}, {RT1, 0x08000100}, {RT2, 0xFE000E00}, {RT3, 0x0200FF00}, {RT4, 0x0F00},
      {VXY1, 0x07D0FC18}, {VZ1, 0x12C}, {TRX, 50}, {TRY, 0xFFFFFFC4}, {TRZ, 700}},
     0x4A488012,
     {{MAC1, 0xFFFFF8F1}, {MAC2, 0x480}, {MAC3, 0x50D}, {IR1, 0xFFFFF8F1}, {IR2, 0x480}, {IR3, 0x50D}, {FLAG, 0}}},
    {"mvmva_far_colour_drops_first_column",
     {{L0, 0x04000800}, {L1, 0xF000FE00}, {L2, 0x03000200}, {L3, 0xFF000100}, {L4, 0x0C00},
      {VXY0, 0xFD000500}, {VZ0, 0x700}, {RFC, 0x100}, {GFC, 0x200}, {BFC, 0x300}},
     0x4A4A4012, {{MAC1, 0xFFFFFE60}, {MAC2, 0xF0}, {MAC3, 0x570}, {IR1, 0xFFFFFE60}, {IR2, 0xF0}, {IR3, 0x570},
                  {FLAG, 0}}},
    // The discarded far-colour partial still overflows and limits IR1.
    {"mvmva_far_colour_flags", {{RT0, 0x10001000}, {RT1, 0x0800}, {VXY0, 0x00200001}, {VZ0, 0x10}, {RFC, 0x7FFFFFFF}},
     0x4A084012, {{MAC1, 0x28}, {IR1, 0x28}, {MAC2, 0}, {MAC3, 0}, {FLAG, 0xC1000000}}},
    {"mvmva_rt_ir_lm", with(kIdentityRT, {{IR1, 0x100}, {IR2, 0xFFFFFF00}, {IR3, 0x10}}), 0x4A41E412,
     {{MAC1, 0x100000}, {MAC2, 0xFFF00000}, {MAC3, 0x10000}, {IR1, 0x7FFF}, {IR2, 0}, {IR3, 0x7FFF},
      {FLAG, 0x81C00000}}},
    // Substitute matrix: rows (-R*16, R*16, IR0), (RT13 x3), (RT22 x3).
    {"mvmva_substitute_matrix",
     {{RGBC, 0x10}, {RT1, 0x1000}, {RT2, 0x800}, {IR0, 0x1000}, {VXY0, 0x02000100}, {VZ0, 0x10}}, 0x4A0E6012,
     {{MAC1, 0x20}, {MAC2, 0x310}, {MAC3, 0x188}, {FLAG, 0}}},
    // Flags stick across the additions of one sum.
    {"mvmva_sticky_accumulator_flags",
     {{RT0, 0x80007FFF}, {TRX, 0x7FFFFFFF}, {VXY0, 0x7FFF7FFF}}, 0x4A480012,
     {{MAC1, 0x7FFFFFF7}, {IR1, 0x7FFF}, {FLAG, 0xC9000000}}},
    {"gpf_sf1", {{IR0, 0x800}, {IR1, 0x1000}, {IR2, 0x800}, {IR3, 0xFFFFFF00}, {RGBC, 0x77000000}}, 0x4B98003D,
     {{MAC1, 0x800}, {MAC2, 0x400}, {MAC3, 0xFFFFFF80}, {IR3, 0xFFFFFF80}, {RGB2, 0x77004080}, {FLAG, 0x00080000}}},
    {"gpl_sf1",
     {{MAC1, 0x100}, {MAC2, 0x200}, {MAC3, 0x300}, {IR0, 0x1000}, {IR1, 0x1000}, {IR2, 0x1000}, {IR3, 0x1000},
      {RGBC, 0x99000000}, {RGB1, 0x11}, {RGB2, 0x22}},
     0x4BA8003E,
     {{MAC1, 0x1100}, {MAC2, 0x1200}, {MAC3, 0x1300}, {RGB0, 0x11}, {RGB1, 0x22}, {RGB2, 0x99FFFFFF},
      {FLAG, 0x00380000}}},
    // MAC << 12 plus the product passes 2^43: flagged although the shift undoes it.
    {"gpl_pre_shift_overflow", {{MAC1, 0x7FFFFFFF}, {IR0, 0x7FFF}, {IR1, 0x7FFF}}, 0x4BA8003E,
     {{MAC1, 0x8003FFEF}, {IR1, 0xFFFF8000}, {FLAG, 0xC1200000}}},
    {"dpcs_mid", {{RGBC, 0x30204080}, {RFC, 0xFF0}, {GFC, 0}, {BFC, 0x800}, {IR0, 0x800}}, 0x4A780010,
     {{MAC1, 0xBF8}, {MAC2, 0x200}, {MAC3, 0x500}, {IR1, 0xBF8}, {IR2, 0x200}, {IR3, 0x500}, {RGB2, 0x305020BF},
      {FLAG, 0}}},
    {"dpcs_red_clamp", {{RGBC, 0x30204080}, {RFC, 0x2000}, {GFC, 0}, {BFC, 0x800}, {IR0, 0x1000}}, 0x4A780010,
     {{MAC1, 0x2000}, {MAC2, 0}, {MAC3, 0x800}, {RGB2, 0x308000FF}, {FLAG, 0x00200000}}},
    {"dpcs_ir0_zero_keeps_colour", {{RGBC, 0x30204080}, {RFC, 0x123}, {IR0, 0}}, 0x4A780010,
     {{RGB2, 0x30204080}, {FLAG, 0}}},
    {"dpcs_ir0_one_gives_far_colour", {{RGBC, 0x30204080}, {RFC, 0x100}, {GFC, 0x200}, {BFC, 0x300}, {IR0, 0x1000}},
     0x4A780010, {{RGB2, 0x30302010}, {FLAG, 0}}},
    // With lm the first stage still goes negative toward a darker far colour.
    {"dpcs_lm_first_stage_unlimited", {{RGBC, 0x30204080}, {IR0, 0x800}}, 0x4A780410,
     {{IR1, 0x400}, {IR2, 0x200}, {IR3, 0x100}, {RGB2, 0x30102040}, {FLAG, 0}}},
    {"dpct_cues_fifo_bottom",
     {{RGBC, 0xCC000000}, {RGB0, 0x11203040}, {RGB1, 0x22405060}, {RGB2, 0x33607080}, {IR0, 0}}, 0x4AF8002A,
     {{RGB0, 0xCC203040}, {RGB1, 0xCC405060}, {RGB2, 0xCC607080}, {FLAG, 0}}},
    {"ncs_zero_light_sf1", {{RBK, 0x100}, {GBK, 0x200}, {BBK, 0x2000}, {RGBC, 0xAB000000}, {VXY0, 0x12345678}},
     0x4AC8041E,
     {{MAC1, 0x100}, {MAC2, 0x200}, {MAC3, 0x2000}, {IR1, 0x100}, {IR2, 0x200}, {IR3, 0x2000},
      {RGB2, 0xABFF2010}, {FLAG, 0x00080000}}},
    {"ncs_zero_light_sf0", {{RBK, 0x100}, {GBK, 0x200}, {BBK, 0x2000}, {RGBC, 0xAB000000}}, 0x4AC0041E,
     {{MAC1, 0x100000}, {MAC2, 0x200000}, {MAC3, 0x2000000}, {IR1, 0x7FFF}, {IR2, 0x7FFF}, {IR3, 0x7FFF},
      {RGB2, 0xABFFFFFF}, {FLAG, 0x81F80000}}},
    {"nct_three_normals",
     {{L0, 0x1000}, {L2, 0x1000}, {L4, 0x1000}, {LC0, 0x1000}, {LC2, 0x1000}, {LC4, 0x1000},
      {VXY0, 0x02000100}, {VZ0, 0x300}, {VXY1, 0x05000400}, {VZ1, 0x600}, {VXY2, 0x0FF0FF00}, {VZ2, 0x2000},
      {RGBC, 0x5A000000}},
     0x4AD80420,
     {{RGB0, 0x5A302010}, {RGB1, 0x5A605040}, {RGB2, 0x5AFFFF00}, {IR1, 0}, {IR2, 0xFF0}, {IR3, 0x2000},
      {FLAG, 0x81080000}}},
    {"nccs_colour_times_light",
     {{L0, 0x1000}, {L2, 0x1000}, {L4, 0x1000}, {LC0, 0x1000}, {LC2, 0x1000}, {LC4, 0x1000},
      {VXY0, 0x04000800}, {VZ0, 0x200}, {RGBC, 0x42808080}},
     0x4B08041B, {{MAC1, 0x400}, {MAC2, 0x200}, {MAC3, 0x100}, {RGB2, 0x42102040}, {FLAG, 0}}},
    {"ncds_half_toward_black",
     {{L0, 0x1000}, {L2, 0x1000}, {L4, 0x1000}, {LC0, 0x1000}, {LC2, 0x1000}, {LC4, 0x1000},
      {VXY0, 0x04000800}, {VZ0, 0x200}, {RGBC, 0x42808080}, {IR0, 0x800}},
     0x4AE80413, {{MAC1, 0x200}, {MAC2, 0x100}, {MAC3, 0x80}, {RGB2, 0x42081020}, {FLAG, 0}}},
    {"cc_background_only", {{RBK, 0x1000}, {GBK, 0x800}, {BBK, 0x10000}, {RGBC, 0x55FF4080}}, 0x4B38041C,
     {{MAC1, 0x800}, {MAC2, 0x200}, {MAC3, 0x7F7F}, {IR1, 0x800}, {IR2, 0x200}, {IR3, 0x7F7F},
      {RGB2, 0x55FF2080}, {FLAG, 0x00480000}}},
    {"intpl_half_way", {{IR1, 0x100}, {IR2, 0x200}, {IR3, 0x300}, {RFC, 0x400}, {GFC, 0x400}, {BFC, 0x400},
                        {IR0, 0x800}, {RGBC, 0x01000000}},
     0x4A980011, {{MAC1, 0x280}, {MAC2, 0x300}, {MAC3, 0x380}, {RGB2, 0x01383028}, {FLAG, 0}}},
    {"dcpl_colour_times_ir", {{IR1, 0x1000}, {IR2, 0x800}, {IR3, 0x400}, {RGBC, 0x02808080}}, 0x4A680029,
     {{MAC1, 0x800}, {MAC2, 0x400}, {MAC3, 0x200}, {RGB2, 0x02204080}, {FLAG, 0}}},
};

// Writes the registers in list order through the device's own write functions, so inputs get the
// same conversion as any other register write.
void apply(CPUState *cpu, const std::vector<Reg> &regs) {
  for (const Reg &r : regs) {
    // Taking C off again gives the control bank's own number, 0 to 31.
    if (r.reg >= C) gte_write_ctrl(cpu, r.reg - C, r.value);
    else gte_write_data(cpu, r.reg, r.value);
  }
}

// Holds no state: each row builds its own CPUState, so rows can run alone or in any order.
class GteCommand : public ::testing::TestWithParam<Case> {};

// Runs one row and then checks the stored form of all 64 registers. A colour row as an example:
// dpcs_mid takes red 0x80 as 0x800 and moves it halfway (IR0 = 0x800) towards 0xFF0, giving 0x800
// + 0x3F8 = 0xBF8; dropping the low 4 bits stores 0xBF, and the top byte 0x30 is carried over from
// RGBC.
TEST_P(GteCommand, ProducesDocumentedRegisters) {
  const Case &c = GetParam();
  CPUState cpu;
  // A local CPUState starts with indeterminate contents, and the rows count on unlisted registers
  // being 0.
  std::memset(&cpu, 0, sizeof cpu);
  // Sets the error bits 30 to 12 beforehand, so a row expecting FLAG 0 fails if the command merely
  // adds to old flags. Bit 31 sums up bits 30 to 23 and 18 to 13 only, which is why sqr_sf1
  // expects a bare 0x00400000 although IR3 was limited.
  gte_write_ctrl(&cpu, 31, 0x7FFFF000);  // every command starts from a clear FLAG
  apply(&cpu, c.in);
  // Keeps the low 25 bits, the command field without the coprocessor opcode: 0x4A180001 is passed
  // as 0x00180001.
  gte_execute(&cpu, c.command & 0x1FFFFFF);
  // For avsz3 the sum is 1000 + 2000 + 3000 = 6000; times 0x155 (341) it is 2046000 = 0x1F3830,
  // and OTZ is that shifted right by 12, 0x1F3. SZ0 is loaded with 0xFFFF so that wrongly
  // including it would show.
  for (const Reg &r : c.out) {
    // Expected values are in the form a register read returns: a 16-bit IR2 of -70 is listed
    // sign-extended as 0xFFFFFFBA, and SXYP reads the same as SXY2.
    const u32 got = r.reg >= C ? gte_read_ctrl(&cpu, r.reg - C) : gte_read_data(&cpu, r.reg);
    // The register number is printed before std::hex takes effect, so it appears in decimal and
    // the two values in hexadecimal. The mask removes C from control numbers.
    EXPECT_EQ(got, r.value) << c.name << ": " << (r.reg >= C ? "ctrl " : "data ") << (r.reg & 0xFF) << std::hex
                            << " got 0x" << got << " want 0x" << r.value;
  }
  // Packed back in canonical form: the stored words are what reads return.
  for (u32 i = 0; i < 32; ++i) {
    // Compares raw storage with the read function, for registers the row does not list as well. An
    // IR of -70 stored as 0x0000FFBA would fail here even if reads extended the sign correctly.
    EXPECT_EQ(cpu.gte_data[i], gte_read_data(&cpu, i)) << c.name << " data word " << i;
    EXPECT_EQ(cpu.gte_ctrl[i], gte_read_ctrl(&cpu, i)) << c.name << " ctrl word " << i;
  }
}

// Names each instance after its row, so a failure reports rtps_identity rather than an index, and
// a single row can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Table, GteCommand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &p) { return std::string(p.param.name); });

TEST(GteTiming, CommandReportsItsBusyTime) {
  CPUState cpu;
  std::memset(&cpu, 0, sizeof cpu);
  // Taken before the command runs, because gte_ready holds an absolute cycle count and not a
  // duration.
  const u64 start = psx_get_cycle_count();
  gte_execute(&cpu, 0x0280030);  // RTPT
  EXPECT_EQ(cpu.gte_ready, start + 22);
}

TEST(GteFailure, UnknownCommandHaltsWithCommandAndFunction) {
  // This style runs the statement in a freshly started copy of the test program instead of
  // continuing in a plain fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // These values fill the low 6 bits, the function number, which the message must repeat in both
  // places.
  for (u32 cmd : {0x00u, 0x1Au, 0x3Cu}) {
    // The statement runs in a child process that must exit with code 1, so the halt does not end
    // the test run. The message shows the full instruction: 0x01400000 with the opcode bits
    // 0x4A000000 put back is 0x4B400000, plus the function number.
    EXPECT_EXIT(
        {
          CPUState cpu;
          std::memset(&cpu, 0, sizeof cpu);
          gte_execute(&cpu, 0x01400000 | cmd);
        },
        ::testing::ExitedWithCode(1), "unknown command 0x[0-9A-F]{2} \\(COP2 instruction 0x4B4000[0-9A-F]{2}\\)")
        << cmd;
  }
}

}  // namespace
