// CD-ROM command set: first responses, scheduled second responses, their
// delays, and the release of a held command.
#include <cstring>

#include "core/psx_debug_hooks.h"
#include "devices/spu.h"
#include "media/cdrom_internal.h"

namespace {

constexpr s32 kInitDelay = 131072;
constexpr s32 kGetIdDelay = 33868;
constexpr s32 kReadTocDelay = 30000000;

s32 nparams() {
  return g_cd.param_count > 16 ? 16 : g_cd.param_count;
}

void reply(const u8 *bytes, s32 n) {
  cd_respond(CD_INT_ACK, bytes, n);
}

void reply_stat() {
  cd_respond_stat(CD_INT_ACK);
}

/* Error replies leave stat_reg alone; only the reply carries the bits. */
void error_reply(u8 stat_bits, s32 code) {
  const u8 r[2] = {(u8)(g_cd.stat_reg | stat_bits), (u8)code};
  cd_respond(CD_INT_ERROR, r, code < 0 ? 1 : 2);
}

void schedule(u8 cmd, s32 delay, CdProbe probe) {
  g_cd.pending.cmd = cmd;
  g_cd.pending.active = 1;
  g_cd.pending.phase = 1;
  g_cd.pending.due = cd_now() + (u64)delay;
  if (probe != CD_PROBE_COUNT) cd_probe_add(probe, (u64)delay);
}

s32 motor_delay() {
  return cd_speed_delay(30000);
}

s32 seek_delay() {
  return cd_speed_delay(g_cd.setloc_seek_far ? 1806336 : 2048);
}

s32 pause_delay() {
  s32 p;
  if (g_cd.reading)
    p = cd_read_lba();
  else if (g_cd.stat_reg & (CD_STAT_READ | CD_STAT_PLAY))
    p = g_cd.last_sector_lba;
  else
    return 5000;
  if (p < 0) p = 0;
  s64 d = (s64)p * 42596 / 4500 + 1124584;
  if (!(g_cd.mode_reg & CD_MODE_DOUBLE)) d *= 2;
  return (s32)d;
}

/* Stop, Pause, Init and seeks end every stream before they change the status. */
void stop_all_streams() {
  cd_read_stop();
  cd_cdda_stop();
  cd_xa_forget(true);
}

void cmd_getstat() {
  if (!g_cd.iso) {
    g_cd.stat_reg |= CD_STAT_SHELL;
    reply_stat();
    if (!g_cd.lid.open && g_cd.lid.shell_latched) {
      g_cd.lid.shell_latched = 0;
      g_cd.stat_reg &= (u8)~CD_STAT_SHELL;
    }
  } else if (g_cd.lid.open) {
    g_cd.stat_reg |= CD_STAT_SHELL;
    reply_stat();
  } else {
    g_cd.stat_reg |= CD_STAT_MOTOR;
    reply_stat();
    if (g_cd.lid.shell_latched) {
      g_cd.lid.shell_latched = 0;
      g_cd.stat_reg &= (u8)~CD_STAT_SHELL;
    }
  }
}

void cmd_setloc() {
  if (nparams() >= 3) {
    const s32 prev = g_cd.last_sector_lba >= 0 ? g_cd.last_sector_lba : cd_seek_lba();
    g_cd.setloc_pending = 1;
    g_cd.seek_min = cd_bcd_to_u8(g_cd.param_fifo[0]);
    g_cd.seek_sec = cd_bcd_to_u8(g_cd.param_fifo[1]);
    g_cd.seek_sect = cd_bcd_to_u8(g_cd.param_fifo[2]);
    g_cd.setloc_lba = cd_seek_lba();
    const s32 diff = prev - g_cd.setloc_lba;
    g_cd.setloc_seek_far = (diff < 0 ? -diff : diff) > 16 ? 1 : 0;
    cd_warm_track_setloc(g_cd.setloc_lba);
  }
  reply_stat();
}

void enter_play_status() {
  cd_read_stop();
  g_cd.cdda_data_end_pending = 0;
  g_cd.stat_reg = (u8)((g_cd.stat_reg & 0x1D) | 0x82);
}

void cmd_play() {
  if (!cd_has_disc()) return error_reply(CD_STAT_ERROR, -1);
  IsoReaderHandle *h = g_cd.iso;
  const s32 tracks = iso_track_count(h);
  const s32 t = nparams() >= 1 ? cd_bcd_to_u8(g_cd.param_fifo[0]) : 0;
  if (t != 0) {
    if (t > tracks || !iso_track_is_audio(h, t)) return error_reply(CD_STAT_ERROR, 0x10);
    enter_play_status();
    cd_cdda_start(t, iso_track_start_lba(h, t));
    return reply_stat();
  }
  s32 p = g_cd.setloc_lba >= 0 ? g_cd.setloc_lba : cd_seek_lba();
  if (p < 0) p = 0;
  s32 found = 0;
  for (s32 i = 1; i <= tracks; i++) {
    if ((u32)p < (u32)iso_track_pregap_lba(h, i)) break;
    found = i;
  }
  enter_play_status();
  if (found && iso_track_is_audio(h, found)) cd_cdda_start(found, p);
  reply_stat();
}

void cmd_read(u8 cmd) {
  if (!cd_has_disc()) return error_reply(CD_STAT_ERROR, -1);
  if (!cd_read_continues_current_stream()) cd_start_read_stream(cmd);
  reply_stat();
}

void cmd_motor_on() {
  if (g_cd.stat_reg & CD_STAT_MOTOR) return error_reply(CD_STAT_ERROR, 0x20);
  reply_stat();
  schedule(0x07, g_cd.xa_stream_active ? 30000 : motor_delay(), CD_PROBE_MOTOR);
}

void cmd_stop() {
  stop_all_streams();
  g_cd.stat_reg &= 0x1F;
  reply_stat();
  schedule(0x08, motor_delay(), CD_PROBE_STOP);
}

void cmd_pause() {
  const s32 delay = pause_delay();
  stop_all_streams();
  g_cd.stat_reg &= 0x5F;
  reply_stat();
  schedule(0x09, delay, CD_PROBE_PAUSE);
}

void cmd_init() {
  stop_all_streams();
  g_cd.stat_reg = cd_has_disc() ? CD_STAT_MOTOR : CD_STAT_SHELL;
  reply_stat();
  schedule(0x0A, kInitDelay, CD_PROBE_COUNT);
}

void cmd_setfilter() {
  if (nparams() >= 2) {
    g_cd.filter_file = g_cd.param_fifo[0];
    g_cd.filter_channel = g_cd.param_fifo[1];
    cd_xa_forget(false);
  }
  reply_stat();
}

void cmd_setmode() {
  if (nparams() >= 1) {
    g_cd.mode_reg = g_cd.param_fifo[0];
    if (!(g_cd.mode_reg & CD_MODE_XA)) cd_xa_forget(true);
  }
  reply_stat();
}

void msf_bcd(s32 sectors, u8 *out) {
  if (sectors < 0) sectors = 0;
  out[0] = cd_u8_to_bcd(sectors / 4500);
  out[1] = cd_u8_to_bcd((sectors / 75) % 60);
  out[2] = cd_u8_to_bcd(sectors % 75);
}

void cmd_getloc_l() {
  u8 r[8];
  const s32 a = g_cd.last_sector_lba >= 0 ? g_cd.last_sector_lba + 150
                                          : g_cd.read_min * 4500 + g_cd.read_sec * 75 + g_cd.read_sect;
  msf_bcd(a, r);
  r[3] = g_cd.last_sector_have_raw ? g_cd.last_sector_raw_mode : 2;
  r[4] = g_cd.last_sector_xa_file;
  r[5] = g_cd.last_sector_xa_channel;
  r[6] = g_cd.last_sector_xa_submode;
  r[7] = g_cd.last_sector_xa_coding;
  reply(r, 8);
}

void cmd_getloc_p() {
  u8 r[8];
  s32 track, pos, rel;
  if (g_cd.cdda_playing) {
    track = g_cd.cdda_track;
    pos = g_cd.cdda_lba;
    rel = pos - (g_cd.iso ? iso_track_start_lba(g_cd.iso, track) : 0);
  } else {
    track = 1;
    pos = g_cd.reading ? cd_read_lba() : (g_cd.last_sector_lba >= 0 ? g_cd.last_sector_lba : g_cd.setloc_lba);
    rel = pos;
  }
  r[0] = cd_u8_to_bcd(track);
  r[1] = 0x01;
  msf_bcd(rel, r + 2);
  msf_bcd(pos + 150, r + 5);
  reply(r, 8);
}

void cmd_get_tn() {
  s32 n = 1;
  if (g_cd.iso) {
    n = iso_track_count(g_cd.iso);
    if (n < 1) n = 1;
  }
  const u8 r[3] = {g_cd.stat_reg, 0x01, cd_u8_to_bcd(n)};
  reply(r, 3);
}

void cmd_get_td() {
  if (!cd_has_disc()) return error_reply(CD_STAT_ERROR, 0x80);
  s32 a = cd_get_td_lba(g_cd.param_fifo, nparams()) + 150;
  if (a < 0) a = 0;
  const u8 r[3] = {g_cd.stat_reg, cd_u8_to_bcd(a / 4500), cd_u8_to_bcd((a / 75) % 60)};
  reply(r, 3);
}

void cmd_seek(u8 cmd) {
  if (!cd_has_disc()) return error_reply(CD_STAT_ERROR | CD_STAT_SEEK_ERROR, -1);
  stop_all_streams();
  g_cd.read_min = g_cd.seek_min;
  g_cd.read_sec = g_cd.seek_sec;
  g_cd.read_sect = g_cd.seek_sect;
  g_cd.stat_reg = (u8)((g_cd.stat_reg & 0x7F) | CD_STAT_SEEK);
  reply_stat();
  schedule(cmd, seek_delay(), CD_PROBE_SEEK);
}

void cmd_test() {
  if (nparams() >= 1 && g_cd.param_fifo[0] == 0x20) {
    const u8 r[4] = {0x94, 0x09, 0x19, 0xC0};
    return reply(r, 4);
  }
  reply_stat();
}

void action(u8 cmd) {
  switch (cmd) {
    case 0x01:
      return cmd_getstat();
    case 0x02:
      return cmd_setloc();
    case 0x03:
      return cmd_play();
    case 0x06:
    case 0x1B:
      return cmd_read(cmd);
    case 0x07:
      return cmd_motor_on();
    case 0x08:
      return cmd_stop();
    case 0x09:
      return cmd_pause();
    case 0x0A:
      return cmd_init();
    case 0x0B:
      g_cd.cd_muted = 1;
      return reply_stat();
    case 0x0C:
      g_cd.cd_muted = 0;
      return reply_stat();
    case 0x0D:
      return cmd_setfilter();
    case 0x0E:
      return cmd_setmode();
    case 0x0F: {
      const u8 r[5] = {g_cd.stat_reg, g_cd.mode_reg, 0x00, g_cd.filter_file, g_cd.filter_channel};
      return reply(r, 5);
    }
    case 0x10:
      return cmd_getloc_l();
    case 0x11:
      return cmd_getloc_p();
    case 0x13:
      return cmd_get_tn();
    case 0x14:
      return cmd_get_td();
    case 0x15:
    case 0x16:
      return cmd_seek(cmd);
    case 0x19:
      return cmd_test();
    case 0x1A:
      reply_stat();
      return schedule(0x1A, kGetIdDelay, CD_PROBE_COUNT);
    case 0x1E:
      reply_stat();
      return schedule(0x1E, kReadTocDelay, CD_PROBE_COUNT);
    default:
      return error_reply(CD_STAT_ERROR, -1);
  }
}

}  // namespace

