/*
 * Connects the debug server to the host: it settles the port, starts the server and hands it a
 * table of callbacks into presenting, audio, loading and the diagnostic rings. The choices are
 * resolved first and then passed to the start call, which sets the listening flag as its last
 * step. Until that flag is set, the input call returns at once. The small adapters copy host state
 * into the server's record types, and leave a switch as it is when the requested value is neither
 * 0 nor 1.
 */
#include "frontend/debug_server_host.h"

#include <cstdio>

#include "config/host_options.h"
#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "debug/debug_files.h"
#include "debug/debug_server.h"
#include "devices/sio.h"
#include "frontend/audio_gate.h"
#include "frontend/audio_output.h"
#include "frontend/command_line.h"
#include "frontend/diag_rings.h"
#include "frontend/host_events.h"
#include "frontend/host_osd.h"
#include "frontend/host_warning.h"
#include "frontend/load_accel.h"
#include "frontend/mod_setters.h"
#include "frontend/present_shot.h"
#include "frontend/presenter.h"
#include "util/quit_signals.h"
#include "frontend/startup_widescreen.h"
#include "frontend/runtime_shutdown.h"
#include "frontend/vblank_host.h"

namespace {

bool s_listening;

void quit(const char *origin) {
  host_orderly_exit(origin);
}

/* SIGINT and SIGTERM end the held run in order; the window stays
   responsive and shows the held frame; the pacer starts again when the
   machine resumes instead of catching up the held time. */
void held() {
  // The signal test comes before the headless return; after it, a held run without a window could
  // not be ended by SIGINT or SIGTERM here.
  if (const char *origin = quit_signal_pending()) host_orderly_exit(origin);
  if (g_headless) return;
  // Resynchronised on each held pass, so the pacer's reference keeps moving along with the hold.
  vblank_host_resync();
  host_events_drain();
  present_hold();
}

void turbo_audio_sink(int set, int *enabled, int *active, uint64_t *discarded) {
  if (set == 0 || set == 1) g_turbo_audio_sink_enabled = set;
  *enabled = g_turbo_audio_sink_enabled;
  *active = g_turbo_audio_sink_active;
  *discarded = g_turbo_audio_sink_frames;
}

// The setter takes switch and strength together, so the current switch is read first: `on` = -1
// keeps it but still hands over `strength`.
void scanlines(int on, double strength, int *on_now, double *strength_now) {
  double current = 0;
  const int was = psx_video_get_scanlines(&current);
  psx_video_set_scanlines(on == 0 || on == 1 ? on : was, strength);
  *on_now = psx_video_get_scanlines(strength_now);
}

void turbo_loads(int set, int *enabled, uint64_t *frames) {
  if (set == 0 || set == 1) g_turbo_loads_enabled = set;
  *enabled = g_turbo_loads_enabled;
  *frames = g_turbo_loads_frames;
}

int native_wide(int on) {
  if (on == 0 || on == 1) psx_ws_set_native_wide(on);
  return psx_ws_get_native_wide();
}

// The record is filled by position, so the order of the values must follow the field order of
// DebugPresentRecord. `out` stays untouched when the ring no longer holds `seq`.
int present_record(uint64_t seq, DebugPresentRecord *out) {
  PresentRingEntry e{};
  if (!present_ring_get(seq, &e)) return 0;
  *out = DebugPresentRecord{e.frame,         e.source_width, e.frame_height, e.present_width,
                            e.wide_offset,   e.gte_vertices, e.overhead,     e.kind,
                            e.fallback,      e.ws_game_mode, e.native_43,    e.frames_since_tag};
  return 1;
}

int load_transition(uint64_t seq, DebugLoadTransition *out) {
  LoadTransitionEntry e{};
  if (!load_transition_get(seq, &e)) return 0;
  *out = DebugLoadTransition{e.frame, e.ms, e.run, e.read, e.load, e.accelerated};
  return 1;
}

/* PSX_DEBUG_BUSY_MS: how long a request may wait for the emulation thread. */
int busy_ms() {
  return psx_host_options()->debug_busy_ms;
}

}  // namespace

// Later sources overwrite earlier ones: 4000 in the game configuration and 5000 in the user
// settings give 5000. A port of 0 present in the settings also overwrites, which switches off a
// server the game configuration asks for.
DebugServerChoices debug_server_choices_resolve(const LaunchOptions &options, const MorvathenV4::UserSettings *settings,
                                                const MorvathenV4::RuntimeConfig *game) {
  DebugServerChoices c;
  if (game && game->has_debug_port) c.port = game->debug_port;
  if (settings && settings->debug_port.present) c.port = settings->debug_port.value;
  // Unlike the settings value, the option counts only above 0, so it can replace a port but not
  // cancel one.
  if (options.debug_port > 0) c.port = options.debug_port;
  if (c.port < 0) c.port = 0;
  return c;
}

DebugServerStart debug_server_host_start(const DebugServerChoices &choices) {
  const int port = choices.port;
  if (port <= 0) return DebugServerStart::not_asked;
  if (!debug_server_init(port, busy_ms())) {
    char text[HOST_OSD_TEXT_MAX + 1];
    std::snprintf(text, sizeof text, "Debug server off: port %d unavailable", port);
    host_osd_push(text, 10000);
    return DebugServerStart::failed;
  }
  DebugServerHost host{};
  host.quit = quit;
  host.present_shot = present_shot_request;
  host.present_shot_seq = present_shot_seq;
  host.present_shot_ok = present_shot_ok;
  host.held = held;
  host.audio_out_stats = psx_audio_out_stats;
  host.turbo_audio_sink = turbo_audio_sink;
  host.fmv_config = debug_get_fmv_config;
  host.scanlines = scanlines;
  host.turbo_loads = turbo_loads;
  host.display_aspect = psx_debug_display_aspect;
  host.native_wide = native_wide;
  host.present_total = present_ring_total;
  host.present_record = present_record;
  host.load_transition_total = load_transition_total;
  host.load_transition = load_transition;
  host.stack_profile_json = stack_profile_json;
  host.resolution_info = psx_video_resolution_info;
  debug_server_set_host(&host);
  present_shot_set_dir(debug_files_dir().c_str());
  s_listening = true;
  return DebugServerStart::listening;
}

void debug_server_host_apply_input() {
  if (!s_listening) return;
  // A negative value means no override, while 0 is a real one: it releases every button.
  const int buttons = debug_server_get_input_override();
  if (buttons >= 0) {
    sio_set_pad_connected(0, 1);  // a headless run's pad 1 is plugged in by the first press
    // The override has a set bit for a pressed button and the pad state a clear one: 0x0010 is
    // stored as 0xFFEF.
    sio_set_pad_state_slot(0, (uint16_t)~buttons);
  }
  uint8_t axes[4];
  // Sticks are overridden independently of the buttons; an axis override alone does not connect
  // the pad.
  if (debug_server_get_axis_override(axes)) sio_set_pad_sticks(0, axes[0], axes[1], axes[2], axes[3]);
}
