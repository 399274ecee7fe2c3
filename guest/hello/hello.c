/* The program the default build embeds until a game is configured: it greets
   through the kernel's TTY and names the BIOS it runs on (the ID text of our
   kernel ROM at 0xBFC00100). */
#include "psx.h"

int main(void) {
  bios_printf("hello: guest program running on %s\n", (const char *)0xBFC00100u);
  bios_printf("hello: done\n");
  return 0;
}
