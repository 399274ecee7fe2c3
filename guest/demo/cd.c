/* CD audio through the controller's ports, polled as the kernel's driver
   does: Setmode for normal speed audio, Play of a track, GetlocP for the
   position of the pickup; XA-ADPCM of one file and channel streamed by
   ReadS with the XA filter on; Pause to stop either. The attenuation matrix
   sends left to left and right to right at full level. */
#include "demo.h"

#define CD_HSTS 0x1F801800u
#define CD_REG1 0x1F801801u
#define CD_REG2 0x1F801802u
#define CD_REG3 0x1F801803u
#define POLLS 20000000

static u8 s_resp[16];

static void bank(u32 b) { MMIO8(CD_HSTS) = (u8)b; }

/* Sends a command and waits for its first response; the interrupt number
   (3 = acknowledged), data-ready interrupts of a play report skipped. */
static int command(u8 cmd, const u8 *params, int n) {
  for (int i = 0; i < POLLS && (MMIO8(CD_HSTS) & 0x80u); i++) {
  }
  /* An interrupt left over (the end of an XA file) is no response to this. */
  bank(1);
  if (MMIO8(CD_REG3) & 7u) {
    while (MMIO8(CD_HSTS) & 0x20u) (void)MMIO8(CD_REG1);
    MMIO8(CD_REG3) = 0x1F;
  }
  bank(0);
  for (int i = 0; i < n; i++) MMIO8(CD_REG2) = params[i];
  MMIO8(CD_REG1) = cmd;
  for (int i = 0; i < POLLS; i++) {
    bank(1);
    const u32 flag = MMIO8(CD_REG3) & 7u;
    if (!flag) continue;
    int len = 0;
    while ((MMIO8(CD_HSTS) & 0x20u) && len < 16) s_resp[len++] = MMIO8(CD_REG1);
    bank(1);
    MMIO8(CD_REG3) = 0x1F;
    if (flag == 1) continue;
    return (int)flag;
  }
  return 0;
}

static u32 from_bcd(u8 v) { return (u32)(v >> 4) * 10 + (v & 15u); }

static u8 to_bcd(u32 v) { return (u8)((v / 10) << 4 | (v % 10)); }

static void unity_volume(void) {
  bank(2);
  MMIO8(CD_REG2) = 0x80; /* left to left */
  MMIO8(CD_REG3) = 0x00;
  bank(3);
  MMIO8(CD_REG1) = 0x80; /* right to right */
  MMIO8(CD_REG2) = 0x00;
  MMIO8(CD_REG3) = 0x20; /* apply */
}

int cd_play_track(u32 track) {
  unity_volume();
  static const u8 mode[1] = {0x00};
  if (command(0x0E, mode, 1) != 3) return 0;
  const u8 t[1] = {to_bcd(track)};
  return command(0x03, t, 1) == 3;
}

int cd_xa_play(u32 lba, u8 file, u8 channel) {
  unity_volume();
  const u8 filter[2] = {file, channel};
  if (command(0x0D, filter, 2) != 3) return 0;
  static const u8 mode[1] = {0x48}; /* single speed, XA-ADPCM, XA filter */
  if (command(0x0E, mode, 1) != 3) return 0;
  const u32 pos = lba + 150;
  const u8 msf[3] = {to_bcd(pos / 4500), to_bcd(pos / 75 % 60), to_bcd(pos % 75)};
  if (command(0x02, msf, 3) != 3) return 0;
  return command(0x1B, 0, 0) == 3;
}

s32 cd_audio_position(void) {
  if (command(0x11, 0, 0) != 3) return -1;
  return (s32)((from_bcd(s_resp[5]) * 60 + from_bcd(s_resp[6])) * 75 + from_bcd(s_resp[7])) - 150;
}

void cd_stop_audio(void) {
  command(0x09, 0, 0);
  /* Pause completes with a second response. */
  for (int i = 0; i < POLLS; i++) {
    bank(1);
    if (MMIO8(CD_REG3) & 7u) {
      while (MMIO8(CD_HSTS) & 0x20u) (void)MMIO8(CD_REG1);
      MMIO8(CD_REG3) = 0x1F;
      return;
    }
  }
}
