#include "core/interp_cache.h"

/* derived: the decoded instructions g_interp_cache.ops (checked against the RAM
   page generations, which a restore moves on).
   diagnostics: g_interp_cache.decodes. */
extern "C" {
/* Zero is the decode of the word 0xFFFFFFFF, so the table needs no set-up;
   its pages are touched only where code runs. */
PsxInterpCache g_interp_cache;
}

extern "C" void interp_cache_fill(InterpOp *op, u32 word) {
  g_interp_cache.decodes++;
  interp_decode(word, op);
}
