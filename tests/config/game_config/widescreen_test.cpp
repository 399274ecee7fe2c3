// [widescreen] switches and layouts, the [widescreen.cull] site tables with
// their instruction checks, and the signed screen-edge sites. Instruction
// words are assembled here from the MIPS field layout.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/config/game_toml_fixture.h"

using namespace MorvathenV4;

namespace {

// The fields are not masked, so each argument has to fit its own: a negative immediate is passed
// as its 16 bits, as in 0xFF60 for -160. itype(SLTI, 2, 3, 5) gives 0x28430005.
uint32_t itype(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
  return op << 26 | rs << 21 | rt << 16 | imm;
}
// The primary opcode of these instructions is 0, so it needs no argument. rtype(2, 3, 4, 0, SLT)
// gives 0x0043202A.
uint32_t rtype(uint32_t rs, uint32_t rt, uint32_t rd, uint32_t shamt, uint32_t funct) {
  return rs << 21 | rt << 16 | rd << 11 | shamt << 6 | funct;
}
// The first six are primary opcodes for itype, while SLT and SLTU are function codes for rtype.
// Passing one to the other helper would build a different instruction.
constexpr uint32_t ADDI = 8, ADDIU = 9, SLTI = 10, SLTIU = 11, ORI = 13, LUI = 15, SLT = 42, SLTU = 43;

// The quotation marks are part of the result because addresses and words are TOML strings. Eight
// digits match the way the error messages print them.
std::string hex(uint32_t v) {
  return fmt::format("\"0x{:08X}\"", v);
}

// The result is an int and not a bool so that a test can write the invalid 2.
std::string keep(uint32_t addr, uint32_t word, int result) {
  return fmt::format("[[widescreen.cull.keep]]\naddress = {}\nexpected = {}\nresult = {}\n", hex(addr), hex(word),
                     result);
}
std::string angle(uint32_t addr, uint32_t word) {
  return fmt::format("[[widescreen.cull.angle]]\naddress = {}\nexpected = {}\n", hex(addr), hex(word));
}
std::string bound(uint32_t addr, uint32_t word) {
  return fmt::format("[[widescreen.signed_x_bound]]\naddress = {}\nexpected = {}\n", hex(addr), hex(word));
}

// An aspect cone with three queues; `extra` adds keys to the cone table.
std::string cone(const std::string &extra, const std::string &sites) {
  // Keys in `extra` must come before the first site's header, or TOML would give them to that
  // site. The base values keep the rules tested below: halfword-aligned addresses, capacities of
  // at least 1 and masks 1, 2 and 4 that share no bit.
  return "[widescreen.cull.aspect_cone]\nforward_addr = \"800A0000\"\nobject_type_offset = 12\nobject_reg = 4\n"
         "x_reg = 5\nz_reg = 6\ny_reg = 7\nqueue_count_addrs = [\"800B0000\", \"800B0002\", \"800B0004\"]\n"
         "queue_capacities = [16, 32, 64]\nqueue_type_masks = [\"1\", \"2\", \"4\"]\n" +
         extra + sites;
}
// Here `extra` follows the site's own keys, so it belongs to this entry and can override a
// register or set the threshold.
std::string cone_site(uint32_t addr, uint32_t word, const std::string &extra = "") {
  return fmt::format("[[widescreen.cull.aspect_cone.sites]]\naddress = {}\nexpected = {}\n", hex(addr), hex(word)) +
         extra;
}

}  // namespace

