/*
 * Masks listed words in a text with asterisks, in place. The text is decoded into two parallel
 * arrays: folded code points for comparing and raw ones for writing the result back. List entries
 * pass through the same folding when they are loaded on first use, so both sides meet in one form.
 * The word table and both arrays are static and shared by all calls.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "util/utf8.h"
#include "net/vosk_chat.h"
#include "net/vosk_chat_words.h"

namespace {

constexpr int kMaxEntries = 1024;
constexpr int kMaxLen = 32;
constexpr int kMaxText = 1024;

struct Entry {
  uint32_t cp[kMaxLen];
  int len;
  // Set by a leading '~' in the list; match_at then skips its tests of the neighbouring
  // characters.
  int substring;
};

Entry g_words[kMaxEntries];
int g_count = 0;
int g_loaded = 0;
int g_disabled = 0;
uint32_t g_raw[kMaxText];
uint32_t g_fold[kMaxText];

// Lets "p4$$" and "pa55" both compare as "pass".
uint32_t fold_ascii_lookalike(uint32_t c) {
  switch (c) {
    case '!': case '1': return 'i';
    case '$': case '5': return 's';
    case '+': case '7': return 't';
    case '0': return 'o';
    case '3': return 'e';
    case '4': case '@': return 'a';
    default: return c;
  }
}

uint32_t fold(uint32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F)) return c + 32;
  if (c >= 0x5B && c <= 0x7F) return c == '|' ? 'l' : c;
  if (c >= 0xC0 && c <= 0xFF) {
    // Indexed by distance from 0xC0. The multiplication and division signs have no letter, so they
    // are returned before the lookup.
    static const char k[] = "aaaaaaaceeeeiiiidnooooo\0ouuuuytsaaaaaaaceeeeiiiidnooooo\0ouuuuyty";
    if (c == 0xD7 || c == 0xF7) return c;
    return (uint32_t)k[c - 0xC0];
  }
  if (c >= 0x100 && c <= 0x17F) {
    static const struct {
      char letter;
      int run;
    } runs[] = {{'a', 6}, {'c', 8}, {'d', 4}, {'e', 10}, {'g', 8}, {'h', 4}, {'i', 10}, {'j', 4}, {'k', 3}, {'l', 10},
                {'n', 9}, {'o', 8}, {'r', 6}, {'s', 8},  {'t', 6}, {'u', 12}, {'w', 2}, {'y', 3}, {'z', 6}};
    // Walks the runs, taking off each length until the offset falls inside one. 0x10D has offset
    // 13; minus 6 for 'a' leaves 7, inside the run of 8 for 'c'. The runs cover 127 code points,
    // so only 0x17F reaches the 's' below.
    uint32_t off = c - 0x100;
    for (const auto &r : runs) {
      if (off < (uint32_t)r.run) return (uint32_t)r.letter;
      off -= (uint32_t)r.run;
    }
    return 's';
  }
  switch (c) {
    case 0x386: case 0x3AC: return 0x3B1;
    case 0x388: case 0x3AD: return 0x3B5;
    case 0x389: case 0x3AE: return 0x3B7;
    case 0x38A: case 0x3AF: return 0x3B9;
    case 0x38C: case 0x3CC: return 0x3BF;
    case 0x38E: case 0x3CD: return 0x3C5;
    case 0x38F: case 0x3CE: return 0x3C9;
    case 0x3C2: return 0x3C3;
    case 0x401: case 0x451: return 0x435;
    case 0x404: return 0x454;
    case 0x406: return 0x456;
    case 0x407: return 0x457;
    case 0x490: return 0x491;
    case 0x20AC: return 'e';
    default: break;
  }
  // Full-width forms keep ASCII order, so a fixed offset maps them back: 0xFF11 becomes '1' and
  // then 'i'.
  if (c >= 0xFF01 && c <= 0xFF20) return fold_ascii_lookalike(c - 0xFF01 + 0x21);
  if (c >= 0xFF21 && c <= 0xFF3A) return c - 0xFF21 + 'a';
  if (c >= 0xFF3B && c <= 0xFF5E) {
    uint32_t a = c - 0xFF3B + 0x5B;
    return a == '|' ? 'l' : a;
  }
  if (c >= 0x21 && c <= 0x40) return fold_ascii_lookalike(c);
  return c;
}

bool non_word(uint32_t c) {
  if (c < 0x80) return !(c >= 'a' && c <= 'z');
  return c == 0xA0 || c == 0xA1 || c == 0xB7 || c == 0xBF || (c >= 0x2000 && c <= 0x206F) ||
         (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF0F);
}

bool gap(uint32_t c) {
  return c == ' ' || c == '\'' || c == '*' || c == ',' || c == '-' || c == '.' || c == '_' || c == 0xA0 ||
         c == 0x2019;
}

void load() {
  if (g_loaded) return;
  // Set before the work, so the list and the variable are read once and a later change to the
  // variable has no effect.
  g_loaded = 1;
  const char *v = env_text::env_value(env_key("VOSK_CHAT_FILTER"));
  if (v && (v[0] == '0' || v[0] == 'f' || v[0] == 'F' || v[0] == 'n' || v[0] == 'N')) g_disabled = 1;
  const unsigned char *p = (const unsigned char *)k_words_text;
  while (*p && g_count < kMaxEntries) {
    const unsigned char *e = (const unsigned char *)strchr((const char *)p, '\n');
    size_t n = e ? (size_t)(e - p) : strlen((const char *)p);
    Entry &w = g_words[g_count];
    w = Entry{};
    size_t i = 0;
    if (n && p[0] == '~') {
      w.substring = 1;
      i = 1;
    }
    while (i < n) {
      uint32_t cp;
      int l = utf8_decode(p + i, n - i, &cp);
      if (!l) {
        i++;
        continue;
      }
      i += (size_t)l;
      // Spaces are dropped, so "ab cd" is stored as "abcd"; the gap rule in match_at still finds
      // it in text with the space. Dropping '\r' allows CRLF lists.
      if (cp == ' ' || cp == '\r') continue;
      if (w.len < kMaxLen) w.cp[w.len++] = fold(cp);
    }
    // A blank line leaves the slot for the next entry, so every stored entry has a first code
    // point to compare.
    if (w.len) g_count++;
    p += n + (e ? 1 : 0);
  }
}

/* The end of the entry's match at k, or -1. */
int match_at(const Entry &w, int k, int n) {
  if (!w.substring && k > 0 && !non_word(g_raw[k - 1])) return -1;
  int p = k;
  for (int i = 0; i < w.len; i++) {
    // Separators are allowed only inside entries longer than three code points; shorter ones would
    // too easily match across neighbouring ordinary words.
    if (i > 0 && w.len > 3) {
      while (p < n && gap(g_fold[p])) {
        if (p == n - 1) return -1;
        p++;
      }
      if (p >= n) return -1;
    }
    if (p >= n || g_fold[p] != w.cp[i]) return -1;
    p++;
    // Swallows stretched letters, unless the entry's next letter is the same and still needs one.
    // For "good", "gooood" matches: the first o takes one, the second takes the rest. "god" does
    // not.
    if (!(i + 1 < w.len && w.cp[i + 1] == w.cp[i]))
      while (p < n && g_fold[p] == w.cp[i]) p++;
  }
  if (!w.substring && p < n && !non_word(g_raw[p])) return -1;
  return p;
}

}  // namespace

