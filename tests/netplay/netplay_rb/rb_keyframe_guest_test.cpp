// The guest's answers to the host's probes, against a raw socket that plays
// the host (seat 0). A media key-frame offer it does not hold is answered
// "miss", and when the transfer never comes the guest stops waiting and takes
// its own snapshot; an offer answered "hit" is answered so again, but the
// same offer for a new exchange of its tick is answered afresh. A load's
// ready probe is answered only once the guest plays the new timeline.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/vosk_platform.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_state.h"
#include "tests/netplay/netplay_rb/raw_peer_socket.h"

namespace {

constexpr uint32_t kSession = 0x6B3Fu;
constexpr uint32_t kMagic = VOSK_PROTO_MAGIC;
constexpr uint32_t kLoad = 300;  // the exchange's tick; its tag is 300 & 0xFF = 44

uint64_t skip = 0;  // the guest's clock runs this far ahead
uint64_t skewed_now(void *) {
  return vosk_os_monotonic_ms() + skip;
}
void sample(uint32_t, VoskInputSlot *out, void *) {
  out->length = 0;
}
void publish(uint32_t, const VoskInputSlot *, uint32_t, void *) {}

// A running rollback guest whose host is the raw socket.
struct RawHostGuest : ::testing::Test {
  void SetUp() override {
    skip = 0;
    std::string host;
    raw = raw_peer_socket(&host);
    ASSERT_GE(raw, 0);
    VoskSessionConfig cfg{};
    cfg.seats = 2;
    cfg.local_seat = 1;
    cfg.input_delay = 2;
    cfg.session_id = kSession;
    cfg.magic = kMagic;
    VoskSessionCallbacks cb{sample, publish, skewed_now, nullptr, nullptr};
    guest = vosk_session_create(&cfg, &cb);
    ASSERT_NE(guest, nullptr);
    ASSERT_EQ(vosk_session_start_lan(guest, "127.0.0.1:0", host.c_str()), 0);
    vosk_os_resolve_sockaddr("127.0.0.1", vosk_session_local_port(guest), &to);
    send(vosk_proto_encode_hello(buf, sizeof buf, kMagic, kSession, 0, 2, 2));
    send(vosk_proto_encode_ready(buf, sizeof buf, kMagic, kSession, 0));
    send(vosk_proto_encode_start(buf, sizeof buf, kMagic, kSession, 0));
    for (int i = 0; i < 5000 && !vosk_session_is_running(guest); i++) {
      vosk_session_pump(guest);
      vosk_session_wait_recv(guest, 1);
    }
    ASSERT_TRUE(vosk_session_is_running(guest));
    g_np.session = guest;
    g_np.local_slot = 1;
    g_np.is_host = 0;
    g_np.kf_answer = PsxNetplayKfAnswer{};
    ASSERT_EQ(psx_netplay_rb_start(), 1);
  }
  void TearDown() override {
    psx_netplay_rb_fall_back();
    g_np.session = nullptr;
    g_np.kf_answer = PsxNetplayKfAnswer{};
    vosk_session_destroy(guest);
    close(raw);
  }
  void send(int n) {
    ASSERT_GT(n, 0);
    ASSERT_EQ(vosk_os_sendto(raw, buf, size_t(n), &to), n);
  }
  int raw = -1;
  VoskSockAddr to{};
  VoskSession *guest = nullptr;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
};

struct KeyFrameGuest : RawHostGuest {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RawHostGuest::SetUp());
    ASSERT_EQ(psx_netplay_rb_snap_begin(1, 2), 1);
    auto *image = static_cast<uint8_t *>(std::malloc(mine.size()));
    std::memcpy(image, mine.data(), mine.size());
    ASSERT_EQ(zib_snap_ring_store(g_rb.ring, kLoad, image, mine.size()), 1);
    psx_netplay_rb_media_kf_begin(kLoad);
  }
  // Offers a frame of the exchange's tick; the guest's answer (1 hit, 0
  // miss) once it went out.
  int offer(uint32_t size, uint32_t sum) {
    send(vosk_proto_encode_state_probe_ex(buf, sizeof buf, kMagic, kSession, 0, NP_XFER_MEDIA_KF, uint8_t(kLoad),
                                          size, sum, 0));
    for (int i = 0; i < 5000; i++) {
      vosk_session_pump(guest);
      np_barrier_phases_step();
      uint8_t in[VOSK_PROTO_MAX_DATAGRAM];
      const ssize_t n = recv(raw, in, sizeof in, MSG_DONTWAIT);
      VoskMessage m{};
      if (n > 0 && vosk_proto_decode(in, size_t(n), kMagic, &m) == 0 && m.type == VOSK_MSG_STATE_PROBE_REPLY)
        return m.probe_match;
      vosk_session_wait_recv(guest, 1);
    }
    return -1;
  }
  std::vector<uint8_t> mine = std::vector<uint8_t>(2048, 0x5A);
};

