// The execution core's interrupt-context and stack-domain rings, the traced
// game word and the I_MASK write trace, and the BIOS event-control-block
// table read live from guest memory. No EvCB snapshots or callback chains are
// recorded, so their rings answer empty.
#include <string>

#include "core/fntrace.h"
#include "core/memory.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_irq_ctx.h"
#include "core/psx_store_filter.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"
#include "debug/debug_text.h"

namespace {

// The table limit caps how many entries cmd_evcb_snapshot lists. One entry is 28 bytes, or seven
// 32-bit words. The ring capacity is only reported by cmd_evcb_walk_stats; no ring here is sized
// by it.
#define EVCB_ENTRIES_MAX 32u
#define EVCB_BYTES 28u
#define EVCB_RING_CAP 4096

// Builds a little-endian word from four byte reads, so the address need not be aligned. The bytes
// 78 56 34 12 give 0x12345678. The mask drops anything above the low 8 bits before the shift.
u32 guest_word(u32 address) {
  u32 v = 0;
  for (u32 i = 0; i < 4; i++) v |= (psx_read_byte(address + i) & 0xFFu) << (8 * i);
  return v;
}

}  // namespace

void cmd_irqctx_ring(int id, const char *line) {
  const int frame_lo = debug_json_get_int(line, "frame_lo", -1), frame_hi = debug_json_get_int(line, "frame_hi", -1);
  const int count = debug_json_get_clamped(line, "count", 128, 1, (int)PSX_IRQCTX_RING);
  const PsxIrqCtxLog &log = *psx_irqctx_log();
  // seq counts all records ever written, while the ring keeps at most PSX_IRQCTX_RING of them. n
  // is then the smaller of that and the count asked for.
  const u64 total = log.seq, held = total < PSX_IRQCTX_RING ? total : PSX_IRQCTX_RING;
  const u64 n = held < (u64)count ? held : (u64)count;
  std::string r;
  // Room for 410 characters per record and 512 for the header and the end; 128 records reserve
  // 52992.
  if (!debug_text_reserve(r, (size_t)n * 410 + 512)) return debug_reply_error(id, "oom");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, (unsigned long long)total);
  int emitted = 0;
  // Stops once the text has reached the per-record share of the reserve. The test runs before a
  // record is added, so records are written whole, and emitted tells how many there are.
  for (u64 i = 0; i < n && r.size() < (size_t)n * 410; i++) {
    // Record k sits in slot k % PSX_IRQCTX_RING. With a total of 10 and n of 4 this reads records
    // 6 to 9, oldest first.
    const PsxIrqCtxRecord &e = log.ring[(total - n + i) % PSX_IRQCTX_RING];
    // A negative bound is open. The filter works within the last n records and does not look
    // further back to make up the count.
    if ((frame_lo >= 0 && e.frame < (u32)frame_lo) || (frame_hi >= 0 && e.frame > (u32)frame_hi)) continue;
    debug_text_appendf(
        r,
        "%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"vblank\":%u,\"d44\":\"0x%08X\",\"cdrom_active\":%u,"
        "\"dma_depth\":%d,\"sr\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"take_pc\":\"0x%08X\","
        "\"real_epc\":\"0x%08X\",\"exit_pc\":\"0x%08X\",\"exit_reason\":%u,\"same_thread\":%u,\"restored\":%u,"
        "\"v0_exit\":\"0x%08X\",\"v0_saved\":\"0x%08X\",\"v1_exit\":\"0x%08X\",\"v1_saved\":\"0x%08X\","
        "\"ra_exit\":\"0x%08X\",\"ra_saved\":\"0x%08X\",\"redirects\":%u,\"entry_sp\":\"0x%08X\",\"pump_site\":%u}",
        emitted++ ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.cycle, e.frame, e.vblank, e.probe,
        e.cd_dma, e.dma_depth, e.sr, e.istat, e.imask, e.resume_pc, e.epc, e.exit_pc, e.reason, e.same_thr,
        e.restored, e.v0_exit, e.v0_saved, e.v1_exit, e.v1_saved, e.ra_exit, e.ra_saved, e.restore_reentries, e.sp,
        e.dirty_site);
  }
  debug_text_appendf(r, "],\"emitted\":%d}", emitted);
  debug_server_send_line(r.c_str());
}