extern "C" {

int vosk_chat_filter_enabled(void) {
  load();
  return g_count > 0 && !g_disabled;
}

// The list is loaded even when the filter is switched off, so the count does not show whether it
// is active.
int vosk_chat_filter_word_count(void) {
  load();
  return g_count;
}

int vosk_chat_filter_apply(char *text, size_t size) {
  if (!text || !size) return 0;
  load();
  if (g_disabled || !g_count || !text[0]) return 0;
  size_t len = strnlen(text, size);
  int n = 0;
  for (size_t i = 0; i < len;) {
    uint32_t cp;
    int l = utf8_decode((const unsigned char *)text + i, len - i, &cp);
    // Nothing has been written yet, so text that cannot be decoded or is too long stays as it was.
    if (!l || n >= kMaxText) return 0;
    g_raw[n] = cp;
    g_fold[n] = fold(cp);
    n++;
    i += (size_t)l;
  }
  int masked = 0;
  for (int k = 0; k < n;) {
    // The folded value is tested, so '4' can start a match as 'a', while '2' cannot.
    if (non_word(g_fold[k])) {
      k++;
      continue;
    }
    int best = -1;
    for (int e = 0; e < g_count; e++) {
      if (g_words[e].cp[0] != g_fold[k]) continue;
      int end = match_at(g_words[e], k, n);
      // The longest match wins, whatever the order of the list.
      if (end > best) best = end;
    }
    if (best < 0) {
      k++;
      continue;
    }
    for (int i = k; i < best; i++) g_raw[i] = '*';
    masked++;
    k = best;
  }
  if (!masked) return 0;
  size_t o = 0;
  for (int i = 0; i < n; i++) {
    char b[4];
    int l = utf8_encode(g_raw[i], b);
    // Keeps the terminator within size; text that filled the buffer without one loses its end.
    if (o + (size_t)l + 1 > size) break;
    memcpy(text + o, b, (size_t)l);
    o += (size_t)l;
  }
  text[o] = '\0';
  return masked;
}

// A null src gives an empty dst; otherwise the result is the number of masked matches.
int vosk_chat_filter_copy(const char *src, char *dst, size_t size) {
  if (!dst || !size) return 0;
  if (!src) {
    dst[0] = '\0';
    return 0;
  }
  size_t n = strnlen(src, size - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
  return vosk_chat_filter_apply(dst, size);
}

}  // extern "C"
