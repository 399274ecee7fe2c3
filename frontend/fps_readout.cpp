/*
 * Measures the frame rate over spans of at least one second of counter time. A tick without a
 * start time takes the baseline and, with a window, saves the title; later ticks return early
 * until a second has passed, then publish a reading and take a new baseline. Toggle and reset both
 * ask for a fresh measurement by zeroing the start time.
 */
#include "frontend/fps_readout.h"

#include <cstdio>
#include <string>

#include "config/host_options.h"
#include "frontend/host_osd.h"
#include "frontend/host_warning.h"
#include "frontend/sdl_host.h"
#include "util/psx_log.h"

namespace {

int s_fps_telemetry_enabled = -1;  // unread
uint64_t s_fps_last_time;          // 0: start a new measurement
uint64_t s_fps_last_frame;
std::string s_fps_base_title;
bool s_fps_base_saved;

void restore_title() {
  // Without a saved title, as when the readout is switched off before its first tick, the window
  // keeps the one it has.
  if (s_fps_base_saved) host_window_set_title(s_fps_base_title.c_str());
  host_osd_set_status(nullptr);
  s_fps_base_saved = false;
  s_fps_base_title.clear();
}

}  // namespace

extern "C" {

int fps_telemetry_enabled(void) {
  // The toggle reads the switch through here too, so a first toggle inverts the configured value
  // and not the unread mark.
  if (s_fps_telemetry_enabled < 0) s_fps_telemetry_enabled = psx_host_options()->fps_telemetry ? 1 : 0;
  return s_fps_telemetry_enabled;
}

void fps_telemetry_toggle(void) {
  s_fps_telemetry_enabled = fps_telemetry_enabled() ? 0 : 1;
  s_fps_last_time = 0;
  if (!s_fps_telemetry_enabled && !g_headless) restore_title();
}

void fps_readout_format(double fps, double ratio, const char *base, char *title, size_t title_size, char *status,
                        size_t status_size) {
  if (title && title_size) std::snprintf(title, title_size, "%s  [Game %.0f fps %.2fx]", base ? base : "", fps, ratio);
  if (status && status_size) std::snprintf(status, status_size, "Game %.0f FPS  %.2fx", fps, ratio);
}

int fps_telemetry_tick(uint64_t now, uint64_t freq, uint64_t frame, int pal) {
  if (!fps_telemetry_enabled()) return 0;
  if (freq == 0) freq = 1;
  if (s_fps_last_time == 0) {
    // Zero is the restart mark, so a counter that really reads 0 is stored as 1.
    s_fps_last_time = now ? now : 1;
    s_fps_last_frame = frame;
    if (!g_headless && !s_fps_base_saved) {
      s_fps_base_title = host_window_title();
      s_fps_base_saved = true;
    }
    return 0;
  }
  // The order test comes first because the unsigned difference would wrap to a huge span if the
  // counter went back.
  if (now < s_fps_last_time || now - s_fps_last_time < freq) return 0;
  const double seconds = double(now - s_fps_last_time) / double(freq);
  const double fps = double(frame - s_fps_last_frame) / seconds;
  // 30 frames in one second read as 0.50x at 59.94 Hz and 0.60x with PAL.
  const double ratio = fps / (pal ? 50.0 : 59.94);
  if (!g_headless) {
    char title[256], status[96];
    fps_readout_format(fps, ratio, s_fps_base_title.c_str(), title, sizeof title, status, sizeof status);
    host_window_set_title(title);
    host_osd_set_status(status);
  }
  psx_log(PSX_LOG_INFO, "[FPS] game: %.1f fps (%.2fx) | frames: %llu\n", fps, ratio, (unsigned long long)frame);
  std::fflush(stderr);
  s_fps_last_time = now;
  s_fps_last_frame = frame;
  return 1;
}

void fps_telemetry_reset(void) {
  s_fps_last_time = 0;
  s_fps_base_saved = false;
  s_fps_base_title.clear();
}

}  // extern "C"
