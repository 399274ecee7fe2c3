/* The one fatal stop and its reports: the run report
   "psx_last_run_report.json", the crash note "psx_crash.txt" and the freeze
   dump, plus the signal and exit handlers that make sure a report exists
   however the process ends. */
#ifndef MORV_CORE_CRASH_TRACE_H
#define MORV_CORE_CRASH_TRACE_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The reason of the fatal stop or fatal signal (NULL while none). */
const char *psx_fatal_reason(void);
__attribute__((noreturn)) void psx_fatal_halt(const char *reason);
void psx_crash_trace_install_handlers(void);
void psx_crash_trace_dump(const char *reason);
void psx_crash_trace_set_exit_origin(const char *text);
/* An orderly quit was asked for: a later soft-exit signal exits with 0. */
void psx_crash_trace_request_quit(void);
/* Writes one note line to "psx_crash.txt" (truncating it). */
void crash_trace_write_note(const char *text);
/* Writes text and a newline to "psx_crash.txt", then stops the run. */
__attribute__((noreturn)) void trap_crash(const char *text);

/* JSON string body: characters below 0x20 dropped (or blanked), quotes and
   backslashes escaped, cut so the escaped text fits in cap - 1 bytes without
   splitting an escape. Returns the length written. */
size_t crash_trace_json_escape(char *out, size_t cap, const char *in, int blank_controls);
/* Formats the run report into buf; returns its length. */
size_t crash_trace_format_report(char *buf, size_t cap, const char *reason);
/* Guest memory peek for the reports: bytes copied (0 outside RAM/scratchpad). */
u32 crash_trace_peek(u32 address, u32 len, u8 *out);

#ifdef __cplusplus
}
#endif

#endif
