/* The kernel's pad driver: InitPad B(12h) names a buffer per port, StartPad
   B(13h) and StopPad B(14h) turn the reads on and off, and B(15h) does
   InitPad and StartPad in one call. While started, every vertical blank
   polls both ports with the standard 42h request and writes the reply to the
   port's buffer: status 00h and the pad's ID, then its bytes (buttons active
   low), or status FFh alone when no pad answered.

   B(15h) is the older form: (type, button destination, unused, unused). It
   reads into buffers of its own and after every poll stores one word at the
   destination: FFFFFFFFh, then port 1's button bytes in bits 0-15 and port
   2's in bits 16-31 as the pad sent them (a cleared bit a pressed button); a
   port without a pad keeps FFFFh. Buffers and destination outside guest
   memory are never written. */
#include "kernel.h"

#define JOY_DATA 0x1F801040u
#define JOY_STAT 0x1F801044u
#define JOY_MODE 0x1F801048u
#define JOY_CTRL 0x1F80104Au
#define JOY_BAUD 0x1F80104Eu
#define ACK_POLLS 2000u /* far above the time a device takes to acknowledge */
#define REPLY_MAX 34

typedef struct PadPort {
  u8 *buf;
  u32 size;
} PadPort;

static PadPort s_ports[2];
static int s_started;
static u8 s_own_bufs[2][REPLY_MAX];
static u32 *s_button_dest;

#define MMIO16(a) (*(volatile u16 *)(a))

static void settle(void) {
  for (volatile int i = 0; i < 200; i++) {
  }
}

/* One byte each way; -1 when no reply came. Every byte but the last is
   acknowledged by the device. */
static int exchange(u8 out, int last) {
  for (u32 i = 0; i < ACK_POLLS && !(MMIO16(JOY_STAT) & 1u); i++) {
  }
  MMIO8(JOY_DATA) = out;
  u32 i = 0;
  for (; i < ACK_POLLS && !(MMIO16(JOY_STAT) & 2u); i++) {
  }
  if (i == ACK_POLLS) return -1;
  const int in = MMIO8(JOY_DATA);
  if (last) return in;
  for (i = 0; i < ACK_POLLS && !(MMIO16(JOY_STAT) & 0x200u); i++) {
  }
  if (i == ACK_POLLS) return -1;
  MMIO32(I_STAT) = ~0x80u;
  MMIO16(JOY_CTRL) = MMIO16(JOY_CTRL) | 0x10u;
  return in;
}

/* Polls one port into reply[2..]; the number of data bytes, -1 without a pad. */
static int poll(u32 port, u8 *reply) {
  MMIO16(JOY_CTRL) = 0x0040;
  MMIO16(JOY_MODE) = 0x000D;
  MMIO16(JOY_BAUD) = 0x0088;
  MMIO16(JOY_CTRL) = 0x1003u | (port << 13);
  settle();
  int n = -1;
  if (exchange(0x01, 0) >= 0) {
    const int id = exchange(0x42, 0);
    if (id >= 0 && exchange(0x00, 0) == 0x5A) {
      const int half_words = (id & 0x0F) ? (id & 0x0F) : 16;
      reply[1] = (u8)id;
      n = 0;
      while (n < 2 * half_words && n < REPLY_MAX - 2) {
        const int b = exchange(0x00, n + 1 == 2 * half_words);
        if (b < 0) break;
        reply[2 + n++] = (u8)b;
      }
    }
  }
  settle();
  MMIO16(JOY_CTRL) = 0;
  return n;
}

/* A port buffer's button bytes as the pad sent them, FFFFh without a pad. */
static u32 buttons_raw(const u8 *buf) {
  if (buf[0] != 0x00) return 0xFFFFu;
  return (u32)(buf[2] | buf[3] << 8);
}

void pad_vblank(void) {
  if (!s_started) return;
  for (u32 port = 0; port < 2; port++) {
    PadPort *p = &s_ports[port];
    if (!p->buf || !p->size) continue;
    u8 reply[REPLY_MAX];
    const int n = poll(port, reply);
    reply[0] = n < 0 ? 0xFF : 0x00;
    const u32 len = n < 0 ? 1 : (u32)n + 2;
    for (u32 i = 0; i < len && i < p->size; i++) p->buf[i] = reply[i];
  }
  if (s_button_dest) *s_button_dest = buttons_raw(s_own_bufs[0]) | buttons_raw(s_own_bufs[1]) << 16;
}

int k_init_pad(u8 *buf1, u32 size1, u8 *buf2, u32 size2) {
  s_ports[0] = (PadPort){buf1, k_ram_clip(buf1, size1)};
  s_ports[1] = (PadPort){buf2, k_ram_clip(buf2, size2)};
  s_button_dest = 0;
  for (u32 port = 0; port < 2; port++)
    for (u32 i = 0; i < s_ports[port].size && s_ports[port].buf; i++) s_ports[port].buf[i] = 0xFF;
  return 1;
}

int k_start_pad(void) {
  s_started = 1;
  MMIO32(I_MASK) |= 1u; /* the vertical blank drives the reads */
  return 1;
}

void k_stop_pad(void) { s_started = 0; }

int k_init_and_start_pad(u32 type, u32 *button_dest, u32 unused1, u32 unused2) {
  (void)type;
  (void)unused1;
  (void)unused2;
  k_init_pad(s_own_bufs[0], REPLY_MAX, s_own_bufs[1], REPLY_MAX);
  const int writable = k_ram_room(button_dest) >= 4 && ((u32)button_dest & 3u) == 0;
  s_button_dest = writable ? button_dest : 0;
  k_start_pad();
  return 2;
}
