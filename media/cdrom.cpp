// CD-ROM controller: ports, FIFOs, responses and the interrupt line, the lid
// cycle, reset and mounting, and the order of work in each advance.
#include <cstdio>
#include <cstring>

#include "core/interrupts.h"
#include "core/psx_cycles.h"
#include "core/psx_debug_hooks.h"
#include "core/run_options.h"
#include "devices/spu.h"
#include "media/cdrom_internal.h"
#include "util/psx_log.h"

// Keeps the whole controller in one global state that port accesses change at once and
// cdrom_advance moves on in time. A command written while no interrupt flag is set runs inside the
// port write, otherwise it is held. Responses pass through cd_respond, which fills the FIFO and
// sets the flag; cd_present_irq raises the interrupt line later, once per response. The guest's
// acknowledge clears the flag and lets waiting work go on, so code that answers the guest normally
// checks for a zero flag first.
CdromState g_cd;
CdromReadCounters g_cd_counters;
CdromDiagOptions g_cd_diag_options;

u64 cd_now() {
  return psx_get_cycle_count();
}

namespace {

// A time already reached gives 0, and a distant one is capped at 0x7FFFFFFF so that the result
// still fits a signed 32-bit count. Due 1500 at time 1000 gives 500.
u32 cycles_until(u64 due, u64 now) {
  if (due <= now) return 0;
  const u64 d = due - now;
  return d > 0x7FFFFFFFu ? 0x7FFFFFFFu : (u32)d;
}

// The flag holds a type number, not one bit per type, and is masked as a number: type 3 with
// enable 4 gives 0 and stays silent, while type 5 with enable 1 passes.
bool irq_wanted() {
  return (g_cd.irq_flag & g_cd.irq_enable & 7) != 0;
}

void set_lid_error_response() {
  g_cd.stat_reg = CD_STAT_SHELL | CD_STAT_ERROR;
  const u8 r[2] = {g_cd.stat_reg, 0x08};
  cd_respond(CD_INT_ERROR, r, 2);
}

// A waiting lid error goes out before the lid may close, so the guest is told of the opening
// first. It needs a zero flag, since cd_respond would replace a response not yet acknowledged.
void process_lid_state() {
  if (g_cd.lid_irq_pending && g_cd.irq_flag == 0) {
    g_cd.lid_irq_pending = 0;
    set_lid_error_response();
  }
  if (g_cd.lid.open && g_cd.lid.close_at && cd_now() >= g_cd.lid.close_at && !g_cd.lid_irq_pending) {
    g_cd.lid.open = 0;
    g_cd.lid.close_at = 0;
    // The shell bit stays set although the lid is now closed, so the status still shows that it
    // was opened; bits outside the mask are dropped.
    g_cd.stat_reg = (u8)((g_cd.stat_reg & (CD_STAT_MOTOR | CD_STAT_SEEK_ERROR | CD_STAT_ID_ERROR | CD_STAT_SHELL)) |
                         CD_STAT_SHELL | (g_cd.iso ? CD_STAT_MOTOR : 0));
    cd_trace('w', 0, g_cd.iso ? 1 : 0, 0);
  }
}

// Built afresh from the FIFO levels on each read. With index 1, both FIFOs empty, no data and no
// held command it gives 0x01 + 0x08 + 0x10 = 0x19.
u8 status_register() {
  u8 v = g_cd.index_reg & 3;
  if (g_cd.param_count == 0) v |= 0x08;
  if (g_cd.param_count < 16) v |= 0x10;
  if (g_cd.response_read < g_cd.response_count) v |= 0x20;
  if (cd_data_port_ready()) v |= 0x40;
  if (g_cd.queued_cmd.queued) v |= 0x80;
  return v;
}

// Only the flag bits written as 1 are cleared: flag 3 acknowledged with 1 leaves 2, and waiting
// responses stay blocked. Each later step tests the flag again because the one before may have set
// it with a new response.
void acknowledge(u8 value) {
  const u8 before = g_cd.irq_flag;
  g_cd.irq_flag = (u8)(g_cd.irq_flag & ~(value & 0x1F));
  if ((before & 0x1F) && !(g_cd.irq_flag & 0x1F)) {
    g_cd.intc_request_latched = 0;
    if (g_cd.lid_irq_pending) {
      g_cd.lid_irq_pending = 0;
      set_lid_error_response();
    }
  }
  if (value & 0x40) g_cd.param_count = 0;
  // A due time already set is kept, so repeated acknowledges do not push the waiting data-ready
  // back.
  if (g_cd.pending_dataready && g_cd.pending_present_due == 0)
    g_cd.pending_present_due = cd_now() + kCdDeferredDataReady;
  // The earlier command's second response goes before the held command; if it sets the flag, the
  // held command waits for the next acknowledge.
  if (g_cd.pending.active && cd_now() >= g_cd.pending.due && g_cd.irq_flag == 0) cd_process_pending();
  if (g_cd.queued_cmd.queued && g_cd.irq_flag == 0) cd_release_queued();
}

// The parameters are copied and the FIFO emptied, so the guest can already write those of a
// following command. There is one slot: a further command written before release replaces the held
// one.
void hold_command(u8 cmd) {
  CdromQueuedCommand &q = g_cd.queued_cmd;
  q.cmd = cmd;
  q.count = g_cd.param_count > 16 ? 16 : g_cd.param_count;
  std::memcpy(q.params, g_cd.param_fifo, sizeof q.params);
  q.queued = 1;
  g_cd.param_count = 0;
  cd_trace('Q', 0, cmd, 0);
  cd_history_command('Q', cmd, q.params, q.count);
  cd_netplay_log("QUEUE", cmd, q.params, q.count);
}

void write_port(u32 address, u8 v) {
  const u8 index = g_cd.index_reg;
  switch (address) {
    case 0x1F801800:
      g_cd.index_reg = v & 3;
      return;
    case 0x1F801801:
      if (index == 0) {
        if (g_cd.irq_flag == 0)
          cd_exec_command(v);
        else
          hold_command(v);
      } else if (index == 3) {
        g_cd.cd_pending_vol[3] = v;
      }
      return;
    case 0x1F801802:
      if (index == 0) {
        // A seventeenth parameter is dropped.
        if (g_cd.param_count < 16) g_cd.param_fifo[g_cd.param_count++] = v;
      } else if (index == 1) {
        g_cd.irq_enable = v & 0x1F;
      } else if (index == 2) {
        g_cd.cd_pending_vol[0] = v;
      } else {
        g_cd.cd_pending_vol[2] = v;
      }
      return;
    case 0x1F801803:
      if (index == 0) {
        g_cd.request_reg = v;
        // Clearing bit 7 rewinds the current ring slot, so its data is read from the start again.
        if (!(v & 0x80)) g_cd.ring[g_cd.ring_read].read_pos = 0;
      } else if (index == 1) {
        acknowledge(v);
      } else if (index == 2) {
        g_cd.cd_pending_vol[1] = v;
      } else if (v & 0x20) {
        // The volume ports only fill cd_pending_vol; this bit copies all four values together, so
        // a half-written set is not applied.
        std::memcpy(g_cd.cd_decode_vol, g_cd.cd_pending_vol, 4);
      }
      return;
    default:
      return;
  }
}

/* Power-on: the state cdrom_init leaves with no disc, plus the settings that
   survive a reset, so the controller answers sensibly even before start-up
   initialises it. */
struct PowerOn {
  // g_cd is defined earlier in this same file, so it is constructed before these fields are set.
  PowerOn() {
    cd_volume_init();
    g_cd.game_divisor = 1;
    g_cd.instant_max_per_frame = 32;
    g_cd.disc_speed_divisor = 1;
    g_cd.irq_enable = 0x1F;
    g_cd.stat_reg = CD_STAT_SHELL;
    g_cd.setloc_lba = -1;
    g_cd.last_sector_lba = -1;
    g_cd.xa_stream_file = g_cd.xa_stream_channel = g_cd.xa_stream_coding = 255;
  }
} s_power_on;

}  // namespace

