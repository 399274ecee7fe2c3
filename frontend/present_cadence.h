/* Present cadence: the pacing period follows the guest's video standard and
   the panel; driver vsync is trusted to pace presentation only when the panel
   is within 2 % of the guest rate, nothing else owns the cadence and the host
   is not known to report vsync wrongly (WSL). The wall-clock pacer runs in
   every case, with the panel's period when the panel matches. */
#ifndef MORV_FRONTEND_PRESENT_CADENCE_H
#define MORV_FRONTEND_PRESENT_CADENCE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_NTSC_FRAME_MS 16.683350016683352
#define PSX_PAL_FRAME_MS 20.0

extern double g_guest_frame_period_ms;  /* 0: uncapped */
extern double g_frame_period_ms;        /* what the pacer uses */
extern int g_present_vsync_disabled;    /* the slow-present guard switched it off */
extern int g_netplay_vsync_forced_off;  /* a netplay session runs */
extern int g_frame_interpolation;
extern double g_host_refresh_hz;        /* 0: unknown */
extern int g_host_refresh_display_idx;  /* -2: never probed */
extern uint64_t g_host_refresh_last_probe_ms;
extern int g_mod_native_vblank_rate;    /* a mod fixed the guest rate */

/* The slow-present guard of the 2D renderer: one present took `ms`. From
   the third that took over 250 ms while render vsync is still on,
   set_vsync(0) is asked; when it succeeds (0) g_present_vsync_disabled is
   set, which also takes driver vsync out of the cadence. */
void present_slow_guard_note(double ms, int (*set_vsync)(int on));
/* The presents over 250 ms it counted, and whether it switched vsync off. */
void present_slow_guard_read(uint32_t *slow_count, uint32_t *vsync_disabled);

/* Where the cadence reads the host; the window host by default. Tests put a
   fake clock and display here. */
typedef struct CadenceHost {
  uint64_t (*ticks_ms)(void);
  int (*window_exists)(void);
  int (*window_display)(void);           /* negative on error */
  double (*display_refresh_hz)(int display); /* 0: unknown */
  void (*apply_swap_interval)(int mode);  /* the live presenter's vsync */
  int (*netplay_active)(void);
  uint32_t (*video_timing_generation)(void);
  int (*video_timing_is_pal)(void);
} CadenceHost;

void present_cadence_set_host(const CadenceHost *host); /* NULL: the window host */
/* Every value back to its initial state (a boot, tests). */
void present_cadence_reset(void);

/* 1 when driver vsync must not be trusted, from the inputs: whether
   PSX_TRUST_DRIVER_VSYNC asks for trust, the values of WSL_INTEROP and
   WSL_DISTRO_NAME (NULL: unset) and the text of /proc/version (NULL:
   unreadable). */
int driver_vsync_unreliable_from(int trust, const char *wsl_interop, const char *wsl_distro, const char *proc_version);
/* The same for this host, read once and cached. */
int host_driver_vsync_unreliable(void);
/* Forgets the cached answer (tests). */
void host_driver_vsync_forget(void);

int present_vsync_owns_cadence(void);
int psx_present_vsync_owns_cadence(void);
int present_effective_swap_interval(void);
void apply_present_cadence(void);
/* Follows a change of the guest's video standard (every VBlank). */
void sync_guest_cadence_to_video_standard(void);
/* Probes the panel (throttled to once a second unless `no_throttle` or the
   display changed) and sets the pacing period; nothing without a window. */
void refresh_host_display_cadence(int force, int no_throttle);
/* The start-up line that says who paces presentation. */
void log_present_cadence(void);

#ifdef __cplusplus
}
#endif

#endif
