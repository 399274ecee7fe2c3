/*
 * Answers key lookups on a raw JSON request line: each reader is handed the line again instead of
 * a parsed object. value_of gets the parse through parsed, which keeps the latest one per thread,
 * so a command reading five keys parses once. parse_into fills that slot and decides on refusal; a
 * refused line then reads as if every key were absent. whole_number and fits_32 settle which
 * values count as numbers.
 */
#include "debug/debug_protocol.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

constexpr int kMaxDepth = 32;

struct Parsed {
  std::string text;
  Json doc;
  bool valid = false;
  const char *reason = "malformed JSON request";
};

bool holds_nul(const std::string &s) {
  return s.find('\0') != std::string::npos;
}

/* Whole numbers only: a JSON integer, an integral float or a text in C
   base-0 syntax, within int64 (or uint64 for `want_unsigned`). */
bool whole_number(const Json &v, bool want_unsigned, long long *as_signed, unsigned long long *as_unsigned) {
  // The parser stores integers of 0 or more as unsigned, and is_number_integer is true for those
  // too, so this test comes first and leaves the negative ones to the next branch.
  if (v.is_number_unsigned()) {
    const unsigned long long u = v.get<unsigned long long>();
    *as_unsigned = u;
    *as_signed = (long long)u;
    return want_unsigned || u <= (unsigned long long)INT64_MAX;
  }
  if (v.is_number_integer()) {
    *as_signed = v.get<long long>();
    *as_unsigned = (unsigned long long)*as_signed;
    return !want_unsigned || *as_signed >= 0;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // The bounds lie just inside int64 and uint64, because casting a double outside the target's
    // range is undefined. 3.0 passes and 3.5 fails; 18446744073709551616 is too big for uint64,
    // arrives as a double and exceeds 1.8e19.
    if (!isfinite(d) || d != floor(d) || d < -9.2e18 || d > 1.8e19 || (want_unsigned && d < 0)) return false;
    *as_signed = d > 9.2e18 ? 0 : (long long)d;
    *as_unsigned = d < 0 ? (unsigned long long)*as_signed : (unsigned long long)d;
    return true;
  }
  if (!v.is_string()) return false;
  const std::string &s = v.get_ref<const std::string &>();
  if (s.empty() || holds_nul(s) || s[0] == '+' || s[0] == ' ') return false;
  char *end = nullptr;
  errno = 0;
  if (want_unsigned) {
    // strtoull accepts a minus sign and wraps, so "-1" would become 18446744073709551615.
    if (s[0] == '-') return false;
    *as_unsigned = strtoull(s.c_str(), &end, 0);
    *as_signed = (long long)*as_unsigned;
  } else {
    *as_signed = strtoll(s.c_str(), &end, 0);
    *as_unsigned = (unsigned long long)*as_signed;
  }
  // Overflow shows only in errno, hence the reset above. end must have reached the terminator:
  // "0x10" gives 16, "12x" fails.
  return errno == 0 && end && *end == 0;
}

bool fits_32(long long v) {
  return v >= INT32_MIN && v <= (long long)UINT32_MAX;
}

void parse_into(Parsed &p, const char *line, size_t len) {
  p.text.assign(line, len);
  p.valid = false;
  p.reason = "malformed JSON request";
  // One key set per open object, innermost last, so a name may recur at another level: in
  // {"a":{"b":1},"b":2} the inner b sits in its own set, popped at object_end before the outer b
  // is inserted.
  std::vector<std::set<std::string>> keys;
  bool duplicate = false, too_deep = false, nul = false;
  auto cb = [&](int depth, Json::parse_event_t event, Json &parsed) {
    if (depth > kMaxDepth) too_deep = true;
    switch (event) {
      case Json::parse_event_t::object_start: keys.emplace_back(); break;
      case Json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      case Json::parse_event_t::key: {
        const std::string &k = parsed.get_ref<const std::string &>();
        nul = nul || holds_nul(k);
        if (!keys.empty() && !keys.back().insert(k).second) duplicate = true;
        break;
      }
      case Json::parse_event_t::value:
        if (parsed.is_string()) nul = nul || holds_nul(parsed.get_ref<const std::string &>());
        break;
      default: break;
    }
    return !too_deep;
  };
  Json doc;
  try {
    doc = Json::parse(p.text.begin(), p.text.end(), cb, false);
  } catch (...) {
    return;
  }
  // Tested before the result itself: once too_deep is set the callback drops every later value,
  // the outer object included, and the tests below would give a different reason.
  if (too_deep) {
    p.reason = "request nested too deeply (at most 32 levels)";
    return;
  }
  if (doc.is_discarded()) return;
  if (!doc.is_object()) {
    p.reason = "request is not one JSON object";
    return;
  }
  if (duplicate) {
    p.reason = "request names a key twice";
    return;
  }
  if (nul) {
    p.reason = "request text holds a NUL character";
    return;
  }
  const auto id = doc.find("id");
  long long sv = 0;
  unsigned long long uv = 0;
  if (id != doc.end() && (!whole_number(*id, false, &sv, &uv) || sv < INT32_MIN || sv > INT32_MAX)) {
    p.reason = "id must be a whole number of 32 bits";
    return;
  }
  const auto cmd = doc.find("cmd");
  if (cmd != doc.end() && (!cmd->is_string() || cmd->get_ref<const std::string &>().size() > DEBUG_COMMAND_NAME_MAX)) {
    p.reason = "cmd must be a text of at most 63 bytes";
    return;
  }
  p.doc = std::move(doc);
  p.valid = true;
  p.reason = nullptr;
}

