// What the SIO tells the debug server: every port write in its log, and a
// poll every 1,024 port accesses; nothing without a registered table.
#include <vector>

#include "core/psx_debug_hooks.h"
#include "sio_test_util.h"

using namespace siotest;

namespace {

int g_polls;
std::vector<u32> g_writes;

struct SioDebug : ::testing::Test {
  void SetUp() override {
    sio_init();
    g_polls = 0;
    g_writes.clear();
  }
  void TearDown() override { psx_debug_set_hooks(nullptr); }
};

}  // namespace

TEST_F(SioDebug, WritesAreLoggedAndAccessesPolled) {
  PsxDebugHooks h{};
  h.poll = [] { g_polls++; };
  h.log_sio_write = [](u32 a, u32 v, u32 w) { g_writes.insert(g_writes.end(), {a, v, w}); };
  psx_debug_set_hooks(&h);
  ctrl(0x0040);  // reset
  EXPECT_EQ(g_writes, (std::vector<u32>{kCtrl, 0x0040, 4}));
  for (int i = 0; i < 2047; i++) sio_read(kStat);
  EXPECT_EQ(g_polls, 2);  // 2,048 accesses in all, whatever the count before
}

TEST_F(SioDebug, WithoutHooksNothingIsReported) {
  ctrl(0x0040);
  for (int i = 0; i < 2048; i++) sio_read(kStat);
  EXPECT_EQ(g_polls, 0);
  EXPECT_TRUE(g_writes.empty());
}