void cmd_sp_ring(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 64, 1, (int)PSX_SPDOM_RING);
  const u64 total = g_fntrace.spdom_seq, held = total < PSX_SPDOM_RING ? total : PSX_SPDOM_RING;
  // The newest n records, limited by both the ring and the request, as in cmd_irqctx_ring. There
  // is no frame filter, so i alone decides the comma.
  const u64 n = held < (u64)count ? held : (u64)count;
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, (unsigned long long)total);
  // The text limit is 200 characters per record, 12800 for 64 of them. It is tested before each
  // append, so the last record may run past it but is never cut in the middle.
  for (u64 i = 0; i < n && r.size() < (size_t)n * 200; i++) {
    const PsxSpDomRecord &e = g_fntrace.spdom_ring[(total - n + i) % PSX_SPDOM_RING];
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"prev_sp\":\"0x%08X\",\"new_sp\":\"0x%08X\","
                       "\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"tcb\":\"0x%08X\"}",
                       i ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.cycle, e.frame, e.prev_sp,
                       e.new_sp, e.target, e.ra, e.tcb_word);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_d44_ring(int id, const char *) {
  // Takes no count from the request: everything the ring still holds is a candidate, oldest first.
  const u64 total = g_psx_store_filter.d44_seq, n = total < PSX_TRACED_STORE_RING ? total : PSX_TRACED_STORE_RING;
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, (unsigned long long)total);
  // No entry is started once the text has 7936 characters, so total can be larger than the number
  // of entries listed.
  for (u64 i = 0; i < n && r.size() < 7936; i++) {
    const PsxTracedStoreEntry &e = g_psx_store_filter.d44_ring[(total - n + i) % PSX_TRACED_STORE_RING];
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"frame\":%u,\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"store_pc\":\"0x%08X\","
                       "\"dma_depth\":%d,\"dma_ch\":%d,\"dma_madr\":\"0x%08X\",\"dma_bcr\":\"0x%08X\"}",
                       i ? "," : "", (unsigned long long)e.seq, e.frame, e.old_value, e.new_value, e.store_pc,
                       e.dma_depth, e.dma_ch, e.dma_madr, e.dma_bcr);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_imask_trace(int id, const char *line) {
  const int asked = debug_json_get_int(line, "count", 64);
  const bool only_b7c = debug_json_get_int(line, "only_b7c", 0) != 0;
  u32 head = 0, total = 0;
  const PsxImaskTraceEntry *ring = memory_get_imask_trace(&head, &total);
  // A request below 1 counts as 1. The next two lines cut it to what was recorded and to the ring
  // size, so asking for 500 with a total of 20 gives 20.
  u32 count = asked < 1 ? 1u : (u32)asked;
  if (count > total) count = total;
  if (count > PSX_IMASK_TRACE_RING) count = PSX_IMASK_TRACE_RING;
  if (count < 1) count = 1;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"bit7_sets\":%d,\"bit7_clears\":%d,\"total\":%d,\"count\":%d,"
                        "\"entries\":[",
                        id, (int)memory_get_imask_bit7_set_count(), (int)memory_get_imask_bit7_clear_count(), (int)total,
                        (int)count);
  int sent = 0;
  for (u32 i = 0; i < count; i++) {
    // The head is the slot after the newest entry. The ring size is added first so that the
    // unsigned subtraction cannot wrap when head is smaller than count.
    const PsxImaskTraceEntry &e = ring[(head + PSX_IMASK_TRACE_RING - count + i) % PSX_IMASK_TRACE_RING];
    // Filtered entries still count in the header, so with only_b7c set the array may be shorter
    // than count.
    if (only_b7c && !e.b7c) continue;
    if (sent++) debug_server_send_line(",");
    debug_server_send_fmt("{\"old\":\"0x%03X\",\"new\":\"0x%03X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"w\":%d,"
                          "\"b7s\":%d,\"b7c\":%d,\"exc\":%d}",
                          e.old_mask, e.new_mask, e.func, e.pc, e.w, e.b7s, e.b7c, e.exc);
  }
  debug_server_send_line("]}\n");
}

