/* Emoji in the launcher's own texts as the font atlas draws them: every
   emoji cluster that renders gets a sprite and a private code point
   (EMOJI_SPRITE_BASE plus its index, in order of first appearance, never
   reused), and text is turned into that display form for drawing and
   editing, and back into plain form for storing and sending. The UI
   library's glyphs are 16-bit, so the sprites sit in the Basic Multilingual
   Plane's private use area. Private-use code points arriving in plain text
   (U+E000..U+F8FF, U+F0000 and above) are shown as U+FFFD, so no text can
   pose as a sprite. Main thread only. */
#ifndef MORV_LAUNCHER_LAUNCHER_EMOJI_TEXT_H
#define MORV_LAUNCHER_LAUNCHER_EMOJI_TEXT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EMOJI_SPRITE_BASE 0xE000u
#define EMOJI_SPRITES_MAX 1024
#define EMOJI_SPRITE_BYTES_MAX 0x800000u
#define EMOJI_CLUSTER_MAX 64 /* longer clusters stay plain text */
#define EMOJI_TEXT_MAX 1024  /* the restore buffer */
/* Sprites added meanwhile wait this long for the next atlas rebuild. */
#define EMOJI_REBUILD_SECONDS 0.5

typedef struct EmojiSprite {
  char text[EMOJI_CLUSTER_MAX]; /* the cluster's UTF-8 */
  uint32_t codepoint;
  int width, height;
  uint8_t *pixels; /* RGBA, width x height x 4 bytes; null unless loaded */
  int loaded;
  int rect_id; /* the atlas's custom glyph rectangle, -1 when none */
} EmojiSprite;

int emoji_sprite_count(void);
EmojiSprite *emoji_sprite_at(int index);
/* The pixel size sprites are rendered at; 0 (the start) leaves clusters as
   text. A new size renders every sprite again within the byte bound. */
void emoji_set_px(int px);
int emoji_px(void);
size_t emoji_sprite_bytes(void);

/* Plain UTF-8 to display form in `out`, cut to size - 1 bytes at a whole
   character; always terminated when size > 0. */
void emoji_display(const char *text, char *out, size_t size);
/* Display form back to plain UTF-8 in EMOJI_TEXT_MAX bytes. */
void emoji_restore(const char *text, char *out);

/* The distinct sprite code points of a display text, at most `max` of
   them, in order of appearance; their count. */
int emoji_sprites_in(const char *shown, uint32_t *out, int max);

/* 1 when sprites were added since the last rebuild and the last one was at
   least EMOJI_REBUILD_SECONDS before `now` (seconds of any steady clock). */
int emoji_atlas_rebuild_due(double now);
/* The atlas now holds every loaded sprite. */
void emoji_atlas_built(double now);

#ifdef __cplusplus
}
#endif

#endif
