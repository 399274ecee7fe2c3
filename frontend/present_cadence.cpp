/*
 * Keeps the guest's frame period, the last probed panel rate and the pacing period in shared
 * globals, and works out the swap interval from them on demand. A change of video standard sets
 * both periods and then forces a panel probe; the probe stores the rate, takes over the panel's
 * period when it matches and pushes the swap interval to the presenter. Because that interval is
 * computed from the globals, they must be written before apply_present_cadence runs. Clock,
 * display, netplay and guest timing are read through the s_host table, which can be swapped.
 */
#include "frontend/present_cadence.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "config/host_options.h"
#include "frontend/gl_presentation.h"
#include "frontend/sdl_host.h"
#include "frontend/video_state.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_vk_renderer.h"
#include "machine/machine_inspect.h"
#include "util/psx_log.h"

extern "C" {
double g_guest_frame_period_ms = PSX_NTSC_FRAME_MS;
double g_frame_period_ms = PSX_NTSC_FRAME_MS;
int g_present_vsync_disabled;
int g_netplay_vsync_forced_off;
int g_frame_interpolation;
double g_host_refresh_hz;
int g_host_refresh_display_idx = -2;
uint64_t g_host_refresh_last_probe_ms;
int g_mod_native_vblank_rate;
}

namespace {

// -1 until the first query, then the cached 0 or 1.
int s_vsync_unreliable = -1;
uint32_t s_present_slow_count;
uint32_t s_timing_generation_seen;

/* The OpenGL renderer or the window's 2D renderer takes it at once, Vulkan
   at its next swapchain. */
void window_swap_interval(int mode) {
  vk_renderer_set_present_mode(mode);
  if (gl_renderer_active())
    gl_renderer_set_swap_interval(mode);
  else if (host_window_exists())
    host_set_vsync(mode);
}

// The window host has no session to report here; g_netplay_vsync_forced_off is tested beside this
// hook and covers that case.
int no_netplay() {
  return 0;
}

const CadenceHost kWindowHost = {host_ticks_ms,       host_window_exists,       host_window_display,
                                 host_display_refresh_hz, window_swap_interval, no_netplay,
                                 psx_machine_video_generation, psx_machine_video_pal};
CadenceHost s_host = kWindowHost;

// An uncapped guest (period 0) gives 0 instead of a division by zero; 16.68335 ms gives 59.94 Hz.
double guest_hz() {
  return g_guest_frame_period_ms > 0 ? 1000.0 / g_guest_frame_period_ms : 0.0;
}

// The tolerance is relative: at 59.94 Hz it is about 1.2 Hz, so a 60 Hz panel matches and a 75 Hz
// one does not. An uncapped guest matches nothing.
bool panel_matches(double hz) {
  const double guest = guest_hz();
  return guest > 0 && std::fabs(hz - guest) <= 0.02 * guest;
}

/* The remembered probe still holds: same display, no force, rate within 0.05 Hz. */
bool unchanged(int display, int force, double hz) {
  return display == g_host_refresh_display_idx && !force && std::fabs(hz - g_host_refresh_hz) <= 0.05;
}

// A stored rate of 0 makes present_vsync_owns_cadence answer 0, so the swap interval applied below
// is 0. Remembering the display lets unchanged() stop the next unforced probe with the same
// result, which keeps the message from repeating.
void unknown_refresh(int display) {
  g_host_refresh_display_idx = display;
  g_host_refresh_hz = 0;
  g_frame_period_ms = g_guest_frame_period_ms;
  std::printf("morvathen: host refresh unknown; keeping %.2f Hz pacing\n", guest_hz());
  apply_present_cadence();
}

}  // namespace

