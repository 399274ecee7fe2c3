// The public address lookup runs beside the launcher's frame: asking never
// waits, the answer is taken once the table's operation returned.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "launcher/launcher_public_ip.h"

namespace {

std::mutex g_gate_lock;
std::condition_variable g_gate;
bool g_open = false;
const char *g_answer = nullptr;

int gated_external_ip(void *, char *buffer, size_t size) {
  std::unique_lock<std::mutex> hold(g_gate_lock);
  g_gate.wait(hold, [] { return g_open; });
  if (!g_answer) return 0;
  std::snprintf(buffer, size, "%s", g_answer);
  return 1;
}

void open_gate() {
  std::lock_guard<std::mutex> hold(g_gate_lock);
  g_open = true;
  g_gate.notify_all();
}

class PublicIpLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    g_open = false;
    table.external_ip = gated_external_ip;
  }
  void TearDown() override {
    open_gate();
    launcher_public_ip_shutdown();
  }
  PelmoraLauncherCNetplayCallbacks table{};
};

TEST_F(PublicIpLookup, AskingDoesNotWaitForTheAnswer) {
  g_answer = "203.0.113.5";
  char out[64] = "";
  EXPECT_EQ(launcher_public_ip_take(out, sizeof out), 0);  // nothing asked yet
  launcher_public_ip_request(&table);                      // returns with the operation still blocked
  EXPECT_EQ(launcher_public_ip_take(out, sizeof out), 0);
  launcher_public_ip_request(&table);  // a second ask while one runs starts nothing new
  open_gate();
  launcher_public_ip_shutdown();  // joins: the answer is in, but shutdown forgets it
  EXPECT_EQ(launcher_public_ip_take(out, sizeof out), 0);
}

TEST_F(PublicIpLookup, TheAnswerIsTakenOnceItArrived) {
  g_answer = "198.51.100.4";
  launcher_public_ip_request(&table);
  open_gate();
  char out[64] = "";
  while (!launcher_public_ip_take(out, sizeof out)) std::this_thread::yield();
  EXPECT_STREQ(out, "198.51.100.4");
}

TEST_F(PublicIpLookup, NoAddressIsAnEmptyAnswer) {
  g_answer = nullptr;
  launcher_public_ip_request(&table);
  open_gate();
  char out[64] = "stale";
  while (!launcher_public_ip_take(out, sizeof out)) std::this_thread::yield();
  EXPECT_STREQ(out, "");
  PelmoraLauncherCNetplayCallbacks none{};
  launcher_public_ip_request(&none);  // no operation: done at once
  EXPECT_EQ(launcher_public_ip_take(out, sizeof out), 1);
}

}  // namespace
