/*
 * Times two parts of the session code: encoding and decoding an input message in memory, and
 * sending a 2 MiB state blob between two sessions over loopback. For the second, a host and a
 * guest are built from matching settings and pumped by one thread until both run. The host then
 * moves to a second thread while the main thread pumps the guest until the blob is ready. That
 * thread has to be joined before the sessions are destroyed.
 */
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"
#include "net/vosk_platform.h"
#include "net/vosk_session.h"

namespace {

void sample(uint32_t, VoskInputSlot *out, void *) { out->length = 8; }
void publish(uint32_t, const VoskInputSlot *, uint32_t, void *) {}

VoskSession *make(uint8_t seat) {
  VoskSessionConfig cfg{};
  cfg.seats = 2;
  cfg.local_seat = seat;
  cfg.input_delay = 2;
  cfg.redundancy = 3;
  cfg.session_id = 0xB0B0u;
  cfg.magic = VOSK_PROTO_MAGIC;
  VoskSessionCallbacks cb{sample, publish, nullptr, nullptr, nullptr};
  return vosk_session_create(&cfg, &cb);
}

double codec_us() {
  VoskInputSlot e[8] = {};
  for (uint32_t i = 0; i < 8; i++) {
    e[i].tick = 1000 + i;
    e[i].length = 8;
  }
  static VoskMessage m;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  const int rounds = 200000;
  uint32_t sink = 0;
  const double t0 = bench::now_seconds();
  for (int r = 0; r < rounds; r++) {
    e[0].payload[0] = (uint8_t)r;
    int n = vosk_proto_encode_input(buf, sizeof buf, VOSK_PROTO_MAGIC, 1, 1, 0, (uint32_t)r, e, 8);
    // Adding up the decode result and a decoded byte, and testing the sum at the end, keeps the
    // compiler from dropping the work.
    sink += (uint32_t)vosk_proto_decode(buf, (size_t)n, VOSK_PROTO_MAGIC, &m) + m.inputs[0].payload[0];
  }
  const double t = bench::now_seconds() - t0;
  return sink == 0xFFFFFFFFu ? 0 : t * 1e6 / rounds;
}

double transfer_mb_s() {
  VoskSession *host = make(0), *guest = make(1);
  vosk_session_start_lan(host, "127.0.0.1:0", nullptr);
  // The host was started on port 0, so its real port is known only now, and the guest needs it to
  // connect.
  const std::string peer = "127.0.0.1:" + std::to_string(vosk_session_local_port(host));
  vosk_session_start_lan(guest, "127.0.0.1:0", peer.c_str());
  while (!vosk_session_is_running(host) || !vosk_session_is_running(guest)) {
    vosk_session_pump(host);
    vosk_session_pump(guest);
    vosk_session_wait_recv(host, 1);
  }
  std::vector<uint8_t> blob(2u << 20);
  for (size_t i = 0; i < blob.size(); i++) blob[i] = (uint8_t)(i * 7);
  // Each side pumps on its own thread, as two processes would.
  std::atomic<bool> received{false};
  const double t0 = bench::now_seconds();
  vosk_session_state_begin(host, 2, 0, blob.data(), (uint32_t)blob.size());
  std::thread sender([&] {
    while (!received) {
      vosk_session_pump(host);
      vosk_session_wait_recv(host, 1);
    }
  });
  while (!vosk_session_state_take_ready(guest, nullptr, nullptr, nullptr, nullptr)) {
    vosk_session_pump(guest);
    vosk_session_wait_recv(guest, 1);
  }
  // Taken before the join, so the sender's last wait is not counted.
  const double t = bench::now_seconds() - t0;
  received = true;
  sender.join();
  vosk_session_destroy(host);
  vosk_session_destroy(guest);
  // Decimal megabytes: 2097152 bytes in 0.1 s give about 21.
  return blob.size() / t / 1e6;
}

}  // namespace

int main() {
  bench::report("vosk_input_codec", codec_us(), "us per INPUT encode+decode, 8 entries", "max", 2.0);
  bench::report("vosk_state_transfer", transfer_mb_s(), "MB/s for a 2 MiB state blob over loopback", "min", 20.0);
  return 0;
}
