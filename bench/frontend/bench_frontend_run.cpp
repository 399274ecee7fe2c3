// bench_frontend_run <install dir> <BIOS> <demo disc>
//  1. The program's own start-up and run of the demo disc, headless, in this
//     process: console time (frames x 1/59.94 s) over wall time, >= 25.
//  2. The VBlank host routine's own cost per call (no pacing wait) as a
//     fraction of a 59.94 Hz frame, <= 0.02: headless, then presenting a
//     320 x 240 display in a window (own Xvfb server when DISPLAY is unset).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"
#include "frontend/host_media.h"
#include "frontend/host_warning.h"
#include "frontend/present_cadence.h"
#include "frontend/psx_main.h"
#include "frontend/vblank_host.h"
#include "gpu/gpu.h"
#include "machine/machine.h"
#include "tests/frontend/window/xvfb_server.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFrameSeconds = PSX_NTSC_FRAME_MS / 1000.0;

int whole_run(const fs::path &install, const std::string &disc) {
  std::vector<std::string> words = {(install / "morvathen").string(), "--headless", "--disc", disc};
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const double t0 = bench::now_seconds();
  const int status = psx_main(int(words.size()), argv.data());
  const double wall = bench::now_seconds() - t0;
  const uint64_t frames = vblank_host_frame_count();
  if (status != 0 || frames == 0) {
    std::fprintf(stderr, "bench: the demo run failed (status %d, %llu frames)\n", status,
                 (unsigned long long)frames);
    return 1;
  }
  char what[128];
  std::snprintf(what, sizeof what, "x console speed, %llu frames in %.2f s, headless, with start-up",
                (unsigned long long)frames, wall);
  bench::report("frontend_whole_system_headless", double(frames) * kFrameSeconds / wall, what, "min", 25.0);
  return 0;
}

// The display of the demo: 320 x 240, 15-bit, on.
void show_display() {
  for (u32 w : {0x06C60260u, 0x07040010u, 0x08000001u, 0x05000000u, 0x03000000u}) gpu_write_gp1(w);
  u16 *vram = gpu_get_vram();
  for (u32 y = 0; y < 240; y++)
    for (u32 x = 0; x < 320; x++) vram[y * GPU_VRAM_WIDTH + x] = u16((x ^ y) & 0x7FFF);
}

double routine_cost(int calls) {
  const double t0 = bench::now_seconds();
  for (int i = 0; i < calls; i++) sdl_vblank_present(nullptr);
  return (bench::now_seconds() - t0) / calls;
}

void report_cost(const char *name, double seconds, const char *where) {
  char what[128];
  std::snprintf(what, sizeof what, "of a frame, %.1f us per call, %s", seconds * 1e6, where);
  bench::report(name, seconds / kFrameSeconds, what, "max", 0.02);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_frontend_run <install dir> <BIOS> <demo disc>\n");
    return 2;
  }
  const fs::path install = argv[1];
  std::error_code ec;
  fs::create_directories(install / "bios", ec);
  fs::remove(install / "bios" / "OpenBIOS.BIN", ec);
  fs::create_symlink(argv[2], install / "bios" / "OpenBIOS.BIN", ec);
  if (whole_run(install, argv[3]) != 0) return 1;

  /* The routine alone on a booted machine that is not run. */
  const std::string bios = (install / "bios" / "OpenBIOS.BIN").string();
  PsxMachineConfig config{};
  config.bios_path = bios.c_str();
  PsxHost host{};
  psx_machine_init(&config, &host, nullptr);
  show_display();
  vblank_host_reset();
  g_headless = 1;
  report_cost("frontend_vblank_routine_headless", routine_cost(100000), "headless");

  XvfbServer server;
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) {
    const std::string xvfb = XvfbServer::find_program();
    if (xvfb.empty() || !server.start(xvfb)) {
      std::printf("bench frontend_vblank_routine_window: skipped (no display and no Xvfb)\n");
      return 0;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
  }
  g_headless = 0;
  VideoChoices video;
  video.antialiasing = false;
  if (!host_media_open(video, AudioChoices{}, "bench", install, (install / "morvathen").c_str())) return 1;
  routine_cost(30);  // the first calls follow the guest's standard and set the texture up
  g_guest_frame_period_ms = g_frame_period_ms = 0;  // uncapped: the pacer's wait is not the routine's cost
  report_cost("frontend_vblank_routine_window", routine_cost(600), "presenting 320x240 in a window");
  host_media_close();
  psx_machine_shutdown();
  return 0;
}
