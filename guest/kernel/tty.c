/* TTY output: every character goes to the debug TTY port, one byte store each. */
#include <stdarg.h>

#include "kernel.h"

void k_putchar(int c) { MMIO8(TTY_PORT) = (u8)c; }

void k_puts(const char *s) {
  if (!s) s = "<NULL>";
  while (*s) k_putchar(*s++);
}

static int pad(int n, char c) {
  int out = 0;
  for (; n > 0; n--, out++) k_putchar(c);
  return out;
}

/* One number with its sign, padded to width: zeros after the sign, or blanks
   before it, or blanks after it when left-justified. */
static int put_number(u32 v, u32 base, int upper, int width, int zero, int left, int neg) {
  char buf[12];
  const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  int n = 0, out = 0;
  do {
    buf[n++] = digits[v % base];
    v /= base;
  } while (v);
  const int len = n + neg;
  if (!left && !zero) out += pad(width - len, ' ');
  if (neg) k_putchar('-'), out++;
  if (!left && zero) out += pad(width - len, '0');
  while (n) k_putchar(buf[--n]), out++;
  if (left) out += pad(width - len, ' ');
  return out;
}

/* printf, A(3Fh): %c %s %d %i %u %o %x %X %p %%, flags 0 and -, width. */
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
    int zero = 0, left = 0, width = 0;
    for (;; fmt++) {
      if (*fmt == '0') zero = 1;
      else if (*fmt == '-') left = 1;
      else break;
    }
    while (*fmt >= '0' && *fmt <= '9') width = width * 10 + (*fmt++ - '0');
    while (*fmt == 'l' || *fmt == 'h') fmt++;
    switch (*fmt) {
      case 'c': k_putchar(va_arg(ap, int)); out++; break;
      case 's': {
        const char *s = va_arg(ap, const char *);
        if (!s) s = "<NULL>";
        int len = 0;
        while (s[len]) len++;
        if (!left) out += pad(width - len, ' ');
        while (*s) k_putchar(*s++), out++;
        if (left) out += pad(width - len, ' ');
        break;
      }
      case 'd': case 'i': {
        s32 v = va_arg(ap, s32);
        out += put_number(v < 0 ? 0u - (u32)v : (u32)v, 10, 0, width, zero, left, v < 0);
        break;
      }
      case 'u': out += put_number(va_arg(ap, u32), 10, 0, width, zero, left, 0); break;
      case 'o': out += put_number(va_arg(ap, u32), 8, 0, width, zero, left, 0); break;
      case 'x': out += put_number(va_arg(ap, u32), 16, 0, width, zero, left, 0); break;
      case 'X': case 'p': out += put_number(va_arg(ap, u32), 16, 1, width, zero, left, 0); break;
      case '%': k_putchar('%'); out++; break;
      case 0: fmt--; break;
      default: break;
    }
  }
  va_end(ap);
  return out;
}
