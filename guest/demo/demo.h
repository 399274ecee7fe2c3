/* The demo game's modules: display and drawing, the spinning scene, the
   title, the opening movie, sound and CD audio, the pad and the memory card. */
#ifndef GUEST_DEMO_DEMO_H
#define GUEST_DEMO_DEMO_H

#include "psx.h"

#define SCREEN_W 320
#define SCREEN_H 240
#define OT_LEN 64

/* Button bits of a pad's reply, active high here (the wire is active low). */
#define PAD_START 0x0008u
#define PAD_UP 0x0010u
#define PAD_RIGHT 0x0020u
#define PAD_DOWN 0x0040u
#define PAD_LEFT 0x0080u
#define PAD_CROSS 0x4000u

/* load.c: reads a whole file from the disc into dst (at most cap bytes); its size, or
   -1 when it cannot be read. */
int load_file(const char *name, void *dst, u32 cap);
/* code_overlay.c: loads the disc's code overlay and runs its CRC-32 over
   "123456789"; 1 with *crc, 0 when the disc has no overlay. */
int overlay_crc_check(u32 *crc);

/* gpu.c */
void gpu_setup(void);
void gpu_wait_vblank(void);
void gpu_begin_frame(u32 r, u32 g, u32 b);
u32 *gpu_alloc(u32 words, u32 z); /* a packet of `words` words at depth z */
void gpu_link(u32 *node, u32 z);  /* a node of its own (header word first) at depth z */
void gpu_end_frame(void);
void gpu_show(int buffer);
int gpu_draw_buffer(void);
void gpu_upload(u32 x, u32 y, u32 w, u32 h, const u32 *pixels);
u16 gpu_read_pixel(u32 x, u32 y);
void gpu_sync(void);

/* title.c */
void title_draw(void);

/* scene.c */
void scene_init(void);
/* Advances by one frame with the pad's buttons and draws into the frame. */
void scene_frame(u32 buttons);
/* Screen position of the cube's first corner in the last frame. */
void scene_corner(s32 *x, s32 *y);
/* Markers left and right of the cube that passed the screen-edge test in the last frame. */
int scene_markers_shown(void);
/* edges.S: 1 when a projected x lies on the screen. */
int wide_on_screen(s32 sx);

/* layers.c: the backdrop band and the HUD bar of each scene frame. A mod
   may have a packet of its own drawn in front of the scene: the node's
   address (header word first, as gpu_link takes it) in the scratchpad word
   MOD_PACKET, which layers_init clears; each scene frame links it. */
#define MOD_PACKET ((volatile u32 *)0x1F8003FCu)
void layers_init(void);
void layers_frame(void);

/* vsync.S: with mode -1 the vblanks counted so far (gpu.c's g_vblanks). */
u32 vsync_ticks(s32 mode);
extern volatile u32 g_vblanks;

/* palette.c: the BGR colour t/8 of the way from palette entry a to entry b. */
u32 palette_blend(u32 a, u32 b, u32 t);

/* movie.c: plays MOVIE.BIN; the number of frames shown, or -1. */
int movie_play(void);

/* sound.c */
void sound_init(void);
int sound_load_effect(void);
void sound_play_effect(void);
int sound_effect_ended(void);
/* cd.c: CD audio of the disc's audio track */
int cd_play_track(u32 track);
/* XA audio of `file`/`channel` from the sector `lba` on, at single speed;
   1 when the stream started. */
int cd_xa_play(u32 lba, u8 file, u8 channel);
/* The absolute disc position of the CD audio (sectors), or -1. */
s32 cd_audio_position(void);
void cd_stop_audio(void); /* CD audio or XA */

/* pad.c: buttons pressed (active high); 0 with no pad. */
u32 pad_read(void);
int pad_connected(void);

/* card.c: the save in block 1 of the card in port 1. */
#define SAVE_MAGIC 0x56534843u /* "CHSV" */
typedef struct Save {
  u32 magic;
  u32 runs;
  u32 frames;
} Save;
int card_present(void);
int card_load(Save *s);      /* 1 loaded, 0 no save, -1 card error */
int card_store(const Save *s); /* 1 written and read back equal */

#endif
