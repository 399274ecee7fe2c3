// SPU mixing cost: 24 voices keyed on (looped tones of a chord), the reverb
// unit with the "Room" preset writing its work area, and CD audio pushed
// each video frame, for 10 seconds of audio rendered in per-frame calls.
// Reports mixing time over the 10 s of audio; target at most 0.02.
// With --wav <path> the mix is also written out for listening (sox, soxi).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench_common.h"
#include "core/interrupts.h"
#include "devices/spu.h"
#include "devices/spu_diag.h"
#include "devices/spu_wav.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 10;
constexpr int kFramesPerCall = 735;  // one NTSC video frame
constexpr double kPi = 3.14159265358979323846;

void reg(u32 address, u32 value) { spu_write(address, value); }

/* CPU time of this thread: the cost on one core, whatever else the machine runs. */
double thread_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Filter-0 ADPCM with the best shift per block.
void encode_block(const s16 *pcm, u8 flags, u8 *out) {
  int best_shift = 12;
  long best_err = -1;
  for (int shift = 0; shift <= 12; ++shift) {
    long err = 0;
    for (int i = 0; i < 28; ++i) {
      const int step = 4096 >> shift;
      int n = (int)std::lround((double)pcm[i] / step);
      n = n < -8 ? -8 : (n > 7 ? 7 : n);
      const long d = pcm[i] - (long)n * step;
      err += d * d;
    }
    if (best_err < 0 || err < best_err) {
      best_err = err;
      best_shift = shift;
    }
  }
  std::memset(out, 0, 16);
  out[0] = (u8)best_shift;
  out[1] = flags;
  const int step = 4096 >> best_shift;
  for (int i = 0; i < 28; ++i) {
    int n = (int)std::lround((double)pcm[i] / step);
    n = n < -8 ? -8 : (n > 7 ? 7 : n);
    out[2 + i / 2] |= (u8)((n & 0xF) << (i & 1 ? 4 : 0));
  }
}

void upload(u32 address, const u8 *data, size_t length) {
  reg(0x1F801DA6, address / 8);
  for (size_t i = 0; i + 1 < length; i += 2) reg(0x1F801DA8, (u32)(data[i] | data[i + 1] << 8));
}

// One sine cycle over 4 blocks (112 samples), looping on itself.
void upload_tone(u32 address) {
  s16 pcm[112];
  for (int i = 0; i < 112; ++i) pcm[i] = (s16)std::lround(12000.0 * std::sin(2 * kPi * i / 112.0));
  u8 blocks[64];
  for (int b = 0; b < 4; ++b) encode_block(pcm + 28 * b, b == 0 ? 0x04 : (b == 3 ? 0x03 : 0x00), blocks + 16 * b);
  upload(address, blocks, sizeof blocks);
}

void setup_machine() {
  interrupts_init();
  spu_init();
  upload_tone(0x1000);
  // Room preset (work area 0x26C0 bytes at the top of sound RAM).
  const u16 room[32] = {0x007D, 0x005B, 0x6D80, 0x54B8, 0xBED0, 0x0000, 0x0000, 0xBA80, 0x5800, 0x5300, 0x04D6,
                        0x0333, 0x03F0, 0x0227, 0x0374, 0x01EF, 0x0334, 0x01B5, 0x0000, 0x0000, 0x0000, 0x0000,
                        0x0000, 0x0000, 0x0000, 0x0000, 0x01B4, 0x0136, 0x00B8, 0x005C, 0x8000, 0x8000};
  for (int i = 0; i < 32; ++i) reg(0x1F801DC0 + 2u * i, room[i]);
  reg(0x1F801DA2, (0x80000 - 0x26C0) / 8);
  reg(0x1F801D84, 0x3000);
  reg(0x1F801D86, 0x3000);
  reg(0x1F801D80, 0x3FFF);
  reg(0x1F801D82, 0x3FFF);
  reg(0x1F801DB0, 0x3000);
  reg(0x1F801DB2, 0x3000);
  // A chord over three octaves: pitch = 4096 * f * 112 / 44100.
  const double base[4] = {130.81, 164.81, 196.00, 246.94};
  for (int v = 0; v < SPU_VOICES; ++v) {
    const double f = base[v % 4] * (1 << (v / 8)) * (1.0 + 0.002 * v);
    const u32 r = 0x1F801C00u + 16u * v;
    reg(r + 0x0, v % 2 ? 0x0400 : 0x0600);
    reg(r + 0x2, v % 2 ? 0x0600 : 0x0400);
    reg(r + 0x4, (u32)std::lround(4096.0 * f * 112.0 / kRate));
    reg(r + 0x6, 0x1000 / 8);
    reg(r + 0x8, 0x0A0F);  // attack, decay to sustain
    reg(r + 0xA, 0x1FC0);  // hold
  }
  reg(0x1F801D98, 0xFFFF);
  reg(0x1F801D9A, 0x00FF);
  reg(0x1F801DAA, 0x8000 | 0x80 | 0x40 | 0x04 | 0x01);  // on, reverb writes, IRQ, CD to reverb, CD on
  reg(0x1F801DA4, 0xFFFF);                               // an IRQ unit no access reaches
  reg(0x1F801D88, 0xFFFF);
  reg(0x1F801D8A, 0x00FF);
}

}  // namespace

int main(int argc, char **argv) {
  const char *wav = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--wav")) wav = argv[i + 1];

  const int total = kRate * kSeconds;
  std::vector<s16> mix((size_t)total * 2);
  std::vector<s16> cd((size_t)kFramesPerCall * 2);
  double best = 1e9;
  for (int run = 0; run < 10; ++run) {
    setup_machine();
    double spent = 0;
    for (int done = 0; done < total; done += kFramesPerCall) {
      const int n = total - done < kFramesPerCall ? total - done : kFramesPerCall;
      for (int i = 0; i < n; ++i) {  // a 440 Hz CD tone
        const s16 s = (s16)std::lround(8000.0 * std::sin(2 * kPi * 440.0 * (done + i) / kRate));
        cd[2 * i] = s;
        cd[2 * i + 1] = (s16)-s;
      }
      const double t0 = thread_seconds();
      spu_cd_audio_push(cd.data(), n);
      spu_render(mix.data() + 2 * (size_t)done, n);
      spent += thread_seconds() - t0;
    }
    if (spent < best) best = spent;
  }
  SpuDebugInfo info;
  spu_debug_info(&info);
  if (info.active_mask != 0xFFFFFF) std::fprintf(stderr, "bench_spu_mix: voices stopped (mask %06X)\n", info.active_mask);
  if (wav) {
    if (!spu_wav_write(wav, mix.data(), (u32)total, kRate, nullptr)) return 1;
    std::printf("wrote %s (peak %d)\n", wav, info.peak);
  }
  return bench::report("spu_mix", best / kSeconds, "mixing CPU time over 10 s of audio, 24 voices, reverb, CD", "max",
                       0.02);
}
