// The diagnostic rings: event ring wrap and JSON, latency statistics with a
// stepped clock, memory-card read summaries and the one-shot data-write trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "overlays/card_data_writes.h"
#include "overlays/card_read_summary.h"
#include "overlays/event_ring.h"
#include "overlays/latency_ring.h"

namespace {

// Drives four diagnostic recorders through their C-style calls and compares their tables or JSON
// text with values worked out by hand. The recorders keep their state between calls, so each test
// begins with a reset or clear, then records, then reads back. The latency tests replace the time
// source with fake_now, which returns s_clock; time therefore stands still until a test moves it,
// and every duration in the expected text is exact.
u64 s_clock;
u64 fake_now() {
  return s_clock;
}

// The ring holds 65,536 events, so after 70,000 records the oldest one kept has sequence number
// 70000 - 65536 = 4464 and the newest 69999. Sequence numbers go on counting past the wrap.
TEST(EventRing, FileDumpKeepsTheLast65536Events) {
  event_ring_clear();
  for (int i = 0; i < 70000; i++) event_ring_record(EVENT_RING_DMA_KICK, 2);
  // The process id in the name keeps test processes running at the same time from sharing a file.
  const std::string path = (std::filesystem::temp_directory_path() / ("event_ring_" + std::to_string(getpid()))).string();
  EXPECT_EQ(event_ring_dump_file(path.c_str()), 65536);
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::filesystem::remove(path);
  EXPECT_EQ(text.rfind("[{\"seq\":4464,", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("{\"seq\":69999,"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 3), "}]\n");
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  // The array has one event to a line and the closing bracket shares the last line, so line feeds
  // and events are equal in number.
  EXPECT_EQ(lines, 65536u);
}

TEST(EventRing, JsonNamesKindsAndModes) {
  event_ring_clear();
  // Kind 12 comes out as NONE, and the auxiliary value is padded to eight hex digits.
  event_ring_record_aux(12, 7, 0xABCDu);
  event_ring_record(EVENT_RING_IRQ_DELIVER, 1);
  char buf[2048];
  const size_t n = event_ring_dump_json(buf, sizeof buf, 0);
  const std::string s(buf, n);
  EXPECT_EQ(s.rfind("{\"total\":2,\"events\":[{\"seq\":0,", 0), 0u) << s;
  EXPECT_NE(s.find("\"kind\":\"NONE\",\"mode\":\"STATIC\""), std::string::npos) << s;
  EXPECT_NE(s.find("\"detail\":7,\"aux\":\"0x0000ABCD\"}"), std::string::npos) << s;
  EXPECT_NE(s.find("\"kind\":\"IRQ_DELIVER\""), std::string::npos) << s;
  EXPECT_EQ(s.substr(s.size() - 2), "]}");
  /* A buffer with no room for one event still closes the object. */
  char small[620];
  // The total still counts both recorded events while the list is empty: an event that does not
  // fit is left out whole, which keeps the text valid JSON.
  const std::string t(small, event_ring_dump_json(small, sizeof small, 10));
  EXPECT_EQ(t, "{\"total\":2,\"events\":[]}");
}

TEST(LatencyRing, StatisticsOverFramesFromASteppedClock) {
  latency_ring_reset();
  latency_ring_set_clock(fake_now, 1000000); /* one tick per microsecond */
  char buf[4096];
  // The dump returns its length, and the string constructor reads buf after the call has filled
  // it. Without frames every statistic is 0.0 with n 0, so no mean is divided by zero.
  std::string s(buf, latency_ring_summary_json(buf, sizeof buf, 0));
  EXPECT_EQ(s,
            "{\"backend\":\"?\",\"present_mode\":1,\"frames\":0,"
            "\"frame_period\":{\"mean_us\":0.0,\"min_us\":0.0,\"max_us\":0.0,\"p50_us\":0.0,\"p95_us\":0.0,\"n\":0},"
            "\"input_to_swap\":{\"mean_us\":0.0,\"min_us\":0.0,\"max_us\":0.0,\"p50_us\":0.0,\"p95_us\":0.0,\"n\":0},"
            "\"swap_block\":{\"mean_us\":0.0,\"min_us\":0.0,\"max_us\":0.0,\"p50_us\":0.0,\"p95_us\":0.0,\"n\":0},"
            "\"input_to_paced\":{\"mean_us\":0.0,\"min_us\":0.0,\"max_us\":0.0,\"p50_us\":0.0,\"p95_us\":0.0,\"n\":0}}");
  /* Frames 16,666 us apart; paced after 1,000 us, swap from 2,000 to 2,500
     us; the last frame never ends its swap. */
  for (int f = 0; f < 3; f++) {
    // The start is computed afresh for each frame, so the steps added below do not pile up: the
    // frames begin at 100000, 116666 and 133332.
    s_clock = 100000 + 16666u * f;
    latency_ring_frame_begin();
    latency_ring_mark(0);
    // Marks 0 and 4 fall on the same tick as the frame start; marks 1, 2 and 3 appear in the dump
    // as paced, swap_begin and swap_end.
    latency_ring_mark(4);
    s_clock += 1000;
    latency_ring_mark(1);
    s_clock += 1000;
    latency_ring_mark(2);
    s_clock += 500;
    if (f < 2) latency_ring_mark(3);
  }
  // The name has 17 characters and the summary shows the first 15.
  latency_ring_set_backend("software-renderer");
  s.assign(buf, latency_ring_summary_json(buf, sizeof buf, 0));
  EXPECT_NE(s.find("\"backend\":\"software-render\",\"present_mode\":1,\"frames\":3,"), std::string::npos) << s;
  // Three frames give two periods, hence n is 2. The swap figures below also have n 2, because the
  // third frame has no swap end.
  EXPECT_NE(s.find("\"frame_period\":{\"mean_us\":16666.0,\"min_us\":16666.0,\"max_us\":16666.0,\"p50_us\":16666.0,"
                   "\"p95_us\":16666.0,\"n\":2}"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("\"swap_block\":{\"mean_us\":500.0,\"min_us\":500.0,\"max_us\":500.0,\"p50_us\":500.0,\"p95_us\":500.0,"
                   "\"n\":2}"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("\"input_to_paced\":{\"mean_us\":1000.0"), std::string::npos) << s;
  s.assign(buf, latency_ring_dump_json(buf, sizeof buf, 0));
  // Times count from the first frame's input at 100000. The second frame's swap ends at 116666 +
  // 2500 = 119166, which gives 19166.0. A stamp that was not set is written as -1.0.
  EXPECT_EQ(s,
            "[{\"f\":0,\"input\":0.0,\"paced\":1000.0,\"swap_begin\":2000.0,\"swap_end\":2500.0},"
            "{\"f\":1,\"input\":16666.0,\"paced\":17666.0,\"swap_begin\":18666.0,\"swap_end\":19166.0},"
            "{\"f\":2,\"input\":33332.0,\"paced\":34332.0,\"swap_begin\":35332.0,\"swap_end\":-1.0}]");
  latency_ring_set_clock(nullptr, 0);
}

/* Late pad sampling: each frame's input is stamped again 300 us after its
   pacing, 700 us before its swap; the dump is relative to that stamp of the
   first frame, and no frame has an input-to-paced sample. */
TEST(LatencyRing, ARestampedInputFollowsThePacingStamp) {
  latency_ring_reset();
  latency_ring_set_clock(fake_now, 1000000);
  for (int f = 0; f < 2; f++) {
    s_clock = 200000 + 16666u * f;
    latency_ring_frame_begin();
    s_clock += 1000;
    latency_ring_mark(1);
    s_clock += 300;
    // The restamp has to stay between marks 1 and 2: that order makes the paced time negative and
    // leaves 700 us to the swap.
    latency_ring_restamp_input();
    s_clock += 700;
    latency_ring_mark(2);
    s_clock += 500;
    latency_ring_mark(3);
  }
  char buf[4096];
  std::string s(buf, latency_ring_summary_json(buf, sizeof buf, 0));
  EXPECT_NE(s.find("\"input_to_swap\":{\"mean_us\":700.0,\"min_us\":700.0,\"max_us\":700.0,\"p50_us\":700.0,"
                   "\"p95_us\":700.0,\"n\":2}"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("\"input_to_paced\":{\"mean_us\":0.0,\"min_us\":0.0,\"max_us\":0.0,\"p50_us\":0.0,\"p95_us\":0.0,"
                   "\"n\":0}"),
            std::string::npos)
      << s;
  s.assign(buf, latency_ring_dump_json(buf, sizeof buf, 0));
  // The origin is the first restamp, 201300. The second frame is paced at 217666 and restamped at
  // 217966, which gives 16366.0 and 16666.0.
  EXPECT_EQ(s,
            "[{\"f\":0,\"input\":0.0,\"paced\":-300.0,\"swap_begin\":700.0,\"swap_end\":1200.0},"
            "{\"f\":1,\"input\":16666.0,\"paced\":16366.0,\"swap_begin\":17366.0,\"swap_end\":17866.0}]");
  latency_ring_set_clock(nullptr, 0);
}

TEST(CardReadSummary, KeepsTheFirst32UntilReset) {
  card_read_summary_reset();
  const u8 data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The 33rd record finds the table full and is not counted.
  for (u32 i = 0; i < 33; i++) card_read_summary_record(0, 0x52, i, 0x5A, 0x80, data);
  const CardReadSummary *t = nullptr;
  ASSERT_EQ(card_read_summary_get(&t), 32);
  EXPECT_EQ(t[31].sector, 31);
  EXPECT_EQ(t[31].seq, 31u);
  EXPECT_EQ(t[0].data[15], 16);
  // The destination goes to the latest record kept. The change shows through the pointer fetched
  // earlier, so t refers to the live table and not to a copy.
  card_read_summary_set_dest(0x80012340u);
  EXPECT_EQ(t[31].dest, 0x80012340u);
  card_read_summary_reset();
  // A record may come without data, and numbering starts again at 0 after the reset.
  card_read_summary_record(1, 0x52, 99, 0, 0, nullptr);
  ASSERT_EQ(card_read_summary_get(&t), 1);
  EXPECT_EQ(t[0].sector, 99);
  EXPECT_EQ(t[0].seq, 0u);
}

TEST(CardDataWrites, ArmingTracesOneStore) {
  card_data_writes_reset();
  EXPECT_EQ(card_data_writes_check(0x1000u, 0xA5u, 1), 0);
  card_data_writes_arm(0xA5, 3, 7, 1);
  EXPECT_EQ(card_data_writes_check(0x1000u, 0x5Au, 1), 0) << "another byte leaves it armed";
  // The two-byte store matches because its low byte is 0xA5. The match disarms the trace, so the
  // same byte is ignored on the next line, and the entry keeps the full value 0x11A5 with the
  // state, index and slot given when arming.
  EXPECT_EQ(card_data_writes_check(0x2000u, 0x11A5u, 2), 1);
  EXPECT_EQ(card_data_writes_check(0x2002u, 0xA5u, 1), 0);
  const CardDataWrite *ring = nullptr;
  u64 total = 0;
  u32 head = 0;
  ASSERT_EQ(card_data_writes_get(&ring, &total, &head), 1);
  EXPECT_EQ(total, 1u);
  EXPECT_EQ(head, 1u);
  EXPECT_EQ(ring[0].addr, 0x2000u);
  EXPECT_EQ(ring[0].value, 0x11A5u);
  EXPECT_EQ(ring[0].size, 2);
  EXPECT_EQ(ring[0].state, 3);
  EXPECT_EQ(ring[0].idx, 7);
  EXPECT_EQ(ring[0].slot, 1);
}

}  // namespace
