/* Kernel initialisation and the boot shell: vectors, function tables, the
   table of tables, control blocks, then the disc's boot executable or, when
   there is no boot disc, the program embedded in expansion region 1 (a raw
   PS-X EXE at 0x1F400000), if any. A boot disc whose executable cannot be
   started ends in SystemError. */
#include "kernel.h"

#define EMBEDDED_EXE 0xBF400000u /* expansion region 1, where a build maps its program */

static int k_nothing(void) { return 0; }
static void k_flush_cache(void) {}
static void *k_get_b0_table(void);
static void *k_get_c0_table(void);

void *k_b0_table[0x60];
void *k_c0_table[0x20];

static void set_sr(u32 v) { __asm__ volatile("mtc0 %0, $12\n\tnop" : : "r"(v)); }

void k_system_error(void) {
  k_puts("kernel: SystemError\n");
  for (;;) __asm__ volatile("break 0x101");
}

/* The bytes of guest RAM or scratchpad from p to the end of its region; 0
   when p lies in neither. Every write through a caller's pointer stays in. */
u32 k_ram_room(const void *p) {
  const u32 a = (u32)p, seg = a >> 29, phys = a & 0x1FFFFFFFu;
  if (seg != 0 && seg != 4 && seg != 5) return 0;
  if (phys < RAM_BYTES) return RAM_BYTES - phys;
  if (seg != 5 && phys >= SCRATCH_BASE && phys < SCRATCH_BASE + SCRATCH_BYTES) return SCRATCH_BASE + SCRATCH_BYTES - phys;
  return 0;
}

u32 k_ram_clip(const void *p, u32 n) {
  const u32 room = k_ram_room(p);
  return n < room ? n : room;
}

void *k_memcpy(void *d, const void *s, u32 n) {
  n = k_ram_clip(d, n);
  u8 *dp = d;
  const u8 *sp = s;
  while (n--) *dp++ = *sp++;
  return d;
}

void *k_memset(void *d, int v, u32 n) {
  n = k_ram_clip(d, n);
  u8 *dp = d;
  while (n--) *dp++ = (u8)v;
  return d;
}

static void *k_get_b0_table(void) { return k_b0_table; }
static void *k_get_c0_table(void) { return k_c0_table; }

typedef struct TableEntry {
  u16 table, index;
  void *fn;
} TableEntry;

static const TableEntry k_functions[] = {
    {0xA, 0x00, k_open},            {0xA, 0x01, k_lseek},         {0xA, 0x02, k_read},
    {0xA, 0x04, k_close},           {0xA, 0x13, k_setjmp},        {0xA, 0x14, k_longjmp},
    {0xA, 0x15, k_strcat},          {0xA, 0x16, k_strncat},       {0xA, 0x17, k_strcmp},
    {0xA, 0x18, k_strncmp},         {0xA, 0x19, k_strcpy},        {0xA, 0x1A, k_strncpy},
    {0xA, 0x1B, k_strlen},          {0xA, 0x31, k_qsort},         {0xA, 0x2A, k_memcpy},          {0xA, 0x2B, k_memset},        {0xA, 0x3C, k_putchar},
    {0xA, 0x3E, k_puts},            {0xA, 0x3F, k_printf},        {0xA, 0x40, k_system_error},
    {0xA, 0x41, k_load_test},       {0xA, 0x42, k_load},          {0xA, 0x43, k_exec},
    {0xA, 0x44, k_flush_cache},     {0xA, 0x51, k_load_exec},     {0xA, 0x54, cd_init},
    {0xA, 0x71, cd_init},   {0xA, 0xA1, k_system_error},
    {0xB, 0x07, k_deliver_event},   {0xB, 0x08, k_open_event},    {0xB, 0x09, k_close_event},
    {0xB, 0x0A, k_wait_event},      {0xB, 0x0B, k_test_event},    {0xB, 0x0C, k_enable_event},
    {0xB, 0x0D, k_disable_event},   {0xB, 0x0E, k_open_thread},   {0xB, 0x0F, k_close_thread},
    {0xB, 0x10, k_change_thread},   {0xB, 0x12, k_init_pad},      {0xB, 0x13, k_start_pad},
    {0xB, 0x14, k_stop_pad},        {0xB, 0x15, k_init_and_start_pad},   {0xB, 0x17, k_return_from_exception},
    {0xB, 0x20, k_undeliver_event}, {0xB, 0x32, k_open},          {0xB, 0x33, k_lseek},
    {0xB, 0x34, k_read},            {0xB, 0x36, k_close},           {0xB, 0x42, k_firstfile}, {0xB, 0x43, k_nextfile}, {0xB, 0x3D, k_putchar},       {0xB, 0x3F, k_puts},
    {0xB, 0x56, k_get_c0_table},    {0xB, 0x57, k_get_b0_table},  {0xC, 0x02, k_enq_int},
    {0xC, 0x03, k_deq_int},         {0xC, 0x0A, k_change_clear_rcnt}, {0xC, 0x0D, k_set_irq_auto_ack},
};

