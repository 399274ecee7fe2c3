/* The kernel's "cdrom:" file functions, firstfile and nextfile. Without a disc every
   open fails.
   With the test disc (no SYSTEM.CNF, so the kernel starts this embedded
   program): DATA\LEVEL1\MAP.TXT holds "ember\n"; BIG.TXT holds the lines
   "00000\n" to "09999\n" (60,000 bytes over 30 sectors), so byte o is '\n'
   when o % 6 = 5, else digit o % 6 of the number o / 6. */
#include "psx.h"

#define BIG_SIZE 60000u

static u8 s_buf[8200] __attribute__((aligned(4)));

static u8 big_byte(u32 o) {
  const u32 line = o / 6, col = o % 6;
  if (col == 5) return '\n';
  static const u32 k_pow[5] = {10000, 1000, 100, 10, 1};
  return (u8)('0' + line / k_pow[col] % 10);
}

static int big_matches(const u8 *p, u32 offset, u32 n) {
  for (u32 i = 0; i < n; i++)
    if (p[i] != big_byte(offset + i)) return 0;
  return 1;
}

static int same_text(const char *a, const char *b) {
  while (*a && *a == *b) a++, b++;
  return *a == *b;
}

static void without_disc(void) {
  check_eq("open_fails_without_disc", (u32)bios_open("cdrom:\\BIG.TXT;1", 1), 0xFFFFFFFFu);
  DirEntry e;
  check_eq("firstfile_fails_without_disc", (u32)bios_firstfile("cdrom:\\BIG.TXT;1", &e), 0);
}

/* firstfile names a file's first sector: past the volume descriptors at
   16 and 17, and BIG.TXT's 30 sectors do not overlap MAP.TXT's one. */
static void first_file(void) {
  DirEntry map, big;
  check_true("firstfile_found", bios_firstfile("cdrom:\\DATA\\LEVEL1\\MAP.TXT;1", &map) == &map);
  check_eq("firstfile_size", (u32)map.size, 6);
  check_true("firstfile_name", same_text(map.name, "MAP.TXT;1"));
  check_true("firstfile_any_case", bios_firstfile("cdrom:big.txt", &big) == &big && big.size == (s32)BIG_SIZE);
  check_true("firstfile_sectors", map.head >= 18 && big.head >= 18 &&
                                      (map.head < big.head || map.head >= big.head + 30));
  check_eq("firstfile_missing", (u32)bios_firstfile("cdrom:\\DATA\\NOPE.TXT;1", &map), 0);
  check_eq("firstfile_directory", (u32)bios_firstfile("cdrom:\\DATA", &map), 0);
  /* A nested directory's files one by one; directories are not listed. */
  check_true("nested_listing", bios_firstfile("cdrom:\\DATA\\LEVEL1\\*", &map) == &map &&
                                   same_text(map.name, "MAP.TXT;1") && map.size == 6 && bios_nextfile(&map) == 0);
  check_eq("directories_not_listed", (u32)bios_firstfile("cdrom:\\DATA\\*", &map), 0);
}

int main(void) {
  int fd = bios_open("cdrom:\\DATA\\LEVEL1\\MAP.TXT;1", 1);
  if (fd < 0 && bios_open("cdrom:\\BIG.TXT;1", 1) < 0) {
    without_disc();
    return 0;
  }
  check_true("nested_open", fd >= 0);
  check_eq("nested_read_stops_at_size", (u32)bios_read(fd, s_buf, 16), 6);
  check_true("nested_content", s_buf[0] == 'e' && s_buf[4] == 'r' && s_buf[5] == '\n');
  check_eq("close_gives_fd", (u32)bios_close(fd), (u32)fd);
  check_eq("close_twice_fails", (u32)bios_close(fd), 0xFFFFFFFFu);
  first_file();

  fd = bios_open("cdrom:data\\level1\\map.txt", 1);
  check_true("any_case_no_version", fd >= 0);
  bios_close(fd);
  check_eq("missing_file", (u32)bios_open("cdrom:\\DATA\\NOPE.TXT;1", 1), 0xFFFFFFFFu);
  check_eq("directory_is_no_file", (u32)bios_open("cdrom:\\DATA", 1), 0xFFFFFFFFu);
  check_eq("file_is_no_directory", (u32)bios_open("cdrom:\\BIG.TXT\\X", 1), 0xFFFFFFFFu);
  check_eq("other_device", (u32)bios_open("bu00:\\BIG.TXT", 1), 0xFFFFFFFFu);
  check_eq("no_writing", (u32)bios_open("cdrom:\\BIG.TXT;1", 2), 0xFFFFFFFFu);

  fd = bios_open("cdrom:\\BIG.TXT;1", 1);
  check_eq("size_from_seek_end", (u32)bios_lseek(fd, 0, 2), BIG_SIZE);
  check_eq("seek_start", (u32)bios_lseek(fd, 12345, 0), 12345);
  check_eq("unaligned_span_count", (u32)bios_read(fd, s_buf + 1, 3000), 3000);
  check_true("unaligned_span_bytes", big_matches(s_buf + 1, 12345, 3000));
  check_eq("seek_current", (u32)bios_lseek(fd, 4096 - 15345, 1), 4096);
  check_eq("whole_sectors_count", (u32)bios_read(fd, s_buf, 8192), 8192);
  check_true("whole_sectors_bytes", big_matches(s_buf, 4096, 8192));
  bios_lseek(fd, BIG_SIZE - 10, 0);
  check_eq("short_read_at_end", (u32)bios_read(fd, s_buf, 100), 10);
  check_true("short_read_bytes", big_matches(s_buf, BIG_SIZE - 10, 10));
  check_eq("read_past_end", (u32)bios_read(fd, s_buf, 100), 0);
  check_eq("seek_before_start", (u32)bios_lseek(fd, -1, 0), 0xFFFFFFFFu);

  /* The kernel keeps four open files. */
  int more[4];
  for (int i = 0; i < 4; i++) more[i] = bios_open("cdrom:\\BIG.TXT;1", 1);
  check_true("three_more_open", more[0] >= 0 && more[1] >= 0 && more[2] >= 0);
  check_eq("fifth_open_fails", (u32)more[3], 0xFFFFFFFFu);
  for (int i = 0; i < 3; i++) bios_close(more[i]);
  bios_close(fd);
  return 0;
}
