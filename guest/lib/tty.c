/*
 * Everything printed here goes through bios_putchar one character at a time, and failed checks add
 * to a single count that test_failures returns.
 */
#include "psx.h"

static int s_failures;

void tty_puts(const char *s) {
  while (*s) bios_putchar(*s++);
}

void tty_hex(u32 value) {
  for (int shift = 28; shift >= 0; shift -= 4) bios_putchar("0123456789ABCDEF"[(value >> shift) & 15]);
}

void tty_dec(s32 value) {
  char buf[12];
  int n = 0;
  u32 v = value < 0 ? (u32)-value : (u32)value;
  if (value < 0) bios_putchar('-');
  /* The body runs once even for 0, and digits come out lowest first: 123 is stored as 3, 2, 1,
     then printed backwards. */
  do {
    buf[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) bios_putchar(buf[--n]);
}

void check_eq(const char *name, u32 got, u32 want) {
  if (got == want) {
    tty_puts("PASS ");
    tty_puts(name);
  } else {
    ++s_failures;
    tty_puts("FAIL ");
    tty_puts(name);
    tty_puts(" got=");
    tty_hex(got);
    tty_puts(" want=");
    tty_hex(want);
  }
  bios_putchar('\n');
}

void check_true(const char *name, int cond) { check_eq(name, cond ? 1u : 0u, 1u); }

int test_failures(void) { return s_failures; }
