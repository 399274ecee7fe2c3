/*
 * Runs its tests in a fixed order and throws at the first failure, because later tests lean on
 * earlier ones. Word alignment, size and entry point are tested for any program, the RAM limits
 * only for a PS-X EXE.
 */
#include "config/game_layout_check.h"

#include <fmt/format.h>

#include "config/ps1_exe_fit.h"
#include "util/error.h"

namespace MorvathenV4 {
namespace {

[[noreturn]] void refuse(const std::string &message) {
  throw Error(message);
}

uint32_t phys(uint32_t address) {
  return address & 0x1FFFFFFFu;
}

// The top three bits pick the segment: 0, 4 and 5 are KUSEG, KSEG0 and KSEG1, which mirror the
// same RAM.
bool ram_segment(uint32_t address) {
  const uint32_t top = address >> 29;
  return top == 0 || top == 4 || top == 5;
}

// "0x80010000-0x801FFFFF" for the address's segment.
std::string user_ram(uint32_t address) {
  const uint32_t base = address & 0xE0000000u;
  return fmt::format("0x{:08X}-0x{:08X}", base + Morvathen::kKernelRamBytes, base + Morvathen::kRetailRamBytes - 1);
}

}  // namespace

void check_game_layout(const GameConfig &cfg, bool ps_x_exe) {
  const uint32_t load = cfg.load_address, size = cfg.text_size, entry = cfg.entry_pc, stack = cfg.stack_base;
  if (load % 4 != 0) refuse(fmt::format("game.load_address 0x{:08X} is not word-aligned", load));
  if (size == 0) refuse("game.text_size must be nonzero");
  if (size % 4 != 0) refuse(fmt::format("game.text_size 0x{:X} is not instruction-aligned", size));
  // Added in 64 bits, since 0xFFFFF000 + 0x1004 would wrap to 4; an end of exactly 0x100000000 is
  // allowed.
  if (uint64_t(load) + size > 0x100000000ull)
    refuse(fmt::format("game.text_size 0x{:X} runs past the end of the address space from 0x{:08X}", size, load));
  if (entry % 4 != 0) refuse(fmt::format("game.entry_pc 0x{:08X} is not word-aligned", entry));
  // Testing `entry < load` first keeps the subtraction from wrapping.
  if (entry < load || entry - load >= size)
    refuse(fmt::format("game.text_size 0x{:X} excludes entry_pc 0x{:08X}", size, entry));
  if (!ps_x_exe) return;
  const uint32_t kernel = Morvathen::kKernelRamBytes, ram = Morvathen::kRetailRamBytes;
  if (!ram_segment(load) || phys(load) < kernel || phys(load) >= ram)
    refuse(fmt::format("game.load_address 0x{:08X} is not in RAM above the kernel ({})", load, user_ram(load)));
  if (phys(load) + uint64_t(size) > ram) refuse(fmt::format("game.text_size 0x{:X} extends past PS1 RAM", size));
  // The stack grows down, so its base may equal the end of RAM but not the end of the kernel area.
  if (!ram_segment(stack) || phys(stack) <= kernel || phys(stack) > ram)
    refuse(fmt::format("game.stack_base 0x{:08X} is not in RAM above the kernel ({})", stack, user_ram(stack)));
}

}  // namespace MorvathenV4
