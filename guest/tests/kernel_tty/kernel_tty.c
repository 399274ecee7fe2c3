/* The kernel's TTY calls: puts with a null pointer prints "<NULL>", printf
   formats %s %d %u %x %X %c %o with zero-padded widths. Each line is checked
   whole by the test's expectations. */
#include "psx.h"

int main(void) {
  bios_printf("PASS printf_%s_%d_%u_%x_%X_%c_%05d_%o_%%\n", "fmt", -42, 42u, 0xBEEFu, 0xBEEFu, 'z', 7, 8);
  bios_printf("PASS printf_width_[%4d]_[%-3d]_[%08X]\n", 12, 5, 0x1234u);
  tty_puts("PASS puts_null_");
  bios_puts((const char *)0);
  bios_putchar('\n');
  return 0;
}
