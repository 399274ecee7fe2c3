/* Cinder Hollow demo: title, opening movie, then the spinning cube with a
   sound effect and CD audio until the player presses Start or leaves the pad
   alone for IDLE_FRAMES frames (a headless run ends that way), then a save
   to the memory card. Progress goes to the TTY as "demo: ..." lines. */
#include "demo.h"

#define TITLE_FRAMES 20
#define IDLE_FRAMES 120
#define CHECK_FRAME 40
#define MARKER_FRAME 60 /* the scene is widened by then when the picture is wide */

static void line(const char *s) {
  tty_puts("demo: ");
  tty_puts(s);
  bios_putchar('\n');
}

static void line_num(const char *s, s32 n, const char *tail) {
  tty_puts("demo: ");
  tty_puts(s);
  tty_dec(n);
  tty_puts(tail);
  bios_putchar('\n');
}

static Save s_save;

static void load_save(void) {
  if (!card_present()) {
    line("no memory card in port 1");
    return;
  }
  const int r = card_load(&s_save);
  if (r == 1)
    line_num("memory card save found, run ", (s32)s_save.runs, "");
  else if (r == 0)
    line("memory card has no save yet");
  else
    line("memory card read failed");
  if (r != 1) {
    s_save.magic = SAVE_MAGIC;
    s_save.runs = s_save.frames = 0;
  }
}

static void title(void) {
  title_draw();
  const int shown = gpu_draw_buffer() ^ 1;
  tty_puts("demo: title background ");
  tty_hex(gpu_read_pixel(2, (u32)shown * SCREEN_H + 2));
  bios_putchar('\n');
  for (int i = 0; i < TITLE_FRAMES; i++) gpu_wait_vblank();
}

/* Runs the scene; the number of frames drawn. */
static u32 play(int effect, int cd_audio) {
  const s32 cd_start = cd_audio ? cd_audio_position() : -1;
  u32 idle = 0, frame = 0;
  for (;; frame++) {
    const u32 buttons = pad_read();
    if (frame == 0) line(pad_connected() ? "pad in port 1" : "no pad in port 1");
    if (buttons & PAD_START) break;
    idle = buttons ? 0 : idle + 1;
    gpu_begin_frame(8, 8, 24);
    scene_frame(buttons);
    layers_frame();
    gpu_end_frame();
    if (frame == 0) {
      s32 x, y;
      scene_corner(&x, &y);
      tty_puts("demo: cube corner at ");
      tty_dec(x);
      bios_putchar(',');
      tty_dec(y);
      tty_puts(", front face pixel ");
      tty_hex(gpu_read_pixel(SCREEN_W / 2, (u32)(gpu_draw_buffer() ^ 1) * SCREEN_H + SCREEN_H / 2));
      bios_putchar('\n');
    }
    if (frame == CHECK_FRAME && effect) line(sound_effect_ended() ? "sound effect finished" : "sound effect still playing");
    if (frame == CHECK_FRAME && cd_audio)
      line(cd_start >= 0 && cd_audio_position() > cd_start ? "CD audio advancing" : "CD audio not advancing");
    if (frame == MARKER_FRAME) line_num("markers on screen ", scene_markers_shown(), "");
    if (idle >= IDLE_FRAMES) return frame + 1;
    gpu_wait_vblank();
  }
  return frame;
}

int main(void) {
  line("Cinder Hollow demo starting");
  gpu_setup();
  sound_init();
  scene_init();
  layers_init();
  load_save();
  title();

  const int blocks = sound_load_effect();
  if (blocks > 0)
    line_num("sound effect loaded, ", blocks, " ADPCM blocks");
  else
    line("no sound effect on the disc");
  const int frames = movie_play();
  if (frames >= 0)
    line_num("movie played, ", frames, " frames");
  else
    line("no movie on the disc");
  u32 crc;
  if (overlay_crc_check(&crc)) {
    tty_puts("demo: code overlay CRC-32 ");
    tty_hex(crc);
    bios_putchar('\n');
  } else {
    line("no code overlay on the disc");
  }

  if (blocks > 0) sound_play_effect();
  const int cd_audio = cd_play_track(2);
  line(cd_audio ? "CD audio playing track 2" : "no CD audio");
  const u32 played = play(blocks > 0, cd_audio);
  if (cd_audio) cd_stop_audio();
  line_num("scene ran ", (s32)played, " frames");

  s_save.runs++;
  s_save.frames += played;
  if (card_present()) {
    if (card_store(&s_save))
      line_num("memory card save written and read back, run ", (s32)s_save.runs, "");
    else
      line("memory card write failed");
  }
  line("done");
  return 0;
}
