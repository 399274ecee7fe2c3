// The aspect cone (geometry, hysteresis, queue guard) and widened
// half-angles, against the cone's plane geometry worked by hand.
#include "core/memory.h"
#include "tests/gpu/gpu_ws/ws_fixture.h"

using namespace wstest;

namespace {

constexpr u32 kSite = 0x80080000u;
constexpr u32 kForward = 0x800A0000u;
constexpr u32 kObject = 0x800A0100u;
constexpr u32 kQueueCount = 0x800A0200u;
constexpr int kTypeOffset = 4;

void configure_cone(u8 queue_guard, int hysteresis) {
  const u32 addr[] = {kSite}, expected[] = {0x0085102Au};
  const s32 cosine[] = {724};
  const u8 obj[] = {4}, x[] = {5}, y[] = {6}, z[] = {7}, guard[] = {queue_guard};
  const u32 counts[] = {kQueueCount, 0, 0}, caps[] = {40, 0, 0}, masks[] = {1u << 3, 0, 0};
  gpu_ws_set_aspect_cone(addr, expected, cosine, obj, x, y, z, guard, 1, kForward, kTypeOffset, hysteresis, 8,
                         counts, caps, masks);
  psx_write_half_raw(kForward, 0);
  psx_write_half_raw(kForward + 2, 4096);
  psx_write_half_raw(kForward + 4, 0);
  psx_write_byte_raw(kObject + kTypeOffset, 3);
  psx_write_half_raw(kQueueCount, 0);
}

// The cone's answer for an object at lateral offset x, 100 ahead (1 = cull).
int cull(int x, int vanilla = 1) {
  return psx_ws_aspect_cone_result(kSite, vanilla, kObject, x, 100, 0);
}

}  // namespace

TEST_F(Widescreen, ConeMembership) {
  struct Case {
    int x, y, z, margin, inside;
  } cases[] = {
      {100, 100, 0, 0, 1},   {120, 100, 0, 0, 0},  {120, 100, 0, 53, 1}, {140, 100, 0, 53, 0},
      {-120, 100, 0, 53, 1}, {100, -100, 0, 53, 0},                       // behind the camera
      {0, 100, 150, 53, 0},  {0, 100, 90, 0, 1},                          // the vertical half stays vanilla
  };
  for (const Case &c : cases)
    EXPECT_EQ(psx_ws_aspect_cone_contains(c.x, c.y, c.z, 0, 4096, 0, 724, c.margin), c.inside)
        << c.x << "," << c.y << "," << c.z << " margin " << c.margin;
  EXPECT_EQ(psx_ws_aspect_cone_contains(100, 100, 0, 0, 4096, 0, 0, 0), 0);     // invalid threshold
  EXPECT_EQ(psx_ws_aspect_cone_contains(100, 100, 0, 0, 4096, 0, 724, -1), 0);  // negative margin
  EXPECT_EQ(psx_ws_aspect_cone_contains(100, 100, 0, 0, 0, 4096, 724, 0), 0);   // no horizontal forward
}

TEST_F(Widescreen, ConeSiteReadsItsRegisters) {
  configure_cone(0, 0);
  squash_16_9_widened();
  u32 gpr[32] = {};
  gpr[4] = kObject;
  gpr[5] = 120;
  gpr[6] = 100;
  int out = -1;
  EXPECT_EQ(psx_ws_aspect_cone_site(gpr, 0xA0080000u, 0x0085102Au, 1, &out), 1);
  EXPECT_EQ(out, 0);  // widened: kept
  gpr[5] = 0x10000u | 140u;  // only the low 16 bits count
  EXPECT_EQ(psx_ws_aspect_cone_site(gpr, kSite, 0x0085102Au, 1, &out), 1);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(psx_ws_aspect_cone_site(gpr, kSite, 0x0085102Bu, 1, &out), 0);  // another instruction
  u64 debug[9] = {};
  ASSERT_EQ(gpu_ws_get_aspect_cone_site_debug(0x00080000u, debug), 1);
  EXPECT_EQ(debug[0], 0x80080000u);
  EXPECT_EQ(debug[1], 2u);  // calls
  EXPECT_EQ(debug[4], 1u);  // visible keep (inside the widened cone only)
  EXPECT_EQ(debug[7], 1u);  // outside reject
}