TEST(Widescreen, SwitchesAndLayouts) {
  GameToml g;
  // The plain [widescreen] keys stand before the first subtable, since a key after
  // [widescreen.bg2d] would belong to that table. The last value of the edge scale, 400, is the
  // top of its range.
  const GameConfig c = g.load_with(
      "[widescreen]\nsprite_tag_funcs = [\"80012000\"]\nsprite_anchor_addr = \"800F0000\"\nhud_sprt_squash = true\n"
      "gameplay_state_addr = \"800F1000\"\ngameplay_state_values = [\"3\", \"4\"]\nnative_wide = false\n"
      "nw_left_hud_packet_lo = \"10\"\nnw_left_hud_packet_hi = \"20\"\nnw_textured_edge_scale = 400\n"
      "offer = false\noffer_ultrawide = true\nadaptive_view = true\n"
      "[widescreen.bg2d]\nring_cols = 128\n[widescreen.backdrop]\nx_sites = [\"80013000\"]\n"
      "unsquash_funcs = [\"80014000\"]\ncamera_addr = \"1F800186\"\n"
      "[widescreen.dome]\ncall_sites = [\"80015000\", \"80015008\"]\n");
  EXPECT_EQ(c.sprite_tag_funcs, (std::vector<uint32_t>{0x80012000}));
  EXPECT_EQ(c.sprite_anchor_addr, 0x800F0000u);
  EXPECT_TRUE(c.hud_sprt_squash);
  // These values are hexadecimal text although they are no addresses. The packet bounds are too,
  // so "10" below is 16.
  EXPECT_EQ(c.gameplay_state_values, (std::vector<uint32_t>{3, 4}));
  EXPECT_FALSE(c.native_wide);
  EXPECT_EQ(c.nw_left_hud_packet_lo, 0x10u);
  EXPECT_EQ(c.nw_left_hud_packet_hi, 0x20u);
  EXPECT_EQ(c.nw_textured_edge_scale, 400);
  EXPECT_FALSE(c.offer);
  EXPECT_TRUE(c.offer_ultrawide && c.adaptive_view);
  EXPECT_EQ(c.ring_cols, 128u);
  EXPECT_EQ(c.layer_base, 0x800971F8u);  // the other background values keep their defaults
  EXPECT_EQ(c.packet_cap, 1000u);
  EXPECT_EQ(c.backdrop_x_sites, (std::vector<uint32_t>{0x80013000}));
  EXPECT_EQ(c.unsquash_funcs, (std::vector<uint32_t>{0x80014000}));
  EXPECT_EQ(c.backdrop_camera_addr, 0x1F800186u);
  // The camera address has its own default, which holds when the table is present but the key is
  // not.
  EXPECT_EQ(g.load_with("[widescreen.backdrop]\nx_sites = []\n").backdrop_camera_addr, 0x1F800176u);
  EXPECT_EQ(c.dome_call_sites, (std::vector<uint32_t>{0x80015000, 0x80015008}));
  // A zero anchor is accepted as long as no sprite_tag_funcs need it.
  EXPECT_EQ(g.load_with("[widescreen]\nsprite_anchor_addr = \"0\"\n").sprite_anchor_addr, 0u);
}

TEST(Widescreen, SwitchErrors) {
  GameToml g;
  // Messages of [widescreen] begin with the file's prefix, while those of the background table and
  // of the hex reader do not. The expected texts below keep that difference.
  const std::string p = g.prefix();
  // An anchor of "0" counts as missing once there are tag functions. The packet range excludes its
  // upper end, so 20 to 20 is empty. 48 is 32 + 16 and so no power of two, and 4294967296 would
  // become 0 if it were narrowed before the check.
  const std::pair<std::string, std::string> cases[] = {
      {"sprite_tag_funcs = [\"1\"]", p + "[widescreen] sprite_tag_funcs requires sprite_anchor_addr"},
      {"sprite_tag_funcs = [\"1\"]\nsprite_anchor_addr = \"0\"",
       p + "[widescreen] sprite_tag_funcs requires sprite_anchor_addr"},
      {"gameplay_state_addr = \"1\"",
       p + "[widescreen] gameplay_state_addr and gameplay_state_values must be set together"},
      {"gameplay_state_addr = \"1\"\ngameplay_state_values = []",
       p + "[widescreen] gameplay_state_values must not be empty"},
      {"nw_left_hud_packet_hi = \"1\"",
       p + "[widescreen] nw_left_hud_packet_lo and nw_left_hud_packet_hi must be set together"},
      {"nw_left_hud_packet_lo = \"20\"\nnw_left_hud_packet_hi = \"20\"",
       p + "[widescreen] nw_left_hud_packet range is empty or reversed"},
      {"nw_left_hud_packet_lo = \"FFFFFFFF\"\nnw_left_hud_packet_hi = \"1\"",
       p + "[widescreen] nw_left_hud_packet range is empty or reversed"},
      {"nw_textured_edge_scale = 99", p + "[widescreen] nw_textured_edge_scale must be 0 or in [100, 400]"},
      {"nw_textured_edge_scale = 401", p + "[widescreen] nw_textured_edge_scale must be 0 or in [100, 400]"},
      {"[widescreen.bg2d]\nring_cols = 48", "widescreen.bg2d.ring_cols must be a power of two"},
      {"[widescreen.bg2d]\nring_cols = 0", "widescreen.bg2d.ring_cols must be a positive 32-bit integer"},
      {"[widescreen.bg2d]\npacket_cap = -1", "widescreen.bg2d.packet_cap must be a positive 32-bit integer"},
      {"[widescreen.bg2d]\nlayer_count = 4294967296", "widescreen.bg2d.layer_count must be a positive 32-bit integer"},
      {"[widescreen.bg2d]\ninit_func = \"q\"",
       "config field 'widescreen.bg2d.init_func': expected hex string, got 'q' (stoul)"},
  };
  for (const auto &[body, message] : cases) EXPECT_EQ(g.error_with("[widescreen]\n" + body + "\n"), message) << body;
  // The accepted scales are 0 and 100 to 400. The cases above refuse 99 and 401, so every end of
  // the range is covered.
  for (int scale : {0, 100, 400})
    EXPECT_EQ(g.load_with(fmt::format("[widescreen]\nnw_textured_edge_scale = {}\n", scale)).nw_textured_edge_scale,
              scale);
}

