/* The handlers of the command families built so far (emulation thread). */
#ifndef MORV_DEBUG_DEBUG_HANDLERS_H
#define MORV_DEBUG_DEBUG_HANDLERS_H

/* The handlers share one signature: id is repeated in the reply so the client can match it to its
   request, and line is the request's text, from which a handler reads its own keys. */
void cmd_a0_history(int id, const char *line);
void cmd_bios_info(int id, const char *line);
void cmd_bioscall_dump(int id, const char *line);
void cmd_c0_history(int id, const char *line);
void cmd_capture_freeze(int id, const char *line);
/* Stops a running route and drops the button and stick override, but keeps the route's steps, so
   the route can be started again. */
void cmd_clear_input(int id, const char *line);
void cmd_continue(int id, const char *line);
void cmd_devtrace_ctl(int id, const char *line);
void cmd_devtrace_dump(int id, const char *line);
void cmd_dispatch_check(int id, const char *line);
void cmd_dispatch_stats(int id, const char *line);
void cmd_dispatch_tail(int id, const char *line);
void cmd_dump_buffer(int id, const char *line);
void cmd_frame(int id, const char *line);
void cmd_freeze_check(int id, const char *line);
void cmd_game_options(int id, const char *line);
void cmd_get_registers(int id, const char *line);
void cmd_guest_tty_dump(int id, const char *line);
void cmd_hle_dump(int id, const char *line);
/* A route is built with one append for each step and then started. Appending is refused while it
   runs. */
void cmd_input_route_append(int id, const char *line);
void cmd_input_route_clear(int id, const char *line);
void cmd_input_route_start(int id, const char *line);
void cmd_input_route_status(int id, const char *line);
/* Unlike clear, stop keeps the steps; a later start plays them again from the first. */
void cmd_input_route_stop(int id, const char *line);
void cmd_kernel_bless(int id, const char *line);
/* Sends a summary over "window" frames, 240 by default. A nonzero "raw" adds the frames
   themselves, up to "count", 120 by default, within a 16384-byte buffer. */
void cmd_latency(int id, const char *line);
void cmd_mem_words(int id, const char *line);
void cmd_pad_status(int id, const char *line);
void cmd_parity_ctl(int id, const char *line);
void cmd_parity_dump(int id, const char *line);
void cmd_pause(int id, const char *line);
void cmd_phase_hot(int id, const char *line);
void cmd_phase_profile(int id, const char *line);
void cmd_ping(int id, const char *line);
void cmd_present_shot(int id, const char *line);
void cmd_present_shot_seq(int id, const char *line);
/* Takes "buttons" as an integer and holds it for a number of reads, whereas set_input takes it as
   hex and holds it until cleared. */
void cmd_press(int id, const char *line);
void cmd_quit(int id, const char *line);
void cmd_read_ram(int id, const char *line);
void cmd_run_to_frame(int id, const char *line);
void cmd_savestate(int id, const char *line);
void cmd_savestate_status(int id, const char *line);
void cmd_screenshot(int id, const char *line);
void cmd_screenshot_file(int id, const char *line);
void cmd_screenshot_hires(int id, const char *line);
void cmd_screenshot_wide_hires(int id, const char *line);
void cmd_segment_misses(int id, const char *line);
void cmd_set_input(int id, const char *line);
void cmd_step(int id, const char *line);
void cmd_synth_recurse(int id, const char *line);
/* Accepts the flag as "enabled" or "on"; turbo_state reports it without changing it. */
void cmd_turbo(int id, const char *line);
void cmd_turbo_state(int id, const char *line);
void cmd_unknown_dispatch_log(int id, const char *line);
void cmd_write_ram(int id, const char *line);
void cmd_wide_full(int id, const char *line);
void cmd_wide_shot(int id, const char *line);
void cmd_xlate(int id, const char *line);

#endif
