/* The run's video choices in one record: filled at start-up from [video],
   the launcher and the command line (startup_video, startup_scale); later
   changed only by mods, the widescreen setup, netplay and the renderer's
   own factor. Main thread only. */
#ifndef MORV_FRONTEND_VIDEO_STATE_H
#define MORV_FRONTEND_VIDEO_STATE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxVideoState {
  int renderer;                /* what a mod's presentation needs: PSX_RENDERER_OPENGL, else software */
  int aa;                      /* linear filtering when scaling */
  int fmv_filter;              /* the OpenGL presenter's filter for CPU-built frames (0..3) */
  int vsync;                   /* requested swap interval: 1 on, 0 off, -1 adaptive */
  int aspect_num, aspect_den;  /* display aspect, 4:3 */
  int scale;                   /* internal-resolution factor the renderer draws at */
  int requested_scale;         /* the factor asked for at boot */
  int scale_applies;           /* 1: the renderer draws at it (not pinned to 1x by netplay) */
  int internal_res;            /* [video] request in lines, -1 display, 0 none */
  int internal_res_env;        /* PSX_INTERNAL_RESOLUTION's request, 0 none */
  int ref_lines;               /* reference height, 240 */
  int texfilter;               /* [video] texture_filtering: 0 nearest, 1 bilinear */
  int scanlines;               /* scanlines on */
  double scanline_strength;    /* 0.0 to 1.0 */
  int depth24_trailing_margin; /* game.toml [video] depth24_trailing_margin, 0..64 */
} PsxVideoState;

extern PsxVideoState g_video;

#ifdef __cplusplus
}
#endif

#endif
