/* What the kernel hands a boot executable: Exec's arguments (1, 0), the stack
   top (SYSTEM.CNF's STACK, else 801FFF00h, never the header's 801FFFF0h)
   and the rest of the BOOT line copied to 80000180h. Reported as lines for
   the expectations of each disc. main's frame and the 8 bytes the start-up
   code takes are under 256 bytes, so rounding sp up to 256 gives the top. */
#include "psx.h"

int main(int argc, char **argv) {
  u32 sp;
  __asm__ volatile("move %0, $sp" : "=r"(sp));
  tty_puts("boot: arguments ");
  tty_hex((u32)argc);
  bios_putchar(' ');
  tty_hex((u32)argv);
  tty_puts("\nboot: stack ");
  tty_hex((sp + 0xFFu) & ~0xFFu);
  tty_puts("\nboot: command line [");
  const char *arg = (const char *)0x80000180u;
  for (int i = 0; i < 128 && arg[i]; i++) bios_putchar(arg[i]);
  tty_puts("]\n");
  return 0;
}
