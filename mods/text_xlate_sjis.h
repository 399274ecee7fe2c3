// Shift-JIS message records in guest RAM and the guest forms of UTF-8 texts.
#ifndef MORV_MODS_TEXT_XLATE_SJIS_H
#define MORV_MODS_TEXT_XLATE_SJIS_H

#include <cstdint>
#include <string>
#include <vector>

namespace text_xlate {

// Guest RAM as the hooks see it: a byte outside main RAM reads as 0 and is
// never written.
struct GuestRam {
  uint8_t *base = nullptr;
  uint32_t mask = 0;
  static bool holds(uint32_t address) { return (address & 0x1F800000u) == 0; }
  uint8_t read(uint32_t address) const { return holds(address) ? base[address & mask & 0x1FFFFFFFu] : 0; }
  void write(uint32_t address, uint8_t value) const {
    if (holds(address)) base[address & mask & 0x1FFFFFFFu] = value;
  }
};

// Byte classes: lead and trail of a double-byte code, single-byte character.
enum : uint8_t { SJ_LEAD = 1, SJ_TRAIL = 2, SJ_SINGLE = 4 };
struct SjClasses {
  uint8_t of[256];
};
constexpr SjClasses sj_classes() {
  SjClasses c{};
  for (int b = 0; b < 256; ++b) {
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) c.of[b] |= SJ_LEAD;
    if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC)) c.of[b] |= SJ_TRAIL;
    if ((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF)) c.of[b] |= SJ_SINGLE;
  }
  return c;
}
inline constexpr SjClasses kSjClasses = sj_classes();

inline bool sj_lead(uint8_t b) { return kSjClasses.of[b] & SJ_LEAD; }
inline bool sj_trail(uint8_t b) { return kSjClasses.of[b] & SJ_TRAIL; }
inline bool sj_single(uint8_t b) { return kSjClasses.of[b] & SJ_SINGLE; }
// Lead bytes and single-byte characters.
inline bool sj_first_byte_textish(uint8_t b) { return kSjClasses.of[b] & (SJ_LEAD | SJ_SINGLE); }
// A message record at addr: its bytes (terminator left out), length and kind.
bool sj_read_record(const GuestRam &ram, uint32_t addr, uint8_t out[512], uint32_t *len, int *term);
// Worth keeping in the capture listing: mostly common double-byte text with kana.
bool sj_capture_worthy(const uint8_t *bytes, uint32_t len);

// The dispatch redirection form: codes high byte first (low first with `le`),
// LF, FF and CR kept as single bytes.
void sj_transcode(const std::string &text, std::vector<uint8_t> &out, bool le);
// The glyph-label form: codes low byte first, controls as full-width spaces.
std::vector<uint16_t> sj_label_codes(const std::string &text);
// The in-place form: codes low byte first, LF FE FF, FF 30 FC, CR 10 FC.
std::vector<uint8_t> sj_inplace_bytes(const std::string &text);

}  // namespace text_xlate

#endif