extern "C" {

// The table is copied, so the caller's struct need not outlive the call. Its functions are called
// without null checks, so a custom host must fill in every one.
void present_cadence_set_host(const CadenceHost *host) {
  s_host = host ? *host : kWindowHost;
}

void present_cadence_reset(void) {
  g_guest_frame_period_ms = g_frame_period_ms = PSX_NTSC_FRAME_MS;
  g_video.vsync = 1;
  g_present_vsync_disabled = g_netplay_vsync_forced_off = g_frame_interpolation = 0;
  s_present_slow_count = 0;
  g_host_refresh_hz = 0;
  g_host_refresh_display_idx = -2;
  g_host_refresh_last_probe_ms = 0;
  g_mod_native_vblank_rate = 0;
  // Adopting the current generation means that only a later change makes the guest sync act.
  s_timing_generation_seen = s_host.video_timing_generation();
}

// Trust overrides every other sign. The two variables count by being set at all, even to an empty
// text, and the word search is case-sensitive, hence the several spellings.
int driver_vsync_unreliable_from(int trust, const char *wsl_interop, const char *wsl_distro, const char *proc_version) {
  if (trust) return 0;
  if (wsl_interop || wsl_distro) return 1;
  if (!proc_version) return 0;
  for (const char *word : {"Microsoft", "microsoft", "WSL", "wsl"})
    if (std::strstr(proc_version, word)) return 1;
  return 0;
}

int host_driver_vsync_unreliable(void) {
  if (s_vsync_unreliable >= 0) return s_vsync_unreliable;
  char text[512] = {0};
  const char *version = nullptr;
  if (FILE *f = std::fopen("/proc/version", "rb")) {
    // At most 511 bytes are read, so the terminator always fits. If the file cannot be opened,
    // version stays null and only the environment decides.
    text[std::fread(text, 1, sizeof text - 1, f)] = 0;
    std::fclose(f);
    version = text;
  }
  s_vsync_unreliable = driver_vsync_unreliable_from(psx_host_options()->trust_driver_vsync, std::getenv("WSL_INTEROP"),
                                                    std::getenv("WSL_DISTRO_NAME"), version);
  return s_vsync_unreliable;
}

void host_driver_vsync_forget(void) {
  s_vsync_unreliable = -1;
}

int present_vsync_owns_cadence(void) {
  if (!g_video.vsync || g_present_vsync_disabled) return 0;
  if (host_driver_vsync_unreliable()) return 0;
  if (g_frame_period_ms <= 0 || g_frame_interpolation || g_netplay_vsync_forced_off || s_host.netplay_active())
    return 0;
  if (g_host_refresh_hz <= 0 || g_guest_frame_period_ms <= 0) return 0;
  // The same 2 % test as panel_matches, on the remembered rate: a 50 Hz guest on a 60 Hz panel is
  // 10 Hz off against 1 Hz allowed, giving 0.
  return std::fabs(g_host_refresh_hz - guest_hz()) <= 0.02 * guest_hz() ? 1 : 0;
}

int psx_present_vsync_owns_cadence(void) {
  return present_vsync_owns_cadence();
}

void present_slow_guard_note(double ms, int (*set_vsync)(int on)) {
  if (ms <= 250.0 || g_present_vsync_disabled) return;
  // Quick presents in between do not clear the count; only present_cadence_reset does. When
  // set_vsync fails the flag stays clear, so the next slow present asks again.
  if (++s_present_slow_count < 3) return;
  if (set_vsync(0) != 0) return;
  g_present_vsync_disabled = 1;
  psx_log(PSX_LOG_INFO, "morvathen: render vsync off after %u presents over 250 ms\n", s_present_slow_count);
}

void present_slow_guard_read(uint32_t *slow_count, uint32_t *vsync_disabled) {
  *slow_count = s_present_slow_count;
  *vsync_disabled = uint32_t(g_present_vsync_disabled);
}

int present_effective_swap_interval(void) {
  if (g_netplay_vsync_forced_off || s_host.netplay_active() || g_frame_interpolation || g_frame_period_ms <= 0)
    return 0;
  // Passes on the configured vsync value itself, not just 1, so another nonzero mode reaches the
  // presenter unchanged.
  return present_vsync_owns_cadence() ? g_video.vsync : 0;
}

void apply_present_cadence(void) {
  s_host.apply_swap_interval(present_effective_swap_interval());
}

void sync_guest_cadence_to_video_standard(void) {
  const uint32_t generation = s_host.video_timing_generation();
  if (generation == s_timing_generation_seen) return;
  // Recorded before the mod check, so a change that arrives while a mod fixes the rate counts as
  // seen and is not picked up later by itself.
  s_timing_generation_seen = generation;
  if (g_mod_native_vblank_rate) return;
  const int pal = s_host.video_timing_is_pal();
  const double period = pal ? PSX_PAL_FRAME_MS : PSX_NTSC_FRAME_MS;
  if (period == g_guest_frame_period_ms) return;
  // Both periods are set here so that pacing is right even without a window to probe. With one,
  // the probe below may replace the pacing period by the panel's.
  g_guest_frame_period_ms = g_frame_period_ms = period;
  std::printf("morvathen: guest video standard %s: pacing %.2f Hz\n", pal ? "PAL" : "NTSC", pal ? 50.0 : 59.94);
  /* Past the throttle too: an unchanged panel would otherwise never be
     matched against the new period. */
  if (s_host.window_exists()) refresh_host_display_cadence(1, 1);
  if (g_frame_interpolation) gl_presentation_apply_interpolation();
}

// `force` only defeats the unchanged-panel shortcut, not the throttle; a caller that needs an
// immediate, full update passes both.
void refresh_host_display_cadence(int force, int no_throttle) {
  if (!s_host.window_exists()) return;
  const uint64_t now = s_host.ticks_ms();
  const int display = s_host.window_display();
  if (!no_throttle && display == g_host_refresh_display_idx && g_host_refresh_last_probe_ms &&
      now - g_host_refresh_last_probe_ms <= 999)
    return;
  // 0 means no probe yet in the throttle test, so a clock reading of 0 is stored as 1.
  g_host_refresh_last_probe_ms = now ? now : 1;
  if (display < 0) {
    if (unchanged(display, force, 0.0)) return;
    unknown_refresh(display);
    return;
  }
  const double hz = s_host.display_refresh_hz(display);
  if (unchanged(display, force, hz)) return;
  if (hz <= 0) {
    unknown_refresh(display);
    return;
  }
  g_host_refresh_display_idx = display;
  g_host_refresh_hz = hz;
  // Back to the guest's period first, so that moving from a matching panel to another one does not
  // keep the old panel's period.
  g_frame_period_ms = g_guest_frame_period_ms;
  if (panel_matches(hz)) {
    // A 59.94 Hz guest on a 60 Hz panel is paced at 16.6667 ms instead of 16.6834 ms, so pacer and
    // panel run at one rate.
    g_frame_period_ms = 1000.0 / hz;
    std::printf("morvathen: sync-to-host-refresh: pacing to %.1f Hz panel (%.4f ms/frame)\n", hz, g_frame_period_ms);
  } else {
    std::printf("morvathen: host panel %.1f Hz does not match guest cadence; keeping %.2f Hz pacing\n", hz,
                guest_hz());
  }
  apply_present_cadence();
}

void log_present_cadence(void) {
  if (present_vsync_owns_cadence()) {
    std::printf("morvathen: present cadence: driver vsync (%.1f Hz panel; wall-clock cap %.4f ms/frame)\n",
                g_host_refresh_hz, g_frame_period_ms);
  } else if (g_frame_period_ms <= 0) {
    std::printf("morvathen: present cadence: uncapped (no pacer, no vsync)\n");
  } else if (g_video.vsync && !g_frame_interpolation && !g_netplay_vsync_forced_off) {
    if (host_driver_vsync_unreliable())
      std::printf("morvathen: present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off under WSL\n",
                  g_frame_period_ms);
    else if (g_host_refresh_hz > 0)
      std::printf("morvathen: present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off on %.0f Hz panel\n",
                  g_frame_period_ms, g_host_refresh_hz);
    else
      std::printf(
          "morvathen: present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off (host refresh unknown)\n",
          g_frame_period_ms);
  } else {
    // Reached when vsync is off in the settings, or when interpolation or netplay rules it out.
    std::printf("morvathen: present cadence: wall-clock pacer (%.4f ms/frame)\n", g_frame_period_ms);
  }
}

}  // extern "C"
