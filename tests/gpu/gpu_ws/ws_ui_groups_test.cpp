// Automatic UI groups: neighbouring HUD rectangles joined into groups and
// anchored at a screen edge or the centre, and ordering-table lists fed
// through the DMA controller whose last slot group is squashed about those
// anchors while a list changed during its transfer is left alone.
#include <string>

#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "devices/dma.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/ws_ui_prepass.h"
#include "tests/gpu/gpu_ws/ws_fixture.h"

using namespace wstest;

namespace {

constexpr u32 kRed = 0x0000FFu;
constexpr u16 kRed15 = 0x001F;
constexpr u32 kBlue = 0xFF0000u;
constexpr u16 kBlue15 = 0x7C00;
constexpr u32 kEnd = 0x00FFFFFFu;

std::string groups_json() {
  char text[8192];
  const int n = psx_ws_ui_groups_json(text, sizeof text);
  return std::string(text, size_t(n));
}

bool says(const std::string &json, const std::string &member) {
  return json.find(member) != std::string::npos;
}

// The columns of row y that hold colour c, as [first, last].
std::pair<int, int> span(int y, u16 c) {
  int first = -1, last = -1;
  for (int x = 0; x < 400; ++x)
    if (gputest::px(x, y) == c) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

// An ordering-table list built in RAM node by node, as guest code does.
struct List {
  u32 next = 0x10000;
  u32 first = 0, last = 0;
  u32 node(std::initializer_list<u32> words) {
    const u32 at = next;
    psx_write_word(at, u32(words.size()) << 24 | kEnd);
    u32 a = at + 4;
    for (u32 w : words) psx_write_word(a, w), a += 4;
    next = (a + 0xF) & ~0xFu;
    if (last) psx_write_word(last, (psx_read_word(last) & 0xFF000000u) | at);
    if (!first) first = at;
    last = at;
    return at;
  }
};

struct UiGroups : Widescreen {
  void SetUp() override {
    memory_reset();
    psx_cycles_reset_for_boot();
    interrupts_init();
    Widescreen::SetUp();
    dma_init();
    dma_write(0x1F8010F0u, dma_read(0x1F8010F0u) | 1u << 11);  // channel 2 on
    gpu_ws_install_hooks();
    gpu_ws_reset_tags();
    squash_16_9_widened();  // squash 3/4
    gpu_ws_set_auto_ui_squash(1);
  }
  void TearDown() override {
    gpu_ws_set_auto_ui_squash(0);
    gpu_ws_set_hooks(nullptr);
    Widescreen::TearDown();
  }
  static void start(u32 list) {
    dma_write(0x1F8010A0u, list);
    dma_write(0x1F8010A4u, 0);
    dma_write(0x1F8010A8u, 0x01000401u);
  }
  static void finish() {
    for (int i = 0; i < 100000 && (dma_read(0x1F8010A8u) >> 24 & 1); ++i) dma_advance(64);
    ASSERT_FALSE(dma_read(0x1F8010A8u) >> 24 & 1);
  }
};

}  // namespace

TEST(UiGroupAssign, NeighboursJoinWithinTheGapAndTheGroupPicksTheAnchor) {
  struct Case {
    const char *name;
    s32 second_x;
    int flat;
    s32 anchors[2];
    s32 groups[2];
  } cases[] = {
      // 200..216 alone leans to the centre; joined with 236..252 the group's
      // centre lies in the right third.
      {"20 apart: joined", 236, 0, {320, 320}, {0, 0}},
      {"30 apart: apart", 246, 0, {160, 320}, {0, 1}},
      {"flat: every item centred", 236, 1, {160, 160}, {0, 1}},
  };
  for (const Case &c : cases) {
    WsUiGroupRecord r[2] = {{7, 200, 16, 100, 16, 0, 0}, {7, c.second_x, 16, 100, 16, 0, 0}};
    ws_ui_group_assign(r, 2, 320, c.flat);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(r[i].anchor, c.anchors[i]) << c.name << " item " << i;
      EXPECT_EQ(r[i].group, c.groups[i]) << c.name << " item " << i;
    }
  }
  // Different keys 20 apart, not next to each other in the list, stay apart.
  WsUiGroupRecord r[3] = {{1, 200, 16, 100, 16, 0, 0}, {2, 10, 8, 0, 8, 0, 0}, {3, 236, 16, 100, 16, 0, 0}};
  ws_ui_group_assign(r, 3, 320, 0);
  EXPECT_NE(r[0].group, r[2].group);
}

TEST(UiGroupAssign, AnchorByBoundsAndAxisAlignedQuads) {
  struct Bounds {
    s32 x, w, anchor;
  } bounds[] = {{10, 16, 0}, {150, 16, 160}, {300, 16, 320},
                  {96, 20, 0},  {97, 20, 160},   {203, 20, 160}, {204, 20, 320}};  // the thirds' edges
  for (const Bounds &b : bounds) EXPECT_EQ(ws_ui_anchor_for_bounds(b.x, b.w, 320), b.anchor) << b.x;
  struct Quad {
    s32 xs[4], ys[4];
    int aligned;
  } quads[] = {
      {{0, 8, 0, 8}, {0, 0, 8, 8}, 1},
      {{8, 0, 8, 0}, {8, 0, 0, 8}, 1},    // any order
      {{0, 8, 0, 0}, {0, 0, 8, 0}, 0},    // a corner twice
      {{4, 8, 4, 0}, {0, 4, 8, 4}, 0},    // rotated
      {{0, 0, 0, 0}, {0, 0, 8, 8}, 0},    // no width
  };
  for (const Quad &q : quads) EXPECT_EQ(ws_axis_aligned_quad(q.xs, q.ys), q.aligned);
  EXPECT_EQ(ws::packet_hash(nullptr, 0), 0x44BD2BD473CCF799ull);
}