// The flag and the bytes are visible to a polling guest at once, while the interrupt line follows
// after kCdIrqPresentDelay. An unacknowledged flag is noted and overwritten, and unread bytes of
// the old response are lost.
void cd_respond(u8 type, const u8 *bytes, s32 count) {
  if (count > 16) count = 16;
  if (count > 0) std::memcpy(g_cd.response_fifo, bytes, (size_t)count);
  g_cd.response_read = 0;
  g_cd.response_count = count;
  if (g_cd.irq_flag) cd_note_irq_overwrite(g_cd.irq_flag, type);
  g_cd.irq_generation++;
  g_cd.irq_flag = type;
  g_cd.irq_present_due = cd_now() + kCdIrqPresentDelay;
  // Without this, a response that overwrites an already raised one would never reach the interrupt
  // line.
  g_cd.intc_request_latched = 0;
  cd_trace('I', 0, type, 0);
  psx_debug_event_aux(10, 19, type);
}

// Sends the status as it stands now, so stat_reg must be updated before the call.
void cd_respond_stat(u8 type) {
  cd_respond(type, &g_cd.stat_reg, 1);
}

// Can be called on every advance: the latch limits it to one raise per response, until cd_respond
// or a full acknowledge clears it.
void cd_present_irq() {
  if (!irq_wanted() || g_cd.intc_request_latched) return;
  if (g_cd.irq_present_due && cd_now() < g_cd.irq_present_due) return;
  psx_irq_raise(PSX_IRQ_CDROM, g_cd.irq_flag);
  g_cd.intc_request_latched = 1;
  g_cd.intc_latched_generation = g_cd.irq_generation;
  psx_debug_event(3, 2);
  cd_trace('F', 0, g_cd.irq_flag, 0);
  if (g_cd.irq_flag == CD_INT_DATA_READY) cd_timing_note_exposed();
}