TEST(WidescreenCull, SiteListsAndScalars) {
  GameToml g;
  // The width of 1024, the guard of 256 and the activation guard of 0 are the outermost values
  // their keys accept.
  GameConfig c = g.load_with(
      "[widescreen.cull]\nbias_sites = [\"80011000\", \"80011000\"]\nbgez_sites = [\"80011100\"]\n"
      "clip_edge_x_load_sites = [\"80011200\"]\nclip_edge_width = 1024\nguard_pixels = 256\n"
      "activation_guard_pixels = 0\nscreen_w_imms = [\"140\"]\nscreen_h_imms = []\nauto_screen_x = true\n");
  // The list keeps repeats and file order. Folding them is left to the overlay hash.
  EXPECT_EQ(c.bias_sites, (std::vector<uint32_t>{0x80011000, 0x80011000}));
  EXPECT_EQ(c.bgez_sites, (std::vector<uint32_t>{0x80011100}));
  EXPECT_EQ(c.clip_edge_width, 1024u);
  EXPECT_EQ(c.guard_pixels, 256);
  EXPECT_EQ(c.screen_w_imms, (std::vector<uint32_t>{0x140}));
  // An empty list replaces the default immediates; it is not taken as "use the default".
  EXPECT_TRUE(c.screen_h_imms.empty());
  EXPECT_TRUE(c.auto_screen_x);
  EXPECT_FALSE(c.auto_backdrop);

  const std::string p = g.prefix();
  // The numbers lie one step outside their limits. The last case fails in the hex reader, whose
  // message names the whole key path but not the file.
  const std::pair<const char *, std::string> bad[] = {
      {"clip_edge_width = 0", p + "[widescreen.cull] clip_edge_width must be 1..1024"},
      {"clip_edge_width = 1025", p + "[widescreen.cull] clip_edge_width must be 1..1024"},
      {"guard_pixels = 257", p + "[widescreen.cull] guard_pixels must be in [0, 256]"},
      {"activation_guard_pixels = -1", p + "[widescreen.cull] activation_guard_pixels must be in [0, 256]"},
      {"depth_sites = [\"x\"]", "config field 'widescreen.cull.depth_sites': expected hex string, got 'x' (stoul)"},
  };
  // The table header is added here, so a case holds nothing but the key under test.
  for (const auto &[body, message] : bad)
    EXPECT_EQ(g.error_with(std::string("[widescreen.cull]\n") + body + "\n"), message) << body;
}

