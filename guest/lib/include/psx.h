/* Guest-side helpers shared by our MIPS programs: register access, kernel
   calls and test reporting over the kernel's TTY. */
#ifndef GUEST_PSX_H
#define GUEST_PSX_H

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;
typedef int s32;
typedef short s16;
typedef signed char s8;

#define MMIO32(a) (*(volatile u32 *)(a))
#define MMIO16(a) (*(volatile u16 *)(a))
#define MMIO8(a) (*(volatile u8 *)(a))

void bios_putchar(int c);
void bios_puts(const char *s);
int bios_printf(const char *fmt, ...);
void bios_deliver_event(u32 ev_class, u32 spec);
u32 bios_open_event(u32 ev_class, u32 spec, u32 mode, void (*func)(void));
int bios_close_event(u32 event);
int bios_wait_event(u32 event);
int bios_test_event(u32 event);
int bios_enable_event(u32 event);
int bios_disable_event(u32 event);
void bios_undeliver_event(u32 ev_class, u32 spec);
u32 bios_open_thread(u32 pc, u32 sp, u32 gp);
int bios_close_thread(u32 thread);
int bios_change_thread(u32 thread);
int bios_sys_enq_int_rp(int priority, void *element);
int bios_sys_deq_int_rp(int priority, void *element);
u32 bios_change_clear_rcnt(u32 counter, u32 flag);
/* Files of the "cdrom:" device: open (mode 1 = read) gives a descriptor or
   -1; lseek whence 0 start, 1 current, 2 end; read gives the byte count. */
int bios_open(const char *name, u32 mode);
int bios_lseek(int fd, s32 offset, int whence);
int bios_read(int fd, void *dst, u32 len);
int bios_close(int fd);
/* A file's directory entry: its name, size and first sector on the disc. */
typedef struct DirEntry {
  char name[20];
  s32 attr;
  s32 size;
  struct DirEntry *next;
  s32 head; /* first sector (LBA) */
  char system[4];
} DirEntry;
/* B(42h): fills `entry` for the first file of the "cdrom:" device whose
   name matches the path's last component ('?' any one character, '*' the
   rest of the name); entry, or 0 when there is no such file. */
DirEntry *bios_firstfile(const char *name, DirEntry *entry);
/* B(43h): the next file of the search firstfile began; 0 when none is left. */
DirEntry *bios_nextfile(DirEntry *entry);
int bios_enter_critical_section(void); /* SYS(01h): 1 when interrupts were enabled */
void bios_exit_critical_section(void); /* SYS(02h) */

#define I_STAT 0x1F801070u
#define I_MASK 0x1F801074u

static inline u32 cop0_read_sr(void) {
  u32 v;
  __asm__ volatile("mfc0 %0, $12\n\tnop" : "=r"(v));
  return v;
}
static inline u32 cop0_read_cause(void) {
  u32 v;
  __asm__ volatile("mfc0 %0, $13\n\tnop" : "=r"(v));
  return v;
}
static inline u32 cop0_read_epc(void) {
  u32 v;
  __asm__ volatile("mfc0 %0, $14\n\tnop" : "=r"(v));
  return v;
}

/* Spins until I_STAT bit 0 (VBlank) is set; 0 when it never comes. */
static inline int wait_vblank_flag(void) {
  for (u32 n = 0; n < 20000000u; n++)
    if (MMIO32(I_STAT) & 1u) return 1;
  return 0;
}

void tty_puts(const char *s);          /* no newline added */
void tty_hex(u32 value);               /* eight upper-case digits */
void tty_dec(s32 value);
/* Reports "PASS name" or "FAIL name got=... want=..." and counts failures. */
void check_eq(const char *name, u32 got, u32 want);
void check_true(const char *name, int cond);
int test_failures(void);

#endif
