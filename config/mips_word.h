// Fields of a MIPS instruction word, for the readers that check the
// instructions a game configuration expects at its patch sites.
#ifndef MORV_CONFIG_MIPS_WORD_H
#define MORV_CONFIG_MIPS_WORD_H

#include <cstdint>

namespace MorvathenV4::mips_word {

inline uint32_t opcode(uint32_t w) {
  return w >> 26;
}
inline uint32_t rs(uint32_t w) {
  return (w >> 21) & 31;
}
inline uint32_t rt(uint32_t w) {
  return (w >> 16) & 31;
}
inline uint32_t imm(uint32_t w) {
  return w & 0xFFFF;
}
inline uint32_t funct(uint32_t w) {
  return w & 63;
}

}  // namespace MorvathenV4::mips_word

#endif
