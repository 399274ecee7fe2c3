// The one-shot boot capture: armed with a path and the image's identity, it
// writes one state image when the game-start mark fires, then disarms.
#include <cstdio>

#include "snapshots/savestate.h"

namespace {

char s_path[512];
u32 s_bios_checksum, s_entry_pc;

}  // namespace

extern "C" {

void boot_state_set_capture(const char *path, u32 bios_checksum, u32 entry_pc) {
  std::snprintf(s_path, sizeof s_path, "%s", path ? path : "");
  s_bios_checksum = bios_checksum;
  s_entry_pc = entry_pc;
}

void boot_state_trigger_capture(CPUState *cpu) {
  if (!s_path[0]) return;
  char path[sizeof s_path];
  std::snprintf(path, sizeof path, "%s", s_path);
  s_path[0] = 0;
  boot_state_save(cpu, s_bios_checksum, s_entry_pc, path);
}

}  // extern "C"