TEST(WidescreenCull, KeepSites) {
  GameToml g;
  const std::string p = g.prefix();
  // Covers the four comparisons a keep site accepts, in register and immediate form, and both
  // results.
  const GameConfig c =
      g.load_with(keep(0x80011002, rtype(2, 3, 4, 0, SLT), 1) + keep(0x80011010, itype(SLTIU, 2, 3, 5), 0) +
                  keep(0x80011020, rtype(2, 3, 4, 0, SLTU), 0) + keep(0x80011030, itype(SLTI, 2, 3, 5), 1) +
                  angle(0x80011030, itype(ADDIU, 0, 3, 512)));  // another table may reuse it
  ASSERT_EQ(c.cull_keep.size(), 4u);
  EXPECT_EQ(c.cull_keep[0].address, 0x80011002u);  // keep sites need no alignment
  EXPECT_EQ(c.cull_keep[0].result, 1);
  EXPECT_EQ(c.cull_angle.size(), 1u);

  // ADDIU computes a value and compares nothing, so there is no outcome to keep.
  EXPECT_EQ(g.error_with(keep(0x80011000, itype(ADDIU, 0, 3, 1), 0)),
            p + "[[widescreen.cull.keep]] expected must be SLT/SLTU/SLTI/SLTIU");
  EXPECT_EQ(g.error_with(keep(0x80011000, itype(SLTI, 2, 3, 5), 2)),
            p + "[[widescreen.cull.keep]] result must be 0 or 1");
  // The two addresses name the same RAM through different segments, so they clash even though the
  // numbers and results differ. The message prints the later one as it was written.
  EXPECT_EQ(g.error_with(keep(0x80011000, itype(SLTI, 2, 3, 5), 0) + keep(0x00011000, itype(SLTI, 2, 3, 5), 1)),
            p + "duplicate [[widescreen.cull.keep]] address 0x00011000");
}

TEST(WidescreenCull, AngleSites) {
  GameToml g;
  const std::string p = g.prefix();
  // 1 and 1023 are the ends of the immediate's range. The target register is free, as 3 and 9
  // show.
  EXPECT_EQ(g.load_with(angle(0x80011000, itype(ADDI, 0, 3, 1)) + angle(0x80011004, itype(ADDIU, 0, 9, 1023)))
                .cull_angle.size(),
            2u);
  // One message covers the whole instruction shape, and the four words below each break one part
  // of it: a source register other than $zero, an immediate of 0, one of 1024, and the opcode ORI.
  const std::string shape =
      p + "[[widescreen.cull.angle]] expected must be ADDI/ADDIU rt,zero,imm with imm in [1, 1023]";
  EXPECT_EQ(g.error_with(angle(0x80011000, itype(ADDIU, 1, 3, 10))), shape);
  EXPECT_EQ(g.error_with(angle(0x80011000, itype(ADDIU, 0, 3, 0))), shape);
  EXPECT_EQ(g.error_with(angle(0x80011000, itype(ADDIU, 0, 3, 1024))), shape);
  EXPECT_EQ(g.error_with(angle(0x80011000, itype(ORI, 0, 3, 10))), shape);
  // The word itself is valid here, so the alignment is what fails. Keep sites do not make this
  // demand.
  EXPECT_EQ(g.error_with(angle(0x80011002, itype(ADDIU, 0, 3, 10))),
            p + "cull-angle address 0x80011002 is not instruction-aligned");
  // 0x80011000 and 0xA0011000 are the cached and uncached views of one word, so the second site is
  // a repeat.
  EXPECT_EQ(g.error_with(angle(0x80011000, itype(ADDIU, 0, 3, 10)) + angle(0xA0011000, itype(ADDIU, 0, 3, 10))),
            p + "duplicate cull-angle address 0xA0011000");
}

TEST(WidescreenCull, SignedScreenEdgeSites) {
  GameToml g;
  const std::string p = g.prefix();
  // ADDIU extends the sign of its immediate, so 0xFF60 is -160, the left counterpart of the 160
  // that ORI loads.
  const GameConfig c =
      g.load_with("[widescreen]\n" + bound(0x80011000, itype(LUI, 0, 0, 0)) +
                  bound(0x80011004, itype(ADDIU, 0, 2, 0xFF60)) + bound(0x80011008, itype(ORI, 0, 2, 160)));
  ASSERT_EQ(c.signed_x_bounds.size(), 3u);  // any LUI passes, even one writing $zero
  // A constant load must read $zero, write a real register and give an edge other than 0; each of
  // the first three words breaks one of these. The last shows that ADDI is refused here, although
  // angle sites take it.
  const std::pair<uint32_t, std::string> bad[] = {
      {itype(ADDIU, 0, 2, 0),
       p + "[[widescreen.signed_x_bound]] ADDIU/ORI expected must have a non-zero signed screen edge"},
      {itype(ORI, 1, 2, 5), p + "[[widescreen.signed_x_bound]] ADDIU/ORI expected must use rs=$zero"},
      {itype(ADDIU, 0, 0, 5), p + "[[widescreen.signed_x_bound]] ADDIU/ORI expected must not write $zero"},
      {itype(ADDI, 0, 2, 5), p + "[[widescreen.signed_x_bound]] expected must be LUI or ADDIU/ORI"},
  };
  // The address stays the same and is valid, so the word alone decides the outcome.
  for (const auto &[word, message] : bad) EXPECT_EQ(g.error_with("[widescreen]\n" + bound(0x80011000, word)), message);
  // As with keep sites, duplicates are found after the segment bits are dropped.
  EXPECT_EQ(
      g.error_with("[widescreen]\n" + bound(0x80011000, itype(LUI, 0, 2, 1)) + bound(0x00011000, itype(LUI, 0, 2, 1))),
      p + "duplicate [[widescreen.signed_x_bound]] address 0x00011000");
}

