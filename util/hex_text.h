// Hexadecimal text of the configuration files to numbers, with an error
// naming the field.
#ifndef MORV_UTIL_HEX_TEXT_H
#define MORV_UTIL_HEX_TEXT_H

#include <cstdint>
#include <string>

namespace MorvathenV4 {

// Hex text (optional blanks, sign and 0x prefix; trailing characters ignored)
// to a number. Throws "config field '<field>': expected hex string, got ..."
// when no digit is read or the value does not fit 64 bits.
uint64_t parse_hex(const std::string &text, const std::string &field_name);

// Hex text for a 32-bit value, read whole: an optional "0x" or "0X" prefix
// and hexadecimal digits, nothing else (no blanks, sign or trailing text), at
// most 0xFFFFFFFF. Otherwise throws parse_hex's message with the reason:
// "stoul" when no digit starts the text, "more than 32 bits" or "text after
// the digits".
uint32_t parse_hex32(const std::string &text, const std::string &field_name);

}  // namespace MorvathenV4

#endif
