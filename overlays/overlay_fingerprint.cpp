// The fingerprint log: a ring of register states around native overlay
// calls, allocated on the first record, and its JSON file.
#include "overlays/overlay_fingerprint.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/atomic_file.h"
#include "config/host_options.h"
#include "core/psx_cycles.h"
#include "util/crc32.h"

namespace {

// Keeps register states from both sides of an overlay call in a fixed ring and turns them into
// JSON text. A caller takes the entry state with overlay_regs_snap, then passes it to
// overlay_fp_log with the CPU state after the call. The counter s_seq numbers the records and also
// selects their slots, so the writer finds the oldest kept record from it. overlay_fp_log itself
// does not test the switch.
struct OverlayFingerprintRecord {
  u64 seq, cycle;
  u32 address, in_crc, out_crc;
  s32 native;
  u32 in_regs[34], out_regs[34];
};

// -1 means the host option has not been read yet.
int s_enabled = -1;
OverlayFingerprintRecord *s_ring;
u64 s_seq;

// Starts at index 1, leaving out r0, and splits words by shifts so the host's byte order does not
// change the CRC.
u32 regs_crc(const u32 *regs) {
  u8 bytes[33 * 4];
  for (int k = 0; k < 33; k++)
    for (int b = 0; b < 4; b++) bytes[4 * k + b] = (u8)(regs[k + 1] >> (8 * b));
  return crc32_compute(bytes, sizeof bytes);
}

void put_regs(std::string &out, const u32 *regs) {
  char word[16];
  for (int k = 0; k < 34; k++) {
    std::snprintf(word, sizeof word, "%s\"0x%08X\"", k ? "," : "", regs[k]);
    out += word;
  }
}

}  // namespace

extern "C" {

int overlay_fp_enabled(void) {
  if (s_enabled < 0) s_enabled = psx_host_options()->overlay_fp_log ? 1 : 0;
  return s_enabled;
}

void overlay_regs_snap(PsxOverlayRegs *out, const CPUState *cpu) {
  for (int k = 0; k < 32; k++) out->r[k] = cpu->gpr[k];
  out->r[32] = cpu->hi;
  out->r[33] = cpu->lo;
}

u32 overlay_regs_crc(const CPUState *cpu) {
  PsxOverlayRegs r;
  overlay_regs_snap(&r, cpu);
  return regs_crc(r.r);
}

void overlay_fp_log(u32 address, const PsxOverlayRegs *in, const CPUState *out, int native) {
  if (!s_ring) {
    s_ring = static_cast<OverlayFingerprintRecord *>(std::calloc(OVERLAY_FP_RECORDS, sizeof *s_ring));
    // The record is dropped without advancing s_seq, and the next call tries the allocation again.
    if (!s_ring) return;
  }
  const u64 seq = s_seq++;
  // The mask needs a power-of-two capacity: record 65,536 lands in slot 0, over record 0.
  OverlayFingerprintRecord &r = s_ring[seq & (OVERLAY_FP_RECORDS - 1)];
  r.seq = seq;
  r.cycle = psx_get_cycle_count();
  r.address = address & 0x1FFFFFFFu;
  for (int k = 0; k < 34; k++) r.in_regs[k] = in->r[k];
  PsxOverlayRegs o;
  overlay_regs_snap(&o, out);
  for (int k = 0; k < 34; k++) r.out_regs[k] = o.r[k];
  r.in_crc = regs_crc(r.in_regs);
  r.out_crc = regs_crc(r.out_regs);
  r.native = native;
}

int overlay_loader_write_fp_file(const char *path) {
  // After 70,000 records n is 65,536 and the loop starts at 4,464. With no records it does not
  // run, so the unallocated ring is not touched.
  const u64 n = s_seq < OVERLAY_FP_RECORDS ? s_seq : OVERLAY_FP_RECORDS;
  std::string text = "[";
  char head[256];
  for (u64 i = s_seq - n; i < s_seq; i++) {
    const OverlayFingerprintRecord &r = s_ring[i & (OVERLAY_FP_RECORDS - 1)];
    std::snprintf(head, sizeof head,
                  "%s{\"seq\":%llu,\"cycle\":%llu,\"addr\":\"0x%08X\",\"in\":\"0x%08X\",\"out\":\"0x%08X\","
                  "\"native\":%d,\"in_regs\":[",
                  i == s_seq - n ? "" : ",\n", (unsigned long long)r.seq, (unsigned long long)r.cycle, r.address,
                  r.in_crc, r.out_crc, r.native);
    text += head;
    put_regs(text, r.in_regs);
    text += "],\"out_regs\":[";
    put_regs(text, r.out_regs);
    text += "]}";
  }
  text += "]\n";
  return MorvathenV4::write_file_atomically(path, text) ? (int)n : -1;
}

void overlay_fp_reset(void) {
  std::free(s_ring);
  s_ring = nullptr;
  s_seq = 0;
  s_enabled = -1;
}

}  // extern "C"
