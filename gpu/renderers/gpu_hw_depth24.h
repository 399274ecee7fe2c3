// The 24-bit display policy of the backends that draw on a graphics card:
// while the console displays 24-bit pictures (movies) the host presents
// them from the CPU copy, so frames streamed into the scanned-out band stay
// there and are not uploaded. The band they cover is remembered, so the
// card's copies can be brought up to date before anything sees them stale.
#ifndef MORV_GPU_RENDERERS_GPU_HW_DEPTH24_H
#define MORV_GPU_RENDERERS_GPU_HW_DEPTH24_H

#include "gpu/renderers/gpu_hw_common.h"

struct HwDepth24 {
  bool on = false;  // the display was 24-bit at the last CPU write
  HwRect band;      // what the card's copies lack
};

// Follows the display depth at a CPU write: false when it did not change.
// On a change the band is emptied; on leaving 24 bits `left` receives it
// (else it is made empty) and the GPU's 24-bit upload span is reset.
bool hw_depth24_follow(HwDepth24 &d, HwRect *left);

// True when a CPU-to-VRAM transfer is a movie frame that stays in the CPU
// copy: the display is 24-bit, the transfer is above 256 on a side, it
// overlaps the scanned-out area (wrapping at the VRAM edges) and is shaped
// like a frame of it or covers at least half of it. Its pieces join the
// band then. A transfer of the whole VRAM goes up and empties the band.
bool hw_depth24_skip_transfer(HwDepth24 &d, int x, int y, int w, int h);

// After the card's copies took the whole CPU copy: nothing lacks, and the
// policy starts from the display's current depth.
void hw_depth24_restaged(HwDepth24 &d);

#endif
