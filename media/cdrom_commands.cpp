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

/* Status bits that say what the drive is doing, and what a change keeps. */
constexpr u8 kStatActivity = CD_STAT_READ | CD_STAT_SEEK | CD_STAT_PLAY;
constexpr u8 kKeepIdle = (u8)~kStatActivity;
constexpr u8 kKeepSpunDown = (u8)~(kStatActivity | CD_STAT_MOTOR);

struct CdCommand;

/* A first reply; true when the command's second reply is to follow. */
using CdFirstReply = bool (*)(const CdCommand &);

// One row of kCommands. action finds it by code, runs first and, on true, schedules the code for
// delay cycles later; cd_process_pending finds the row again and runs second. In the table delay
// and second are null together, and CD_PROBE_COUNT as probe means no statistics.
struct CdCommand {
  u8 code;
  const char *name;
  u8 params;
  CdFirstReply first;
  s32 (*delay)();
  CdProbe probe;
  bool (*second)();
};

// The cap matches the 16 parameter bytes that cd_exec_command copies.
s32 nparams() {
  return g_cd.param_count > 16 ? 16 : g_cd.param_count;
}

bool given(const CdCommand &c) {
  return nparams() >= c.params;
}

/* The reply helpers answer false: no second reply follows them. */
bool reply(const u8 *bytes, s32 n) {
  cd_respond(CD_INT_ACK, bytes, n);
  return false;
}

bool reply_stat() {
  cd_respond_stat(CD_INT_ACK);
  return false;
}

/* Error replies leave stat_reg alone; only the reply carries the bits. */
bool error_reply(u8 stat_bits, s32 code) {
  const u8 r[2] = {(u8)(g_cd.stat_reg | stat_bits), (u8)code};
  // A negative code means the reply is the status byte alone.
  cd_respond(CD_INT_ERROR, r, code < 0 ? 1 : 2);
  return false;
}

// There is one pending slot, so a new second reply replaces what it held. due is an absolute cycle
// count. The probe records the planned delay now, even if a later command cancels the reply.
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

// Setloc sets the far flag for a move of more than 16 sectors and seek_done clears it, so a second
// seek without a new Setloc takes the short delay.
s32 seek_delay() {
  return cd_speed_delay(g_cd.setloc_seek_far ? 1806336 : 2048);
}

// Must run while the stream still exists: the delay grows with the sector the drive is at, and a
// drive that neither reads nor plays takes a flat 5000.
s32 pause_delay() {
  s32 p;
  if (g_cd.reading)
    p = cd_read_lba();
  else if (g_cd.stat_reg & (CD_STAT_READ | CD_STAT_PLAY))
    p = g_cd.last_sector_lba;
  else
    return 5000;
  if (p < 0) p = 0;
  // 64 bits are needed, as p * 42596 leaves the 32-bit range beyond sector 50415. At sector 4500
  // the delay is 42596 + 1124584 = 1167180 cycles in double speed and 2334360 in single.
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

bool cmd_getstat(const CdCommand &) {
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
    // The shell bit is cleared after the reply, so the first Getstat with the lid closed again
    // still reports the opening and the next one does not.
    if (g_cd.lid.shell_latched) {
      g_cd.lid.shell_latched = 0;
      g_cd.stat_reg &= (u8)~CD_STAT_SHELL;
    }
  }
  return false;
}

