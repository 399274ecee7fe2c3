// The DMA controller: registers, the ordering-table walker, the transfer
// trace and the CD-ROM transfer history and log.
#include <string>

#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"
#include "devices/dma_diag.h"

namespace {

// An unlisted kind still yields a string, which keeps the trace reply well formed.
const char *trace_kind(u32 kind) {
  switch (kind) {
    case DMA_TRACE_START: return "start";
    case DMA_TRACE_DICR_WRITE: return "write";
    case DMA_TRACE_COMPLETE: return "complete";
    default: return "unknown";
  }
}

// Both bounds are inclusive and a negative one is open: lo 100 with hi -1 passes frame 100 and
// later. The sign is tested before the cast, since -1 as u32 would be 4,294,967,295 and shut out
// nearly everything.
bool frame_passes(u32 frame, int lo, int hi) {
  return (lo < 0 || frame >= (u32)lo) && (hi < 0 || frame <= (u32)hi);
}

// Appends a further member to an object that is still open. The leading comma means at least one
// member must already stand before it.
void word_list(std::string &r, const char *key, const u32 *words, u32 count, size_t cap) {
  debug_text_appendf(r, ",\"%s\":[", key);
  // At most 16 words are listed, fewer when the reply nears cap. A word takes up to 13 characters
  // with its comma and quotes, so the 16 spare bytes hold it, and the closing bracket is added
  // even when the list is cut.
  for (u32 i = 0; i < count && i < 16 && r.size() + 16 < cap; i++)
    debug_text_appendf(r, "%s\"0x%08X\"", i ? "," : "", words[i]);
  r += "]";
}

}  // namespace