s32 cd_get_td_lba(const u8 *params, s32 count) {
  if (count >= 1 && params[0] != 0xAA) {
    const s32 t = cd_bcd_to_u8(params[0]);
    if (t != 0) return t <= iso_track_count(g_cd.iso) ? iso_track_start_lba(g_cd.iso, t) : 0;
  }
  return iso_sector_count(g_cd.iso);
}

void cd_exec_command(u8 cmd) {
  cd_trace('C', 0, cmd, 0);
  psx_debug_event_aux(9, 17, cmd);
  if (g_cd.pending.active) {
    g_cd.pending.active = 0;
    cd_trace('X', 0, g_cd.pending.cmd, 0);
  }
  g_cd.response_read = g_cd.response_count = 0;
  action(cmd);
  const s32 n = nparams();
  u8 params[16];
  std::memcpy(params, g_cd.param_fifo, sizeof params);
  g_cd.param_count = 0;
  cd_fire_irq();
  cd_history_command('C', cmd, params, n);
  cd_netplay_log("ISSUE", cmd, params, n);
}

void cd_release_queued() {
  CdromQueuedCommand q = g_cd.queued_cmd;
  std::memcpy(g_cd.param_fifo, q.params, sizeof g_cd.param_fifo);
  g_cd.param_count = q.count;
  g_cd.queued_cmd = CdromQueuedCommand{};
  cd_exec_command(q.cmd);
}

