// CRC-16/CCITT-FALSE (polynomial 0x1021, preset 0xFFFF, no final inversion),
// the checksum of CHD hunks and maps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PS1 {

// Carry-less multiply folding where the CPU has it, tables otherwise.
uint16_t chd_crc16(const uint8_t *data, std::size_t length);
// The table form alone (eight bytes a step).
uint16_t chd_crc16_tables(const uint8_t *data, std::size_t length);

}  // namespace PS1