void cmd_dma_state(int id, const char *) {
  DmaDebugState d{};
  GpuOtStats ot{};
  dma_debug_get_state(&d);
  dma_debug_get_gpu_ot_stats(&ot);
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"dpcr\":\"0x%08X\",\"dicr\":\"0x%08X\",\"channels\":[", id, d.dpcr,
                     d.dicr);
  for (int c = 0; c < DMA_CHANNELS; c++)
    debug_text_appendf(r,
                       "%s{\"ch\":%d,\"madr\":\"0x%08X\",\"bcr\":\"0x%08X\",\"chcr\":\"0x%08X\",\"active\":%u,"
                       "\"remaining_words\":%u,\"cycles_accum\":%u}",
                       c ? "," : "", c, d.ch[c].madr, d.ch[c].bcr, d.ch[c].chcr, d.ch[c].active,
                       d.ch[c].remaining_words, d.ch[c].cycles_accum);
  debug_text_appendf(r,
                     "],\"gpu_ot\":{\"starts\":%llu,\"starts_dropped\":%llu,\"completes\":%llu,\"cancels\":%llu,"
                     "\"nodes_last\":%u,\"nodes_max\":%u,\"words_last\":%u,\"words_max\":%u,\"cycles_last\":%llu,"
                     "\"cycles_max\":%llu,\"active\":%u},\"gpu_ot_chcr\":{\"reads_total\":%llu,\"reads_in_walk\":%llu,"
                     "\"cancel_ring_count\":%u,\"initiator_pc\":\"0x%08X\"},\"gpu_ot_cancels\":[",
                     (unsigned long long)ot.starts, (unsigned long long)ot.starts_dropped,
                     (unsigned long long)ot.completes, (unsigned long long)ot.cancels, ot.nodes_last, ot.nodes_max,
                     ot.words_last, ot.words_max, (unsigned long long)ot.cycles_last,
                     (unsigned long long)ot.cycles_max, ot.active, (unsigned long long)ot.reads_total,
                     (unsigned long long)ot.reads_in_walk, ot.cancel_ring_count, ot.initiator_pc);
  // cancel_ring_count can run past the 8 entries the ring holds, so it is cut to 8 here and used
  // below to find the oldest one. With a count of 11 the walk goes from index 3 round to index 2,
  // oldest first; with 3 it reads indexes 0 to 2.
  const u32 held = ot.cancel_ring_count < 8 ? ot.cancel_ring_count : 8;
  for (u32 i = 0; i < held; i++) {
    const GpuOtCancel &c = ot.cancel_ring[(ot.cancel_ring_count - held + i) % 8];
    debug_text_appendf(r,
                       "%s{\"pc\":\"0x%08X\",\"chcr\":\"0x%08X\",\"nodes\":%u,\"words\":%u,\"cycles\":%u,\"polls\":%u}",
                       i ? "," : "", c.pc, c.chcr, c.nodes, c.words, c.cycles, c.polls);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_dma_trace_dump(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 256, 1, (int)DMA_TRACE_RING);
  const DmaTraceEntry *ring = nullptr;
  // The ring pointer and the running total come from the same call, and oldest is worked out from
  // that total, so the order of these two declarations matters.
  const u64 total = dma_debug_get_trace(&ring), oldest = debug_ring_oldest(total, DMA_TRACE_RING);
  std::string r;
  // Space is reserved up front from the clamped count, so a failed allocation becomes an error
  // reply before any text has been built.
  if (!debug_text_reserve(r, (size_t)count * 512 + 256)) return debug_reply_error(id, "oom");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id,
                     (unsigned long long)total, (unsigned long long)oldest);
  // Starts at the last count entries, or at the oldest one held if that is later. Testing total >
  // count first keeps the unsigned subtraction from wrapping: a total of 1000 and count 256 give
  // 744, while a total of 100 starts at oldest.
  const u64 from = total > (u64)count && total - (u64)count > oldest ? total - (u64)count : oldest;
  u32 emitted = 0;
  // The size test ends the dump near the end of the reservation. With count 256, an entry may
  // begin only below 130,816 of the 131,328 bytes reserved, which leaves over 512 for it and the
  // closing text.
  for (u64 s = from; s < total && r.size() < (size_t)count * 512 - 256; s++) {
    const DmaTraceEntry &e = ring[s % DMA_TRACE_RING];
    // A slot whose own number differs from the one expected does not hold this entry and is passed
    // over, so emitted can be lower than count.
    if (e.seq != s) continue;
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"ch\":%u,\"words\":%u,\"madr\":\"0x%08X\","
                       "\"bcr\":\"0x%08X\",\"chcr\":\"0x%08X\",\"dpcr\":\"0x%08X\",\"dicr_before\":\"0x%08X\","
                       "\"dicr_after\":\"0x%08X\",\"i_stat_before\":\"0x%08X\",\"i_stat_after\":\"0x%08X\","
                       "\"func\":\"0x%08X\",\"pc\":\"0x%08X\"}",
                       emitted ? "," : "", (unsigned long long)e.seq, e.frame, trace_kind(e.kind), e.ch, e.words,
                       e.madr, e.bcr, e.chcr, e.dpcr, e.dicr_before, e.dicr_after, e.i_stat_before, e.i_stat_after,
                       e.func, e.pc);
    // The comma depends on this counter and not on s, because skipped slots would otherwise leave
    // a stray comma at the front.
    emitted++;
  }
  debug_text_appendf(r, "],\"emitted\":%u}", emitted);
  debug_server_send_line(r.c_str());
}

void cmd_dma_trace_clear(int id, const char *) {
  dma_debug_clear_trace();
  debug_reply_ok(id);
}

