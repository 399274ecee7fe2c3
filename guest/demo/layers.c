/* The layers around the scene: a backdrop band behind it that scrolls with
   the camera, the HUD bar in front of it, and a mod's packet (MOD_PACKET). */
#include "demo.h"

#define CAMERA_X ((volatile s16 *)0x1F800176u) /* the camera's x, in the scratchpad */
#define CAMERA_WRAP (80 * 128)
#define CAMERA_STEP 40 /* per vblank */
#define BAND_DARK 1
#define BAND_LIGHT 2

extern u32 hud_packet[28];
void backdrop_edges(s16 out[2]);

static u32 s_first_tick;
static int s_ticking;

void layers_init(void) {
  s_ticking = 0;
  *CAMERA_X = 0;
  *MOD_PACKET = 0;
}

/* The camera scrolls with the vblanks since the first scene frame. */
void layers_frame(void) {
  const u32 now = vsync_ticks(-1);
  if (!s_ticking) {
    s_first_tick = now;
    s_ticking = 1;
  }
  *CAMERA_X = (s16)((now - s_first_tick) * CAMERA_STEP % CAMERA_WRAP);
  s16 edges[2];
  backdrop_edges(edges);
  u32 *p = gpu_alloc(3, OT_LEN - 2);
  if (p) {
    p[0] = 0x60000000u | palette_blend(BAND_DARK, BAND_LIGHT, 4); /* flat rectangle, dark blue: BGR 0x401810 */
    p[1] = 160u << 16 | (u16)edges[0];
    p[2] = 48u << 16 | (u16)(edges[1] - edges[0]);
  }
  gpu_link(hud_packet, 0);
  const u32 mod = *MOD_PACKET;
  if (mod) gpu_link((u32 *)mod, 0);
}
