// The ICE signalling link between two seats on loopback: a seat that knows
// its peer sends at once, a seat without one learns it from the first signal
// of its session; kinds arrive as the receiver's, flag and text intact;
// another session's datagrams and a stranger's are ignored.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/vosk_ice_link.h"
#include "tests/loopback.h"

namespace {

std::string at(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

VoskIceSignal signal_of(int32_t kind, uint8_t flag, const char *text) {
  VoskIceSignal s{};
  s.kind = kind;
  s.flag = flag;
  snprintf(s.text, sizeof s.text, "%s", text);
  return s;
}

// The next signal, waited for up to 10 s (a hang guard; loopback is instant).
bool next(VoskIceLink *l, VoskIceSignal *out) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < guard) {
    if (vosk_ice_link_poll(l, out)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(IceLink, SignalsCrossBothWaysAsTheReceiversKinds) {
  const uint16_t hp = morvtest::free_loopback_port(), gp = morvtest::free_loopback_port();
  VoskIceLink *host = vosk_ice_link_open(at(hp).c_str(), "", 77);
  VoskIceLink *guest = vosk_ice_link_open(at(gp).c_str(), at(hp).c_str(), 77);
  ASSERT_TRUE(host && guest);
  const VoskIceSignal early = signal_of(VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION, 0, "a=ice-ufrag:h");
  EXPECT_EQ(vosk_ice_link_send(host, &early), -1);  // no peer yet
  struct Case {
    int32_t sent, taken;
    uint8_t flag;
    const char *text;
  } cases[] = {{VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION, VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION, 0, "a=ice-ufrag:g\na=ice-pwd:x"},
               {VOSK_ICE_SIGNAL_LOCAL_CANDIDATE, VOSK_ICE_SIGNAL_REMOTE_CANDIDATE, 0,
                "a=candidate:1 1 UDP 2013266431 127.0.0.1 40000 typ host"},
               {VOSK_ICE_SIGNAL_GATHERING_DONE, VOSK_ICE_SIGNAL_GATHERING_DONE, 0, ""},
               {VOSK_ICE_SIGNAL_GATHER_PERMISSION, VOSK_ICE_SIGNAL_GATHER_PERMISSION, 1, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sent);
    const VoskIceSignal s = signal_of(c.sent, c.flag, c.text);
    ASSERT_EQ(vosk_ice_link_send(guest, &s), 0);
    VoskIceSignal got;
    ASSERT_TRUE(next(host, &got));
    EXPECT_EQ(got.kind, c.taken);
    EXPECT_EQ(got.flag, c.flag);
    EXPECT_STREQ(got.text, c.text);
  }
  // The host learnt the guest and answers it.
  const std::string longest(VOSK_ICE_SIGNAL_TEXT_MAX, 'c');
  const VoskIceSignal answer = signal_of(VOSK_ICE_SIGNAL_LOCAL_CANDIDATE, 0, longest.c_str());
  ASSERT_EQ(vosk_ice_link_send(host, &answer), 0);
  VoskIceSignal got;
  ASSERT_TRUE(next(guest, &got));
  EXPECT_EQ(got.kind, VOSK_ICE_SIGNAL_REMOTE_CANDIDATE);
  EXPECT_EQ(std::string(got.text), longest);
  vosk_ice_link_close(host);
  vosk_ice_link_close(guest);
}

TEST(IceLink, AnotherSessionAndAStrangerAreIgnored) {
  const uint16_t hp = morvtest::free_loopback_port(), gp = morvtest::free_loopback_port(),
                 sp = morvtest::free_loopback_port();
  VoskIceLink *host = vosk_ice_link_open(at(hp).c_str(), "", 77);
  VoskIceLink *other = vosk_ice_link_open(at(gp).c_str(), at(hp).c_str(), 78);
  ASSERT_TRUE(host && other);
  const VoskIceSignal s = signal_of(VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION, 0, "a=ice-ufrag:o");
  ASSERT_EQ(vosk_ice_link_send(other, &s), 0);
  VoskIceSignal got;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(vosk_ice_link_poll(host, &got), 0);
  vosk_ice_link_close(other);
  // Session 77 from the guest's port, then from a stranger: only the first counts.
  VoskIceLink *guest = vosk_ice_link_open(at(gp).c_str(), at(hp).c_str(), 77);
  VoskIceLink *stranger = vosk_ice_link_open(at(sp).c_str(), at(hp).c_str(), 77);
  ASSERT_TRUE(guest && stranger);
  ASSERT_EQ(vosk_ice_link_send(guest, &s), 0);
  ASSERT_TRUE(next(host, &got));
  ASSERT_EQ(vosk_ice_link_send(stranger, &s), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(vosk_ice_link_poll(host, &got), 0);
  EXPECT_EQ(vosk_ice_link_open("not an address", "", 77), nullptr);
  vosk_ice_link_close(guest);
  vosk_ice_link_close(stranger);
  vosk_ice_link_close(host);
}

}  // namespace
