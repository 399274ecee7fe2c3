// Native overlay benchmark. The guest program calls a tiny function many
// times, once through its generated game code and once through a copy at
// 0x80180000 whose native module the recompiler and the system C compiler
// build when the benchmark starts; then it runs a loop function through the
// module and through the interpreter. Prints the call-cost ratio (overlay
// over game code; target at most 2) and the speed-up over the interpreter
// (target at least 5). Boot time is taken out with a run that does nothing.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_common.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_generated.h"
#include "machine/machine.h"
#include "media/bios_resolve.h"
#include "overlays/overlay_loader.h"

namespace fs = std::filesystem;

namespace {

constexpr u32 kBox = 0x801F0000u, kText = 0x80180000u;
constexpr u32 kCalls = 200000, kWork = 400000;
constexpr const char *kHash = "0be4c400";

std::vector<u8> s_window;
fs::path s_cache;
u32 s_tiny, s_work;

std::vector<u8> read_all(const char *p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

bool build_module() {
  std::string tmpl = (fs::temp_directory_path() / "bench_ovl.XXXXXX").string();
  const fs::path work = mkdtemp(tmpl.data());
  s_cache = work / "cache";
  const fs::path units = work / "units";
  const fs::path tag = s_cache / "BENCH" / "gcc" / "linux-x64" / (std::string("cg13_baa243b3_gc") + kHash + "_f0");
  fs::create_directories(tag);
  /* The loop function's entry from the window's symbols; the tiny one is the window's entry. */
  const std::string nm = std::string(BENCH_NM) + " " + BENCH_WINDOW_ELF;
  FILE *p = popen(nm.c_str(), "r");
  if (!p) return false;
  char line[256];
  while (std::fgets(line, sizeof line, p))
    if (std::strstr(line, " bench_work")) s_work = (u32)std::strtoul(line, nullptr, 16);
  pclose(p);
  s_tiny = kText;
  char entries[96];
  std::snprintf(entries, sizeof entries, " --entry 0x%08X --entry 0x%08X", s_tiny, s_work);
  if (!s_work || std::system((std::string(BENCH_RECOMP) + " overlay " + BENCH_WINDOW + " " + units.string() + entries +
                              " >/dev/null")
                                 .c_str()))
    return false;
  fs::path src;
  for (const auto &e : fs::directory_iterator(units))
    if (e.path().extension() == ".c") src = e.path();
  const std::string stem = src.stem().string();
  const std::string cc = std::string(BENCH_CC) + " -shared -fPIC -O2 -fvisibility=hidden -w -I" MORV_SOURCE_DIR " -o " +
                         (tag / (stem + ".so")).string() + " " + src.string();
  if (std::system(cc.c_str())) return false;
  fs::permissions(tag / (stem + ".so"), fs::perms(0755));
  fs::copy_file(units / (stem + ".ranges"), tag / (stem + ".ranges"));
  const std::vector<u8> exe = read_all(BENCH_WINDOW);
  s_window.assign(exe.begin() + 0x800, exe.end());
  return s_tiny && s_work;
}

/* Seconds one run of the guest takes in the given mode. */
double run(u32 mode, u32 fn, u32 n, bool native, u32 *result) {
  PsxMachineConfig cfg{};
  cfg.bios_path = BENCH_BIOS;
  const PsxEmbeddedExe *e = psx_embedded_exe();
  cfg.exe = e->data;
  cfg.exe_size = e->size;
  psx_machine_init(&cfg, nullptr, nullptr);
  overlay_loader_reset();
  overlay_loader_init(s_cache.c_str(), "BENCH", (u32)std::strtoul(kHash, nullptr, 16));
  overlay_loader_set_native_exec(native ? 1 : 0);
  for (size_t i = 0; i + 4 <= s_window.size(); i += 4)
    psx_host_write_word(kText + (u32)i, (u32)s_window[i] | (u32)s_window[i + 1] << 8 | (u32)s_window[i + 2] << 16 |
                                            (u32)s_window[i + 3] << 24);
  psx_host_write_word(kBox, mode);
  psx_host_write_word(kBox + 4, fn);
  psx_host_write_word(kBox + 8, n);
  const auto t0 = std::chrono::steady_clock::now();
  psx_machine_run();
  const auto t1 = std::chrono::steady_clock::now();
  *result = psx_read_word(kBox + 12);
  return std::chrono::duration<double>(t1 - t0).count();
}

/* Best of a few runs (the machine is shared). */
double best(u32 mode, u32 fn, u32 n, bool native, u32 *result) {
  double b = 1e9;
  for (int i = 0; i < 3; i++) b = std::min(b, run(mode, fn, n, native, result));
  return b;
}

}  // namespace

int main() {
  u32 crc = 0;
  u64 size = 0;
  const PsxBiosBackend *b = bios_backend_for_file(BENCH_BIOS, &crc, &size);
  if (!b || !psx_bios_activate(b) || !build_module()) {
    std::fprintf(stderr, "bench_overlay_dispatch: set-up failed\n");
    return 1;
  }
  u32 r0, r1, r2, r3, r4, r5;
  const double base = best(0, 0, 0, true, &r0);
  const double game_calls = best(1, 0, kCalls, true, &r1) - base;
  const double ovl_calls = best(2, s_tiny, kCalls, true, &r2) - base;
  const double game_work = best(3, 0, kWork, true, &r3) - base;
  const double ovl_work = best(4, s_work, kWork, true, &r4) - base;
  OverlayLoaderCounters c{};
  overlay_loader_counters(&c);
  if (c.native_dispatches == 0) {
    std::fprintf(stderr, "bench_overlay_dispatch: the module never ran (%s)\n", overlay_loader_last_msg());
    return 1;
  }
  const double interp_work = best(4, s_work, kWork, false, &r5) - base;
  if (r1 != r2 || r3 != r4 || r4 != r5) {
    std::fprintf(stderr, "bench_overlay_dispatch: results differ (%08X %08X, %08X %08X %08X)\n", r1, r2, r3, r4, r5);
    return 1;
  }
  char what[160];
  std::snprintf(what, sizeof what, "call into generated game code %.1f ns, into the overlay module %.1f ns",
                game_calls * 1e9 / kCalls, ovl_calls * 1e9 / kCalls);
  bench::report("overlay_dispatch_call", ovl_calls / game_calls, what, "max", 2.0);
  std::snprintf(what, sizeof what, "loop through the module %.2f ms (game code %.2f ms), interpreted %.2f ms",
                ovl_work * 1e3, game_work * 1e3, interp_work * 1e3);
  bench::report("overlay_dispatch_loop", interp_work / ovl_work, what, "min", 5.0);
  fs::remove_all(s_cache.parent_path());
  return 0;
}