TEST(WidescreenCull, AspectCone) {
  GameToml g;
  // The first site is an SLTI and brings its threshold in the instruction. The second is an SLT,
  // which compares two registers, so its threshold has to be written out. The reserve of 15 is the
  // largest that stays below the smallest capacity, 16.
  const GameConfig c = g.load_with(
      cone("hysteresis_pixels = 8\nqueue_reserve = 15\n",
           cone_site(0x80011000, itype(SLTI, 2, 3, 512)) +
               cone_site(0x80011004, rtype(2, 3, 4, 0, SLT), "cosine_threshold = 700\nx_reg = 9\nqueue_guard = 3\n")));
  EXPECT_EQ(c.forward_addr, 0x800A0000u);
  EXPECT_EQ(c.object_type_offset, 12);
  // Counts, capacities and masks are parallel lists: one index stands for the same queue in each,
  // so file order has to be kept.
  EXPECT_EQ(c.queue_count_addrs[2], 0x800B0004u);
  EXPECT_EQ(c.queue_capacities[1], 32);
  EXPECT_EQ(c.queue_type_masks[2], 4u);
  EXPECT_EQ(c.queue_reserve, 15);
  // The checks below index both sites, so a wrong count has to stop the test.
  ASSERT_EQ(c.aspect_cone_sites.size(), 2u);
  EXPECT_EQ(c.aspect_cone_sites[0].cosine_threshold, 512);  // the SLTI immediate
  EXPECT_EQ(c.aspect_cone_sites[0].object_reg, 4);          // the table's registers
  EXPECT_EQ(c.aspect_cone_sites[0].y_reg, 7);
  EXPECT_TRUE(c.aspect_cone_sites[0].queue_guard);
  EXPECT_EQ(c.aspect_cone_sites[1].cosine_threshold, 700);
  // A site overrides just the registers it names. The others come from the table, as the first
  // site shows.
  EXPECT_EQ(c.aspect_cone_sites[1].x_reg, 9);
  EXPECT_TRUE(c.aspect_cone_sites[1].queue_guard);  // not a boolean: the default
  // A hysteresis of the wrong type is ignored and stays 0, whereas the same key with a number out
  // of range is an error.
  EXPECT_EQ(
      g.load_with(cone("hysteresis_pixels = \"x\"\n", cone_site(0x80011000, itype(SLTI, 2, 3, 5)))).hysteresis_pixels,
      0);
}

