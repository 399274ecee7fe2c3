// The health file's text helpers: the NAT class of a connection path and
// the JSON escaping of its texts; the frame-digest log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/host_options.h"
#include "netplay/psx_netplay_diag.h"

TEST(NetplayDiag, EachPathHasItsNatClass) {
  const struct {
    const char *path, *nat;
  } cases[] = {{nullptr, "pending"}, {"", "pending"},  {"pending", "pending"}, {"failed", "failed"},
               {"relay", "turn"},    {"srflx", "stun"}, {"prflx", "stun"},     {"host", "host"},
               {"unknown", "unknown"}, {"lan", "unknown"}, {"Host", "unknown"}};
  for (const auto &c : cases) EXPECT_STREQ(np_diag_ice_nat(c.path), c.nat) << (c.path ? c.path : "(null)");
}

TEST(NetplayDiag, TextsDropControlCharactersEscapeQuotesAndStopAtTheirLimit) {
  const struct {
    const char *in;
    size_t limit;
    const char *out;
  } cases[] = {{"wss://a\"b\\c", 78, "wss://a\\\"b\\\\c"}, {"a\tb\nc", 78, "abc"}, {"abcdef", 4, "abcd"},
               {"ab\"c", 3, "ab"},  // the escaped quote would pass the limit
               {nullptr, 10, ""}};
  for (const auto &c : cases) {
    char out[160];
    np_diag_json_escape(c.in, out, c.limit);
    EXPECT_EQ(std::string(out), c.out) << (c.in ? c.in : "(null)");
  }
}

TEST(NetplayDiag, ADigestLineTheLogFileRefusesIsReportedAndTheNextIsTriedAgain) {
  // A full device takes no line: each one lost is said with its tick.
  ASSERT_EQ(setenv("PSX_NET_DIGEST_LOG", "/dev/full", 1), 0);
  psx_host_options_set(nullptr);
  for (const uint32_t tick : {377u, 378u}) {
    testing::internal::CaptureStderr();
    psx_netplay_diag_frame_digest(tick, 0xd65cbd0bu);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvathen: netplay digest log lost sim=" + std::to_string(tick) + " (No space left on device)\n");
  }
}
