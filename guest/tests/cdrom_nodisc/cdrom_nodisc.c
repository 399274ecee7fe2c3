/* The CD-ROM controller with no disc in the drive, driven through its four
   ports as a game's CD library does: index register, parameter FIFO,
   command, interrupt flag and acknowledge, response FIFO. Expected bytes
   follow the public controller documentation: every command answers INT3
   first; errors answer INT5 with stat | 1; an empty drive reports the shell
   bit (0x10); a command written while an interrupt waits runs only after the
   acknowledge; the interrupt line (I_STAT bit 2) rises a little after the
   flag, never before it. */
#include "psx.h"

#define CD_INDEX 0x1F801800u
#define CD_CMD 0x1F801801u
#define CD_PARAM 0x1F801802u
#define CD_FLAG 0x1F801803u
#define IRQ_CDROM (1u << 2)

static void cd_index(u8 i) {
  MMIO8(CD_INDEX) = i;
}

static void cd_command(u8 cmd, const u8 *params, int n) {
  cd_index(0);
  for (int i = 0; i < n; i++) MMIO8(CD_PARAM) = params[i];
  MMIO8(CD_CMD) = cmd;
}

static u32 cd_flag(void) {
  cd_index(1);
  return MMIO8(CD_FLAG) & 0x1Fu;
}

static void cd_ack(void) {
  cd_index(1);
  MMIO8(CD_FLAG) = 0x1F;
  MMIO32(I_STAT) = ~IRQ_CDROM;
}

/* The response bytes, packed big-endian into one word (at most 4 bytes). */
static u32 cd_response(int *count) {
  u32 v = 0;
  int n = 0;
  while ((MMIO8(CD_INDEX) & 0x20) && n < 16) {
    v = v << 8 | MMIO8(CD_CMD);
    n++;
  }
  *count = n;
  return v;
}

/* Waits (bounded) for a flag; returns it. */
static u32 cd_wait_flag(void) {
  for (int i = 0; i < 200000; i++)
    if (cd_flag()) return cd_flag();
  return 0;
}

static int line_raised(void) {
  for (int i = 0; i < 100000; i++)
    if (MMIO32(I_STAT) & IRQ_CDROM) return 1;
  return 0;
}

static void expect_reply(const char *name, u32 type, u32 bytes, int count) {
  int n = 0;
  check_eq(name, cd_flag(), type);
  check_eq(name, cd_response(&n), bytes);
  check_eq(name, (u32)n, (u32)count);
  cd_ack();
}

int main(void) {
  MMIO32(I_STAT) = ~IRQ_CDROM;
  cd_index(1);
  MMIO8(CD_PARAM) = 0x1F; /* enable every interrupt type */
  cd_index(0);
  check_eq("enable_readback", MMIO8(CD_FLAG), 0x1F);
  check_eq("fifo_empty_and_ready", MMIO8(CD_INDEX) & 0x18u, 0x18u);

  /* Getstat: the flag at once, the interrupt line a little later. */
  cd_command(0x01, 0, 0);
  check_eq("getstat_flag_at_once", cd_flag(), 3);
  check_eq("getstat_line_not_yet", MMIO32(I_STAT) & IRQ_CDROM, 0);
  check_true("getstat_line_rises", line_raised());
  expect_reply("getstat", 3, 0x10, 1);

  /* A command written while INT3 waits is held (busy bit) and runs after the acknowledge. */
  cd_command(0x01, 0, 0);
  static const u8 test20[1] = {0x20};
  cd_command(0x19, test20, 1);
  check_eq("held_busy", MMIO8(CD_INDEX) & 0x80u, 0x80u);
  int n = 0;
  check_eq("held_first_reply", cd_response(&n), 0x10);
  cd_ack();
  check_eq("held_released", MMIO8(CD_INDEX) & 0x80u, 0);
  expect_reply("test_20h_version", 3, 0x940919C0u, 4);

  cd_command(0x13, 0, 0);
  expect_reply("gettn_no_disc", 3, 0x100101u, 3);
  cd_command(0x00, 0, 0);
  expect_reply("invalid_command", 5, 0x11, 1);
  cd_command(0x06, 0, 0);
  expect_reply("readn_no_disc", 5, 0x11, 1);
  static const u8 one[1] = {0x01};
  cd_command(0x14, one, 1);
  expect_reply("gettd_no_disc", 5, 0x1180, 2);

  /* GetID: INT3 first, then the second response reports the missing disc. */
  cd_command(0x1A, 0, 0);
  expect_reply("getid_first", 3, 0x10, 1);
  check_eq("getid_second_flag", cd_wait_flag(), 5);
  expect_reply("getid_no_disc", 5, 0x1880, 2);
  return 0;
}
