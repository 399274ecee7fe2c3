/* TTY output: every character goes to the debug TTY port, one byte store each. */
#include <stdarg.h>

#include "kernel.h"

void k_putchar(int c) { MMIO8(TTY_PORT) = (u8)c; }

void k_puts(const char *s) {
  if (!s) s = "<NULL>";
  while (*s) k_putchar(*s++);
}

static int put_number(u32 v, u32 base, int upper, int width, int zero, int neg) {
  char buf[12];
  const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  int n = 0, out = 0;
  do {
    buf[n++] = digits[v % base];
    v /= base;
  } while (v);
  if (neg) {
    if (zero) k_putchar('-');
    width--;
  }
  for (; width > n; width--, out++) k_putchar(zero ? '0' : ' ');
  if (neg && !zero) k_putchar('-');
  out += neg;
  while (n) k_putchar(buf[--n]), out++;
  return out;
}

/* printf, A(3Fh): %c %s %d %i %u %o %x %X %p %%, flag 0, width. */
int k_printf(const char *fmt, ...) {
  va_list ap;
  int out = 0;
  va_start(ap, fmt);
  for (; *fmt; fmt++) {
    if (*fmt != '%') {
      k_putchar(*fmt);
      out++;
      continue;
    }
    fmt++;
    int zero = 0, width = 0;
    if (*fmt == '0') zero = 1, fmt++;
    while (*fmt >= '0' && *fmt <= '9') width = width * 10 + (*fmt++ - '0');
    while (*fmt == 'l' || *fmt == 'h') fmt++;
    switch (*fmt) {
      case 'c': k_putchar(va_arg(ap, int)); out++; break;
      case 's': {
        const char *s = va_arg(ap, const char *);
        if (!s) s = "<NULL>";
        while (*s) k_putchar(*s++), out++;
        break;
      }
      case 'd': case 'i': {
        s32 v = va_arg(ap, s32);
        out += put_number(v < 0 ? (u32)-v : (u32)v, 10, 0, width, zero, v < 0);
        break;
      }
      case 'u': out += put_number(va_arg(ap, u32), 10, 0, width, zero, 0); break;
      case 'o': out += put_number(va_arg(ap, u32), 8, 0, width, zero, 0); break;
      case 'x': out += put_number(va_arg(ap, u32), 16, 0, width, zero, 0); break;
      case 'X': case 'p': out += put_number(va_arg(ap, u32), 16, 1, width, zero, 0); break;
      case '%': k_putchar('%'); out++; break;
      case 0: fmt--; break;
      default: break;
    }
  }
  va_end(ap);
  return out;
}