void cd_process_pending() {
  if (!g_cd.pending.active || cd_now() < g_cd.pending.due || g_cd.irq_flag != 0) return;
  const u8 cmd = g_cd.pending.cmd;
  g_cd.pending.active = 0;
  g_cd.pending.due = 0;
  g_cd.response_read = g_cd.response_count = 0;
  switch (cmd) {
    case 0x07:
      g_cd.stat_reg |= CD_STAT_MOTOR;
      break;
    case 0x08:
      g_cd.stat_reg &= 0x1D;
      break;
    case 0x09:
      g_cd.stat_reg &= 0xDF;
      break;
    case 0x0A:
    case 0x1E:
      break;
    case 0x15:
    case 0x16:
      g_cd.stat_reg = (u8)((g_cd.stat_reg & ~CD_STAT_SEEK) | CD_STAT_READ);
      g_cd.setloc_seek_far = 0;
      g_cd.setloc_pending = 0;
      break;
    case 0x1A:
      if (cd_has_disc()) {
        const u8 r[4] = {g_cd.stat_reg, 0x00, 0x20, 0x00};
        cd_respond(CD_INT_COMPLETE, r, 4);
      } else {
        const u8 r[2] = {(u8)(g_cd.stat_reg | CD_STAT_ID_ERROR), 0x80};
        cd_respond(CD_INT_ERROR, r, 2);
      }
      cd_fire_irq();
      cd_netplay_log("DONE", cmd, nullptr, 0);
      return;
    default:
      return;
  }
  cd_respond_stat(CD_INT_COMPLETE);
  cd_fire_irq();
  cd_netplay_log("DONE", cmd, nullptr, 0);
}