TEST(WidescreenCull, AspectConeErrors) {
  GameToml g;
  // Errors of the table and of its sites begin differently, so each has its own prefix. The
  // alignment and duplicate messages carry the file's prefix alone.
  const std::string p = g.prefix() + "[widescreen.cull.aspect_cone]";
  const std::string ps = g.prefix() + "[[widescreen.cull.aspect_cone.sites]]";
  // A site that passes its checks, so a case built on it fails because of the table.
  const std::string ok_site = cone_site(0x80011000, itype(SLTI, 2, 3, 5));
  // Replaces the first place where `from` occurs in a valid cone. The text has to occur there:
  // otherwise find gives npos and replace throws std::out_of_range.
  auto with_key = [&](const std::string &from, const std::string &to) {
    std::string text = cone("", ok_site);
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The list 16, -1, 0 breaks two rules, and the negative value is reported before the zero. Mask
  // 3 shares bits with both 1 and 2. A shift amount of 1 makes the SLT word no valid encoding. The
  // SLTI immediate 0xFFFF is -1 once its sign is extended, so it falls below the lowest threshold
  // of 1.
  const std::pair<std::string, std::string> cases[] = {
      {with_key("object_type_offset = 12", "object_type_offset = 65536"),
       p + " object_type_offset must be in [0, 65535]"},
      {with_key("z_reg = 6", "z_reg = 32"), p + " register indices must be in [0, 31]"},
      {cone("queue_reserve = 257\n", ok_site), p + " hysteresis_pixels and queue_reserve must be in [0, 256]"},
      {with_key("\"800A0000\"", "\"800A0001\""), p + " forward_addr must be halfword-aligned"},
      {with_key("[16, 32, 64]", "[16, 32]"), p + " queue_capacities must contain exactly three values"},
      {with_key("[16, 32, 64]", "[16, -1, 0]"), p + " queue_capacities values must be non-negative"},
      {with_key("[16, 32, 64]", "[16, 0, 64]"), p + " queue_capacities values must be in [1, 32767]"},
      {with_key("[16, 32, 64]", "[16, 32768, 64]"), p + " queue_capacities values must be in [1, 32767]"},
      {with_key("\"800B0002\"", "\"800B0003\""), p + " queue_count_addrs values must be halfword-aligned"},
      {[&] {  // equal to the second queue's capacity
         // This case changes two things at once, a key and a list, which with_key cannot do.
         std::string text = cone("queue_reserve = 32\n", ok_site);
         // 12 is the length of the text being replaced. The smallest capacity is put in the
         // middle, so comparing the reserve with the first or last queue alone would miss it.
         return text.replace(text.find("[16, 32, 64]"), 12, "[64, 32, 128]");
       }(),
       p + " queue_reserve must be smaller than every queue capacity"},
      {with_key("[\"1\", \"2\", \"4\"]", "[\"1\", \"2\", \"3\"]"), p + " queue_type_masks must not overlap"},
      {cone("", ""), p + " requires at least one [[...sites]] entry"},
      {cone("sites = []\n", ""), p + " requires at least one [[...sites]] entry"},
      {cone("", cone_site(0x80011000, itype(SLTIU, 2, 3, 5))), ps + " expected must be signed SLTI or SLT"},
      {cone("", cone_site(0x80011000, rtype(2, 3, 4, 1, SLT))), ps + " expected must be signed SLTI or SLT"},
      {cone("", cone_site(0x80011000, rtype(2, 3, 4, 0, SLT))),
       ps + " cosine_threshold must be in [1, 1023] (and is required for SLT)"},
      {cone("", cone_site(0x80011000, itype(SLTI, 2, 3, 0xFFFF))),
       ps + " cosine_threshold must be in [1, 1023] (and is required for SLT)"},
      {cone("", cone_site(0x80011000, itype(SLTI, 2, 3, 5), "y_reg = 40\n")), ps + " y_reg must be in [0, 31]"},
      {cone("", cone_site(0x80011002, itype(SLTI, 2, 3, 5))),
       g.prefix() + "aspect-cone address 0x80011002 is not instruction-aligned"},
      {cone("", ok_site + cone_site(0xA0011000, itype(SLTI, 2, 3, 6))),
       g.prefix() + "duplicate aspect-cone address 0xA0011000"},
  };
  // The message is compared whole, so when a case breaks several rules the order of the checks
  // matters too.
  for (const auto &[text, message] : cases) EXPECT_EQ(g.error_with(text), message) << text;
}

// Sites outside guest memory or off their alignment, and a HUD packet range
// wider than RAM, are refused naming the file and the key; a value of the
// wrong type names its key too.
TEST(Widescreen, AddressesOutsideGuestMemoryAndWrongTypesNameTheKey) {
  GameToml g;
  const std::string p = g.prefix();
  // The RAM views are 0x800000 bytes long, so 0x80800000 is the first address outside. The
  // scratchpad ends at 0x1F8003FF. The packet range excludes its end, which is why FFFFFFFF is
  // reported as its last byte FFFFFFFE. The range from 0x10 to 0x80000020 has both ends in RAM
  // views but spans far more than RAM. The instruction words given are valid LUI and SLTI, so the
  // address is at fault.
  const std::pair<std::string, std::string> cases[] = {
      {"[widescreen]\nsprite_tag_funcs = [\"80012002\"]\nsprite_anchor_addr = \"800F0000\"",
       "widescreen.sprite_tag_funcs 0x80012002 is not 4-byte aligned"},
      {"[widescreen]\nsprite_tag_funcs = [\"C0012000\"]\nsprite_anchor_addr = \"800F0000\"",
       "widescreen.sprite_tag_funcs 0xC0012000 is outside guest memory"},
      {"[widescreen]\ngameplay_state_addr = \"80800000\"\ngameplay_state_values = [\"1\"]",
       "widescreen.gameplay_state_addr 0x80800000 is outside guest memory"},
      {"[widescreen]\nnw_left_hud_packet_lo = \"0\"\nnw_left_hud_packet_hi = \"FFFFFFFF\"",
       "widescreen.nw_left_hud_packet_hi (its last byte) 0xFFFFFFFE is outside guest memory"},
      {"[widescreen]\nnw_left_hud_packet_lo = \"00000010\"\nnw_left_hud_packet_hi = \"80000020\"",
       "[widescreen] nw_left_hud_packet range is larger than guest RAM"},
      {bound(0x1F000000, 0x3C011000), "widescreen.signed_x_bound.address 0x1F000000 is outside guest memory"},
      {bound(0x80011001, 0x3C011000), "widescreen.signed_x_bound.address 0x80011001 is not 4-byte aligned"},
      {keep(0xFFFFFFFC, 0x2841000A, 1), "widescreen.cull.keep.address 0xFFFFFFFC is outside guest memory"},
      {"[widescreen.cull]\nbias_sites = [\"A0800000\"]",
       "widescreen.cull.bias_sites 0xA0800000 is outside guest memory"},
      {"[widescreen.bg2d]\ncount_site = \"80010002\"", "widescreen.bg2d.count_site 0x80010002 is not 4-byte aligned"},
      {"[widescreen.bg2d]\nlayer_base = \"1FC00000\"", "widescreen.bg2d.layer_base 0x1FC00000 is outside guest memory"},
      {"[widescreen.backdrop]\nx_sites = [\"00900000\"]",
       "widescreen.backdrop.x_sites 0x00900000 is outside guest memory"},
      {"[widescreen.backdrop]\ncamera_addr = \"1F800400\"",
       "widescreen.backdrop.camera_addr 0x1F800400 is outside guest memory"},
      {"[widescreen.dome]\ncall_sites = [\"80015001\"]", "widescreen.dome.call_sites 0x80015001 is not 4-byte aligned"},
      {"[widescreen]\nhud_sprt_squash = 1", "key \"hud_sprt_squash\" must be a boolean, not an integer"},
      {"[widescreen]\nsprite_tag_funcs = \"80012000\"", "key \"sprite_tag_funcs\" must be an array, not a string"},
      {"[widescreen]\nsprite_tag_funcs = [80012000]",
       "each element of key \"sprite_tag_funcs\" must be a string, not an integer"},
      {"[widescreen.bg2d]\nring_cols = \"128\"", "key \"ring_cols\" must be an integer, not a string"},
      {bound(0x80011000, 0x3C011000) + "[[widescreen.signed_x_bound]]\nexpected = \"0x3C011000\"\n",
       "missing key \"address\""},
  };
  for (const auto &[body, message] : cases) {
    const std::string e = g.error_with(body + "\n");  // a type error goes on with the value's line
    // Comparing the first line alone lets one check serve both kinds of error. For a message of
    // one line find gives npos, and substr then returns all of it.
    EXPECT_EQ(e.substr(0, e.find('\n')), p + message) << body;
  }
  EXPECT_EQ(g.error("widescreen = 1\n" + kGameTable + kRecompilerTable),
            p + "key \"widescreen\" must be a table, not an integer\n 1 | widescreen = 1");
  // The scratchpad and every RAM segment's views are guest memory.
  const GameConfig c = g.load_with(
      "[widescreen]\nsprite_tag_funcs = [\"00012000\", \"A07FFFFC\"]\nsprite_anchor_addr = \"1F8003FF\"\n"
      "nw_left_hud_packet_lo = \"80000000\"\nnw_left_hud_packet_hi = \"80800000\"\n");
  // Addresses are checked but stored as written, with their segment bits. 0xA07FFFFC is the last
  // word of the uncached view.
  EXPECT_EQ(c.sprite_tag_funcs, (std::vector<uint32_t>{0x00012000, 0xA07FFFFC}));
  // An end one past RAM is accepted because the range excludes it: its last byte is 0x807FFFFF,
  // and its length is exactly that of RAM.
  EXPECT_EQ(c.nw_left_hud_packet_hi, 0x80800000u);
}
