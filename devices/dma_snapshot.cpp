// DMA snapshot blob (machine-state section 12), 253 bytes, little-endian,
// no version word:
//
// | offset | size | content                                              |
// |--------|------|------------------------------------------------------|
// | 0      | 84   | channels 0-6: madr, bcr, chcr                        |
// | 84     | 4    | DPCR                                                 |
// | 88     | 4    | DICR as stored (no bit 31)                           |
// | 92     | 18   | MDEC-in transfer record                              |
// | 110    | 18   | MDEC-out transfer record                             |
// | 128    | 18   | CD-ROM transfer record                               |
// | 146    | 44   | GPU linked-list walk                                 |
// | 190    | 63   | delayed completions of channels 0-6, 9 bytes each    |
//
// A blob is decoded and checked whole before anything is stored, so a
// refused blob leaves the running controller as it was.
#include "core/memory.h"
#include "devices/dma_hooks.h"
#include "devices/dma_internal.h"
#include "snapshots/snap_cursor.h"

namespace {

void put_async(SnapWriter *w, const DmaAsyncTransfer &t) {
  snap_put_u8(w, t.active);
  snap_put_u8(w, t.started);
  snap_put_u32(w, t.total_words);
  snap_put_u32(w, t.remaining_words);
  snap_put_u32(w, t.cycles_accum);
  snap_put_u32(w, t.start_addr);
}

DmaAsyncTransfer get_async(SnapReader *r) {
  DmaAsyncTransfer t{};
  t.active = snap_get_u8(r);
  t.started = snap_get_u8(r);
  t.total_words = snap_get_u32(r);
  t.remaining_words = snap_get_u32(r);
  t.cycles_accum = snap_get_u32(r);
  t.start_addr = snap_get_u32(r);
  return t;
}

void put_walk(SnapWriter *w, const DmaGpuLlState &s) {
  snap_put_u8(w, s.active);
  snap_put_u8(w, s.phase);
  snap_put_u8(w, s.send_words);
  snap_put_u8(w, s.limit_hit);
  snap_put_u32(w, s.start_addr);
  snap_put_u32(w, s.node_addr);
  snap_put_u32(w, s.next_addr);
  snap_put_u32(w, s.node_words);
  snap_put_u32(w, s.words_done);
  snap_put_u32(w, s.cycles_to_step);
  snap_put_u32(w, s.nodes);
  snap_put_u32(w, s.node_limit);
  snap_put_u32(w, s.steps);
  snap_put_u32(w, (u32)s.ot_rank);
}

DmaGpuLlState get_walk(SnapReader *r) {
  DmaGpuLlState s{};
  s.active = snap_get_u8(r);
  s.phase = snap_get_u8(r);
  s.send_words = snap_get_u8(r);
  s.limit_hit = snap_get_u8(r);
  s.start_addr = snap_get_u32(r);
  s.node_addr = snap_get_u32(r);
  s.next_addr = snap_get_u32(r);
  s.node_words = snap_get_u32(r);
  s.words_done = snap_get_u32(r);
  s.cycles_to_step = snap_get_u32(r);
  s.nodes = snap_get_u32(r);
  s.node_limit = snap_get_u32(r);
  s.steps = snap_get_u32(r);
  s.ot_rank = (s32)snap_get_u32(r);
  return s;
}

bool flag_ok(u8 v) {
  return v <= 1;
}

/* Counts the engines use: no transfer moves more than the start limit, and
   words still to move never exceed the transfer's total. */
bool async_ok(const DmaAsyncTransfer &t, bool cdrom) {
  if (!flag_ok(t.active) || !flag_ok(t.started)) return false;
  if (t.total_words > DMA_MAX_START_WORDS || t.remaining_words > t.total_words) return false;
  if (cdrom) return (t.start_addr & 3u) == 0 && t.start_addr < g_psx_ram_size;
  return t.start_addr == 0;
}

bool walk_ok(const DmaGpuLlState &s) {
  if (!flag_ok(s.active) || !flag_ok(s.send_words) || !flag_ok(s.limit_hit)) return false;
  if (s.phase > DMA_GPU_LL_WORDS) return false;
  if (s.node_words > 255 || s.words_done > s.node_words) return false;
  if (s.next_addr > 0xFFFFFFu) return false;
  if (s.node_limit > DMA_GPU_NODE_LIMIT || s.nodes > s.node_limit) return false;
  return s.ot_rank >= -1;
}

}  // namespace

extern "C" {

u32 dma_snapshot_bytes(void) {
  return DMA_SNAPSHOT_BYTES;
}

void dma_snapshot_write(u8 *buffer) {
  const DmaControllerState &st = dma_state();
  SnapWriter w = snap_writer(buffer, DMA_SNAPSHOT_BYTES);
  for (const DmaChannelRegs &c : st.ch) {
    snap_put_u32(&w, c.madr);
    snap_put_u32(&w, c.bcr);
    snap_put_u32(&w, c.chcr);
  }
  snap_put_u32(&w, st.dpcr);
  snap_put_u32(&w, st.dicr & 0x7FFFFFFFu);
  put_async(&w, st.mdec_async[0]);
  put_async(&w, st.mdec_async[1]);
  put_async(&w, st.cdrom_async);
  put_walk(&w, st.gpu_ll);
  for (const DmaDelayedCompletion &d : st.delayed) {
    snap_put_u8(&w, d.active);
    snap_put_u32(&w, d.words);
    snap_put_u32(&w, d.cycles_left);
  }
}

int dma_snapshot_read(const u8 *buffer, u32 length) {
  if (!buffer || length != DMA_SNAPSHOT_BYTES) return 0;
  SnapReader r = snap_reader(buffer, length);
  DmaControllerState in{};
  for (DmaChannelRegs &c : in.ch) {
    c.madr = snap_get_u32(&r);
    c.bcr = snap_get_u32(&r);
    c.chcr = snap_get_u32(&r);
  }
  in.dpcr = snap_get_u32(&r);
  in.dicr = snap_get_u32(&r) & 0x7FFFFFFFu;
  in.mdec_async[0] = get_async(&r);
  in.mdec_async[1] = get_async(&r);
  in.cdrom_async = get_async(&r);
  in.gpu_ll = get_walk(&r);
  bool ok = async_ok(in.mdec_async[0], false) && async_ok(in.mdec_async[1], false) && async_ok(in.cdrom_async, true) &&
            walk_ok(in.gpu_ll);
  for (DmaDelayedCompletion &d : in.delayed) {
    d.active = snap_get_u8(&r);
    d.words = snap_get_u32(&r);
    d.cycles_left = snap_get_u32(&r);
    ok = ok && flag_ok(d.active) && d.words <= DMA_MAX_START_WORDS;
  }
  if (!ok || !snap_reader_done(&r)) return 0;

  DmaControllerState &st = dma_state();
  const bool walk_was_active = st.gpu_ll.active;
  st = in;
  if (walk_was_active) gpu_ws_end_linked_list();
  if (st.gpu_ll.active) {
    gpu_ws_begin_linked_list();
    gpu_ws_prepass_linked_list(st.gpu_ll.start_addr);
    gpu_ws_restore_linked_list_rank(st.gpu_ll.ot_rank);
  }
  return 1;
}

}  // extern "C"
