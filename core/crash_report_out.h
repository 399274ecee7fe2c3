// Bounded text appends for the run report: a field that would not fit in
// the buffer is skipped whole, never overflowing it.
#ifndef MORV_CORE_CRASH_REPORT_OUT_H
#define MORV_CORE_CRASH_REPORT_OUT_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

struct CrashReportOut {
  char *buf;
  size_t cap, len;
  void add(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    char tmp[4096];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    raw(tmp, (size_t)n < sizeof tmp ? (size_t)n : sizeof tmp - 1);
  }
  void raw(const char *s, size_t n) {
    if (len + n > cap - 1) return;
    std::memcpy(buf + len, s, n);
    len += n;
    buf[len] = 0;
  }
};

// The report's fields after "ram_peeks", each one module's data.
void crash_report_interp_unsupported(CrashReportOut &o);
void crash_report_overlay_loader(CrashReportOut &o);
void crash_report_sections(CrashReportOut &o);  // hot sites, profiles, cross-probe
void crash_report_tails(CrashReportOut &o);     // dispatch, unknown dispatch, segment misses, dirty blocks

#endif