// A masked flag is only traced, but it stays set: it still holds back commands, and cd_present_irq
// raises it if the guest enables it later.
void cd_fire_irq() {
  if (g_cd.irq_flag && !irq_wanted()) {
    cd_trace('f', 0, g_cd.irq_flag, 0);
    return;
  }
  cd_present_irq();
}

void cd_lid_begin_open() {
  cd_read_stop();
  cd_cdda_stop();
  cd_xa_forget(true);
  g_cd.stat_reg = CD_STAT_SHELL | CD_STAT_ERROR;
  // Drops a sector notice still waiting, which would otherwise reach the guest after the lid
  // error.
  cd_drop_dataready();
  g_cd.lid.close_at = cd_now() + kCdLidOpenCycles;
  g_cd.lid.open = 1;
  g_cd.lid.shell_latched = 1;
  if (g_cd.irq_flag == 0) {
    set_lid_error_response();
    cd_fire_irq();
  } else {
    // The flag is in use, so the error is left for acknowledge or process_lid_state to send once
    // it is clear.
    g_cd.lid_irq_pending = 1;
  }
  cd_trace('O', 0, (u32)kCdLidOpenCycles, 0);
}

/* Everything cdrom_init resets; the volume matrices, the game divisor, the
   instant budget, the roster, the read bursts and the timing records stay. */
