/* How one presented frame is shown: from VRAM or from the native-wide
   surface, and whether its 4:3 picture is pillarboxed in the display aspect
   or stretched across it. */
#ifndef MORV_FRONTEND_PRESENT_KIND_H
#define MORV_FRONTEND_PRESENT_KIND_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PresentFrameState {
  int depth24;       /* a 24-bit (movie) display */
  int engaged;       /* widescreen follows the display aspect (the game has started) */
  int mode;          /* the widescreen mode in force */
  int native_43;     /* the GPU made a 4:3 frame */
  int wide_active;   /* the native-wide surface holds this frame */
  int wide_supported;
  int nw_extra;      /* extra wide-surface columns, both sides */
} PresentFrameState;

typedef struct PresentKind {
  int wide;   /* from the native-wide surface */
  int pillar; /* 4:3 in the middle of the display aspect */
  int raw43;  /* shown as the plain 4:3 frame: never blended with another */
} PresentKind;

/* A movie, a frame before the game has started and a frame the GPU made at
   4:3 are plain 4:3. Only a widened frame of the projection squash is
   stretched to the display aspect: every other 4:3 picture is pillarboxed. */
PresentKind present_kind(const PresentFrameState *s);

#ifdef __cplusplus
}
#endif

#endif