TEST_F(UiGroups, TheLastSlotGroupIsSquashedAboutItsAnchor) {
  List l;
  l.node({});                                                                // rank 0
  l.node({gputest::cmd(0x60, kRed), gputest::xy(300, 150), 16u << 16 | 16});  // a world slot
  l.node({});                                                                // rank 1: the HUD
  l.node({gputest::cmd(0x60, kBlue), gputest::xy(0, 0), 100u << 16 | 200});   // a panel: too big
  l.node({gputest::cmd(0x60, kRed), gputest::xy(300, 200), 16u << 16 | 16});
  start(l.first);
  finish();
  EXPECT_EQ(span(150, kRed15), std::make_pair(300, 315));  // another slot group: untouched
  EXPECT_EQ(span(50, kBlue15), std::make_pair(0, 199));    // the panel keeps its size
  EXPECT_EQ(span(200, kRed15), std::make_pair(305, 316));  // 16 wide at 300 -> 12 wide at 305
  EXPECT_EQ(span(215, kRed15), std::make_pair(305, 316));  // the height is unchanged
  const std::string json = groups_json();
  EXPECT_TRUE(says(json, "\"active\":1,\"squash\":1,\"dense\":0,\"rank\":1,")) << json;
  EXPECT_TRUE(says(json, "\"too_big\":1,\"cap\":0,\"rank\":1,\"stale\":0},\"n\":1,")) << json;
  EXPECT_TRUE(says(json, "{\"op\":\"60\",\"rank\":0,\"x\":300,\"w\":16,\"y\":150,\"h\":16}")) << json;
  EXPECT_TRUE(says(json, "\"x\":300,\"w\":16,\"y\":200,\"h\":16,\"band\":8,\"family\":2,\"anchor\":320")) << json;
}

TEST_F(UiGroups, AListChangedDuringItsTransferIsNotSquashed) {
  List l;
  l.node({});
  const u32 hud = l.node({gputest::cmd(0x60, kRed), gputest::xy(300, 200), 16u << 16 | 16});
  start(l.first);                        // the prepass has run
  psx_write_word(hud + 8, gputest::xy(301, 200));  // the game moves the sprite meanwhile
  finish();
  EXPECT_EQ(span(200, kRed15), std::make_pair(301, 316));
  const std::string json = groups_json();
  EXPECT_TRUE(says(json, "\"stale\":1},\"n\":0,")) << json;
}

TEST_F(UiGroups, ManyHudItemsWithoutGteGameModeAreAllCentred) {
  List l;
  l.node({});
  for (int i = 0; i < 40; ++i) l.node({gputest::cmd(0x68, kRed), gputest::xy(8 * (i % 4), 20 * (i / 4))});
  start(l.first);
  finish();
  const std::string json = groups_json();
  EXPECT_TRUE(says(json, "\"dense\":1,")) << json;
  EXPECT_TRUE(says(json, "\"n\":40,")) << json;
  EXPECT_FALSE(says(json, "\"anchor\":0,")) << json;
  EXPECT_TRUE(says(json, "\"anchor\":160,")) << json;
  // 8 wide at 0 about 160: 160 + (3 * -160 - 2) / 4 = 40, 6 wide.
  EXPECT_EQ(span(0, kRed15).first, 40);
}

TEST_F(UiGroups, AListOfMoreThan8192NodesIsAbandoned) {
  List l;
  for (int i = 0; i < 8200; ++i) l.node({});
  gpu_ws_prepass_linked_list(l.first);
  const std::string json = groups_json();
  EXPECT_TRUE(says(json, "\"cap\":1,")) << json;
  EXPECT_TRUE(says(json, "\"n\":0,")) << json;
  EXPECT_TRUE(says(json, "\"rank\":-1,")) << json;
}

TEST_F(UiGroups, NothingIsCollectedWithTheSwitchOffOrAtNative43) {
  List l;
  l.node({});
  l.node({gputest::cmd(0x60, kRed), gputest::xy(300, 200), 16u << 16 | 16});
  gpu_ws_set_auto_ui_squash(0);
  start(l.first);
  finish();
  EXPECT_EQ(span(200, kRed15), std::make_pair(300, 315));
  gpu_ws_set_auto_ui_squash(1);
  gpu_ws_set_full_2d(0);  // a 2D screen shows at native 4:3
  start(l.first);
  finish();
  EXPECT_EQ(span(200, kRed15), std::make_pair(300, 315));
  EXPECT_TRUE(says(groups_json(), "\"active\":0,")) << groups_json();
}
