// Netplay's per-frame costs as shares of a 16.7 ms frame.
#include <string>

#include "bench_common.h"
#include "netplay/netplay_machine_digest.h"
#include "netplay/netplay_state_digest.h"
#include "netplay/psx_netplay.h"
#include "netplay/psx_netplay_state.h"
#include "snapshots/demo_machine.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 59.94;

void no_frame(void *) {}

void peer_sample(uint32_t tick, VoskInputSlot *out, void *) {
  *out = VoskInputSlot{};
  out->tick = tick;
  out->length = 8;
  out->payload[0] = out->payload[1] = 0xFF;
  for (int i = 2; i < 6; ++i) out->payload[i] = 0x80;
  out->payload[7] = 1;
  out->valid = 1;
}

void peer_publish(uint32_t, const VoskInputSlot *, uint32_t, void *) {}

// The peer's side of one step: answers the host's card probe, admits and
// finishes its tick when it can.
void peer_step(VoskSession *peer) {
  vosk_session_pump(peer);
  if (vosk_session_state_probe_pending(peer, nullptr, nullptr, nullptr, nullptr)) vosk_session_state_probe_reply(peer, 1);
  const uint32_t tick = vosk_session_sim_tick(peer);
  if (vosk_session_try_admit(peer, tick)) vosk_session_advance(peer);
}

// Seconds of the host's own barrier work per frame, over `frames` frames.
double barrier_seconds(int frames) {
  PsxNetplayConfig c;
  psx_netplay_config_defaults(&c);
  c.enabled = 1;
  psx_netplay_set_endpoint(c.bind, "127.0.0.1:0");
  if (psx_netplay_start(&c) != 0) return -1;
  VoskSessionConfig pc{};
  pc.seats = 2;
  pc.local_seat = 1;
  pc.input_delay = 2;
  pc.redundancy = 3;
  pc.session_id = 1;
  pc.magic = 0x4B534F56u;
  VoskSessionCallbacks cb{};
  cb.sample_input = peer_sample;
  cb.publish = peer_publish;
  VoskSession *peer = vosk_session_create(&pc, &cb);
  const std::string host = "127.0.0.1:" + std::to_string(vosk_session_local_port(g_np.session));
  vosk_session_start_lan(peer, "127.0.0.1:0", host.c_str());
  double spent = 0;
  int done = 0;
  const PsxNetPad pad = PSX_NET_PAD_NEUTRAL;
  for (int guard = 0; done < frames && guard < frames * 200; ++guard) {
    peer_step(peer);
    const double t0 = bench::now_seconds();
    np_pump();
    if (psx_netplay_needs_local_sample()) psx_netplay_stage_local(&pad);
    const bool admitted = psx_netplay_poll_admit() != 0 && psx_netplay_is_running();
    if (admitted) psx_netplay_finish_frame();
    const double t1 = bench::now_seconds();
    if (admitted && vosk_session_sim_tick(g_np.session) > 60) {  // past the start and the card check
      spent += t1 - t0;
      ++done;
    }
    if (!admitted) vosk_session_wait_recv(peer, 1);
  }
  vosk_session_destroy(peer);
  psx_netplay_shutdown();
  return done ? spent / done : -1;
}

double digest_seconds(int rounds) {
  const CPUState *cpu = psx_machine_cpu();
  NetplayDigestParts p{};
  uint32_t sink = 0;
  const double t0 = bench::now_seconds();
  for (int i = 0; i < rounds; ++i) {
    netplay_core_digest_parts(cpu, &p);
    sink ^= p.core;
  }
  const double t = (bench::now_seconds() - t0) / rounds;
  return sink == 0x12345678u ? t * 1.0000001 : t;  // keeps the loop
}

// The audio-video and extension digests a rollback match measures on each
// finished tick beside the frame digest: every state section but the ones
// the frame digest covers (about 1.5 MB read, VRAM and SPU RAM the most).
double machine_digest_seconds(int rounds) {
  NetplayMachineDigest d{};
  uint32_t sink = 0;
  const double t0 = bench::now_seconds();
  for (int i = 0; i < rounds; ++i) {
    netplay_machine_digest(nullptr, &d);
    sink ^= d.av ^ d.aux;
  }
  const double t = (bench::now_seconds() - t0) / rounds;
  return sink == 0x12345678u ? t * 1.0000001 : t;
}

}  // namespace

int main(int argc, char **argv) {
  if (!bench::start_demo_machine(argc, argv, "bench_netplay", no_frame)) return 1;
  bench::report("netplay_frame_digest", digest_seconds(200) / kFrameSeconds,
                "frame digest (CRC-32 over CPU, clocks, timers, 2 MiB RAM, dirty bitmap) per 16.7 ms frame", "max", 0.05);
  bench::report("netplay_rb_av_ext_digest", machine_digest_seconds(100) / kFrameSeconds,
                "rollback tick's audio-video and extension digests (VRAM, SPU RAM, every device section) per 16.7 ms "
                "frame",
                "max", 0.05);
  const double barrier = barrier_seconds(600);
  bench::report("netplay_barrier", barrier / kFrameSeconds,
                "lockstep barrier's own work per frame (pump, capture, admission, finish) per 16.7 ms frame", "max",
                0.02);
  return 0;
}
