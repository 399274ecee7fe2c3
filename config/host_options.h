/* Run-time switches of the host side (renderers, netplay, overlays, debug
   server, front end) as one record, beside the machine's PsxRunOptions. The
   start-up fills it from the environment; modules read their members here
   instead of the environment. Each member names the variable it is filled
   from; the default is what an unset variable gives. */
#ifndef MORV_CONFIG_HOST_OPTIONS_H
#define MORV_CONFIG_HOST_OPTIONS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxHostOptions {
  /* Render passes (render_pass_run, the OpenGL pass and its plan) */
  int render_pass_verify;        /* PSX_RENDER_PASS_VERIFY: state hashes around each pass; 0 */
  int render_pass_refuse;        /* PSX_RENDER_PASS_REFUSE: the backend refuses every pass; 0 */
  int render_pass_budget;        /* PSX_RENDER_PASS_BUDGET: percent of a frame, 5..100; 80 */
  unsigned render_pass_watchdog; /* PSX_RENDER_PASS_WATCHDOG: guest cycles, 1000..7999999, 0 the built-in; 0 */
  /* OpenGL backend (gpu_gl_renderer, its diagnostics, widescreen scenes) */
  int gl_max_dim;             /* PSX_GL_MAX_DIM: lowers the card's surface limit, 0 none; 0 */
  unsigned gl_vram_budget_mb; /* PSX_GL_VRAM_BUDGET_MB: 0 no budget; 2048 */
  int gl_present_probe;       /* PSX_GL_PRESENT_PROBE; 0 */
  int gl_hires_window;        /* PSX_GL_HIRES_WINDOW: 0 forbids, 1 forces, -1 when it goes further; -1 */
  int ws_force_2d;            /* PSX_WS_FORCE_2D: every widescreen scene 2D; 0 */
  int runtime_perf_diag;      /* PSX_RUNTIME_PERF_DIAG: performance lines; 0 */
} PsxHostOptions;

/* Every member at its default (what an unset environment gives). */
void psx_host_options_defaults(PsxHostOptions *options);
/* The options in force: the record last set, else the defaults with the
   environment over them, read at the first call after a reset. */
const PsxHostOptions *psx_host_options(void);
/* Copies the record; NULL forgets it, so the next psx_host_options reads the
   environment again. */
void psx_host_options_set(const PsxHostOptions *options);

#ifdef __cplusplus
}
#endif

#endif
