// The GPU register state (a version word and 288 bytes of fields): round
// trip, refusal of wrong lengths, versions and out-of-range fields, the
// render-pass checkpoint and its hash.
#include <cstring>
#include <vector>

#include "tests/gpu/gpu_fixture.h"

using namespace gputest;

namespace {
struct Snapshot : ::testing::Test {
  void SetUp() override { reset_gpu(); }
};
/* Field offsets count from the end of the version word. */
constexpr size_t kFields = 4;
void put32(std::vector<u8> &b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[kFields + at + i] = (u8)(v >> (8 * i));
}
void put16(std::vector<u8> &b, size_t at, u16 v) {
  b[kFields + at] = (u8)v;
  b[kFields + at + 1] = (u8)(v >> 8);
}
std::vector<u8> blob() {
  std::vector<u8> b(gpu_snapshot_bytes());
  gpu_snapshot_write(b.data());
  return b;
}
bool same_display(const GpuDisplayInfo &a, const GpuDisplayInfo &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

TEST_F(Snapshot, RoundTripReproducesStatusAndDisplay) {
  EXPECT_EQ(gpu_snapshot_bytes(), 296u);
  gp0({0xE1003235u, 0xE2054321u, 0xE3000000u | 3u | 4u << 10, 0xE5000000u | 0x7F0u | 0x10u << 11, 0xE6000002u});
  gpu_write_gp1(0x08000027u);
  gpu_write_gp1(0x05000000u | 320u | 8u << 10);
  gpu_write_gp1(0x07000000u | 0x20u | 0x100u << 10);
  gp0({cmd(0x3C), xy(0, 0), 0, 0});  // a packet in progress
  const std::vector<u8> saved = blob();
  const u32 status = gpu_read_gpustat();
  GpuDisplayInfo before;
  gpu_get_display_info(&before);
  reset_gpu();
  ASSERT_EQ(gpu_snapshot_read(saved.data(), saved.size()), 1);
  EXPECT_EQ(gpu_read_gpustat(), status);
  GpuDisplayInfo after;
  gpu_get_display_info(&after);
  EXPECT_TRUE(same_display(before, after));
  EXPECT_EQ(blob(), saved);
  // The loaded packet completes with the following words.
  put(0, 0, 0);
  for (int i = 0; i < 8; ++i) gp0({i == 1 ? 0x101u << 16 : (i & 1) ? 0u : xy(8 * (i % 3), 8 * (i / 4))});
  EXPECT_EQ(gpu_read_gpustat() & 0x1FF, 0x101u);  // the packet's texture page took effect
}

TEST_F(Snapshot, WrongLengthsAndVersionsAreRefused) {
  std::vector<u8> b = blob();
  EXPECT_EQ(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24, 2);
  gp0({0xE1000007u});
  const u32 status = gpu_read_gpustat();
  const std::vector<u8> live = blob();
  EXPECT_EQ(gpu_snapshot_read(b.data(), 295), 0);
  b.push_back(0);
  EXPECT_EQ(gpu_snapshot_read(b.data(), 297), 0);
  b.pop_back();
  EXPECT_EQ(gpu_snapshot_read(nullptr, 296), 0);
  for (u8 version : {0, 3}) {
    std::vector<u8> other = b;
    other[0] = version;
    PsxError why{};
    EXPECT_EQ(gpu_snapshot_validate(other.data(), other.size(), &why), 0);
    EXPECT_NE(std::strstr(why.text, "version"), nullptr) << why.text;
    EXPECT_EQ(gpu_snapshot_read(other.data(), other.size()), 0);
  }
  EXPECT_EQ(gpu_read_gpustat(), status);
  EXPECT_EQ(blob(), live);
}

// A version 1 blob is the version 2 one without its last word, the
// rectangle flip bits, which it leaves clear.
TEST_F(Snapshot, VersionOneBlobsLoadWithoutFlip) {
  gp0({0xE1003000u});
  std::vector<u8> b = blob();
  EXPECT_EQ(b[292] | b[293] << 8, 3);
  b[0] = 1;
  b.resize(292);
  reset_gpu();
  gp0({0xE1003000u});
  ASSERT_EQ(gpu_snapshot_read(b.data(), b.size()), 1);
  const std::vector<u8> now = blob();
  EXPECT_EQ(now[292] | now[293] << 8, 0);
  EXPECT_EQ(gpu_snapshot_read(b.data(), 291), 0);
}

TEST_F(Snapshot, OutOfRangeFieldsAreRefused) {
  struct Bad {
    const char *what;
    size_t at;
    u32 value;
    int width;
  };
  const Bad cases[] = {
      {"texpage_x", 0, 16, 4},          {"semi_transparency", 8, 4, 4},   {"texture window", 28, 0x100000, 4},
      {"draw_area_right", 56, 1024, 4}, {"draw_offset_x", 64, 5000, 4},   {"display_area_y", 116, 512, 4},
      {"gp0_state", 140, 9, 4},         {"words collected", 208, 200, 4}, {"words needed", 212, 13, 4},
      {"polyline count", 240, 4, 4},    {"upload width", 248, 2000, 2},   {"upload height", 250, 513, 2},
      {"download x", 264, 1024, 2},     {"24-bit hold", 280, 4, 4},       {"rectangle flip", 288, 4, 4},
  };
  const std::vector<u8> good = blob();
  for (const Bad &c : cases) {
    std::vector<u8> b = good;
    if (c.width == 4)
      put32(b, c.at, c.value);
    else
      put16(b, c.at, (u16)c.value);
    EXPECT_EQ(gpu_snapshot_validate(b.data(), b.size(), nullptr), 0) << c.what;
    EXPECT_EQ(gpu_snapshot_read(b.data(), b.size()), 0) << c.what;
    EXPECT_EQ(blob(), good) << c.what;
  }
  // Transfer cursors must lie inside their rectangle.
  std::vector<u8> b = good;
  put32(b, 140, 2);  // CPU-to-VRAM data
  put16(b, 248, 4);  // w
  put16(b, 250, 2);  // h
  put16(b, 252, 4);  // col == w: outside
  put32(b, 256, 4);
  EXPECT_EQ(gpu_snapshot_read(b.data(), b.size()), 0);
  put16(b, 252, 3);
  EXPECT_EQ(gpu_snapshot_read(b.data(), b.size()), 1);
  // The loaded upload goes on from its cursor: column 3, then row 1.
  gp0({0x1111AAAAu, 0x0000BBBBu});
  EXPECT_EQ(px(3, 0), 0xAAAA);
  EXPECT_EQ(px(0, 1), 0x1111);
  EXPECT_EQ(px(1, 1), 0xBBBB);
  // A parameter phase needs collected < needed.
  b = good;
  put32(b, 140, 1);
  put32(b, 208, 5);
  put32(b, 212, 5);
  EXPECT_EQ(gpu_snapshot_read(b.data(), b.size()), 0);
}

TEST_F(Snapshot, CheckpointRestoresOnce) {
  gp0({0xE1000011u});
  ASSERT_EQ(gpu_pass_checkpoint_save(), 1);
  const u64 hash = gpu_pass_state_hash();
  gp0({0xE100001Fu, 0xE6000003u});
  EXPECT_NE(gpu_pass_state_hash(), hash);
  gpu_pass_checkpoint_restore();
  EXPECT_EQ(gpu_pass_state_hash(), hash);
  EXPECT_EQ(gpu_read_gpustat() & 0x1FF, 0x11u);
  gp0({0xE1000002u});
  gpu_pass_checkpoint_restore();  // consumed: nothing happens
  EXPECT_EQ(gpu_read_gpustat() & 0x1FF, 2u);
}

TEST_F(Snapshot, HashIsFnv1aFromTheFixedStart) {
  const std::vector<u8> b = blob();
  u64 h = 1469598103934665603ull;
  for (u8 c : b) h = (h ^ c) * 0x100000001B3ull;
  h = (h ^ 0) * 0x100000001B3ull;  // poll count 0 after the reset
  EXPECT_EQ(gpu_pass_state_hash(), h);
}

TEST_F(Snapshot, CosimDumpNamesFieldsInBlobOrder) {
  gp0({0xE1000003u});
  char text[4096];
  gpu_cosim_dump(text, sizeof text);
  EXPECT_EQ(std::strncmp(text, " texpage_x 3 texpage_y 0", 24), 0);
  EXPECT_NE(std::strstr(text, " gp0_cmd_buf15 00000000"), nullptr);
  EXPECT_EQ(text[std::strlen(text) - 1], '\n');
  char tiny[10];
  gpu_cosim_dump(tiny, sizeof tiny);
  EXPECT_LT(std::strlen(tiny), sizeof tiny);
}
