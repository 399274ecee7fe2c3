/*
 * Starts from a pillarboxed VRAM picture and tests plain 4:3 first, so neither widescreen mode can
 * widen such a frame.
 */
#include "frontend/present_kind.h"

#include "gpu/gpu_ws.h"

extern "C" PresentKind present_kind(const PresentFrameState *s) {
  PresentKind k{0, 1, 0};
  k.raw43 = s->depth24 || !s->engaged || s->native_43 ? 1 : 0;
  if (k.raw43) return k;
  if (s->mode == WS_MODE_NATIVE_WIDE && s->wide_active && s->wide_supported && s->nw_extra > 0) {
    k.wide = 1;
    k.pillar = 0;
  } else if (s->mode == WS_MODE_SQUASH) {
    k.pillar = 0;
  }
  return k;
}
