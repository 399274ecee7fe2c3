/* Emoji in the launcher's texts: finding emoji clusters in UTF-8 (keycaps,
   flag pairs, emoji with their variation selector, skin tone and tag
   sequence, joined by U+200D), and the colour sprites of country flags cut
   from one flag sheet (26 x 26 cells: row the first letter, column the
   second). No colour-emoji font backend exists on this platform. Main
   thread only. */
#ifndef MORV_LAUNCHER_LAUNCHER_EMOJI_H
#define MORV_LAUNCHER_LAUNCHER_EMOJI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* RGBA pixels (bytes R, G, B, A; not premultiplied), owned. */
typedef struct PelmoraEmojiSprite {
  int width, height;
  uint32_t *pixels;
} PelmoraEmojiSprite;

/* 1 with the byte offset and length of the first emoji cluster at or after
   `from`, 0 when there is none before `length` (or an argument is null). */
int pelmora_emoji_scan(const char *text, size_t length, size_t from, size_t *out_start, size_t *out_length);
const char *pelmora_emoji_backend_name(void);  /* "none" */
int pelmora_emoji_backend_available(void);     /* 0 */
const char *pelmora_emoji_freetype_name(void); /* "none" */
int pelmora_emoji_render_win32(const char *text, size_t length, int height, PelmoraEmojiSprite *sprite);
int pelmora_emoji_render_freetype(const char *text, size_t length, int height, PelmoraEmojiSprite *sprite);
/* 1 with a sprite `height` tall when the cluster is a flag the sheet has. */
int pelmora_emoji_render(const char *text, size_t length, int height, PelmoraEmojiSprite *sprite);
void pelmora_emoji_free(PelmoraEmojiSprite *sprite);

/* The sheet from an image whose sides exceed 25 and divide by 26; 0 keeps
   the sheet loaded before. */
int pelmora_emoji_flags_load(const char *path);
int pelmora_emoji_flags_available(void);
/* Letters A..Z in either case. */
int pelmora_emoji_flags_has(char first, char second);
/* 1 when the text is exactly two regional indicators (their letters out). */
int pelmora_emoji_flags_code(const char *text, size_t length, char *first, char *second);
int pelmora_emoji_flags_render(char first, char second, int height, PelmoraEmojiSprite *sprite);

#ifdef __cplusplus
}
#endif

#endif
