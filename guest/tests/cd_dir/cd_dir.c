/* The kernel's firstfile and nextfile: the files of a directory one by one,
   named by a pattern with '?' (any one character) and '*' (the rest of the
   name). Without a disc both fail.
   With the demo disc's files (its SYSTEM.CNF left out, so the kernel starts
   this embedded program), the root holds, in the disc writer's sorted order:
   EFFECT.VAG, MOVIE.BIN, MOVIE.XA (an XA file, whole 2,048-byte sectors
   counted), OVERLAY.EXE and SLUS_007.43, each version 1, and no directory. */
#include "psx.h"

static const char *const k_root[] = {"EFFECT.VAG;1", "MOVIE.BIN;1", "MOVIE.XA;1", "OVERLAY.EXE;1", "SLUS_007.43;1"};
#define ROOT_FILES 5

static int same_text(const char *a, const char *b) {
  while (*a && *a == *b) a++, b++;
  return *a == *b;
}

/* The names a search yields, compared with `want` (`n` of them), then its
   end. */
static int search_gives(const char *pattern, const char *const *want, int n) {
  DirEntry e;
  DirEntry *got = bios_firstfile(pattern, &e);
  for (int i = 0; i < n; i++) {
    if (got != &e || !same_text(e.name, want[i])) return 0;
    got = bios_nextfile(&e);
  }
  return got == 0 && bios_nextfile(&e) == 0;
}

static void without_disc(void) {
  DirEntry e;
  check_eq("firstfile_fails_without_disc", (u32)bios_firstfile("cdrom:\\*", &e), 0);
  check_eq("nextfile_fails_without_disc", (u32)bios_nextfile(&e), 0);
}

static void listing(void) {
  DirEntry e, exe = {{0}, 0, 0, 0, -1, {0}};
  int n = 0, ok = 1;
  for (DirEntry *d = bios_firstfile("cdrom:\\*", &e); d; d = bios_nextfile(&e), n++) {
    tty_puts("file ");
    tty_puts(e.name);
    tty_puts(" ");
    tty_dec(e.size);
    tty_puts("\n");
    ok = ok && d == &e && n < ROOT_FILES && same_text(e.name, k_root[n]) && e.head >= 18 && e.size > 0;
    if (n == 2) ok = ok && e.size % 2048 == 0;
    if (n == 4) exe = e;
  }
  check_true("root_listing", ok && n == ROOT_FILES);
  check_eq("nextfile_after_the_end", (u32)bios_nextfile(&e), 0);
  check_true("listing_head_is_the_files", bios_firstfile("cdrom:\\SLUS_007.43;1", &e) == &e &&
                                              e.head == exe.head && e.size == exe.size && bios_nextfile(&e) == 0);
}

static void patterns(void) {
  check_true("star_takes_the_rest", search_gives("cdrom:\\MOVIE.*", k_root + 1, 2));
  check_true("question_any_one", search_gives("cdrom:movie.?a", k_root + 2, 1));
  check_true("question_in_the_middle", search_gives("cdrom:\\S?US_007.43;1", k_root + 4, 1));
  check_true("no_one_letter_names", search_gives("cdrom:\\?", k_root, 0));
  check_true("no_such_directory", search_gives("cdrom:\\NOPE\\*", k_root, 0));
  check_true("no_pattern", search_gives("cdrom:\\", k_root, 0));
  /* A new firstfile replaces the search before it. */
  DirEntry e;
  bios_firstfile("cdrom:\\*", &e);
  check_true("new_search_replaces", bios_firstfile("cdrom:\\OVERLAY.*", &e) == &e && bios_nextfile(&e) == 0);
  /* A failed firstfile ends the search before it. */
  bios_firstfile("cdrom:\\*", &e);
  check_true("failed_search_ends", bios_firstfile("cdrom:\\NOPE.*", &e) == 0 && bios_nextfile(&e) == 0);
}

int main(void) {
  DirEntry e;
  if (!bios_firstfile("cdrom:\\*", &e)) {
    without_disc();
    return 0;
  }
  listing();
  patterns();
  return 0;
}