void cd_reset_state() {
  std::memset(g_cd.param_fifo, 0, sizeof g_cd.param_fifo);
  std::memset(g_cd.response_fifo, 0, sizeof g_cd.response_fifo);
  g_cd.param_count = g_cd.response_count = g_cd.response_read = 0;
  cd_ring_clear();
  // LBA 0 is a valid sector, so -1 stands for none.
  g_cd.last_sector_lba = -1;
  g_cd.last_sector_size = 0;
  g_cd.last_sector_frame = 0;
  g_cd.last_sector_mode = g_cd.last_sector_have_raw = g_cd.last_sector_raw_mode = 0;
  g_cd.last_sector_xa_file = g_cd.last_sector_xa_channel = 0;
  g_cd.last_sector_xa_submode = g_cd.last_sector_xa_coding = 0;
  std::memset(g_cd.last_sector_buffer, 0, sizeof g_cd.last_sector_buffer);
  g_cd.lid = CdromLidState{};
  g_cd.lid_irq_pending = 0;
  g_cd.irq_present_due = 0;
  g_cd.intc_request_latched = g_cd.irq_generation = g_cd.intc_latched_generation = 0;
  g_cd.index_reg = g_cd.request_reg = g_cd.irq_flag = 0;
  g_cd.irq_enable = 0x1F;
  g_cd.disc_speed_divisor = 1;
  cd_read_stop();
  g_cd.read_min = g_cd.read_sec = g_cd.read_sect = 0;
  g_cd.timing_next_due = 0;
  g_cd.accel_block_accum = 0;
  g_cd.cdda_playing = g_cd.cdda_track = g_cd.cdda_lba = g_cd.cdda_delay = 0;
  g_cd.cdda_data_end_pending = 0;
  g_cd.xa_data_end_pending = 0;
  g_cd.mode_reg = g_cd.filter_file = g_cd.filter_channel = g_cd.cd_muted = 0;
  cd_xa_forget(true);
  g_cd.queued_cmd = CdromQueuedCommand{};
  g_cd.pending = CdromPendingResponse{};
  g_cd.seek_min = g_cd.seek_sec = g_cd.seek_sect = 0;
  g_cd.setloc_lba = -1;
  g_cd.setloc_pending = g_cd.setloc_seek_far = 0;
  g_cd.boost_vblanks = 0;
  cd_warm_remove_all();
  cd_diag_reset_histories();
}

namespace {

/* cdrom_init; with `mount`, the mounted image is replaced by `iso`. */
void reset_with(bool mount, IsoReaderHandle *iso) {
  const PsxRunOptions *o = psx_run_options();
  g_cd_diag_options = CdromDiagOptions{o->cd_dma_trace != 0, o->rb_cd_bisect != 0, o->post_load_probe != 0};
  cdrom_state_register();
  cd_reset_state();
  if (mount) {
    // The controller owns the mounted image and closes it here, so `iso` must not be the handle
    // already mounted.
    if (g_cd.iso) iso_close(g_cd.iso);
    g_cd.iso = iso;
    cd_unreadable_reset();
  }
  // Set after the mount because it depends on whether an image is now present.
  g_cd.stat_reg = g_cd.iso ? CD_STAT_MOTOR : CD_STAT_SHELL;
  cd_trace('N', 0, g_cd.iso ? 1 : 0, 0);
}

}  // namespace