bool cmd_setloc(const CdCommand &c) {
  if (given(c)) {
    // Taken before the seek fields change, since with no sector read yet the old target stands for
    // the drive's position. From sector 1000, 1016 counts as near and 1017 as far.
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
  return reply_stat();
}

void enter_play_status() {
  cd_read_stop();
  g_cd.cdda_data_end_pending = 0;
  g_cd.stat_reg = (u8)((g_cd.stat_reg & kKeepSpunDown) | CD_STAT_MOTOR | CD_STAT_PLAY);
}

bool cmd_play(const CdCommand &c) {
  if (!cd_has_disc()) return error_reply(CD_STAT_ERROR, -1);
  IsoReaderHandle *h = g_cd.iso;
  const s32 tracks = iso_track_count(h);
  const s32 t = given(c) ? cd_bcd_to_u8(g_cd.param_fifo[0]) : 0;
  if (t != 0) {
    // Checked before enter_play_status, so a refused Play leaves a running stream as it was.
    if (t > tracks || !iso_track_is_audio(h, t)) return error_reply(CD_STAT_ERROR, 0x10);
    enter_play_status();
    cd_cdda_start(t, iso_track_start_lba(h, t));
    return reply_stat();
  }
  s32 p = g_cd.setloc_lba >= 0 ? g_cd.setloc_lba : cd_seek_lba();
  if (p < 0) p = 0;
  s32 found = 0;
  // Finds the last track whose pregap starts at or before p, relying on rising track order: with
  // pregaps at 0, 1000 and 5000, sector 3000 belongs to track 2.
  for (s32 i = 1; i <= tracks; i++) {
    if ((u32)p < (u32)iso_track_pregap_lba(h, i)) break;
    found = i;
  }
  enter_play_status();
  if (found && iso_track_is_audio(h, found)) cd_cdda_start(found, p);
  return reply_stat();
}

bool cmd_read(const CdCommand &c) {
  if (!cd_has_disc()) return error_reply(CD_STAT_ERROR, -1);
  // A read command for the stream already running gets its reply without a restart.
  if (!cd_read_continues_current_stream()) cd_start_read_stream(c.code);
  return reply_stat();
}

bool cmd_motor_on(const CdCommand &) {
  // error_reply returns false, so a motor that already turns gets no second reply.
  if (g_cd.stat_reg & CD_STAT_MOTOR) return error_reply(CD_STAT_ERROR, 0x20);
  reply_stat();
  return true;
}

bool cmd_stop(const CdCommand &) {
  stop_all_streams();
  // The motor bit stays set until motor_stopped runs with the second reply.
  g_cd.stat_reg &= kKeepIdle;
  reply_stat();
  return true;
}

bool cmd_pause(const CdCommand &) {
  stop_all_streams();
  g_cd.stat_reg &= (u8)~(CD_STAT_READ | CD_STAT_PLAY);
  reply_stat();
  return true;
}

bool cmd_init(const CdCommand &) {
  stop_all_streams();
  g_cd.stat_reg = cd_has_disc() ? CD_STAT_MOTOR : CD_STAT_SHELL;
  reply_stat();
  return true;
}

bool cmd_setfilter(const CdCommand &c) {
  if (given(c)) {
    g_cd.filter_file = g_cd.param_fifo[0];
    g_cd.filter_channel = g_cd.param_fifo[1];
    // The next sector that passes the filter starts with empty histories. The SPU is not reset
    // here, unlike when Setmode turns XA off.
    cd_xa_forget(false);
  }
  return reply_stat();
}

bool cmd_setmode(const CdCommand &c) {
  if (given(c)) {
    g_cd.mode_reg = g_cd.param_fifo[0];
    if (!(g_cd.mode_reg & CD_MODE_XA)) cd_xa_forget(true);
  }
  return reply_stat();
}

bool cmd_mute(const CdCommand &) {
  // While this is set, XA sectors are not decoded at all, but CD-DA keeps its timing and reports
  // and pushes zeros.
  g_cd.cd_muted = 1;
  return reply_stat();
}

bool cmd_demute(const CdCommand &) {
  g_cd.cd_muted = 0;
  return reply_stat();
}

bool cmd_getparam(const CdCommand &) {
  const u8 r[5] = {g_cd.stat_reg, g_cd.mode_reg, 0x00, g_cd.filter_file, g_cd.filter_channel};
  return reply(r, 5);
}

void msf_bcd(s32 sectors, u8 *out) {
  if (sectors < 0) sectors = 0;
  // 10000 sectors give 2, 13 and 25, since 2 * 4500 + 13 * 75 + 25 = 10000.
  out[0] = cd_u8_to_bcd(sectors / 4500);
  out[1] = cd_u8_to_bcd((sectors / 75) % 60);
  out[2] = cd_u8_to_bcd(sectors % 75);
}

bool cmd_getloc_l(const CdCommand &) {
  u8 r[8];
  // The 150 turns a sector number into a disc address, which starts two seconds earlier; the read
  // fields already hold such an address.
  const s32 a = g_cd.last_sector_lba >= 0 ? g_cd.last_sector_lba + 150
                                          : g_cd.read_min * 4500 + g_cd.read_sec * 75 + g_cd.read_sect;
  msf_bcd(a, r);
  r[3] = g_cd.last_sector_have_raw ? g_cd.last_sector_raw_mode : 2;
  r[4] = g_cd.last_sector_xa_file;
  r[5] = g_cd.last_sector_xa_channel;
  r[6] = g_cd.last_sector_xa_submode;
  r[7] = g_cd.last_sector_xa_coding;
  return reply(r, 8);
}

bool cmd_getloc_p(const CdCommand &) {
  u8 r[8];
  s32 track, pos, rel;
  if (g_cd.cdda_playing) {
    track = g_cd.cdda_track;
    pos = g_cd.cdda_lba;
    // Negative in a pregap, where msf_bcd then reports zero.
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
  return reply(r, 8);
}

bool cmd_get_tn(const CdCommand &) {
  s32 n = 1;
  if (g_cd.iso) {
    n = iso_track_count(g_cd.iso);
    if (n < 1) n = 1;
  }
  const u8 r[3] = {g_cd.stat_reg, 0x01, cd_u8_to_bcd(n)};
  return reply(r, 3);
}

bool cmd_get_td(const CdCommand &) {
  if (!cd_has_disc()) return error_reply(CD_STAT_ERROR, 0x80);
  // The reply stops at seconds: address 1150 is 15 seconds and 25 sectors, and is answered as
  // 00:15.
  s32 a = cd_get_td_lba(g_cd.param_fifo, nparams()) + 150;
  if (a < 0) a = 0;
  const u8 r[3] = {g_cd.stat_reg, cd_u8_to_bcd(a / 4500), cd_u8_to_bcd((a / 75) % 60)};
  return reply(r, 3);
}

bool cmd_seek(const CdCommand &) {
  if (!cd_has_disc()) return error_reply(CD_STAT_ERROR | CD_STAT_SEEK_ERROR, -1);
  // Done after the disc check, so a seek without a disc ends nothing. The target becomes the read
  // position at once, before the delay has passed.
  stop_all_streams();
  g_cd.read_min = g_cd.seek_min;
  g_cd.read_sec = g_cd.seek_sec;
  g_cd.read_sect = g_cd.seek_sect;
  g_cd.stat_reg = (u8)((g_cd.stat_reg & ~CD_STAT_PLAY) | CD_STAT_SEEK);
  reply_stat();
  return true;
}

bool cmd_test(const CdCommand &c) {
  if (given(c) && g_cd.param_fifo[0] == 0x20) {
    const u8 r[4] = {0x94, 0x09, 0x19, 0xC0};
    return reply(r, 4);
  }
  return reply_stat();
}

/* A first reply of Stat alone, then the second reply later. */
bool stat_then_second(const CdCommand &) {
  reply_stat();
  return true;
}

/* Second replies; false when the reply was made here (not Stat on INT2). */
bool motor_spun_up() {
  g_cd.stat_reg |= CD_STAT_MOTOR;
  return true;
}

bool motor_stopped() {
  g_cd.stat_reg &= kKeepSpunDown;
  return true;
}

bool paused() {
  g_cd.stat_reg &= (u8)~CD_STAT_READ;
  return true;
}

bool nothing_changes() {
  return true;
}

bool seek_done() {
  g_cd.stat_reg = (u8)((g_cd.stat_reg & ~CD_STAT_SEEK) | CD_STAT_READ);
  g_cd.setloc_seek_far = 0;
  g_cd.setloc_pending = 0;
  return true;
}

bool id_known() {
  if (cd_has_disc()) {
    const u8 r[4] = {g_cd.stat_reg, 0x00, 0x20, 0x00};
    cd_respond(CD_INT_COMPLETE, r, 4);
  } else {
    const u8 r[2] = {(u8)(g_cd.stat_reg | CD_STAT_ID_ERROR), 0x80};
    cd_respond(CD_INT_ERROR, r, 2);
  }
  return false;
}

s32 motor_on_delay() {
  return g_cd.xa_stream_active ? 30000 : motor_delay();
}

s32 init_delay() {
  return kInitDelay;
}

s32 get_id_delay() {
  return kGetIdDelay;
}

s32 read_toc_delay() {
  return kReadTocDelay;
}

/* The command set. `params`: what the command reads; with fewer it acts as
   its handler says. A command with a `delay` schedules `second` that long
   after a first reply that asks for it. */
const CdCommand kCommands[] = {
    {0x01, "Getstat", 0, cmd_getstat, nullptr, CD_PROBE_COUNT, nullptr},
    {0x02, "Setloc", 3, cmd_setloc, nullptr, CD_PROBE_COUNT, nullptr},
    {0x03, "Play", 1, cmd_play, nullptr, CD_PROBE_COUNT, nullptr},
    {0x06, "ReadN", 0, cmd_read, nullptr, CD_PROBE_COUNT, nullptr},
    {0x07, "MotorOn", 0, cmd_motor_on, motor_on_delay, CD_PROBE_MOTOR, motor_spun_up},
    {0x08, "Stop", 0, cmd_stop, motor_delay, CD_PROBE_STOP, motor_stopped},
    {0x09, "Pause", 0, cmd_pause, pause_delay, CD_PROBE_PAUSE, paused},
    {0x0A, "Init", 0, cmd_init, init_delay, CD_PROBE_COUNT, nothing_changes},
    {0x0B, "Mute", 0, cmd_mute, nullptr, CD_PROBE_COUNT, nullptr},
    {0x0C, "Demute", 0, cmd_demute, nullptr, CD_PROBE_COUNT, nullptr},
    {0x0D, "Setfilter", 2, cmd_setfilter, nullptr, CD_PROBE_COUNT, nullptr},
    {0x0E, "Setmode", 1, cmd_setmode, nullptr, CD_PROBE_COUNT, nullptr},
    {0x0F, "Getparam", 0, cmd_getparam, nullptr, CD_PROBE_COUNT, nullptr},
    {0x10, "GetlocL", 0, cmd_getloc_l, nullptr, CD_PROBE_COUNT, nullptr},
    {0x11, "GetlocP", 0, cmd_getloc_p, nullptr, CD_PROBE_COUNT, nullptr},
    {0x13, "GetTN", 0, cmd_get_tn, nullptr, CD_PROBE_COUNT, nullptr},
    {0x14, "GetTD", 1, cmd_get_td, nullptr, CD_PROBE_COUNT, nullptr},
    {0x15, "SeekL", 0, cmd_seek, seek_delay, CD_PROBE_SEEK, seek_done},
    {0x16, "SeekP", 0, cmd_seek, seek_delay, CD_PROBE_SEEK, seek_done},
    {0x19, "Test", 1, cmd_test, nullptr, CD_PROBE_COUNT, nullptr},
    {0x1A, "GetID", 0, stat_then_second, get_id_delay, CD_PROBE_COUNT, id_known},
    {0x1B, "ReadS", 0, cmd_read, nullptr, CD_PROBE_COUNT, nullptr},
    {0x1E, "ReadTOC", 0, stat_then_second, read_toc_delay, CD_PROBE_COUNT, nothing_changes},
};

const CdCommand *find_command(u8 code) {
  for (const CdCommand &c : kCommands)
    if (c.code == code) return &c;
  return nullptr;
}

/* The delay is taken before the first reply: Pause's depends on the stream
   the reply ends. */
void action(u8 cmd) {
  const CdCommand *c = find_command(cmd);
  if (!c) {
    error_reply(CD_STAT_ERROR, -1);
    return;
  }
  const s32 delay = c->delay ? c->delay() : 0;
  // A first handler that returns false, as MotorOn does on a turning motor, cancels the second
  // reply although a delay was computed.
  if (c->first(*c) && c->delay) schedule(cmd, delay, c->probe);
}

}  // namespace

s32 cd_get_td_lba(const u8 *params, s32 count) {
  // No parameter, track 0 and 0xAA mean the end of the disc; a track above the count gives 0.
  // Callers check for a disc first, as g_cd.iso is passed on unchecked.
  if (count >= 1 && params[0] != 0xAA) {
    const s32 t = cd_bcd_to_u8(params[0]);
    if (t != 0) return t <= iso_track_count(g_cd.iso) ? iso_track_start_lba(g_cd.iso, t) : 0;
  }
  return iso_sector_count(g_cd.iso);
}

void cd_exec_command(u8 cmd) {
  cd_trace('C', 0, cmd, 0);
  psx_debug_event_aux(9, 17, cmd);
  // A new command cancels a second reply that is still waiting, and the trace keeps the code of
  // the cancelled one.
  if (g_cd.pending.active) {
    g_cd.pending.active = 0;
    cd_trace('X', 0, g_cd.pending.cmd, 0);
  }
  g_cd.response_read = g_cd.response_count = 0;
  action(cmd);
  // Read before the count is reset: the next command must start with no parameters, while the
  // history and the log still need these.
  const s32 n = nparams();
  u8 params[16];
  std::memcpy(params, g_cd.param_fifo, sizeof params);
  g_cd.param_count = 0;
  cd_fire_irq();
  cd_history_command('C', cmd, params, n);
  cd_netplay_log("ISSUE", cmd, params, n);
}

void cd_release_queued() {
  // The slot is copied and emptied before the command runs, so nothing done there finds the old
  // entry still queued.
  CdromQueuedCommand q = g_cd.queued_cmd;
  std::memcpy(g_cd.param_fifo, q.params, sizeof g_cd.param_fifo);
  g_cd.param_count = q.count;
  g_cd.queued_cmd = CdromQueuedCommand{};
  cd_exec_command(q.cmd);
}

void cd_process_pending() {
  // A reply that is due waits while an interrupt is still flagged; it stays pending and goes out
  // in a later call.
  if (!g_cd.pending.active || cd_now() < g_cd.pending.due || g_cd.irq_flag != 0) return;
  const u8 cmd = g_cd.pending.cmd;
  g_cd.pending.active = 0;
  g_cd.pending.due = 0;
  g_cd.response_read = g_cd.response_count = 0;
  const CdCommand *c = find_command(cmd);
  if (!c || !c->second) return;
  // On false, second has already sent its own reply, so Stat is added just for true. The interrupt
  // is fired either way.
  if (c->second()) cd_respond_stat(CD_INT_COMPLETE);
  cd_fire_irq();
  cd_netplay_log("DONE", cmd, nullptr, 0);
}
