/* The layers around the scene: a backdrop band behind it that scrolls with
   the camera, and the HUD bar in front of it. */
#include "demo.h"

#define CAMERA_X ((volatile s16 *)0x1F800176u) /* the camera's x, in the scratchpad */
#define CAMERA_WRAP (80 * 128)

extern u32 hud_packet[28];
void backdrop_edges(s16 out[2]);

static s32 s_camera;

void layers_init(void) {
  s_camera = 0;
  *CAMERA_X = 0;
}

void layers_frame(void) {
  s16 edges[2];
  backdrop_edges(edges);
  u32 *p = gpu_alloc(3, OT_LEN - 2);
  if (p) {
    p[0] = 0x60401810u; /* flat rectangle, dark blue (BGR 0x401810) */
    p[1] = 160u << 16 | (u16)edges[0];
    p[2] = 48u << 16 | (u16)(edges[1] - edges[0]);
  }
  gpu_link(hud_packet, 0);
  s_camera = (s_camera + 40) % CAMERA_WRAP;
  *CAMERA_X = (s16)s_camera;
}
