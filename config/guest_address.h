// Guest addresses read from configuration: inside guest memory (the 8 MiB
// RAM window in KUSEG, KSEG0 or KSEG1, or the 1 KiB scratchpad) and aligned.
#ifndef MORV_CONFIG_GUEST_ADDRESS_H
#define MORV_CONFIG_GUEST_ADDRESS_H

#include <cstdint>
#include <string>
#include <vector>

namespace MorvathenV4 {

inline constexpr uint32_t kGuestRamWindowBytes = 0x800000;

// Throws toml_read::key_error "<field> 0x... is outside guest memory" or "...
// is not <align>-byte aligned" for an address the machine could not hold.
void check_guest_address(uint32_t address, uint32_t align, const std::string &field);
void check_guest_addresses(const std::vector<uint32_t> &addresses, uint32_t align, const std::string &field);

}  // namespace MorvathenV4

#endif
