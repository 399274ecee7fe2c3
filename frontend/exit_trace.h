/* The exit trace "psx_cps_exit_trace.json": where the guest stood when its
   top-level dispatch ended (pc, ra, sp), the last function-trace records and
   forty stack words. Written on every normal exit, beside the executable. */
#ifndef MORV_FRONTEND_EXIT_TRACE_H
#define MORV_FRONTEND_EXIT_TRACE_H

#include <filesystem>
#include <string>

#include "core/cpu_state.h"
#include "core/fntrace.h"

// The file's text: `records` is the trace ring (PSX_FNTRACE_RING records,
// record n at n & (PSX_FNTRACE_RING - 1)) or null, `seq` the records ever
// written; stack words are read through the CPU record's read_word.
std::string format_exit_trace(const CPUState &cpu, const PsxFnTraceRecord *records, u64 seq);

// Writes the trace of the run into `dir`; a failure is silent. True when written.
bool write_exit_trace(const std::filesystem::path &dir, const CPUState &cpu);

#endif