void cmd_evcb_snapshot(int id, const char *) {
  const CPUState *cpu = debug_cpu_ptr;
  // Checked before anything is sent, because the reply prints the argument registers a0 and a1
  // (gpr 4 and 5) and v0 (gpr 2).
  if (!cpu) return debug_reply_error(id, "no cpu ptr");
  // The BIOS keeps the table's address at 0x120 and its size in bytes at 0x124.
  const u32 base = guest_word(0x120), bytes = guest_word(0x124);
  // Dividing by 4 and then 7 is dividing by 28, the size of one entry: 448 bytes give 16. From 924
  // bytes on the result would be 33 or more, so it is held at 32.
  const u32 entries = bytes > 923 ? EVCB_ENTRIES_MAX : bytes / 4 / 7;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"snapshot\":", id);
  // Both sequence numbers and the tag are fixed text, since the table is read live and not taken
  // from a recorded snapshot.
  debug_server_send_fmt("{\"seq\":18446744073709551615,\"fn_entry_seq\":18446744073709551615,\"tag\":\"entry\","
                        "\"evcb_base\":\"0x%08X\",\"evcb_total_bytes\":%u,\"entry_count\":%u,\"a0\":\"0x%08X\","
                        "\"a1\":\"0x%08X\",\"v0\":\"0x%08X\",\"counter_7514\":%u,\"flag_755A\":\"0x%08X\","
                        "\"flag_75C0\":\"0x%08X\",\"frame\":%u,\"entries\":[",
                        base, bytes, entries, cpu->gpr[4], cpu->gpr[5], cpu->gpr[2], guest_word(0x7514),
                        psx_read_byte(0x755A) & 0xFFu, guest_word(0x75C0), (u32)debug_server_frame_count());
  const u32 ram = memory_get_ram_bytes();
  // Strips the segment bits to get an offset into RAM. With 2 MiB, 0xA000E028 becomes 0x0000E028.
  // The mask works only while the RAM size is a power of two.
  const u32 phys = base & (ram - 1) & 0x7FFFFFu;
  // An entry is read only if all 28 bytes lie inside RAM, so a bad base or size in guest memory
  // ends the list early and entry_count can exceed it.
  for (u32 i = 0; i < entries && phys + EVCB_BYTES * (i + 1) <= ram; i++) {
    // Puts the offset back into the cached segment at 0x80000000, whichever segment the stored
    // base used.
    const u32 at = 0x80000000u | (phys + EVCB_BYTES * i);
    if (i) debug_server_send_line(",");
    // Prints the first five of the seven words in an entry.
    debug_server_send_fmt("{\"i\":%u,\"class\":\"0x%08X\",\"status\":\"0x%08X\",\"spec\":\"0x%08X\",\"mode\":\"0x%08X\","
                          "\"fhandler\":\"0x%08X\"}",
                          i, guest_word(at), guest_word(at + 4), guest_word(at + 8), guest_word(at + 12),
                          guest_word(at + 16));
  }
  // Closes the entries and the snapshot object; the next line closes the reply itself.
  debug_server_send_line("]}");
  debug_server_send_line("}\n");
}

void cmd_evcb_walk_dump(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"entry_count\":0,\"exit_count\":0,\"shown\":0,"
                        "\"snapshots\":[",
                        id);
  debug_server_send_line("]}\n");
}

// The counters are constant zeros; only the two limits come from the definitions at the top.
void cmd_evcb_walk_stats(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"entry_count\":0,\"exit_count\":0,\"unwound_count\":0,"
                        "\"pending_active\":0,\"ring_cap\":%d,\"max_entries\":%u}\n",
                        id, EVCB_RING_CAP, EVCB_ENTRIES_MAX);
}

void cmd_chain_trace(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[", id);
  debug_server_send_line("]}");
}
