// Text translation per frame: a frame's dispatches (5,000, a busy game's
// count) through the translation hook with a 2,000-entry table: a quarter
// pass a message the table lacks (read and hashed), 50 a translated one (a
// screen of text), as a share of a 16.7 ms frame.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "bench_common.h"
#include "core/cpu_state.h"
#include "core/memory.h"
#include "mods/text_xlate.h"

int main() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bench_text_xlate_" + std::to_string(::getpid()));
  fs::create_directories(dir / "translations");
  {
    std::ofstream table(dir / "translations" / "bench.toml");
    for (int i = 0; i < 2000; ++i) {
      table << "[[entry]]\nsrc_hex = \"8260826182628263" << std::hex << (0x8260 + i) << std::dec
            << "\"\nen = \"Translated message number " << i << "\"\n";
    }
  }
  memory_reset();
  u8 *ram = memory_get_ram_ptr();
  // The message of entry 7, and one the table lacks.
  const u8 message[] = {0x82, 0x60, 0x82, 0x61, 0x82, 0x62, 0x82, 0x63, 0x82, 0x67, 0};
  const u8 other[] = {0x82, 0xA9, 0x82, 0xC8, 0x83, 0x4A, 0x83, 0x69, 0x82, 0xA9, 0x82, 0xC8, 0};
  std::memcpy(ram + 0x20000, message, sizeof message);
  std::memcpy(ram + 0x21000, other, sizeof other);
  text_xlate_init(dir.c_str(), "en");
  CPUState cpu;
  std::memset(&cpu, 0, sizeof cpu);
  cpu.gpr[29] = 0x801FF000u;
  const int frames = 200, per_frame = 5000;
  const double start = bench::now_seconds();
  for (int f = 0; f < frames; ++f)
    for (int i = 0; i < per_frame; ++i) {
      cpu.gpr[4] = i % 100 == 0 ? 0x80020000u : (i & 3) == 1 ? 0x80021000u : 0x80030000u + uint32_t(i) * 4;
      cpu.gpr[5] = uint32_t(i);
      cpu.gpr[6] = 0x1F801810u;
      cpu.gpr[7] = 0;
      text_xlate_on_dispatch(&cpu, 0x80012000u);
    }
  const double per_frame_seconds = (bench::now_seconds() - start) / frames;
  fs::remove_all(dir);
  return bench::report("text_xlate_frame", per_frame_seconds / (1.0 / 60.0), "translation cost over a 16.7 ms frame",
                       "max", 0.01);
}
