// Weak stand-ins for what the CD-ROM controller and the BIOS and disc
// resolution call of the SPU, DMA and front end, for builds of the disc media
// without them: no audio input, no channel-3 transfer, no host front end.
#include <filesystem>
#include <string>

#include "core/cpu_state.h"
#include "frontend/exe_dir.h"
#include "frontend/host_warning.h"

#define WEAK_C extern "C" __attribute__((weak))

WEAK_C void spu_cd_audio_push(const s16 *, int) {}
WEAK_C void spu_cd_audio_reset(void) {}
WEAK_C void audio_trace_event(u32, s32, s32) {}
WEAK_C int dma_cdrom_transfer_active(void) {
  return 0;
}
WEAK_C void launcher_warning(const char *, const char *) {}
extern "C" {
__attribute__((weak)) int g_headless = 1;
}
__attribute__((weak)) std::filesystem::path exe_dir_from_argv(const char *) {
  return {};
}
__attribute__((weak)) std::filesystem::path find_upward(std::filesystem::path, const std::filesystem::path &) {
  return {};
}
__attribute__((weak)) std::filesystem::path read_cached_path(const char *, const char *) {
  return {};
}
