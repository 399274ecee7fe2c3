/* The software presentation path: once per presented VBlank the GPU's
   display read-out (15- or 24-bit; the scaled surface when the renderer
   draws above 1x) is composed into one CPU staging image and shown in the
   window over the whole logical picture at the internal scale, pillarboxed 4:3 in the display aspect, stretched
   across it when the projection squash widened the frame, or taken from the
   native-wide surface. The last image can be shown again while the guest is
   held. When the window presents through a card backend (OpenGL or
   Vulkan), the backend shows the display area from its own VRAM (24-bit
   frames staged from the CPU copy) with the on-screen display composed over
   it, and screenshots and captures read its composed window back. */
#ifndef MORV_FRONTEND_PRESENTER_H
#define MORV_FRONTEND_PRESENTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Staging for a 640 x 576 picture at factor `scale`; `capture_frame` (0:
   none) is the frame whose presented picture is read back from the window
   and written as "present_NNNNNN.png" beside the software renderer's
   "display_NNNNNN.png" in `out_dir`. 0, or -1 when the buffer cannot be had. */
int presenter_init(int scale, uint64_t capture_frame, const char *out_dir);
void presenter_shutdown(void);
/* Every boot: the black frame of a disabled display shows again and the
   smoothing and trail filters start again. */
void presenter_reset(void);
/* Presents the current display as frame `frame`; 1 when something was shown. */
int present_frame(uint64_t frame);
/* Shows the last image again (a held guest). */
void present_hold(void);

#ifdef __cplusplus
}
#endif

#endif
