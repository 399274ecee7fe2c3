// A disc and BIOS verdict of the demo disc through the PlayStation host's
// callbacks (target: at most 50 ms), and the model's per-frame calls while a
// slow verdict is pending (target: at most 0.1 ms a frame).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench_common.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "frontend/psx_launcher_adapter.h"

namespace {

std::atomic<bool> g_hold{true};

int held_verify(const char *path, PelmoraLauncherCDiscVerify *v) {
  while (g_hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return ae_disc_verify(path, v);
}

/* What a launcher frame asks of the model. */
int frame(LauncherModel *m) {
  launcher_model_poll(m);
  return launcher_model_can_launch(m) + launcher_model_can_finish_setup(m) + launcher_model_netplay_disc_ok(m) +
         launcher_model_bios_blocks_play(m) + launcher_model_discs_ready_count(m) +
         launcher_model_disc_ready(m, 0) + (launcher_model_setup_bios_regen_blocker(m) != nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_launcher_model BIOS DISC\n");
    return 2;
  }
  const char *bios = argv[1], *disc = argv[2];
  g_lnch.argv0 = bios;
  const int runs = 20;
  double best = 1e9;
  for (int i = 0; i < runs; i++) {
    const double t0 = bench::now_seconds();
    PelmoraLauncherCDiscVerify dv{};
    PelmoraLauncherCBiosVerify bv{};
    ae_disc_verify(disc, &dv);
    ae_bios_verify(bios, &bv);
    ae_bios_verify("", &bv);
    best = std::min(best, bench::now_seconds() - t0);
  }
  bench::report("launcher_verdict_ms", best * 1000.0, "demo disc and BIOS verdicts, best of 20", "max", 50.0);

  static PelmoraLauncherCGameInfo gi;
  ae_fill_psx_launcher_game_info(&gi, "Cinder Hollow", "NTSC-U", 1, 0, 0, 0, 1, nullptr, 0, 0);
  gi.disc_verify = held_verify;
  static LauncherModel m;
  launcher_model_init(&m, nullptr, &gi, disc);
  const int frames = 20000;
  int sink = 0;
  const double t0 = bench::now_seconds();
  for (int i = 0; i < frames; i++) sink += frame(&m);
  const double per_frame_ms = (bench::now_seconds() - t0) * 1000.0 / frames;
  const bool pending = m.disc_verdict_pending != 0;
  g_hold = false;
  launcher_model_wait_verdict(&m, 60000);
  launcher_model_shutdown(&m);
  bench::report("launcher_frame_ms", per_frame_ms, pending ? "per-frame model calls, verdict pending" : "NOT PENDING",
                "max", 0.1);
  return sink < 0;
}