TEST_F(Widescreen, ConeKeepsVanillaKeepsAndAnswersVanillaUnwidened) {
  configure_cone(0, 0);
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);  // native 4:3
  EXPECT_EQ(cull(120), 1);
  EXPECT_EQ(cull(500, 0), 0);
  squash_16_9_widened();
  EXPECT_EQ(cull(500, 0), 0);  // the game keeps it: always kept
  EXPECT_EQ(cull(500), 1);
}

TEST_F(Widescreen, HysteresisKeepsAnObjectThatWasInside) {
  configure_cone(0, 20);
  squash_16_9_widened();
  EXPECT_EQ(cull(140), 1);  // never inside: rejected
  EXPECT_EQ(cull(100), 0);
  at_frame(5001);
  EXPECT_EQ(cull(140), 0);  // inside M + 20 after being inside
  EXPECT_EQ(cull(150), 1);  // beyond M + 20 (145.6)
  EXPECT_EQ(cull(140), 1);  // the reject cleared its inside mark
}

TEST_F(Widescreen, StoppingTheWideningForgetsTheObjects) {
  configure_cone(0, 20);
  squash_16_9_widened();
  EXPECT_EQ(cull(100), 0);
  gpu_ws_set_full_2d(0);
  EXPECT_EQ(cull(140), 1);  // unwidened: vanilla, and the table is cleared
  gpu_ws_set_full_2d(1);
  EXPECT_EQ(cull(140), 1);  // no inside mark survives
}

TEST_F(Widescreen, QueueGuardAdmitsWidenedObjectsOnlyWithRoom) {
  configure_cone(1, 0);
  squash_16_9_widened();
  gpu_ws_set_cull_guard_pixels(20);  // M 73: 140 is inside only thanks to the guard
  struct Case {
    u16 count;
    int culled;
  } cases[] = {{31, 0}, {32, 1}, {0, 0}, {40, 1}};
  for (const Case &c : cases) {
    psx_write_half_raw(kQueueCount, c.count);
    EXPECT_EQ(cull(140), c.culled) << "queue count " << c.count;
    EXPECT_EQ(cull(120), 0) << "inside the cone without the guard needs no room";
  }
  psx_write_half_raw(kQueueCount, 39);
  psx_write_byte_raw(kObject + kTypeOffset, 5);  // a type no queue holds
  EXPECT_EQ(cull(140), 0);
  EXPECT_EQ(psx_ws_aspect_cone_result(kSite, 1, 0, 140, 100, 0), 1);  // no object to check the queue of
  u64 debug[9] = {};
  ASSERT_EQ(gpu_ws_get_aspect_cone_site_debug(kSite, debug), 1);
  EXPECT_EQ(debug[5], 3u);  // guard keeps
  EXPECT_EQ(debug[8], 3u);  // queue rejects
}

TEST_F(Widescreen, WidenedHalfAngles) {
  struct Case {
    int angle, margin, widened;
  } cases[] = {{512, 53, 604}, {256, 53, 329}, {100, 53, 132}, {1000, 53, 1006}, {512, 120, 686},
               {2000, 53, 1023}, {-5, 53, 1023}, {0, 53, 0},    {512, 0, 512}};
  for (const Case &c : cases)
    EXPECT_EQ(psx_ws_widen_angle_q12(c.angle, c.margin), c.widened) << c.angle << " margin " << c.margin;
}

TEST_F(Widescreen, AngleSitesWidenTheirImmediate) {
  const u32 addr[] = {0x800B0000u}, word[] = {0x24040200u};  // ADDIU a0, zero, 512
  gpu_ws_set_angle_sites(addr, word, 1);
  int out = 0;
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  EXPECT_EQ(psx_ws_angle_site(0x000B0000u, word[0], &out), 1);
  EXPECT_EQ(out, 512);
  squash_16_9_widened();
  EXPECT_EQ(psx_ws_angle_site(0x800B0000u, word[0], &out), 1);
  EXPECT_EQ(out, 604);
  EXPECT_EQ(psx_ws_angle_site(0x800B0000u, 0x24040201u, &out), 0);
  s32 vanilla = 0, widened = 0;
  u64 identity = 0, calls = 0;
  gpu_ws_angle_stats(&vanilla, &widened, &identity, &calls);
  EXPECT_EQ(vanilla, 512);
  EXPECT_EQ(widened, 604);
  EXPECT_EQ(identity, 1u);
  EXPECT_EQ(calls, 2u);
  gpu_ws_set_angle_sites(nullptr, nullptr, 0);
}