/* lui t0, hi(fn); addiu t0, t0, lo(fn); jr t0; nop */
static void write_stub(u32 at, void (*fn)(void), u32 reg) {
  const u32 a = (u32)fn;
  const u32 hi = (a + 0x8000u) >> 16;
  volatile u32 *w = (volatile u32 *)(0x80000000u | at);
  w[0] = 0x3C000000u | (reg << 16) | hi;
  w[1] = 0x24000000u | (reg << 21) | (reg << 16) | (a & 0xFFFFu);
  w[2] = 0x00000008u | (reg << 21);
  w[3] = 0;
}

static void tables_init(void) {
  void **a0 = (void **)0x80000200u;
  for (int i = 0; i < 0xC0; i++) a0[i] = k_nothing;
  for (int i = 0; i < 0x60; i++) k_b0_table[i] = k_nothing;
  for (int i = 0; i < 0x20; i++) k_c0_table[i] = k_nothing;
  for (u32 i = 0; i < sizeof k_functions / sizeof k_functions[0]; i++) {
    const TableEntry *e = &k_functions[i];
    void **t = e->table == 0xA ? a0 : e->table == 0xB ? k_b0_table : k_c0_table;
    t[e->index] = e->fn;
  }
  write_stub(0x80, exception_entry, 26);
  write_stub(0xA0, a0_dispatch, 8);
  write_stub(0xB0, b0_dispatch, 8);
  write_stub(0xC0, c0_dispatch, 8);
  KWORD(KT_EXCB) = 0;
  KWORD(KT_EXCB + 4) = 0;
  KWORD(KT_PCB) = (u32)&k_pcb;
  KWORD(KT_PCB + 4) = sizeof(Pcb);
  KWORD(KT_TCB) = (u32)k_tcbs;
  KWORD(KT_TCB + 4) = sizeof k_tcbs;
  KWORD(KT_EVCB) = (u32)k_evcbs;
  KWORD(KT_EVCB + 4) = sizeof k_evcbs;
  KWORD(0x60) = 2; /* RAM size in MiB */
}

/* Copies the embedded program into RAM and runs it; 0 when there is none. */
__attribute__((noinline)) int boot_embedded(void) {
  static const char magic[8] = "PS-X EXE";
  for (int i = 0; i < 8; i++)
    if (MMIO8(EMBEDDED_EXE + i) != (u8)magic[i]) return 0;
  /* Exec keeps the caller's registers in the header: kernel memory, out of
     the program's reach. */
  static u32 hdr[15];
  for (int i = 0; i < 15; i++) hdr[i] = MMIO32(EMBEDDED_EXE + 0x10 + 4 * i);
  volatile u32 *dst = (volatile u32 *)hdr[2];
  for (u32 o = 0; o < hdr[3]; o += 4) *dst++ = MMIO32(EMBEDDED_EXE + 0x800 + o);
  k_exec(hdr, 1, 0);
  return 1;
}

/* A second build of the kernel is a distinct ROM image (its own CRC): the
   native BIOS module tests build a backend for it at run time. */
#ifdef KERNEL_SECOND_BUILD
#define KERNEL_BANNER "Morvathen open kernel 1.0 (second build)\n"
#else
#define KERNEL_BANNER "Morvathen open kernel 1.0\n"
#endif

void kernel_main(void) {
  set_sr(0x40000000u); /* kernel mode, interrupts off, RAM vectors */
  MMIO32(I_MASK) = 0;
  MMIO32(I_STAT) = 0;
  tables_init();
  events_init();
  threads_init();
  k_puts(KERNEL_BANNER);
  set_sr(0x40000401u);
  const int disc = boot_disc();
  if (disc < 0) {
    /* A disc was there to boot: running something else instead would hide it. */
    k_puts("kernel: the disc's boot executable could not be started\n");
    k_system_error();
  }
  if (!disc && !boot_embedded()) k_puts("kernel: no program in expansion region 1\n");
}
