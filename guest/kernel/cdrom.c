/* The kernel's CD-ROM driver: commands through the controller's four ports,
   polled (the boot path runs with the CD interrupt masked), and data sectors
   read with ReadN at double speed through DMA channel 3. Sectors come whole
   from their header on (924h bytes), so each one's header is checked against
   the position asked for: a sector that never came off the disc (past the
   end of a cut-short image) does not pass as data. */
#include "kernel.h"

#define CD_HSTS 0x1F801800u /* read: status; write: bank select */
#define CD_REG1 0x1F801801u /* bank 0: command; read: response FIFO */
#define CD_REG2 0x1F801802u /* bank 0: parameter FIFO; bank 1: interrupt enable */
#define CD_REG3 0x1F801803u /* bank 0: request; bank 1: interrupt flag / acknowledge */
#define HSTS_RESULT 0x20u
#define HSTS_BUSY 0x80u

#define DMA3_MADR 0x1F8010B0u
#define DMA3_BCR 0x1F8010B4u
#define DMA3_CHCR 0x1F8010B8u
#define DMA_DPCR 0x1F8010F0u

#define CD_INT_DATA 1
#define CD_INT_COMPLETE 2
#define CD_INT_ACK 3
#define CD_INT_ERROR 5

/* Polls before a command counts as lost: far above the slowest second
   response (Init, spin-up, a long seek at about a second). */
#define CD_WAIT_POLLS 40000000
/* Looks at the interrupt line between two looks at the flag. */
#define CD_LINE_POLLS 1024
#define IRQ_CDROM 0x4u

static u8 s_resp[16];
static int s_resp_len;
static int s_present;
/* 80Ch bytes of a whole sector: header, subheader and data. The EDC and ECC
   after them are left in the controller (an image of 2048-byte sectors has
   none to give). */
#define SECTOR_WORDS 515

static u32 s_raw[SECTOR_WORDS];

static void bank(u32 b) { MMIO8(CD_HSTS) = (u8)b; }

static u8 bcd(u32 v) { return (u8)((v / 10) << 4 | (v % 10)); }

static void ack(void) {
  bank(1);
  MMIO8(CD_REG3) = 0x1F;
}

/* Waits for the next interrupt; returns its number with its response bytes
   in s_resp, acknowledged. 0 when none came. Between looks at the flag it
   waits on the controller's line in the interrupt status, which the bus
   answers without stepping the devices while nothing is due. */
static int wait_int(void) {
  for (int i = 0; i < CD_WAIT_POLLS / CD_LINE_POLLS; i++) {
    MMIO32(I_STAT) = ~IRQ_CDROM; /* an interrupt from here on latches the bit */
    bank(1);
    const u32 flag = MMIO8(CD_REG3) & 7u;
    if (!flag) {
      for (int k = 0; k < CD_LINE_POLLS && !(MMIO32(I_STAT) & IRQ_CDROM); k++) {
      }
      continue;
    }
    s_resp_len = 0;
    while ((MMIO8(CD_HSTS) & HSTS_RESULT) && s_resp_len < 16) s_resp[s_resp_len++] = MMIO8(CD_REG1);
    return (int)flag;
  }
  s_resp_len = 0;
  return 0;
}

static void send(u8 cmd, const u8 *params, int n) {
  for (int i = 0; i < CD_WAIT_POLLS && (MMIO8(CD_HSTS) & HSTS_BUSY); i++) {
  }
  bank(0);
  for (int i = 0; i < n; i++) MMIO8(CD_REG2) = params[i];
  MMIO8(CD_REG1) = cmd;
}

/* A command with only a first response: its interrupt number (3 = done). */
static int command(u8 cmd, const u8 *params, int n) {
  send(cmd, params, n);
  const int r = wait_int();
  ack();
  return r;
}

/* A command with a second response: INT3 then INT2, sector interrupts of a
   read still running in between dropped. 1 when both came. */
static int command2(u8 cmd, const u8 *params, int n) {
  send(cmd, params, n);
  int first = 0;
  for (;;) {
    const int r = wait_int();
    ack();
    if (r == CD_INT_DATA) continue;
    if (!first) {
      if (r != CD_INT_ACK) return 0;
      first = 1;
      continue;
    }
    return r == CD_INT_COMPLETE;
  }
}

int cd_init(void) {
  s_present = 0;
  ack();
  bank(1);
  MMIO8(CD_REG2) = 0x1F; /* every interrupt type raised in the flag register */
  MMIO8(CD_REG3) = 0x40; /* clear the parameter FIFO */
  if (!command2(0x0A, 0, 0)) return 0;     /* Init: motor on, mode 20h */
  if (command(0x0C, 0, 0) != CD_INT_ACK) return 0; /* Demute */
  if (!command2(0x1A, 0, 0)) return 0;     /* GetID: INT5 without a readable disc */
  s_present = 1;
  return 1;
}

int cd_present(void) { return s_present; }

/* Moves the sector waiting in the controller's buffer to s_raw by DMA. */
static void sector_to_ram(void) {
  bank(0);
  MMIO8(CD_REG3) = 0x80; /* BFRD: the sector into the data port */
  MMIO32(DMA_DPCR) |= 0x8000u;
  MMIO32(DMA3_MADR) = (u32)s_raw & 0x00FFFFFFu;
  MMIO32(DMA3_BCR) = 0x00010000u | SECTOR_WORDS;
  MMIO32(DMA3_CHCR) = 0x11000000u;
  for (int i = 0; i < CD_WAIT_POLLS && (MMIO32(DMA3_CHCR) & 0x01000000u); i++) {
  }
  bank(0);
  MMIO8(CD_REG3) = 0;
}

/* The user data of the sector in s_raw when its header names `pos`, else 0. */
static const u8 *sector_data(u32 pos) {
  const u8 *h = (const u8 *)s_raw;
  if (h[0] != bcd(pos / 4500) || h[1] != bcd(pos / 75 % 60) || h[2] != bcd(pos % 75)) return 0;
  if (h[3] == 2) return h + 12; /* Mode 2: after the subheader and its copy */
  if (h[3] == 1) return h + 4;
  return 0;
}

static void copy_sector(u8 *dst, const u8 *src) {
  if (((u32)dst & 3u) == 0) {
    u32 *d = (u32 *)dst;
    const u32 *s = (const u32 *)src;
    for (int i = 0; i < 512; i++) d[i] = s[i];
  } else {
    k_memcpy(dst, src, 2048);
  }
}

int cd_read_sectors(u32 lba, u32 count, void *dst) {
  if (!s_present) return -1;
  static const u8 mode[1] = {0xA0}; /* double speed, whole sectors from the header */
  if (command(0x0E, mode, 1) != CD_INT_ACK) return -1;
  const u32 pos = lba + 150;
  const u8 msf[3] = {bcd(pos / 4500), bcd(pos / 75 % 60), bcd(pos % 75)};
  if (command(0x02, msf, 3) != CD_INT_ACK) return -1;
  send(0x06, 0, 0); /* ReadN */
  int r = wait_int();
  ack();
  if (r != CD_INT_ACK) return -1;
  u8 *out = dst;
  int status = 0;
  for (u32 n = 0; n < count; n++) {
    r = wait_int();
    if (r != CD_INT_DATA) {
      ack();
      status = -1;
      break;
    }
    sector_to_ram();
    ack();
    const u8 *data = sector_data(pos + n);
    if (!data) {
      status = -1;
      break;
    }
    copy_sector(out, data);
    out += 2048;
  }
  command2(0x09, 0, 0); /* Pause */
  return status;
}
