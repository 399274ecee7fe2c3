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

void tty_puts(const char *s);          /* no newline added */
void tty_hex(u32 value);               /* eight upper-case digits */
void tty_dec(s32 value);
/* Reports "PASS name" or "FAIL name got=... want=..." and counts failures. */
void check_eq(const char *name, u32 got, u32 want);
void check_true(const char *name, int cond);
int test_failures(void);

#endif
