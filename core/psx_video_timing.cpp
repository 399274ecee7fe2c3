#include "core/psx_video_timing.h"

#include "core/device_events.h"
#include "core/psx_cycles.h"

/* derived: the frame, line and HBlank lengths and the standard follow the
   GPU's display mode (the GPU sets them, also after its own restore).
   diagnostics: the generation. */
extern "C" {
PsxVideoTiming g_psx_video_timing = {PSX_NTSC_VBLANK_CYCLES, PSX_NTSC_LINES, PSX_NTSC_HBLANK_CYCLES, 0, 0};
}

extern "C" int psx_video_timing_set_pal(int pal) {
  const int want = pal ? 1 : 0;
  PsxVideoTiming &t = g_psx_video_timing;
  if (want == t.pal) return 0;
  t.pal = want;
  t.vblank_cycles = want ? PSX_PAL_VBLANK_CYCLES : PSX_NTSC_VBLANK_CYCLES;
  t.lines_per_frame = want ? PSX_PAL_LINES : PSX_NTSC_LINES;
  t.hblank_cycles = want ? PSX_PAL_HBLANK_CYCLES : PSX_NTSC_HBLANK_CYCLES;
  psx_devices_events_moved(); /* the VBlank and the counters clocked by lines */
  t.generation++;
  return 1;
}

extern "C" int psx_video_timing_is_pal(void) {
  return g_psx_video_timing.pal;
}
extern "C" u32 psx_video_timing_generation(void) {
  return g_psx_video_timing.generation;
}
