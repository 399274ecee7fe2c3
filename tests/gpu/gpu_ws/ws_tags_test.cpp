// Packet tags: sprite tags with their anchor and two frames of freshness,
// the probe victim of a full slot, packet roles and the backdrop phase.
#include "core/memory.h"
#include "devices/gte_hooks.h"
#include "gpu/gpu_ws_hooks.h"
#include "tests/gpu/gpu_ws/ws_fixture.h"

using namespace wstest;

namespace {

constexpr u32 kAnchor = 0x800C0000u;

// The command now in the GPU came from guest address `source` (-1: the port).
void command_from(u32 source) {
  gpu_set_gp0_source(source);
  gpu_write_gp0(0xE1000000u);
}

void tag(u32 packet) {
  CPUState cpu{};
  cpu.gpr[4] = packet;
  cpu.read_word = psx_read_word_raw;
  psx_ws_sprite_tag(&cpu);
}

struct Tags : Widescreen {
  void SetUp() override {
    Widescreen::SetUp();
    gpu_ws_reset_tags();
    gpu_ws_configure(16, 9, kAnchor, 0, WS_MODE_SQUASH);
    psx_write_word_raw(kAnchor, 0xFFFF0000u | u16(-12));
  }
  void TearDown() override {
    gpu_ws_reset_tags();
    gpu_ws_set_hooks(nullptr);
    Widescreen::TearDown();
  }
};

}  // namespace

TEST_F(Tags, ASpriteTagLastsTwoFramesAndMarksAGameScene) {
  for (u64 f = 99; f <= 100; ++f) {  // evidence of a wide 3D scene
    at_frame(f);
    for (int i = 0; i < 4; ++i) ws_note_overhang_polygon(-100, 10);
  }
  EXPECT_EQ(gpu_ws_present_native_43(), 1);  // but no game scene yet
  tag(0x80101000u);
  for (u64 f = 100; f <= 103; ++f) {
    at_frame(f);
    command_from(0x80101004u);  // the packet's first command word follows its header
    EXPECT_EQ(psx_ws_prim_is_tagged(), f <= 102 ? 1 : 0) << "frame " << f;
    EXPECT_EQ(gpu_ws_present_native_43(), f <= 102 ? 0 : 1) << "frame " << f;
  }
  at_frame(104);
  tag(0x00101000u);
  command_from(0xA0101000u);  // the header itself, in another segment
  s32 anchor = 0;
  EXPECT_EQ(psx_ws_tagged_anchor(&anchor), 1);
  EXPECT_EQ(anchor, -12);
  command_from(0xFFFFFFFFu);
  EXPECT_EQ(psx_ws_prim_is_tagged(), 0);
}

TEST_F(Tags, NoTagsWithoutAModeOrAnAnchor) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  tag(0x80101000u);
  command_from(0x80101000u);
  EXPECT_EQ(psx_ws_prim_is_tagged(), 0);
  gpu_ws_configure(4, 3, kAnchor, 0, WS_MODE_OFF);
  tag(0x80101000u);
  EXPECT_EQ(psx_ws_prim_is_tagged(), 0);
}

TEST_F(Tags, AFullProbeSequenceReplacesTheLastStaleEntry) {
  // Keys 16 KiB apart share a slot of the 4096-slot table.
  auto packet = [](u32 i) { return 0x80100000u + i * 0x4000u; };
  auto tagged = [](u32 address) {
    command_from(address);
    return psx_ws_prim_is_tagged();
  };
  at_frame(200);
  for (u32 i = 0; i < 4; ++i) tag(packet(i));
  at_frame(203);
  for (u32 i = 4; i < 8; ++i) tag(packet(i));
  // Packets 1 to 3 are stale; the ninth takes probe 3, the last stale one.
  tag(packet(8));
  EXPECT_EQ(tagged(packet(8)), 1);
  for (u32 i = 4; i < 8; ++i) EXPECT_EQ(tagged(packet(i)), 1) << i;
  tag(packet(1));  // stale entries still hold their keys: refreshed in place
  EXPECT_EQ(tagged(packet(1)), 1);
  // All fresh now except probes 0 and 2: the tenth replaces probe 2.
  tag(packet(9));
  EXPECT_EQ(tagged(packet(9)), 1);
  EXPECT_EQ(tagged(packet(8)), 1);
  EXPECT_EQ(tagged(packet(1)), 1);
  // Every probe fresh: the newcomer takes probe 0.
  gpu_ws_reset_tags();
  at_frame(210);
  for (u32 i = 0; i < 9; ++i) tag(packet(i));
  EXPECT_EQ(tagged(packet(0)), 0);
  for (u32 i = 1; i < 9; ++i) EXPECT_EQ(tagged(packet(i)), 1) << i;
}

TEST_F(Tags, PacketRolesAndTheBackdropPhase) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  gpu_ws_set_nw_phase_backdrop(1);
  at_frame(300);
  command_from(0x80102004u);
  EXPECT_EQ(psx_ws_prim_in_backdrop(), 1);  // before the first shaded polygon
  ws_note_gp0_command(0x38);
  EXPECT_EQ(psx_ws_prim_in_backdrop(), 0);
  at_frame(301);
  EXPECT_EQ(psx_ws_prim_in_backdrop(), 1);
  gpu_ws_tag_world_primitive(0x80102000u, 1);
  EXPECT_EQ(psx_ws_prim_in_backdrop(), 0);  // world geometry is never backdrop
  gpu_ws_tag_hud_primitive(0x80102000u, -5);
  EXPECT_EQ(gpu_ws_prim_hud_side(), -1);
  EXPECT_EQ(psx_ws_prim_in_backdrop(), 0);  // same frame: still world
  at_frame(302);
  gpu_ws_tag_hud_primitive(0x80102000u, 3);
  EXPECT_EQ(gpu_ws_prim_hud_side(), 1);
  EXPECT_EQ(psx_ws_prim_in_backdrop(), 1);  // a later frame's HUD tag cleared the world flag
  gpu_ws_set_nw_phase_backdrop(0);
}

TEST_F(Tags, PolygonsPastTheScreenEdgesWidenThroughTheGpu) {
  using gputest::xy;
  gpu_ws_install_hooks();
  const u32 values[] = {1};
  psx_write_word_raw(0x800C1000u, 1);
  gpu_ws_set_gameplay_state_gate(0x800C1000u, values, 1);
  auto triangles = [](u32 packet) {  // four triangles from one packet (or the port)
    for (int i = 0; i < 4; ++i) {
      const u32 words[] = {0x20000010u, xy(-100, 10), xy(50, 10), xy(0, 60)};
      for (u32 k = 0; k < 4; ++k) {
        gpu_set_gp0_source(packet == 0xFFFFFFFFu ? packet : packet + 4 * k);
        gpu_write_gp0(words[k]);
      }
    }
  };
  at_frame(400);
  tag(0x80103000u);
  triangles(0x80103004u);  // a tagged HUD sprite's polygons are no evidence
  at_frame(401);
  tag(0x80103000u);
  triangles(0x80103004u);
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
  at_frame(410);
  triangles(0xFFFFFFFFu);
  at_frame(411);
  triangles(0xFFFFFFFFu);
  EXPECT_EQ(gpu_ws_present_native_43(), 0);
  gte_set_hooks(nullptr);
}
