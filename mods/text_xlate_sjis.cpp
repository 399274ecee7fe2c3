// Shift-JIS message records and the full-width guest forms of UTF-8 text.
#include "mods/text_xlate_sjis.h"

namespace text_xlate {

namespace {

// Full-width codes of the punctuation 0x21..0x5F that is not a letter or digit.
uint16_t punctuation_code(uint32_t c) {
  switch (c) {
    case '!': return 0x8149;
    case '"': return 0x8168;
    case '$': return 0x8190;
    case '%': return 0x8193;
    case '&': return 0x8195;
    case '\'': return 0x8166;
    case '(': return 0x8169;
    case ')': return 0x816A;
    case '*': return 0x8196;
    case '+': return 0x817B;
    case ',': return 0x8143;
    case '-': return 0x817C;
    case '.': return 0x8144;
    case '/': return 0x815E;
    case ':': return 0x8146;
    case ';': return 0x8147;
    case '<': return 0x8183;
    case '=': return 0x8181;
    case '>': return 0x8184;
    case '?': return 0x8148;
    case '@': return 0x8197;
    case '[': return 0x816D;
    case ']': return 0x816E;
    case '_': return 0x8151;
    default: return 0x8140;
  }
}

constexpr uint32_t kUnmappable = 0xFFFFFFFFu;

// Next code point of a UTF-8 text; a cut or stray sequence is one unmappable byte.
uint32_t next_code_point(const std::string &text, size_t &i) {
  const uint8_t b = uint8_t(text[i]);
  const size_t left = text.size() - i;
  if (b < 0x80) {
    i += 1;
    return b;
  }
  if (b >= 0xC0 && b <= 0xDF && left >= 2) {
    const uint32_t c = uint32_t(b & 0x1F) << 6 | (uint8_t(text[i + 1]) & 0x3F);
    i += 2;
    return c;
  }
  if (b >= 0xE0 && b <= 0xEF && left >= 3) {
    const uint32_t c = uint32_t(b & 0x0F) << 12 | uint32_t(uint8_t(text[i + 1]) & 0x3F) << 6 |
                       (uint8_t(text[i + 2]) & 0x3F);
    i += 3;
    return c;
  }
  i += 1;
  return kUnmappable;
}

// The 16-bit code of a printable code point.
uint16_t full_width_code(uint32_t c) {
  if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return uint16_t(c + 0x821F);
  if (c >= 'a' && c <= 'z') return uint16_t(c + 0x8220);
  if (c >= 0x21 && c <= 0x5F) return punctuation_code(c);
  return 0x8140;
}

void push_low_first(std::vector<uint8_t> &out, uint16_t code) {
  out.push_back(uint8_t(code));
  out.push_back(uint8_t(code >> 8));
}

}  // namespace

namespace {

// The record walk over `at(i)`, the i-th byte from the record's start.
template <class At>
bool walk_record(At at, uint8_t out[512], uint32_t *len, int *term) {
  uint32_t n = 0, chars = 0, doubles = 0;
  int kind = 1;
  for (uint32_t i = 0;;) {
    const uint8_t b = at(i);
    if (b == 0) break;  // also the end of main RAM
    if (b == 0xFF && at(i + 1) == 0xFF) {
      kind = 2;
      break;
    }
    // 512 bytes walked without a terminator: no record.
    if (sj_lead(b) && sj_trail(at(i + 1))) {
      if (n + 2 >= 512) return false;
      out[n++] = b;
      out[n++] = at(i + 1);
      ++chars;
      ++doubles;
      i += 2;
      continue;
    }
    if (n + 1 >= 512) return false;
    if (sj_single(b)) ++chars;
    out[n++] = b;
    i += 1;
  }
  if (doubles < 2 && chars < 3) return false;
  *len = n;
  *term = kind;
  return true;
}

}  // namespace

bool sj_read_record(const GuestRam &ram, uint32_t addr, uint8_t out[512], uint32_t *len, int *term) {
  if (!GuestRam::holds(addr) || !sj_first_byte_textish(ram.read(addr))) return false;
  // The walk reads at most 514 bytes: where they lie in one piece of the
  // buffer, straight from it.
  constexpr uint32_t kSpan = 514;
  const uint32_t mask = ram.mask & 0x1FFFFFFFu, physical = addr & mask;
  const uint32_t in_ram = 0x800000u - (addr & 0x7FFFFFu);
  if (in_ram >= kSpan && physical + kSpan <= mask + 1u) {
    const uint8_t *bytes = ram.base + physical;
    return walk_record([bytes](uint32_t i) { return bytes[i]; }, out, len, term);
  }
  // Bytes from addr up to the end of main RAM; past it everything reads as 0.
  return walk_record(
      [&](uint32_t i) -> uint8_t { return i < in_ram ? ram.base[(addr + i) & mask] : 0; }, out, len, term);
}

bool sj_capture_worthy(const uint8_t *bytes, uint32_t len) {
  if (len < 4) return false;
  uint32_t doubles = 0, common = 0, kana = 0;
  for (uint32_t i = 0; i + 1 < len;) {
    const uint8_t lead = bytes[i], trail = bytes[i + 1];
    if (!sj_lead(lead) || !sj_trail(trail)) {
      i += 1;
      continue;
    }
    ++doubles;
    if ((lead >= 0x81 && lead <= 0x83) || (lead >= 0x88 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA)) ++common;
    if (lead == 0x83 || (lead == 0x82 && trail >= 0x4F)) ++kana;
    i += 2;
  }
  return doubles >= 1 && kana >= 2 && 5 * common >= 4 * doubles && 4 * common >= len;
}

void sj_transcode(const std::string &text, std::vector<uint8_t> &out, bool le) {
  for (size_t i = 0; i < text.size();) {
    const uint32_t c = next_code_point(text, i);
    if (c == 0x0A || c == 0x0C || c == 0x0D) {
      out.push_back(uint8_t(c));
      continue;
    }
    const uint16_t code = full_width_code(c);
    if (le) {
      push_low_first(out, code);
    } else {
      out.push_back(uint8_t(code >> 8));
      out.push_back(uint8_t(code));
    }
  }
}

std::vector<uint16_t> sj_label_codes(const std::string &text) {
  std::vector<uint16_t> out;
  for (size_t i = 0; i < text.size();) out.push_back(full_width_code(next_code_point(text, i)));
  return out;
}

std::vector<uint8_t> sj_inplace_bytes(const std::string &text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size();) {
    const uint32_t c = next_code_point(text, i);
    if (c == 0x0A) {
      out.insert(out.end(), {0xFE, 0xFF});
    } else if (c == 0x0C) {
      out.insert(out.end(), {0x30, 0xFC});
    } else if (c == 0x0D) {
      out.insert(out.end(), {0x10, 0xFC});
    } else {
      push_low_first(out, full_width_code(c));
    }
  }
  return out;
}

}  // namespace text_xlate