void cmd_dma_cdrom_history(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 256, 1, (int)DMA_CDROM_HISTORY_RING);
  const int lo = debug_json_get_int(line, "frame_lo", -1), hi = debug_json_get_int(line, "frame_hi", -1);
  const bool newest = debug_json_get_int(line, "newest", 0) != 0;
  const CdromDmaHistoryEntry *ring = nullptr;
  const u64 total = dma_debug_get_cdrom_history(&ring), oldest = debug_ring_oldest(total, DMA_CDROM_HISTORY_RING);
  const size_t cap = (size_t)count * 1152 + 256;
  std::string r;
  if (!debug_text_reserve(r, cap)) return debug_reply_error(id, "oom");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id,
                     (unsigned long long)total, (unsigned long long)oldest);
  // Unlike the trace dump, this walks forward from the oldest entry unless newest is set. With
  // newest the window shrinks to the last count entries before the frame filter runs, so matching
  // transfers further back are not found.
  u64 from = oldest;
  if (newest && total > (u64)count && total - (u64)count > oldest) from = total - (u64)count;
  u32 emitted = 0;
  // Skipped entries do not use up count, so a narrow frame range can search the whole window. The
  // 896-byte margin, together with the 256 spare bytes in cap, leaves over 1152 bytes for the
  // entry being added.
  for (u64 s = from; s < total && emitted < (u32)count && r.size() < (size_t)count * 1152 - 896; s++) {
    const CdromDmaHistoryEntry &e = ring[s % DMA_CDROM_HISTORY_RING];
    // The range is tested against the frame in which the transfer started; one that began before
    // lo and ended inside the range is left out.
    if (e.seq != s || !frame_passes(e.frame_start, lo, hi)) continue;
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"frame_start\":%u,\"frame_end\":%u,\"start_addr\":\"0x%08X\","
                       "\"final_addr\":\"0x%08X\",\"requested_words\":%u,\"moved_words\":%u,\"bcr\":\"0x%08X\","
                       "\"chcr\":\"0x%08X\",\"dpcr\":\"0x%08X\",\"dicr_start\":\"0x%08X\",\"dicr_end\":\"0x%08X\","
                       "\"i_stat_start\":\"0x%08X\",\"i_stat_end\":\"0x%08X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\","
                       "\"lba\":%d,\"sector_size\":%d,\"sector_read_pos_start\":%d,\"sector_read_pos_end\":%d,"
                       "\"mode\":\"0x%02X\",\"sector_available_start\":%u,\"sector_available_end\":%u,\"completed\":%u",
                       emitted ? "," : "", (unsigned long long)e.seq, e.frame_start, e.frame_end, e.start_addr,
                       e.final_addr, e.requested_words, e.moved_words, e.bcr, e.chcr, e.dpcr, e.dicr_start,
                       e.dicr_end, e.i_stat_start, e.i_stat_end, e.func, e.pc, e.lba, e.sector_size,
                       e.sector_read_pos_start, e.sector_read_pos_end, e.mode, e.sector_available_start,
                       e.sector_available_end, e.completed);
    // The entry's object was left open above so that the two word lists can be added as its last
    // members; the brace below closes it.
    word_list(r, "first_words", e.first_words, e.first_word_count, cap);
    word_list(r, "last_words", e.last_words, e.last_word_count, cap);
    r += "}";
    emitted++;
  }
  debug_text_appendf(r, "],\"emitted\":%u}", emitted);
  debug_server_send_line(r.c_str());
}

void cmd_cd_read_log(int id, const char *line) {
  const int tail = debug_json_get_int(line, "tail", 256), lo = debug_json_get_int(line, "lba_lo", -1),
            hi = debug_json_get_int(line, "lba_hi", -1),
            max_entries = debug_json_get_int(line, "max_entries", (int)CD_DMA_LOG_RING);
  const u32 total = cd_dma_log_get_total();
  // A negative tail means no limit beyond the ring's size. With a total of 10 and tail 4, n is 4
  // and the loop reads entries 6 to 9.
  u32 n = total < CD_DMA_LOG_RING ? total : CD_DMA_LOG_RING;
  if (tail >= 0 && (u32)tail < n) n = (u32)tail;
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%u,\"count\":%u,\"entries\":[", id, total, n);
  // The reply goes out in parts: this head, one send per entry, then the closing brackets. Once
  // the head is sent an error reply is no longer possible, and its count is n, taken before the
  // filters, so fewer entries may follow.
  debug_server_send_line(r.c_str());
  int emitted = 0;
  for (u32 i = total - n; i < total && emitted < max_entries; i++) {
    // Starting from -1 means that an entry left unfilled by the call is dropped by the test below.
    s32 lba = -1;
    u32 addr = 0, len = 0;
    cd_dma_log_get_entry(i, &lba, &addr, &len);
    // Both sector bounds are inclusive, and a negative bound leaves that side open.
    if (lba < 0 || (lo >= 0 && lba < lo) || (hi >= 0 && lba > hi)) continue;
    // The post-increment serves both purposes: it is 0 for the first entry, which gets no comma,
    // and it counts towards max_entries.
    debug_server_send_fmt("%s{\"lba\":%d,\"dest\":\"0x%08X\",\"size\":%u}", emitted++ ? "," : "", lba, addr, len);
  }
  debug_server_send_line("]}\n");
}
