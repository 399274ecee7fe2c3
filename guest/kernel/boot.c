/* Booting a disc: SYSTEM.CNF in the root names the boot executable, its
   argument (copied to 0x180) and the stack; without SYSTEM.CNF the disc's
   PSX.EXE boots. boot_disc gives 0 when there is no boot disc (no disc, or
   neither file), -1 when the disc's boot executable cannot be started. LoadTest, Load and LoadExec, A(41h), A(42h) and A(51h),
   read a PS-X EXE from the disc; a header whose ranges leave user RAM is
   refused before anything is written. */
#include "kernel.h"

#define RAM_USER_LO 0x00010000u
#define RAM_END 0x00200000u
#define DEFAULT_STACK 0x801FFF00u
#define BOOT_ARG 0x80000180u

static u8 s_head[2048] __attribute__((aligned(4)));

static int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

/* [addr, addr + size) lies in user RAM (any segment). */
static int in_user_ram(u32 addr, u32 size) {
  const u32 p = addr & 0x1FFFFFFFu;
  return p >= RAM_USER_LO && p < RAM_END && size <= RAM_END - p;
}

/* Opens a boot file and checks its header; copies header words 10h-4Bh to
   hdr. 0 with a message when it cannot be booted. */
static int open_exe(const char *name, u32 *hdr, int *fd_out) {
  const int fd = k_open(name, 1);
  if (fd < 0) {
    k_printf("kernel: boot file %s not found on the disc\n", name);
    return 0;
  }
  const int got = k_read(fd, s_head, 2048);
  static const char magic[8] = "PS-X EXE";
  int ok = got == 2048;
  for (int i = 0; ok && i < 8; i++) ok = s_head[i] == (u8)magic[i];
  if (!ok) {
    k_printf("kernel: %s is not a PS-X EXE\n", name);
    k_close(fd);
    return 0;
  }
  k_memcpy(hdr, s_head + 0x10, 0x3C);
  const u32 file_size = (u32)k_lseek(fd, 0, 2);
  k_lseek(fd, 2048, 0);
  /* Exec clears the BSS word by word: it must be whole words. */
  const int bss_ok = !hdr[7] || (in_user_ram(hdr[6], hdr[7]) && ((hdr[6] | hdr[7]) & 3u) == 0);
  if (!in_user_ram(hdr[2], hdr[3]) || hdr[3] > file_size - 2048 || !bss_ok) {
    k_printf("kernel: %s: its text or BSS lies outside user RAM, past the end of the file or off word bounds\n", name);
    k_close(fd);
    return 0;
  }
  *fd_out = fd;
  return 1;
}

u32 k_load_test(const char *name, u32 *hdr) {
  int fd;
  if (!open_exe(name, hdr, &fd)) return 0;
  k_close(fd);
  return hdr[0];
}

int k_load(const char *name, u32 *hdr) {
  int fd;
  if (!open_exe(name, hdr, &fd)) return 0;
  const int got = k_read(fd, (void *)(hdr[2] | 0x80000000u), hdr[3]);
  k_close(fd);
  if (got != (int)hdr[3]) {
    k_printf("kernel: %s: reading its text failed after %d of %u bytes\n", name, got < 0 ? 0 : got, hdr[3]);
    return 0;
  }
  return 1;
}

int k_load_exec(const char *name, u32 stack_base, u32 stack_offset) {
  static u32 hdr[15];
  if (!k_load(name, hdr)) return 0;
  hdr[8] = stack_base;
  hdr[9] = stack_offset;
  return k_exec(hdr, 1, 0);
}

static const char *skip_blanks(const char *s) {
  while (*s == ' ' || *s == '\t') s++;
  return s;
}

static u32 parse_hex(const char *s) {
  u32 v = 0;
  for (;; s++) {
    const int c = upper(*s);
    if (c >= '0' && c <= '9')
      v = v << 4 | (u32)(c - '0');
    else if (c >= 'A' && c <= 'F')
      v = v << 4 | (u32)(c - 'A' + 10);
    else
      return v;
  }
}

