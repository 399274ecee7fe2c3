/* The loopback debug server: started only on request (a port from the
   command line or settings.toml), it listens on 127.0.0.1, reads one JSON
   request line per connection on its I/O thread ("psx-dbg-io", every
   socket non-blocking under poll, so no client stalls another), hands it
   through the command thread ("psx-dbg-cmd") to the emulation thread, which
   runs the named command inside debug_server_poll, and sends the reply
   back. The poll is no safe point (it also runs inside device
   register accesses, exception handlers and the VBlank routine), so a
   command that changes a timed device, such as a disc swap, only queues the
   change for the machine's next safe point. Never started, every entry
   point here is harmless: the poll returns at once, the overrides give
   "none" and no ring exists. */
#ifndef MORV_DEBUG_DEBUG_SERVER_H
#define MORV_DEBUG_DEBUG_SERVER_H

#include <stddef.h>
#include <stdint.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DEBUG_SERVER_DEFAULT_PORT 4370
/* The request that turns its connection into the event stream (answered
   by the I/O thread; the connection then carries one event per line). */
#define DEBUG_EVENT_STREAM_COMMAND "event_stream"

/* What the host front end does for the server. Any member may be null. */
/* One edge of the host's loading state: when a data read, loading or its
   acceleration started or stopped. */
typedef struct DebugLoadTransition {
  uint32_t frame, host_ms, load_run;
  uint8_t read, load, turbo;
} DebugLoadTransition;

/* One presented frame as the host recorded it: its kind (0 blank, 1 4:3,
   2 wide, 3 canonical), the source, frame and presented widths and heights,
   whether a wide render fell back, and the widescreen values of the frame. */
typedef struct DebugPresentRecord {
  uint32_t frame;
  uint16_t source_width, frame_height, present_width, wide_offset, gte_vertices, overhead;
  uint8_t kind, fallback, game_mode, native_43;
  int32_t frames_since_tag;
} DebugPresentRecord;

typedef struct DebugServerHost {
  /* Ends the process in order (cards written), status 0; does not return. */
  void (*quit)(const char *origin);
  /* Queues a window capture of the next present to a name relative to the
     debug folder; 1 queued. */
  int (*present_shot)(const char *relative_name);
  uint32_t (*present_shot_seq)(void);
  int (*present_shot_ok)(void);
  /* Called about every 16 ms while the machine is held at a frame boundary
     (window events, the held picture shown again). */
  void (*held)(void);
  /* The host audio output: ring fill and target in ms, underrun and overflow
     frames, rate correction, legacy queue in use, device rate; 1 when a
     device is open. */
  int (*audio_out_stats)(double *fill_ms, double *target_ms, uint64_t *underruns, uint64_t *overflows,
                         double *correction, int *legacy, int *host_rate);
  /* The turbo audio sink: `set` 0 or 1 switches it, anything else keeps;
     then its switch, whether it sinks now and the frames it discarded. */
  void (*turbo_audio_sink)(int set, int *enabled, int *active, uint64_t *discarded);
  /* Movie skipping as configured; the path is the active configuration
     file or "(null)". */
  void (*fmv_config)(int *enabled, uint32_t *table, uint32_t *movie_id, int *no_xa_hold, const char **config_path);
  /* The scanline overlay: `on` 0 or 1 switches it and `strength` 0..1 sets
     its strength (other values keep); then both as they are. */
  void (*scanlines)(int on, double strength, int *on_now, double *strength_now);
  /* Turbo loads: `set` 0 or 1 switches them (other values keep); then the
     switch and the frames accelerated so far. */
  void (*turbo_loads)(int set, int *enabled, uint64_t *frames);
  /* The loading edges recorded, and edge `seq` (1 while it is held). */
  /* The presented aspect, fixed num:den or adaptive; 1 accepted. */
  int (*display_aspect)(int num, int den, int adaptive);
  /* Native widescreen: `on` 0 or 1 switches it (other values keep); the
     switch after. */
  int (*native_wide)(int on);
  /* The presents recorded, and present `seq` (1 while it is held). */
  uint64_t (*present_total)(void);
  int (*present_record)(uint64_t seq, DebugPresentRecord *out);
  uint64_t (*load_transition_total)(void);
  int (*load_transition)(uint64_t seq, DebugLoadTransition *out);
  /* The stack profile as a JSON object in buffer (size bytes); its length. */
  size_t (*stack_profile_json)(char *buffer, size_t size);
  /* The resolution in force: the internal-resolution preset, reference
     lines, the scale asked for, the window's hidpi flag and its size in
     screen units and in pixels (0 without a window). */
  void (*resolution_info)(int *preset, int *ref_lines, int *requested_scale, int *hidpi, int *win_w, int *win_h,
                          int *px_w, int *px_h);
} DebugServerHost;

/* The trace hooks the execution core calls (unknown dispatches, parity
   trace, device interrupts): installed in every run, server or not. */
void debug_hooks_install(void);

/* Starts the server on `port` (0: the default); 1 listening, 0 with the
   reason logged. With PSX_DEBUG_START_HELD set (not "0") the machine holds
   at its first frame boundary until a client lets it run. `busy_ms` (0: 30000) bounds the wait for the emulation
   thread. */
int debug_server_init(int port, int busy_ms);
void debug_server_set_host(const DebugServerHost *host);
/* Stops the I/O thread and the sampler, closes the socket, removes the token
   file. Safe when never started; called at every exit. */
void debug_server_shutdown(void);
/* Emulation thread: runs the posted request, if any. */
void debug_server_poll(void);
void debug_server_get_status(int *listening, int *port, int *last_error);
int debug_server_is_listening(void);
/* Milliseconds replies waited on a reader that did not take them, and the
   connections the server dropped (silent past the line time-out's cap, too
   many waiting, or a reader that stopped). */
uint64_t debug_server_get_tcp_stall_ms(void);
uint64_t debug_server_get_tcp_drops(void);

/* The VBlank routine's frame boundary: counts the frame and holds the
   machine there while paused (serving requests meanwhile). */
void debug_server_record_frame(uint64_t frame);
uint64_t debug_server_frame_count(void);

/* Pad sampling's override for pad 1: the active-high button word to
   present this frame, or -1 for none. Each call counts as one frame. */
int debug_server_get_input_override(void);
/* 1 with the four axis bytes (lx, ly, rx, ry) in out[0..3]; 0 when off. */
int debug_server_get_axis_override(uint8_t out[4]);
int debug_server_turbo_enabled(void);

u32 debug_guest_ra(void);
u32 debug_guest_sp(void);
/* The CPU record's pc word; generated code leaves it 0, and then the entry
   address of the function the dispatcher entered last stands for it. */
u32 debug_guest_pc(void);
/* Said in the replies whose records carry that pc. */
#define DEBUG_CPU_PC_FROM "\"cpu_pc_from\":\"pc word, or the entered function's address while generated code runs\","

#ifdef __cplusplus
}
#endif

#endif
