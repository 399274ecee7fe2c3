/*
 * Runs the checks from the text through the entry point and stack to the BSS, and throws at the
 * first that fails. Warnings are appended only after all of those pass, so an image that throws
 * adds none. Ranges are compared by physical address, with ends computed in 64 bits so that a
 * large size cannot wrap round to a small end.
 */
#include "config/ps1_exe_fit.h"

#include <fmt/format.h>

#include "util/error.h"

namespace Morvathen {
namespace {

uint32_t phys(uint32_t address) {
  return address & 0x1FFFFFFFu;
}

// KUSEG, KSEG0 or KSEG1: the segments through which the CPU reaches RAM.
bool ram_segment(uint32_t address) {
  // The top three bits pick the segment: 0x80010000 gives 4 and 0xA0010000 gives 5.
  const uint32_t top = address >> 29;
  return top == 0 || top == 4 || top == 5;
}

uint32_t segment_base(uint32_t address) {
  return address & 0xE0000000u;
}

// [start, start + size) lies in RAM above the kernel, in one RAM segment.
bool in_user_ram(uint32_t start, uint64_t size, uint32_t ram_bytes) {
  // The 64-bit size widens the sum. An end equal to ram_bytes is still inside.
  return ram_segment(start) && phys(start) >= kKernelRamBytes && phys(start) + size <= ram_bytes;
}

}  // namespace

void check_exe_fits_console(const PS1ExeHeader &h, uint32_t ram_bytes, std::vector<std::string> &warnings) {
  const uint32_t load = h.load_address(), size = h.text_size(), entry = h.entry_pc();
  const uint64_t text_end = uint64_t(load) + size;
  const uint32_t base = segment_base(load);
  if (size % 4 != 0)
    throw MorvathenV4::Error("PS-X EXE header field text_size 0x{:X} is not a whole number of 4-byte words", size);
  // 0x8000F000 is physical 0xF000 and refused; 0x80010000 is the lowest KSEG0 address that passes.
  if (!ram_segment(load) || phys(load) < kKernelRamBytes)
    throw MorvathenV4::Error(
        "PS-X EXE header field load_address 0x{:08X}: the text would overwrite the kernel's RAM "
        "0x{:08X}-0x{:08X}",
        load, base, base + kKernelRamBytes - 1);
  // With 0x200000 bytes of RAM, a text at 0x80010000 may be at most 0x1F0000 bytes long.
  if (phys(load) + uint64_t(size) > ram_bytes)
    throw MorvathenV4::Error(
        "PS-X EXE header field text_size 0x{:X}: the text [0x{:08X}, 0x{:08X}) runs past the end of the "
        "console's {} KiB of RAM at 0x{:08X}",
        size, load, text_end, ram_bytes / 1024, base + ram_bytes);
  // Compares full addresses, so an entry at 0xA0010000 is outside a text loaded at 0x80010000
  // although both name the same RAM.
  if (entry < load || entry >= text_end)
    throw MorvathenV4::Error("PS-X EXE header field entry_pc 0x{:08X} is outside the text [0x{:08X}, 0x{:08X})", entry,
                             load, text_end);
  if (entry % 4 != 0) throw MorvathenV4::Error("PS-X EXE header field entry_pc 0x{:08X} is not word-aligned", entry);
  // The stack grows down from its base: the base itself may be RAM's end.
  const uint32_t stack = h.stack_base();
  // A zero base skips the check. The lower bound is exclusive, since a stack at 0x80010000 would
  // grow straight into the kernel's RAM, while 0x80200000 passes with 2 MiB.
  if (stack != 0 && (!ram_segment(stack) || phys(stack) <= kKernelRamBytes || phys(stack) > ram_bytes))
    throw MorvathenV4::Error(
        "PS-X EXE header field stack_base 0x{:08X} is outside RAM above the kernel (0x{:08X}-0x{:08X})", stack,
        segment_base(stack) + kKernelRamBytes, segment_base(stack) + ram_bytes);
  const uint32_t bss = h.bss_address(), bss_size = h.bss_size();
  // With a size of zero the BSS address is not looked at.
  if (bss_size != 0 && !in_user_ram(bss, bss_size, ram_bytes))
    throw MorvathenV4::Error(
        "PS-X EXE header field bss_size 0x{:X}: the BSS [0x{:08X}, 0x{:08X}) is outside RAM above the kernel "
        "(0x{:08X}-0x{:08X})",
        bss_size, bss, uint64_t(bss) + bss_size, segment_base(bss) + kKernelRamBytes, segment_base(bss) + ram_bytes);
  // Zero is never a valid count, so with the magic present it means the record was refused.
  if (h.has_guard_magic() && decode_analysis_guard_bytes(h, size) == 0)
    warnings.push_back(fmt::format(
        "PS-X EXE header field guard_bytes {} (0x{:X}) of the \"MORVGRD1\" record is not 4 to 4096 in steps of 4 "
        "with 4 text bytes after it (text_size {}); the record is ignored",
        h.guard_bytes(), h.guard_bytes(), size));
  if (segment_base(load) == 0xA0000000u)
    warnings.push_back(fmt::format(
        "PS-X EXE header field load_address 0x{:08X} is in KSEG1: the console runs the program uncached", load));
}

}  // namespace Morvathen
