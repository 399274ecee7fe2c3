#include "core/guest_tty.h"

#include <cstdio>

#include "util/psx_log.h"

/* host output: the TTY ring, the open line, whether the last character was
   a carriage return, and the byte total (what the guest printed, not what it
   can read back). configuration: the line hook. */
namespace {
constexpr size_t kRing = 65536;
constexpr size_t kLine = 256;
char s_ring[kRing];
u64 s_total;
char s_line[kLine + 1];
size_t s_line_len;
bool s_after_cr;
PsxGuestTtyLineHook s_line_hook;

void emit_line() {
  s_line[s_line_len] = 0;
  psx_log(PSX_LOG_INFO, "tty: %s\n", s_line);
  s_line_len = 0;
  if (s_line_hook) s_line_hook(s_line);
}
}  // namespace

extern "C" void psx_guest_tty_putchar(int c) {
  s_ring[s_total % kRing] = (char)c;
  s_total++;
  const bool after_cr = s_after_cr;
  s_after_cr = c == '\r';
  if (c == '\n' && after_cr) return;
  if (c == '\n' || c == '\r') {
    emit_line();
    return;
  }
  s_line[s_line_len++] = (char)c;
  if (s_line_len == kLine) emit_line();
}

extern "C" void psx_guest_tty_reset(void) {
  s_total = 0;
  s_line_len = 0;
  s_after_cr = false;
}

extern "C" void psx_guest_tty_set_line_hook(PsxGuestTtyLineHook hook) {
  s_line_hook = hook;
}

extern "C" void psx_guest_tty_flush(void) {
  if (s_line_len) emit_line();
}

extern "C" size_t psx_guest_tty_snapshot(char *buf, size_t size, u64 *total) {
  size_t n = size < kRing ? size : kRing;
  if (s_total < n) n = (size_t)s_total;
  if (buf)
    for (size_t i = 0; i < n; i++) buf[i] = s_ring[(s_total - n + i) % kRing];
  if (total) *total = s_total;
  return n;
}
