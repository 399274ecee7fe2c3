// A screenshot of a 4x frame (2560 x 1920): read-back conversion, PNG
// compression and the atomic write, against 0.25 s.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"
#include "frontend/present_shot.h"

int main() {
  const int w = 2560, h = 1920;
  std::vector<uint32_t> argb(size_t(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // A 640 x 480 picture of gradients with dither noise, each pixel a 4x4 block.
      const uint32_t bx = uint32_t(x / 4), by = uint32_t(y / 4);
      const uint32_t noise = ((bx * 2654435761u) ^ (by * 40503u)) >> 28;
      argb[size_t(y) * w + x] = 0xFF000000u | ((bx * 3) & 0xFF) << 16 | ((by * 5) & 0xFF) << 8 | (noise * 8);
    }
  std::string dir = (std::filesystem::temp_directory_path() / "morv_bench_shot_XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  present_shot_set_dir(dir.c_str());
  const int runs = 4;
  double total = 0;
  for (int i = 0; i < runs; i++) {
    if (!present_shot_request("shot.png")) return 1;
    const double t0 = bench::now_seconds();
    present_shot_service(argb.data(), w, h, w);
    total += bench::now_seconds() - t0;
    if (!present_shot_ok()) return 1;
  }
  std::filesystem::remove_all(dir);
  return bench::report("screenshot_4x", total / runs / 0.25, "seconds per 4x screenshot / 0.25 s", "max", 1.0);
}
