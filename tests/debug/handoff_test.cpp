// The hand-off between the connection thread and the emulation thread keeps
// every reply with its own request, also after a busy reply.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "debug/debug_handoff.h"

namespace {

struct OpenHandoff : ::testing::Test {
  void SetUp() override { debug_handoff_open(); }
  void TearDown() override { debug_handoff_close(); }
};

/* The emulation thread's poll: takes a request and answers "reply to LINE". */
std::thread emulation_after(std::chrono::milliseconds delay, std::atomic<int> *ran) {
  return std::thread([delay, ran] {
    std::this_thread::sleep_for(delay);
    std::string line;
    uint64_t seq = 0;
    for (int i = 0; i < 2000 && !debug_handoff_take(&line, &seq); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (line.empty()) return;
    ran->fetch_add(1);
    const std::string reply = "reply to " + line;
    debug_handoff_finish(seq, reply.data(), reply.size());
  });
}

TEST_F(OpenHandoff, AReplyReachesItsOwnRequest) {
  std::atomic<int> ran{0};
  std::thread emu = emulation_after(std::chrono::milliseconds(0), &ran);
  std::string reply;
  EXPECT_EQ(debug_handoff_submit("one", 10000, &reply), 1);
  emu.join();
  EXPECT_EQ(reply, "reply to one");
}

TEST_F(OpenHandoff, AnUntakenRequestIsWithdrawnAtTheBusyReply) {
  std::string reply;
  EXPECT_EQ(debug_handoff_submit("late", 30, &reply), 0);  // nobody polls
  std::string line;
  uint64_t seq = 0;
  EXPECT_EQ(debug_handoff_take(&line, &seq), 0);  // it never runs later
}

TEST_F(OpenHandoff, AReplyFinishedAfterItsBusyAnswerIsDroppedNotHandedOn) {
  std::string line;
  uint64_t first = 0;
  std::thread client([] {
    std::string r;
    EXPECT_EQ(debug_handoff_submit("slow", 50, &r), 0);
  });
  for (int i = 0; i < 2000 && !debug_handoff_take(&line, &first); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(line, "slow");
  client.join();  // told busy while "slow" still runs
  const uint64_t drops = debug_handoff_stale_drops();
  debug_handoff_finish(first, "reply to slow", 13);
  EXPECT_EQ(debug_handoff_stale_drops(), drops + 1);

  std::atomic<int> ran{0};
  std::thread emu = emulation_after(std::chrono::milliseconds(0), &ran);
  std::string reply;
  EXPECT_EQ(debug_handoff_submit("next", 10000, &reply), 1);
  emu.join();
  EXPECT_EQ(reply, "reply to next");  // not the stale "slow" reply
  EXPECT_EQ(ran.load(), 1);
}

TEST_F(OpenHandoff, ClosingWakesAWaitingConnection) {
  std::thread closer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    debug_handoff_close();
  });
  const auto t0 = std::chrono::steady_clock::now();
  std::string reply;
  EXPECT_EQ(debug_handoff_submit("x", 60000, &reply), 0);
  closer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
}

}  // namespace