/* The parse of `line`, kept per thread while the same line is asked again. */
const Parsed &parsed(const char *line, size_t len) {
  thread_local Parsed p;
  // Compared by content, since a buffer can hold a new line at the same address. Refused lines are
  // kept as well. The returned reference holds its content until this thread asks for a different
  // line.
  if (!p.text.empty() && p.text.size() == len && memcmp(p.text.data(), line, len) == 0) return p;
  parse_into(p, line, len);
  return p;
}

/* The top-level value of key, or null when absent (or the line is no request). */
const Json *value_of(const char *line, const char *key) {
  if (!line || !key) return nullptr;
  const Parsed &p = parsed(line, strlen(line));
  if (!p.valid) return nullptr;
  const auto it = p.doc.find(key);
  return it == p.doc.end() ? nullptr : &*it;
}

}  // namespace

extern "C" {

int debug_request_check(const char *line, size_t len, const char **reason) {
  if (!line) {
    if (reason) *reason = "empty request";
    return 0;
  }
  const Parsed &p = parsed(line, len);
  if (reason) *reason = p.reason;
  return p.valid ? 1 : 0;
}

int debug_json_get_int(const char *line, const char *key, int fallback) {
  const Json *v = value_of(line, key);
  long long sv = 0;
  unsigned long long uv = 0;
  if (!v || !whole_number(*v, false, &sv, &uv) || !fits_32(sv)) return fallback;
  // 4294967295 passes fits_32 and comes out as -1, the same 32 bits read as signed.
  return (int)(uint32_t)sv;
}

// The fallback is clamped too. With fallback 300 and limits 1 to 4096, 5000 gives 4096, but
// 5000000000 does not fit 32 bits and gives 300.
int debug_json_get_clamped(const char *line, const char *key, int fallback, int lo, int hi) {
  const int v = debug_json_get_int(line, key, fallback);
  return v < lo ? lo : v > hi ? hi : v;
}

int debug_json_get_switch(const char *line, const char *key) {
  const int v = debug_json_get_int(line, key, -1);
  return v == 0 || v == 1 ? v : -1;
}

int debug_json_get_u64(const char *line, const char *key, uint64_t *out) {
  const Json *v = value_of(line, key);
  long long sv = 0;
  unsigned long long uv = 0;
  if (!v || !out || !whole_number(*v, true, &sv, &uv)) return 0;
  *out = uv;
  return 1;
}

int debug_json_get_str(const char *line, const char *key, char *out, size_t cap) {
  if (!out || !cap) return 0;
  out[0] = 0;
  const Json *v = value_of(line, key);
  if (!v) return 0;
  std::string text;
  if (v->is_string()) {
    text = v->get_ref<const std::string &>();
  } else if (v->is_number_unsigned() || (v->is_number_integer() && v->get<long long>() >= 0)) {
    char hex[24];
    snprintf(hex, sizeof hex, "0x%llX", v->get<unsigned long long>());
    text = hex;
  } else {
    text = v->dump();
  }
  // "hello" with cap 4 makes n 3, stores "hel" and returns 2. Bytes are counted, so a multi-byte
  // character may be split.
  const size_t n = text.size() < cap ? text.size() : cap - 1;
  memcpy(out, text.data(), n);
  out[n] = 0;
  return n < text.size() ? 2 : 1;
}

int debug_json_get_hex(const char *line, const char *key, uint32_t *out) {
  char text[32];
  // A number arrives here already as hexadecimal text, so the JSON number 16 and the text "10"
  // both give 16. A cut text (result 2) is refused.
  if (debug_json_get_str(line, key, text, sizeof text) != 1 || !out) return 0;
  const char *s = text;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
  if (!*s) return 0;
  char *end = nullptr;
  const unsigned long long v = strtoull(s, &end, 16);
  if (*end || v > 0xFFFFFFFFull) return 0;
  *out = (uint32_t)v;
  return 1;
}

}  // extern "C"
