// Weak stand-in for the mod runtime's disc-sector patcher until mods/ provides it:
// with no mod plan there is nothing to patch.
#include <cstdint>

extern "C" __attribute__((weak)) void mod_runtime_patch_disc_sector(uint32_t, int, uint8_t *, uint32_t) {}
