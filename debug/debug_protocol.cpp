#include "debug/debug_protocol.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "util/utf8.h"

namespace {

/* A recursive-descent check of RFC 8259 syntax over a bounded text. */
struct JsonCheck {
  const char *p, *end;
  int depth = 0;

  void blanks() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) p++;
  }
  bool literal(const char *word) {
    const size_t n = strlen(word);
    if ((size_t)(end - p) < n || memcmp(p, word, n) != 0) return false;
    p += n;
    return true;
  }
  bool string() {
    if (p >= end || *p != '"') return false;
    for (p++; p < end; p++) {
      const unsigned char c = (unsigned char)*p;
      if (c == '"') {
        p++;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (++p >= end) return false;
      if (*p == 'u') {
        for (int i = 0; i < 4; i++)
          if (++p >= end || !isxdigit((unsigned char)*p)) return false;
      } else if (!strchr("\"\\/bfnrt", *p)) {
        return false;
      }
    }
    return false;
  }
  bool digits() {
    const char *start = p;
    while (p < end && isdigit((unsigned char)*p)) p++;
    return p > start;
  }
  bool number() {
    if (p < end && *p == '-') p++;
    if (p < end && *p == '0') {
      p++;
    } else if (!digits()) {
      return false;
    }
    if (p < end && *p == '.') {
      p++;
      if (!digits()) return false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
      p++;
      if (p < end && (*p == '+' || *p == '-')) p++;
      if (!digits()) return false;
    }
    return true;
  }
  bool value() {
    blanks();
    if (p >= end) return false;
    switch (*p) {
      case '{': return object();
      case '[': return array();
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }
  bool array() {
    if (++depth > 32) return false;
    p++;
    blanks();
    if (p < end && *p == ']') {
      p++;
      depth--;
      return true;
    }
    for (;;) {
      if (!value()) return false;
      blanks();
      if (p < end && *p == ',') {
        p++;
        continue;
      }
      if (p < end && *p == ']') {
        p++;
        depth--;
        return true;
      }
      return false;
    }
  }
  bool object() {
    if (++depth > 32) return false;
    p++;
    blanks();
    if (p < end && *p == '}') {
      p++;
      depth--;
      return true;
    }
    for (;;) {
      blanks();
      if (!string()) return false;
      blanks();
      if (p >= end || *p != ':') return false;
      p++;
      if (!value()) return false;
      blanks();
      if (p < end && *p == ',') {
        p++;
        continue;
      }
      if (p < end && *p == '}') {
        p++;
        depth--;
        return true;
      }
      return false;
    }
  }
};

/* The first character of the value of "key", or NULL when the key is absent. */
const char *value_of(const char *line, const char *key) {
  if (!line || !key) return nullptr;
  char quoted[80];
  const int n = snprintf(quoted, sizeof quoted, "\"%s\"", key);
  if (n <= 0 || (size_t)n >= sizeof quoted) return nullptr;
  const char *at = strstr(line, quoted);
  if (!at) return nullptr;
  at += n;
  while (*at == ' ' || *at == '\t' || *at == ':') at++;
  return at;
}

/* A JSON string body from `p` (after its opening quote) up to the closing
   quote, escapes decoded (\\u as UTF-8), cut to cap - 1 bytes. */
void decode_string(const char *p, char *out, size_t cap) {
  size_t n = 0;
  auto put = [&](unsigned char c) {
    if (n + 1 < cap) out[n++] = (char)c;
  };
  for (; *p && *p != '"'; p++) {
    if (*p != '\\') {
      put((unsigned char)*p);
      continue;
    }
    const char e = *++p;
    if (!e) break;
    static const char kFrom[] = "bfnrt", kTo[] = "\b\f\n\r\t";
    if (const char *k = strchr(kFrom, e)) {
      put((unsigned char)kTo[k - kFrom]);
    } else if (e == 'u' && isxdigit((unsigned char)p[1]) && isxdigit((unsigned char)p[2]) &&
               isxdigit((unsigned char)p[3]) && isxdigit((unsigned char)p[4])) {
      char hex[5] = {p[1], p[2], p[3], p[4], 0};
      const unsigned cp = (unsigned)strtoul(hex, nullptr, 16);
      p += 4;
      char u[4];
      const int bytes = utf8_encode(cp, u);
      for (int b = 0; b < bytes; b++) put((unsigned char)u[b]);
    } else {
      put((unsigned char)e);
    }
  }
  out[n] = 0;
}

}  // namespace

extern "C" {

int debug_request_is_json_object(const char *line, size_t len) {
  if (!line) return 0;
  JsonCheck c{line, line + len};
  c.blanks();
  if (c.p >= c.end || *c.p != '{' || !c.object()) return 0;
  c.blanks();
  return c.p == c.end;
}

int debug_json_get_int(const char *line, const char *key, int fallback) {
  const char *v = value_of(line, key);
  if (!v) return fallback;
  if (*v == '"') v++;
  if (!isdigit((unsigned char)*v) && *v != '-') return fallback;
  return (int)(unsigned)strtol(v, nullptr, 0);
}

int debug_json_get_clamped(const char *line, const char *key, int fallback, int lo, int hi) {
  const int v = debug_json_get_int(line, key, fallback);
  return v < lo ? lo : v > hi ? hi : v;
}

int debug_json_get_switch(const char *line, const char *key) {
  const int v = debug_json_get_int(line, key, -1);
  return v == 0 || v == 1 ? v : -1;
}

int debug_json_get_u64(const char *line, const char *key, uint64_t *out) {
  const char *v = value_of(line, key);
  if (!v || !out) return 0;
  if (*v == '"') v++;
  if (!isdigit((unsigned char)*v)) return 0;
  *out = strtoull(v, nullptr, 0);
  return 1;
}

int debug_json_get_str(const char *line, const char *key, char *out, size_t cap) {
  if (!out || !cap) return 0;
  out[0] = 0;
  const char *v = value_of(line, key);
  if (!v) return 0;
  size_t n = 0;
  if (*v == '"') {
    decode_string(v + 1, out, cap);
    return 1;
  }
  bool all_digits = true;
  for (; *v && !strchr(",} \t", *v) && n + 1 < cap; v++) {
    all_digits = all_digits && isdigit((unsigned char)*v);
    out[n++] = *v;
  }
  out[n] = 0;
  if (n > 0 && all_digits) snprintf(out, cap, "0x%llX", strtoull(out, nullptr, 10));
  return 1;
}

int debug_json_get_hex(const char *line, const char *key, uint32_t *out) {
  char text[32];
  if (!debug_json_get_str(line, key, text, sizeof text) || !out) return 0;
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