/* The value after "KEY =" on a line of the file, or 0. */
static const char *value_of(const char *text, const char *key) {
  for (const char *line = text; *line;) {
    const char *p = skip_blanks(line);
    int i = 0;
    while (key[i] && upper(p[i]) == key[i]) i++;
    if (!key[i]) {
      const char *v = skip_blanks(p + i);
      if (*v == '=') return skip_blanks(v + 1);
    }
    while (*line && *line != '\n') line++;
    if (*line) line++;
  }
  return 0;
}

typedef struct BootConfig {
  char boot[64];
  u32 stack;
} BootConfig;

/* Reads SYSTEM.CNF: 1 when found and it names a boot file, 0 when the disc
   has none, -1 when it is unusable. */
static int read_system_cnf(BootConfig *cfg) {
  const int fd = k_open("cdrom:\\SYSTEM.CNF;1", 1);
  if (fd < 0) return 0;
  static char text[2049];
  const int n = k_read(fd, text, 2048);
  k_close(fd);
  if (n <= 0) return -1;
  text[n] = 0;
  const char *boot = value_of(text, "BOOT");
  if (!boot) {
    k_puts("kernel: SYSTEM.CNF has no BOOT line\n");
    return -1;
  }
  u32 len = 0;
  while (boot[len] && boot[len] != ' ' && boot[len] != '\t' && boot[len] != '\r' && boot[len] != '\n') len++;
  if (len == 0 || len >= sizeof cfg->boot) {
    k_puts("kernel: SYSTEM.CNF BOOT names no usable file\n");
    return -1;
  }
  for (u32 i = 0; i < len; i++) cfg->boot[i] = (char)upper(boot[i]);
  cfg->boot[len] = 0;
  /* The rest of the BOOT line is the program's argument. */
  const char *arg = skip_blanks(boot + len);
  char *dst = (char *)BOOT_ARG;
  u32 a = 0;
  while (a < 127 && arg[a] && arg[a] != '\r' && arg[a] != '\n') {
    dst[a] = arg[a];
    a++;
  }
  dst[a] = 0;
  const char *stack = value_of(text, "STACK");
  cfg->stack = stack ? parse_hex(stack) : DEFAULT_STACK;
  const char *tcb = value_of(text, "TCB");
  if (tcb && parse_hex(tcb) > KERNEL_TCBS) k_printf("kernel: SYSTEM.CNF asks for %u threads, this kernel has %d\n", parse_hex(tcb), KERNEL_TCBS);
  const char *event = value_of(text, "EVENT");
  if (event && parse_hex(event) > KERNEL_EVCBS)
    k_printf("kernel: SYSTEM.CNF asks for %u events, this kernel has %d\n", parse_hex(event), KERNEL_EVCBS);
  return 1;
}

/* The boot shell: the console's start-up intro, here one line. A leaf that
   touches no memory, so skipping it changes nothing else. */
__attribute__((noinline)) void boot_shell(void) {
  static const char intro[] = "kernel: boot shell\n";
  for (const char *c = intro; *c; c++) MMIO8(TTY_PORT) = (u8)*c;
}

__attribute__((noinline)) int boot_disc(void) {
  boot_shell();
  if (!cd_init()) return 0;
  BootConfig cfg;
  const int cnf = read_system_cnf(&cfg);
  if (cnf < 0) return -1;
  if (cnf == 0) {
    k_puts("kernel: no SYSTEM.CNF on the disc, looking for PSX.EXE\n");
    k_memcpy(cfg.boot, "CDROM:PSX.EXE;1", 16);
    cfg.stack = DEFAULT_STACK;
    /* Neither file: no boot disc, which is no failure. */
    const int fd = k_open(cfg.boot, 1);
    if (fd < 0) {
      k_printf("kernel: boot file %s not found on the disc\n", cfg.boot);
      return 0;
    }
    k_close(fd);
  }
  if (!in_user_ram(cfg.stack - 4, 4)) {
    k_printf("kernel: SYSTEM.CNF STACK %x is not in user RAM\n", cfg.stack);
    return -1;
  }
  k_printf("kernel: booting %s\n", cfg.boot);
  return k_load_exec(cfg.boot, cfg.stack, 0) ? 1 : -1;
}
