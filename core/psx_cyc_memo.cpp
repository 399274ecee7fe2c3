// The out-of-line halves of the block memo: recording an entry and replaying
// the steps a hit skipped.
#include "core/psx_cyc_memo.h"

extern "C" void psx_cyc_memo_record(const CPUState *ctx, PsxCycMemo *m, const PsxCycMemoRec *rec) {
  PsxCycMemoEntry *e = &m->e[m->next & 1u];
  m->next ^= 1u;
  memcpy(e->in, rec->in, PSX_CYC_SHADOW_BYTES);
  memcpy(e->out, ctx->read_absorb, PSX_CYC_SHADOW_BYTES);
  e->charge = g_psx_cyc.batch - rec->batch;
  e->fixed = memcmp(e->in, e->out, PSX_CYC_SHADOW_BYTES) == 0;
}

extern "C" void psx_cyc_memo_replay(CPUState *ctx, const u64 *ev, u32 n) {
  for (u32 i = 0; i < n; i++) {
    const u32 mask = (u32)ev[i], loaded = (u32)(ev[i] >> 32);
    if (loaded)
      g_psx_cyc.batch += psx_cyc_ram_load_shadow(ctx, loaded - 1, mask);
    else
      psx_cyc_step(ctx, mask);
  }
}
