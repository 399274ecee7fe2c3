/*
 * Reads values out of JSON text by searching for quoted keys and scanning from there, without
 * building a tree. The lookups share find_key, and the object copiers count braces outside strings
 * to find where an object ends. Callers can extract an object first and then look up keys in that
 * copy, which keeps a search from matching the same key elsewhere in the message.
 */
#include "net/psx_lobby_json.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" {

static const char *find_key(const char *text, const char *key) {
  if (!text || !key) return nullptr;
  char quoted[96];
  int n = snprintf(quoted, sizeof quoted, "\"%s\"", key);
  // A key longer than 93 characters does not fit with its quotes and terminator, and is treated as
  // absent rather than searched for in cut form.
  if (n <= 0 || (size_t)n >= sizeof quoted) return nullptr;
  const char *p = strstr(text, quoted);
  return p ? p + n : nullptr;
}

static const char *skip_ws(const char *p) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
  return p;
}

const char *json_value_at(const char *text, const char *key) {
  const char *p = find_key(text, key);
  if (!p) return nullptr;
  p = strchr(p, ':');
  return p ? skip_ws(p + 1) : nullptr;
}

// def covers only a missing key; a value that is not a number gives 0 from strtol.
long json_get_int(const char *text, const char *key, long def) {
  const char *p = json_value_at(text, key);
  if (!p) return def;
  return strtol(p, nullptr, 10);
}

int json_get_bool(const char *text, const char *key, int def) {
  const char *p = json_value_at(text, key);
  if (!p) return def;
  if (strncmp(p, "true", 4) == 0) return 1;
  if (strncmp(p, "false", 5) == 0) return 0;
  // Values other than true and false, such as 1 or null, fall back to def.
  return def;
}

void json_get_str(const char *text, const char *key, char *out, size_t size) {
  if (!out || !size) return;
  const char *k = find_key(text, key);
  if (!k) {
    out[0] = '\0';
    return;
  }
  const char *p = skip_ws(k);
  if (*p != ':') return;
  p = skip_ws(p + 1);
  if (*p != '"') return;
  p++;
  size_t o = 0;
  while (*p && *p != '"') {
    char c = *p++;
    if (c == '\\' && *p) {
      c = *p++;
      if (c == 'n') c = '\n';
      else if (c == 'r') c = '\r';
      else if (c == 't') c = '\t';
    }
    // Once out is full the scan goes on to the closing quote, and the surplus is dropped.
    if (o + 1 < size) out[o++] = c;
  }
  out[o] = '\0';
}

size_t json_copy_object(const char *p, char *out, size_t cap) {
  if (!p || *p != '{' || !out || !cap) return 0;
  int depth = 0;
  size_t i = 0;
  bool in_str = false;
  // Braces inside strings do not count: {"}":1} ends at its last character, giving length 7, and
  // needs a cap of at least 8.
  for (;; i++) {
    char c = p[i];
    if (!c) return 0;
    if (in_str) {
      // Skipping the escaped character keeps \" from ending the string. The check on the next byte
      // keeps the scan from stepping over the terminator.
      if (c == '\\' && p[i + 1]) i++;
      else if (c == '"') in_str = false;
      continue;
    }
    if (c == '"') in_str = true;
    else if (c == '{') depth++;
    else if (c == '}' && --depth == 0) break;
  }
  size_t len = i + 1;
  if (len + 1 > cap) return 0;
  memcpy(out, p, len);
  out[len] = '\0';
  return len;
}

int json_extract_object_n(const char *text, const char *key, char *out, size_t cap) {
  if (!out || !cap) return 0;
  out[0] = '\0';
  const char *p = json_value_at(text, key);
  if (!p || *p != '{') return 0;
  if (json_copy_object(p, out, cap)) return 1;
  out[0] = '\0';
  return 0;
}

int json_extract_object(const char *text, const char *key, char out[512]) {
  return json_extract_object_n(text, key, out, 512);
}

// Call repeatedly with the same cursor until it returns 0; cap must be at least 1. The cursor
// stays on the closing bracket, so further calls also return 0.
int json_next_array_object(const char **pp, char *out, size_t cap) {
  const char *p = *pp;
  if (!p) return 0;
  while (*p && *p != '{' && *p != ']') p++;
  if (*p != '{') {
    *pp = p;
    return 0;
  }
  /* Find the end by brace counting outside strings, then copy a cut prefix. */
  int depth = 0;
  bool in_str = false;
  const char *q = p;
  for (; *q; q++) {
    if (in_str) {
      if (*q == '\\' && q[1]) q++;
      else if (*q == '"') in_str = false;
      continue;
    }
    if (*q == '"') in_str = true;
    else if (*q == '{') depth++;
    else if (*q == '}' && --depth == 0) break;
  }
  if (!*q) {
    *pp = q;
    return 0;
  }
  size_t len = (size_t)(q - p) + 1;
  // An object too long for out is cut, yet still returns 1, and the cursor moves past the whole of
  // it.
  if (len > cap - 1) len = cap - 1;
  memcpy(out, p, len);
  out[len] = '\0';
  *pp = q + 1;
  return 1;
}

void json_escape(const char *in, char *out, size_t size) {
  if (!out || !size) return;
  size_t o = 0;
  for (const unsigned char *p = (const unsigned char *)(in ? in : ""); *p; p++) {
    unsigned char c = *p;
    const char *esc = nullptr;
    if (c == '"') esc = "\\\"";
    else if (c == '\\') esc = "\\\\";
    else if (c == '\n') esc = "\\n";
    else if (c == '\r') esc = "\\r";
    else if (c == '\t') esc = "\\t";
    else if (c < 0x20) continue;
    if (esc) {
      // Two characters and the terminator must fit, so an escape pair is never split at the end of
      // out.
      if (o + 3 > size) break;
      out[o++] = esc[0];
      out[o++] = esc[1];
    } else {
      if (o + 2 > size) break;
      out[o++] = (char)c;
    }
  }
  out[o] = '\0';
}

// Needs exactly four parts of one to three digits, each at most 255, with nothing after them.
// octets may be null to check the form only; on failure it may already hold the first parts.
int parse_ipv4_dotted(const char *text, int octets[4]) {
  if (!text) return 0;
  const char *p = text;
  for (int i = 0; i < 4; i++) {
    if (*p < '0' || *p > '9') return 0;
    int v = 0, digits = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + (*p++ - '0');
      if (++digits > 3 || v > 255) return 0;
    }
    if (octets) octets[i] = v;
    if (i < 3) {
      if (*p != '.') return 0;
      p++;
    }
  }
  return *p == '\0';
}

void copy_text(char *dst, size_t cap, const char *src) {
  if (!dst || !cap) return;
  size_t n = src ? strnlen(src, cap - 1) : 0;
  // memmove allows src and dst to overlap.
  if (n) memmove(dst, src, n);
  dst[n] = '\0';
}

}  // extern "C"
