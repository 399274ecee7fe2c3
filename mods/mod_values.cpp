/*
 * Checks, parses and formats the small text values that mod packages are made of. The functions
 * keep no state between calls; most report bad input through their result, while read_file throws
 * Error. The stricter checks build on the simpler ones: package versions go through the semantic
 * version parser, and integer options through the canonical integer parser. Several parsers fill
 * their output as they go, so callers must look at the result before using it.
 */
#include "mods/mod_values.h"

#include <cstdio>
#include <limits>

#include "util/error.h"
#include "util/psx_sha256.h"

namespace MorvathenV4 {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A non-empty run of digits whose value fits in int64; leading zeros allowed.
bool parse_digits(const std::string &text, int64_t &out) {
  if (text.empty()) return false;
  int64_t v = 0;
  for (char c : text) {
    if (!is_digit(c)) return false;
    const int d = c - '0';
    // Tests for overflow before multiplying. With v at 922337203685477580, a digit 7 gives exactly
    // the int64 maximum and passes, while an 8 is refused.
    if (v > (std::numeric_limits<int64_t>::max() - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

// Both name lists must keep the order of their enums, because the parsers cast the index of the
// matching name straight to the enumerator.
constexpr const char *kEncodingNames[] = {"u8", "u16le", "u32le", "mips_lui_ori_u32"};
constexpr const char *kPredicateNames[] = {"eq", "ne", "lt", "le", "gt", "ge"};

}  // namespace

bool valid_id(const std::string &text) {
  if (text.empty() || text.size() > 96 || text.front() == '.' || text.back() == '.') return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || is_digit(c) || c == '-' || c == '.' || c == '_')) return false;
  return true;
}

bool valid_sha256(const std::string &text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!(is_digit(c) || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Separators are removed before pairing, so "de_ad be" gives the bytes DE AD BE, and empty text
// gives no bytes and succeeds. An odd digit count leaves `out` untouched; a bad digit leaves it
// partly filled.
bool parse_hex_bytes(const std::string &text, ModBytes &out) {
  std::string digits;
  for (char c : text)
    if (c != '_' && c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') digits += c;
  if (digits.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int hi = hex_digit(digits[i]), lo = hex_digit(digits[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(uint8_t(hi << 4 | lo));
  }
  return true;
}

ModSemver parse_semver(const std::string &text) {
  ModSemver v;
  const size_t dash = text.find('-');
  const std::string core = dash == std::string::npos ? text : text.substr(0, dash);
  if (dash != std::string::npos) v.prerelease = text.substr(dash + 1);
  const size_t d1 = core.find('.');
  if (d1 == std::string::npos) return v;
  const size_t d2 = core.find('.', d1 + 1);
  if (d2 == std::string::npos) return v;
  if (!parse_digits(core.substr(0, d1), v.major) || !parse_digits(core.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
      !parse_digits(core.substr(d2 + 1), v.patch))
    return v;
  v.valid = true;
  return v;
}

int compare_semver(const std::string &a, const std::string &b) {
  const ModSemver x = parse_semver(a), y = parse_semver(b);
  // If either text is no semantic version, both are compared as plain strings, so the function
  // still gives an answer.
  if (!x.valid || !y.valid) return a < b ? -1 : (b < a ? 1 : 0);
  if (x.major != y.major) return x.major < y.major ? -1 : 1;
  if (x.minor != y.minor) return x.minor < y.minor ? -1 : 1;
  if (x.patch != y.patch) return x.patch < y.patch ? -1 : 1;
  const bool xp = a.find('-') != std::string::npos, yp = b.find('-') != std::string::npos;
  // With equal numbers, a prerelease ranks below the release: 1.0.0-rc comes before 1.0.0.
  if (xp != yp) return xp ? -1 : 1;
  return x.prerelease < y.prerelease ? -1 : (y.prerelease < x.prerelease ? 1 : 0);
}

bool valid_package_version(const std::string &text) {
  // The character test is needed besides parse_semver, which accepts anything after the dash, even
  // spaces or control characters.
  for (char c : text)
    if (!(is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-')) return false;
  return parse_semver(text).valid && single_path_component(text);
}

bool single_path_component(const std::string &text) {
  if (text.empty() || text == "." || text == "..") return false;
  for (char c : text)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

bool parse_canonical_int64(const std::string &text, int64_t &out) {
  if (text.empty()) return false;
  const bool negative = text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  // Each number has one accepted spelling: "007", "-0" and a lone "-" are refused here, and "+5"
  // fails the digit test below.
  if (digits.empty() || (digits[0] == '0' && (digits.size() > 1 || negative))) return false;
  uint64_t v = 0;
  for (char c : digits) {
    if (!is_digit(c)) return false;
    const uint64_t d = uint64_t(c - '0');
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return false;
    v = v * 10 + d;
  }
  // The negative side reaches one further, since the int64 minimum has the magnitude 2^63.
  const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                  : uint64_t(std::numeric_limits<int64_t>::max());
  if (v > limit) return false;
  // Negating in unsigned arithmetic avoids signed overflow for the magnitude 2^63, which becomes
  // the int64 minimum.
  out = negative ? int64_t(0 - v) : int64_t(v);
  return true;
}

unsigned encoding_width(ModValueEncoding encoding) {
  switch (encoding) {
    case ModValueEncoding::u8: return 1;
    case ModValueEncoding::u16le: return 2;
    case ModValueEncoding::u32le: return 4;
    // Two 4-byte MIPS instructions, lui and ori, which each carry 16 bits of the value. Its
    // maximum is therefore still that of 32 bits.
    case ModValueEncoding::mips_lui_ori_u32: return 8;
  }
  return 1;
}

uint64_t encoding_max(ModValueEncoding encoding) {
  switch (encoding) {
    case ModValueEncoding::u8: return 0xFF;
    case ModValueEncoding::u16le: return 0xFFFF;
    case ModValueEncoding::u32le:
    case ModValueEncoding::mips_lui_ori_u32: return 0xFFFFFFFF;
  }
  return 0xFF;
}

bool parse_value_encoding(const std::string &text, ModValueEncoding &out) {
  for (int i = 0; i < 4; ++i)
    if (text == kEncodingNames[i]) {
      out = ModValueEncoding(i);
      return true;
    }
  return false;
}

bool parse_integer_predicate_op(const std::string &text, ModIntegerPredicateOp &out) {
  for (int i = 0; i < 6; ++i)
    if (text == kPredicateNames[i]) {
      out = ModIntegerPredicateOp(i);
      return true;
    }
  return false;
}

bool encode_unsigned_value(ModValueEncoding encoding, int64_t value, ModBytes &out) {
  // This encoding spreads the value over two instruction words, so it cannot be written as plain
  // little-endian bytes.
  if (encoding == ModValueEncoding::mips_lui_ori_u32) return false;
  if (value < 0 || uint64_t(value) > encoding_max(encoding)) return false;
  out.resize(encoding_width(encoding));
  // Low byte first: 0x1234 as u16le becomes 34 12.
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(uint64_t(value) >> (8 * i));
  return true;
}

// Tells whether the option's lowest and highest values still fit once the addend is applied. For
// u8 with addend 5, a range of -5 to 250 maps to 0 to 255 and fits; a maximum of 251 does not.
bool option_range_fits_encoding(const ModOption &option, ModValueEncoding encoding, int64_t addend) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  // Both overflow tests must come before the sums below, as signed overflow is undefined.
  if (addend > 0 && (option.min > kMax - addend || option.max > kMax - addend)) return false;
  if (addend < 0 && (option.min < kMin - addend || option.max < kMin - addend)) return false;
  if (option.min + addend < 0) return false;
  return uint64_t(option.max + addend) <= encoding_max(encoding) || option.max + addend < 0;
}

bool valid_option_value(const ModOption &option, const std::string &value) {
  switch (option.type) {
    case ModOptionType::boolean: return value == "true" || value == "false";
    case ModOptionType::choice:
      for (const ModChoice &c : option.choices)
        if (c.value == value) return true;
      return false;
    case ModOptionType::integer: {
      int64_t n = 0;
      // The step test also keeps the modulo below from dividing by zero. With min 10 and step 5,
      // "25" passes (15 % 5 is 0) and "27" does not.
      if (!parse_canonical_int64(value, n) || n < option.min || n > option.max || option.step < 1) return false;
      // n - min can exceed int64 when the range is wide; unsigned arithmetic is exact here.
      return (uint64_t(n) - uint64_t(option.min)) % uint64_t(option.step) == 0;
    }
  }
  return false;
}

const char *mod_channel_name(ModChannel channel) {
  switch (channel) {
    case ModChannel::experimental: return "experimental";
    case ModChannel::developer: return "developer";
    default: return "stable";
  }
}

bool mod_channel_from_name(const std::string &text, ModChannel &out) {
  if (text == "stable") out = ModChannel::stable;
  else if (text == "experimental") out = ModChannel::experimental;
  else if (text == "developer") out = ModChannel::developer;
  else return false;
  return true;
}

bool version_satisfies(const std::string &version, const std::string &requirement) {
  const std::string &r = requirement;
  if (r.empty() || r == "*") return true;
  // The two-character operators must be tried first; otherwise ">=1.0.0" would be read as ">"
  // followed by "=1.0.0".
  if (r.rfind(">=", 0) == 0) return compare_semver(version, r.substr(2)) >= 0;
  if (r.rfind("<=", 0) == 0) return compare_semver(version, r.substr(2)) <= 0;
  if (r[0] == '>') return compare_semver(version, r.substr(1)) > 0;
  if (r[0] == '<') return compare_semver(version, r.substr(1)) < 0;
  if (r[0] == '^') {
    const std::string rest = r.substr(1);
    const ModSemver v = parse_semver(version), base = parse_semver(rest);
    // Same major number and not older: ^1.2.0 accepts 1.9.3 but refuses 1.1.9 and 2.0.0.
    return v.valid && base.valid && v.major == base.major && compare_semver(version, rest) >= 0;
  }
  // Without an operator the texts must be identical; nothing is parsed.
  return version == r;
}

std::string hex_bytes(const ModBytes &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The SHA-256 of the bytes as 64 lower-case hex digits, the form valid_sha256 accepts. Both
// overloads give the same result for the same bytes.
std::string fingerprint_text(const std::string &text) {
  uint8_t digest[32];
  psx_sha256_compute(text.data(), text.size(), digest);
  return hex_bytes(ModBytes(digest, digest + 32));
}

std::string fingerprint_text(const ModBytes &bytes) {
  uint8_t digest[32];
  psx_sha256_compute(bytes.data(), bytes.size(), digest);
  return hex_bytes(ModBytes(digest, digest + 32));
}

void read_file(const std::filesystem::path &path, ModBytes &out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) throw Error("cannot open " + path.string());
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // The size limit is applied before the buffer is allocated. Each failure path closes the file
  // before it throws.
  if (size < 0 || uint64_t(size) > kModMaxFileBytes || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    throw Error("archive is too large");
  }
  out.resize(size_t(size));
  // An empty file skips fread, since data() of an empty vector may be null.
  const size_t got = size ? std::fread(out.data(), 1, out.size(), f) : 0;
  const bool bad = got != out.size() || std::ferror(f);
  std::fclose(f);
  if (bad) throw Error("cannot read " + path.string());
}

bool safe_archive_name(const std::string &name) {
  if (name.empty() || name.size() > 512 || name[0] == '/' || name[0] == '\\') return false;
  // Refuses drive prefixes such as "C:", which would make the name absolute or drive-relative on
  // Windows.
  if (name.size() > 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')) && name[1] == ':')
    return false;
  if (name.back() == '/') return false;
  // Normalizing resolves inner dots first: "a/../b" becomes "b" and passes, whereas "../b" keeps
  // its ".." and is refused, as is "a/..", which becomes ".".
  const std::filesystem::path normal = std::filesystem::path(name).lexically_normal();
  if (normal.empty()) return false;
  for (const std::filesystem::path &component : normal) {
    const std::string s = component.string();
    if (s.empty() || s == "." || s == "..") return false;
  }
  return true;
}

std::string display_text(const std::string &text, size_t max_bytes, bool lines) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // `n` is the length of the UTF-8 sequence that the lead byte announces, and 0 marks a
    // malformed one. C3 A9 gives n = 2 and code 3 << 6 | 0x29 = 0xE9.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t code = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; n && k < n; ++k) {
      // A byte past the end reads as 0, which is no continuation byte, so a sequence cut off by
      // the end of the text counts as malformed.
      const unsigned char t = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
      if ((t >> 6) != 2) n = 0;
      code = code << 6 | (t & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (n && (code < least[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) n = 0;
    std::string piece = n ? text.substr(i, n) : "?";
    // After a malformed sequence only one byte is skipped, so a valid character right behind it is
    // still found.
    i += n ? n : 1;
    if (n && (code < 0x20 || (code >= 0x7F && code <= 0x9F))) {
      // Tabs and line breaks become spaces to keep words apart; other control characters vanish.
      if (!(lines && code == '\n')) piece = code == '\t' || code == '\n' || code == '\r' ? " " : "";
    }
    // Stops at the first piece that does not fit instead of trying shorter ones later, so the
    // result has no gaps and no split character.
    if (out.size() + piece.size() > max_bytes) break;
    out += piece;
  }
  return out;
}

const char *mod_target_name(ModPatchTarget target) {
  switch (target) {
    case ModPatchTarget::disc_raw: return "disc_raw";
    case ModPatchTarget::disc_user: return "disc_user";
    default: return "main_exe";
  }
}

}  // namespace MorvathenV4