TEST_F(KeyFrameGuest, AMissWhoseTransferNeverComesEndsWithTheGuestsOwnSnapshot) {
  ASSERT_EQ(offer(4096, 0xBADu), 0);  // not the guest's image
  EXPECT_EQ(psx_netplay_rb_media_kf_busy(), 1);
  EXPECT_FALSE(vosk_session_try_admit(guest, vosk_session_sim_tick(guest)));  // held for the transfer
  // The transfer is lost: past the wait the guest takes its own image.
  skip = VOSK_PROBE_MISS_WAIT_MS;
  testing::internal::CaptureStdout();
  vosk_session_pump(guest);
  np_barrier_phases_step();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("morvathen: netplay MEDIA-KF transfer never came (tag=44) \xE2\x80\x94 local key frame used; "
                     "inputs released\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(psx_netplay_rb_media_kf_busy(), 0);
  size_t size = 0;
  const uint8_t *pin = psx_netplay_rb_media_kf_pin(kLoad, &size);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(size, mine.size());
  EXPECT_EQ(std::memcmp(pin, mine.data(), size), 0);
}

TEST_F(KeyFrameGuest, AHitIsAnsweredAgainAndANewExchangeOfItsTickGetsItsOwnAnswer) {
  const uint32_t sum = vosk_checksum(mine.data(), mine.size());
  ASSERT_EQ(offer(uint32_t(mine.size()), sum), 1);
  EXPECT_EQ(psx_netplay_rb_media_kf_ready(), 1);
  EXPECT_EQ(offer(uint32_t(mine.size()), sum), 1);  // a repeat: the same answer
  // A new exchange of the same tick: the offer installs its key frame again.
  psx_netplay_rb_media_kf_begin(kLoad);
  ASSERT_EQ(psx_netplay_rb_media_kf_busy(), 1);
  EXPECT_EQ(offer(uint32_t(mine.size()), sum), 1);
  EXPECT_EQ(psx_netplay_rb_media_kf_busy(), 0);
}

// The guest has applied a synchronised load and waits for the host's ready
// probe. Its answer lets the host start the new timeline at once, so the
// guest's own new timeline (its first input, of the next epoch) goes out
// before the answer: the host's first new inputs never meet the old one.
TEST_F(RawHostGuest, ALoadsReadyProbeIsAnsweredOnlyOnceTheGuestPlaysTheNewTimeline) {
  g_np.barrier_phase = NP_PHASE_LOAD_READY;
  g_np.barrier_slot = 3;
  g_np.load_applied = 1;
  // Drain what the running guest sent so far (epoch 0).
  uint8_t in[VOSK_PROTO_MAX_DATAGRAM];
  while (recv(raw, in, sizeof in, MSG_DONTWAIT) > 0) {}
  send(vosk_proto_encode_state_probe_ex(buf, sizeof buf, kMagic, kSession, 0, NP_XFER_LOAD, 3, 0, 0x4C4F4144u, 0));
  bool new_input = false, input_first = false, answered = false;
  for (int i = 0; i < 5000 && !answered; i++) {
    vosk_session_pump(guest);
    np_barrier_phases_step();
    ssize_t n;
    while (!answered && (n = recv(raw, in, sizeof in, MSG_DONTWAIT)) > 0) {
      VoskMessage m{};
      if (vosk_proto_decode(in, size_t(n), kMagic, &m) != 0) continue;
      if (m.type == VOSK_MSG_INPUT && m.resync_epoch == 1 && m.input_count && m.inputs[0].tick == 0) new_input = true;
      if (m.type == VOSK_MSG_STATE_PROBE_REPLY) {
        answered = true;
        input_first = new_input;
        EXPECT_EQ(m.probe_match, 1);
      }
    }
    if (!answered) vosk_session_wait_recv(guest, 1);
  }
  ASSERT_TRUE(answered);
  EXPECT_TRUE(input_first) << "the answer left before the guest's first input of the new timeline";
  EXPECT_EQ(g_np.load_peer_ready, 1);
  EXPECT_EQ(g_np.load_sync_committed, 1);
  EXPECT_EQ(vosk_session_sim_tick(guest), 0u);
  g_np.barrier_phase = NP_PHASE_NONE;
  g_np.load_applied = g_np.load_peer_ready = g_np.load_sync_committed = 0;
}

}  // namespace
