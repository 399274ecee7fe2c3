/* The public-domain 8 x 8 bitmap font (font8x8 basic) for the printable
   ASCII codes 32 to 126: eight bytes a glyph, top row first, bit 0 the
   leftmost pixel. Shared by the on-screen display and the save-state and
   rewind images. */
#ifndef MORV_SNAPSHOTS_FONT8X8_H
#define MORV_SNAPSHOTS_FONT8X8_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The glyph of `c`; "?" for a code outside 32 to 126. */
const uint8_t *psx_font8x8_glyph(unsigned char c);

#ifdef __cplusplus
}
#endif

#endif
