/* The 8-byte pad sample: what one local pad reads this frame, and the
   input payload netplay carries as laid out here. */
#ifndef MORV_CORE_PSX_NET_PAD_H
#define MORV_CORE_PSX_NET_PAD_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxNetPad {
  u16 buttons;          /* active low, PlayStation bit order (little-endian on the wire) */
  u8 lx, ly, rx, ry;    /* stick bytes, 0x80 centre */
  u8 analog;            /* 1: the pad presents analog mode */
  u8 present;           /* 1: a local device produced it, or it was normalised */
} PsxNetPad;

#ifdef __cplusplus
static_assert(
#else
_Static_assert(
#endif
    sizeof(PsxNetPad) == 8, "the pad sample is 8 bytes on the wire");

/* Nothing pressed, centred, digital, not present (FF FF 80 80 80 80 00 00). */
#define PSX_NET_PAD_UNFILLED {0xFFFF, 0x80, 0x80, 0x80, 0x80, 0, 0}
/* No local device (FF FF 80 80 80 80 01 01). */
#define PSX_NET_PAD_NEUTRAL {0xFFFF, 0x80, 0x80, 0x80, 0x80, 1, 1}

#ifdef __cplusplus
}
#endif

#endif
