/*
 * Rejects configured addresses by throwing a TOML key error that names the field, testing the
 * memory range before the alignment.
 */
#include "config/guest_address.h"

#include <fmt/format.h>

#include "util/toml_read.h"

namespace MorvathenV4 {

namespace {

bool in_guest_memory(uint32_t address) {
  const uint32_t segment = address >> 29, phys = address & 0x1FFFFFFFu;
  if (segment != 0 && segment != 4 && segment != 5) return false;
  // The second range is the 1 KB scratchpad, not reachable through KSEG1: 0x9F800010 passes,
  // 0xBF800010 does not.
  return phys < kGuestRamWindowBytes || (segment != 5 && phys >= 0x1F800000u && phys < 0x1F800400u);
}

}  // namespace

// `align` must be nonzero, as it is a divisor.
void check_guest_address(uint32_t address, uint32_t align, const std::string &field) {
  if (!in_guest_memory(address))
    throw toml_read::key_error(fmt::format("{} 0x{:08X} is outside guest memory", field, address));
  if (address % align != 0)
    throw toml_read::key_error(fmt::format("{} 0x{:08X} is not {}-byte aligned", field, address, align));
}

void check_guest_addresses(const std::vector<uint32_t> &addresses, uint32_t align, const std::string &field) {
  for (const uint32_t a : addresses) check_guest_address(a, align, field);
}

}  // namespace MorvathenV4
