/* A misaligned store (AdES, code 5) or load (AdEL, code 4) enters the
   guest's exception handler with EPC at the instruction and BadVaddr at the
   address, and the access has no effect; so does a half-word store to an odd
   device-register address. */
#include "psx.h"

void store_word(u32 address, u32 value);
void store_half(u32 address, u32 value);
u32 load_word(u32 address);
void record_exception(void);
extern char ades_site[], ades_half_site[], adel_site[];

u32 exc_record[3]; /* CAUSE, EPC, BadVaddr */
static u32 s_words[2];

static void take_vector(u32 saved[4]) {
  volatile u32 *v = (volatile u32 *)0x80000080u;
  const u32 a = (u32)record_exception;
  for (int i = 0; i < 4; i++) saved[i] = v[i];
  v[0] = 0x3C1A0000u | ((a + 0x8000u) >> 16); /* lui k0, hi */
  v[1] = 0x275A0000u | (a & 0xFFFFu);         /* addiu k0, k0, lo */
  v[2] = 0x03400008u;                         /* jr k0 */
  v[3] = 0;
}

static void check_exception(const char *name, u32 code, const char *site, u32 address) {
  char n[48];
  const char *parts[3] = {"_code", "_epc", "_badvaddr"};
  const u32 want[3] = {code, (u32)site, address};
  const u32 got[3] = {(exc_record[0] >> 2) & 31u, exc_record[1], exc_record[2]};
  for (int i = 0; i < 3; i++) {
    int k = 0;
    for (const char *c = name; *c; c++) n[k++] = *c;
    for (const char *c = parts[i]; *c; c++) n[k++] = *c;
    n[k] = 0;
    check_eq(n, got[i], want[i]);
  }
  exc_record[0] = exc_record[1] = exc_record[2] = 0;
}

int main(void) {
  u32 saved[4];
  take_vector(saved);
  s_words[0] = 0x11111111u;
  s_words[1] = 0x22222222u;
  store_word((u32)s_words + 1, 0xDEADBEEFu);
  check_exception("ades", 5, ades_site, (u32)s_words + 1);
  check_eq("ades_no_store", s_words[0] ^ s_words[1], 0x11111111u ^ 0x22222222u);
  const u32 v = load_word((u32)s_words + 2);
  check_exception("adel", 4, adel_site, (u32)s_words + 2);
  check_eq("adel_no_load", v, 0u);
  const u32 mask = MMIO32(I_MASK);
  store_half(0x1F801075u, 0xFFFFu);
  check_exception("ades_device", 5, ades_half_site, 0x1F801075u);
  check_eq("ades_device_no_store", MMIO32(I_MASK), mask);
  volatile u32 *vec = (volatile u32 *)0x80000080u;
  for (int i = 0; i < 4; i++) vec[i] = saved[i];
  return test_failures();
}
