// The audio path's cost against real time: a minute of 44.1 kHz stereo
// pushed in VBlank blocks (735 frames) and pulled by a 48 kHz device in
// 1,024-frame requests through the drift-corrected ring.
#include <cstdint>
#include <vector>

#include "bench_common.h"
#include "frontend/audio_drift_ring.h"

int main() {
  RabConfig c;
  rab_config_defaults(&c);
  c.in_rate = 44100.0;
  c.out_rate = 48000.0;
  Rab r{};
  if (rab_init(&r, &c) != 0) return 1;
  std::vector<int16_t> in(2 * 735), out(2 * 1024);
  for (size_t i = 0; i < in.size(); ++i) in[i] = (int16_t)((i * 2654435761u) >> 18);
  const int seconds = 60;
  const double t0 = bench::now_seconds();
  double owed = 0.0;
  for (int frame = 0; frame < seconds * 60; ++frame) {
    rab_push(&r, in.data(), 735);
    for (owed += 800.0; owed >= 1024.0; owed -= 1024.0) rab_pull(&r, out.data(), 1024);
  }
  const double spent = bench::now_seconds() - t0;
  rab_free(&r);
  return bench::report("audio_ring", spent / seconds, "seconds of work per second of audio", "max", 0.01);
}
