/* Whole files from the disc through the kernel's file functions. */
#include "demo.h"

int load_file(const char *name, void *dst, u32 cap) {
  const int fd = bios_open(name, 1);
  if (fd < 0) return -1;
  const int size = bios_lseek(fd, 0, 2);
  bios_lseek(fd, 0, 0);
  int got = -1;
  if (size >= 0 && (u32)size <= cap) got = bios_read(fd, dst, (u32)size);
  bios_close(fd);
  return got == size ? size : -1;
}
