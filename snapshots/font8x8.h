/* The public-domain 8 x 8 bitmap font (font8x8 basic) for the printable
   ASCII codes 32 to 126, plus the dashes, ellipsis, arrows and signs the
   system's messages use: eight bytes a glyph, top row first, bit 0 the
   leftmost pixel. Texts are UTF-8. Shared by the on-screen display and the
   save-state and rewind images. */
#ifndef MORV_SNAPSHOTS_FONT8X8_H
#define MORV_SNAPSHOTS_FONT8X8_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the font has a glyph of its own for the code point. */
int psx_font8x8_has(uint32_t cp);
/* The glyph of the code point; "?" for one the font lacks. */
const uint8_t *psx_font8x8_glyph(uint32_t cp);
/* The code point of the UTF-8 character at *text, which is advanced past
   it; a malformed or overlong sequence gives U+FFFD and advances one byte.
   *text must not point at the terminating zero. */
uint32_t psx_font8x8_next(const char **text);

#ifdef __cplusplus
}
#endif

#endif
