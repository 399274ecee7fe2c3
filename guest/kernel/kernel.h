/* Our kernel's records, in the memory formats the console's kernel uses. */
#ifndef GUEST_KERNEL_KERNEL_H
#define GUEST_KERNEL_KERNEL_H

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;
typedef int s32;

#define MMIO32(a) (*(volatile u32 *)(a))
#define MMIO8(a) (*(volatile u8 *)(a))
#define I_STAT 0x1F801070u
#define I_MASK 0x1F801074u
#define TTY_PORT 0x1F802023u /* DUART channel A transmit: the debug TTY */

/* Thread control block, 192 bytes. */
typedef struct Tcb {
  u32 status; /* 0x1000 free, 0x4000 in use */
  u32 mode;
  u32 r[32];  /* 0x08 + 4 r */
  u32 epc;    /* 0x88 resume address */
  u32 hi, lo; /* 0x8C, 0x90 */
  u32 sr;     /* 0x94 (stored with the mode stack pushed) */
  u32 cause;  /* 0x98 */
  u32 unused[9];
} Tcb;

typedef struct Pcb {
  Tcb *current;
} Pcb;

/* Event control block, 28 bytes. */
typedef struct Evcb {
  u32 ev_class;
  u32 status; /* 0 free, 0x1000 disabled, 0x2000 enabled/busy, 0x4000 ready */
  u32 spec;
  u32 mode;   /* 0x1000 call func, 0x2000 mark ready */
  void (*func)(void);
  u32 unused[2];
} Evcb;

/* Interrupt chain element. */
typedef struct IntElem {
  struct IntElem *next;
  void (*second)(void);
  int (*first)(void);
  u32 zero;
} IntElem;

#define KERNEL_TCBS 4
#define KERNEL_EVCBS 16
#define TCB_FREE 0x1000u
#define TCB_USED 0x4000u
#define EV_FREE 0u
#define EV_DISABLED 0x1000u
#define EV_BUSY 0x2000u
#define EV_READY 0x4000u
#define EV_MODE_CALL 0x1000u
#define EV_MODE_MARK 0x2000u

/* Words of the table of tables at 0x100. */
#define KT_EXCB 0x100u
#define KT_PCB 0x108u
#define KT_TCB 0x110u
#define KT_EVCB 0x120u
#define KWORD(a) (*(volatile u32 *)(0x80000000u | (a)))

extern Pcb k_pcb;
extern Tcb k_tcbs[KERNEL_TCBS];
extern Evcb k_evcbs[KERNEL_EVCBS];

/* tty.c */
void k_putchar(int c);
void k_puts(const char *s);
int k_printf(const char *fmt, ...);
/* events.c */
u32 k_open_event(u32 ev_class, u32 spec, u32 mode, void (*func)(void));
int k_close_event(u32 h);
int k_enable_event(u32 h);
int k_disable_event(u32 h);
int k_test_event(u32 h);
int k_wait_event(u32 h);
int k_deliver_event(u32 ev_class, u32 spec);
void k_undeliver_event(u32 ev_class, u32 spec);
int k_enq_int(int prio, IntElem *e);
int k_deq_int(int prio, IntElem *e);
u32 k_change_clear_rcnt(u32 t, u32 flag);
u32 k_set_irq_auto_ack(u32 irq, u32 flag);
void kernel_exception(Tcb *t);
void events_init(void);
/* threads.c */
u32 k_open_thread(u32 pc, u32 sp, u32 gp);
int k_close_thread(u32 h);
void threads_init(void);
/* exception.S */
void exception_entry(void);
void a0_dispatch(void);
void b0_dispatch(void);
void c0_dispatch(void);
int k_change_thread(u32 h);
void k_event_call(void (*handler)(void));
void k_return_from_exception(void);
/* A file found on the disc. */
typedef struct IsoFile {
  u32 lba, size, is_dir;
} IsoFile;

/* cdrom.c */
int cd_init(void);
int cd_present(void);
/* 0 when all sectors arrived, -1 on a controller error or no disc. */
int cd_read_sectors(u32 lba, u32 count, void *dst);
/* iso9660.c: 1 found, 0 not there, -1 no readable volume */
int iso_find(const char *path, IsoFile *out);
/* The directory of the first `len` characters of `path` (the root for 0). */
int iso_find_dir(const char *path, u32 len, IsoFile *out);
/* A walk over one directory's records (without "." and ".."). */
typedef struct IsoDirWalk {
  IsoFile dir;
  u32 sector, at;
} IsoDirWalk;
void iso_walk_begin(IsoDirWalk *w, const IsoFile *dir);
/* The walk's next record whose identifier matches the pattern ('?' any one
   character, '*' the rest; without ";version" any version): 1 with the file
   and, when `id` is given, the identifier in upper case; 0 at the end of the
   directory, -1 when a sector cannot be read. */
int iso_walk_next(IsoDirWalk *w, const char *pattern, u32 pattern_len, IsoFile *file, char *id, u32 id_cap);
/* files.c */
const char *k_cdrom_path(const char *name);
int k_open(const char *name, u32 mode);
int k_lseek(int fd, s32 offset, int whence);
int k_read(int fd, void *dst, u32 len);
int k_close(int fd);
typedef struct KDirEntry {
  char name[20];
  s32 attr;
  s32 size;
  struct KDirEntry *next;
  s32 head; /* first sector */
  char system[4];
} KDirEntry;
KDirEntry *k_firstfile(const char *name, KDirEntry *out);
KDirEntry *k_nextfile(KDirEntry *out);
/* boot.c */
u32 k_load_test(const char *name, u32 *hdr);
int k_load(const char *name, u32 *hdr);
int k_load_exec(const char *name, u32 stack_base, u32 stack_offset);
int boot_disc(void);
void boot_shell(void);
/* kernel_main.c */
#define RAM_BYTES 0x00200000u
#define SCRATCH_BASE 0x1F800000u
#define SCRATCH_BYTES 0x400u
u32 k_ram_room(const void *p);
/* n, or less so that [p, p + n) stays in guest RAM or scratchpad. */
u32 k_ram_clip(const void *p, u32 n);
void k_system_error(void);
int k_exec(u32 *hdr, u32 a0, u32 a1);
void *k_memcpy(void *d, const void *s, u32 n);
void *k_memset(void *d, int v, u32 n);
/* strings.c */
char *k_strcpy(char *d, const char *s);
char *k_strncpy(char *d, const char *s, u32 n);
u32 k_strlen(const char *s);
char *k_strcat(char *d, const char *s);
char *k_strncat(char *d, const char *s, u32 n);
int k_strcmp(const char *a, const char *b);
int k_strncmp(const char *a, const char *b, u32 n);
void k_qsort(void *base, u32 count, u32 size, int (*cmp)(const void *, const void *));
/* pad.c */
int k_init_pad(u8 *buf1, u32 size1, u8 *buf2, u32 size2);
int k_start_pad(void);
void k_stop_pad(void);
int k_init_and_start_pad(u32 type, u32 *button_dest, u32 unused1, u32 unused2);
void pad_vblank(void);
/* setjmp.S */
int k_setjmp(u32 *buf);
void k_longjmp(u32 *buf, int value);

#endif