extern "C" {

// A null path resets but keeps the mounted image. When a given path fails to open, the old image
// is still closed and the drive is left empty.
void cdrom_init(const char *path) {
  IsoReaderHandle *iso = nullptr;
  if (path) {
    PsxError err{};
    iso = iso_open_report(path, &err);
    if (!iso) psx_log(PSX_LOG_ERROR, "morvathen: CD-ROM: no disc mounted: %s\n", err.text[0] ? err.text : path);
  }
  reset_with(path != nullptr, iso);
}

void cdrom_init_mounted(IsoReaderHandle *iso) {
  reset_with(true, iso);
}

void cdrom_shutdown(void) {
  if (g_cd.iso) iso_close(g_cd.iso);
  // Clearing the handle makes a second shutdown harmless.
  g_cd.iso = nullptr;
}

u32 cdrom_read(u32 address) {
  u8 v = 0;
  switch (address) {
    case 0x1F801800:
      v = status_register();
      break;
    case 0x1F801801:
      // Each read uses up one byte; past the end the port gives 0.
      if (g_cd.response_read < g_cd.response_count) v = g_cd.response_fifo[g_cd.response_read++];
      break;
    case 0x1F801802:
      v = cd_data_port_read();
      break;
    case 0x1F801803:
      // Odd indexes give the flag with the top three bits set, so flag 3 reads as 0xE3; even ones
      // give the enable mask.
      v = (g_cd.index_reg & 1) ? (u8)(g_cd.irq_flag | 0xE0) : g_cd.irq_enable;
      break;
    default:
      return 0;
  }
  cd_trace('R', address, v, 1);
  return v;
}

void cdrom_write(u32 address, u32 value) {
  if (address < 0x1F801800 || address > 0x1F801803) return;
  cd_trace('W', address, value & 0xFF, 1);
  write_port(address, (u8)value);
}

// Due responses and held commands come before new sectors, so older work gets the single flag
// first. The lid and the interrupt are looked at again at the end to catch what this advance
// itself produced.
void cdrom_advance(u32 cycles) {
  process_lid_state();
  cd_present_irq();
  bool skip_release = false;
  if (g_cd.pending.active && cd_now() >= g_cd.pending.due) {
    if (g_cd.irq_flag == 0)
      cd_process_pending();
    else
      skip_release = true;
  }
  if (!skip_release && g_cd.queued_cmd.queued && g_cd.irq_flag == 0) cd_release_queued();
  cd_deliver_deferred_dataready();
  if (g_cd.reading) cd_read_advance(cycles);
  cd_cdda_advance(cycles);
  if (g_cd.xa_data_end_pending && g_cd.irq_flag == 0) {
    g_cd.xa_data_end_pending = 0;
    cd_respond_stat(CD_INT_DATA_END);
    cd_fire_irq();
  }
  process_lid_state();
  cd_present_irq();
}

// One millisecond: 33,868,800 cycles per second / 1000, rounded down.
void cdrom_tick(void) {
  cdrom_advance(33868);
}

u32 cdrom_cycles_to_irq(u32 irq_mask) {
  if (!(irq_mask & (1u << PSX_IRQ_CDROM))) return 0xFFFFFFFFu;
  const u64 now = cd_now();
  // Keeps the nearest of all the times below: an interrupt due in 500 cycles and a response due in
  // 20,000 give 500.
  u32 next = 0xFFFFFFFFu;
  auto lower = [&next](u32 v) {
    if (v < next) next = v;
  };
  /* Once raised, a flag needs nothing until the guest acknowledges it. */
  if (irq_wanted() && !g_cd.intc_request_latched)
    lower(g_cd.irq_present_due ? cycles_until(g_cd.irq_present_due, now) : 0);
  // An overdue response blocked by the flag adds no time, since only an acknowledge can free it.
  if (g_cd.pending.active) {
    if (now < g_cd.pending.due)
      lower(cycles_until(g_cd.pending.due, now));
    else if (g_cd.irq_flag == 0)
      lower(0);
  }
  if (g_cd.pending_dataready && g_cd.pending_present_due) lower(cycles_until(g_cd.pending_present_due, now));
  lower(cd_read_cycles_to_event());
  /* CD-DA sectors are due on their own clock too (reports are not deferred). */
  if (g_cd.cdda_playing && g_cd.cdda_delay > 0) lower((u32)g_cd.cdda_delay);
  return next;
}

// Each test finds work that is overdue or waits on a condition, and so could change the flag at a
// time not announced. An open lid counts because cdrom_cycles_to_irq does not report its closing
// time.
int cdrom_flag_read_sees_only_events(void) {
  if (g_cd.lid.open || g_cd.lid_irq_pending || g_cd.xa_data_end_pending || g_cd.queued_cmd.queued) return 0;
  if (g_cd.pending.active && cd_now() >= g_cd.pending.due) return 0;
  if (g_cd.reading && (g_cd.read_delay <= 0 || cd_warm_holds())) return 0;
  if (g_cd.cdda_playing && g_cd.cdda_delay <= 0) return 0;
  return 1;
}

int cdrom_has_disc(void) {
  return cd_has_disc() ? 1 : 0;
}

}  // extern "C"
