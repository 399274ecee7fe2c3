// The freeze check: the execution core's, the interrupt controller's and the
// SIO port's liveness counters in one reply, with the histogram of recently
// entered functions. This server keeps no function-entry trace, so the
// histogram is empty; the execution core keeps no jump-to-zero record nor
// nested-exception gate counters, so those read 0.
#include <stdarg.h>
#include <stdio.h>

#include <string>

#include "core/dirty_ram_dispatch.h"
#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check.h"
#include "core/psx_irq_check_diag.h"
#include "core/psx_precise_slice.h"
#include "debug/debug_frame_gate.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"
#include "devices/sio_diag.h"

namespace {

// Collects the reply piece by piece. hex and num end each field with a comma, so the object must
// be closed by a piece that has none; the command does this with the empty histogram.
struct Reply {
  std::string text;

  void add(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    char item[160];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(item, sizeof item, format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, not what it stored. A result of
    // 200 therefore appends the 159 characters that fit before the terminator, and a negative
    // result, a formatting error, appends nothing.
    if (n > 0) text.append(item, (size_t)n < sizeof item ? (size_t)n : sizeof item - 1);
  }
  void hex(const char *key, u32 v) { add("\"%s\":\"0x%08X\",", key, v); }
  void num(const char *key, unsigned long long v) { add("\"%s\":%llu,", key, v); }
};

}  // namespace

void cmd_freeze_check(int id, const char *line) {
  // Clamped to 1 to 65536 and echoed in the reply; with no function-entry trace there is nothing
  // to apply it to.
  const int window = debug_json_get_clamped(line, "window", 256, 1, 65536);
  u64 checks = 0, cooldown = 0, entries = 0, reentry = 0;
  u32 dispatches = 0, in_exc = 0, irq_pending = 0, countdown = 0, card = 0;
  u16 sio_stat = 0, sio_ctrl = 0;
  // This call and the next fill the locals through pointers. The values are copies taken one
  // source after another, while later fields are read directly from the global diagnostics as the
  // text is built.
  psx_get_freeze_diag(&checks, &dispatches, &in_exc, &cooldown, &entries, &reentry);
  sio_get_freeze_diag(&irq_pending, &countdown, &sio_stat, &sio_ctrl, &card);
  const PsxSliceDiag &slice = *psx_slice_diag();
  Reply r;
  r.add("{\"id\":%d,\"ok\":true,", id);
  r.hex("current_func", g_cpu_where.func_addr);
  r.hex("last_store_pc", g_cpu_where.last_store_pc);
  r.num("total_checks", checks);
  r.num("dispatch_count", dispatches);
  r.num("in_exception", in_exc);
  r.num("post_exception_cooldown", cooldown);
  r.num("exception_entries", entries);
  r.num("exception_reentry_blocks", reentry);
  r.num("sio_irq_pending", irq_pending);
  r.num("sio_irq_countdown", countdown);
  r.add("\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",", sio_stat, sio_ctrl);
  // Reduced to 0 or 1, whatever nonzero value the port reports.
  r.num("sio_card_active", card ? 1 : 0);
  r.hex("i_stat", interrupts_get_i_stat());
  r.hex("i_mask", interrupts_get_i_mask());
  // Keys without a counter behind them are still sent, with a constant 0, so a client finds the
  // same set of keys in each reply. A 0 here therefore says nothing about the guest, unlike a 0 in
  // the counters around it.
  r.hex("async_rfe_resume_pc", 0);
  r.hex("dirty_safe_resume_pc", g_irq_resume.dirty_safe_pc);
  r.num("async_rfe_set", 0);
  r.num("async_rfe_fire", g_irq_check_diag.async_rfe_fire);
  r.num("reach_dirty", g_dirty_dispatch_diag.sentinel_reach);
  r.num("reach_traps", g_irq_check_diag.sentinel_reach_traps);
  r.hex("reach_async", 0);
  r.num("dirty_ram_blocks", g_dirty_dispatch_diag.blocks_run);
  r.num("dirty_ram_insns", g_interp.insns_run);
  r.num("dirty_ram_aborts", g_interp.aborts);
  r.num("dirty_ram_guard_yields", g_dirty_dispatch_diag.guard_yields);
  // The slice fields come from one diagnostic record: how often a slice fired and took an
  // interrupt, then the addresses and the interrupt registers it noted.
  r.num("slice_fired", slice.fired);
  r.num("slice_irq_taken", slice.irq_taken);
  r.hex("slice_block", slice.block);
  r.hex("slice_first_pc", slice.first_pc);
  r.hex("slice_first_insn", slice.first_word);
  r.hex("slice_committed", slice.irq_last_committed_pc);
  r.hex("slice_istat", slice.irq_i_stat);
  r.hex("slice_imask", slice.irq_i_mask);
  r.hex("slice_sr", slice.irq_sr);
  r.num("slice_entry_deliverable", slice.entry_deliverable);
  r.num("fn_entry_total", 0);
  // Only the returned number is wanted here and in the next field, so both output pointers are
  // null.
  r.num("sio_irq_total", sio_get_irq_ring(nullptr, nullptr));
  r.num("sio_byte_seq", sio_get_trace(nullptr, nullptr));
  r.num("mc_max_state", sio_get_mc_max_state());
  r.num("mc_aborts", sio_get_mc_abort_count());
  r.num("mc_read_done", sio_get_mc_read_done());
  r.num("tx_writes", sio_get_tx_writes());
  r.num("psx_cycle_count", psx_get_cycle_count());
  r.num("frame_count", debug_server_frame_count());
  /* The frame gate is this server's pause: held, and the frame it runs to. */
  r.num("paused", frame_gate_held() ? 1 : 0);
  // Stepping and client state have no source here and are constants; the run target between them
  // is the gate's real one.
  r.num("step_count", 0);
  r.num("run_to", frame_gate_target());
  r.num("client_connected", 0);
  r.num("window", (unsigned long long)window);
  // The range and total match the empty histogram that closes the reply.
  r.hex("recent_func_min", 0);
  r.hex("recent_func_max", 0);
  r.num("recent_total", 0);
  // The count is live, but the address, return address and flags after it are constants because no
  // record of the event is kept.
  r.num("pczero_count", g_dirty_dispatch_diag.pczero_count);
  r.hex("pczero_addr", 0);
  r.hex("pczero_ra", 0);
  r.num("pczero_in_exc", 0);
  r.hex("pczero_async_rfe", 0);
  r.hex("pczero_dirty_safe", 0);
  r.num("nestgate_depth", 0);
  r.num("nestgate_rfepend", 0);
  r.num("nestgate_escreason", 0);
  r.num("nestgate_iec", 0);
  // Appended directly, since it needs no formatting. It carries no trailing comma and closes the
  // object, so new fields must be added above it.
  r.text += "\"hist\":[]}";
  debug_server_send_line(r.text.c_str());
}
