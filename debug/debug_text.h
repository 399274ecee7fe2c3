/* Replies built whole before they are sent: formatted text appended to one
   string. */
#ifndef MORV_DEBUG_DEBUG_TEXT_H
#define MORV_DEBUG_DEBUG_TEXT_H

#include <cstdint>
#include <string>

/* Appends the formatted text to `out`; 0 when it could not grow. */
int debug_text_appendf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));

/* Appends "regs":{"zero":"0x%08X",...,"ra":"0x%08X"} for the 32 registers. */
void debug_text_append_regs(std::string &out, const uint32_t *gpr);

/* Room for `n` bytes of a reply, or `n` elements of a work buffer, in
   `out` (growing it to n after this allocates nothing); false when it cannot
   be had. */
template <typename Buffer>
bool debug_text_reserve(Buffer &out, size_t n) {
  try {
    out.reserve(n);
  } catch (...) {
    return false;
  }
  return true;
}

/* The sequence number of the oldest record a ring of `ring` records still
   holds after `total` were written. */
inline uint64_t debug_ring_oldest(uint64_t total, uint64_t ring) {
  return total > ring ? total - ring : 0;
}

#endif
