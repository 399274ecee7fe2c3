/*
 * Turns text between plain UTF-8 and a display form in which an emoji cluster with a loaded sprite
 * becomes one private code point. emoji_display scans for clusters and has sprite_for register and
 * render new ones; emoji_restore maps the code points back through the same sprite table. A
 * sprite's index fixes its code point, so entries are added but never moved or removed. Rendering
 * marks the atlas dirty; whoever rebuilds it asks emoji_atlas_rebuild_due first and reports with
 * emoji_atlas_built afterwards. No sprite is made until emoji_set_px has set a positive size.
 */
#include "launcher/launcher_emoji_text.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "launcher/launcher_emoji.h"
#include "util/utf8.h"

namespace {

EmojiSprite g_emoji_sprites[EMOJI_SPRITES_MAX];
int g_emoji_count;
std::unordered_map<std::string, int> g_emoji_lookup;
int g_emoji_px;
size_t g_emoji_sprite_bytes;
bool g_emoji_atlas_dirty;
bool s_built_once;
double s_built_at;

/* The length of the UTF-8 piece at s: 2, 3 or 4 for a lead byte with that
   many bytes left, else 1. */
size_t piece(const char *s, size_t left) {
  const uint8_t b = (uint8_t)s[0];
  const size_t n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  return n <= left ? n : 1;
}

// Continuation bytes are not checked, and n must come from piece. The mask 0x7F >> n keeps the
// lead byte's payload bits: for E2 82 AC, n is 3, the mask 0x0F leaves 2, and the two steps give
// 0x82 and then 0x20AC.
uint32_t piece_codepoint(const char *s, size_t n) {
  if (n == 1) return (uint8_t)s[0];
  uint32_t cp = (uint8_t)s[0] & (0x7Fu >> n);
  for (size_t i = 1; i < n; i++) cp = cp << 6 | ((uint8_t)s[i] & 0x3Fu);
  return cp;
}

bool private_use(uint32_t cp) {
  return (cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000;
}

struct Out {
  char *buf;
  size_t size, len;
  /* Whole or nothing; false when the bytes and the terminator do not fit. */
  bool put(const char *s, size_t n) {
    // The >= keeps one byte free for the terminator: with size 8, at most 7 bytes are stored.
    if (len + n >= size) return false;
    std::memcpy(buf + len, s, n);
    len += n;
    return true;
  }
  bool put_codepoint(uint32_t cp) {
    char u[4];
    return put(u, (size_t)utf8_encode(cp, u));
  }
};

/* Plain text character by character, private-use code points as U+FFFD;
   false when a character did not fit. */
bool copy_plain(Out *o, const char *s, size_t n) {
  for (size_t i = 0; i < n;) {
    const size_t k = piece(s + i, n - i);
    const bool ok = k > 1 && private_use(piece_codepoint(s + i, k)) ? o->put("\xEF\xBF\xBD", 3) : o->put(s + i, k);
    if (!ok) return false;
    i += k;
  }
  return true;
}

/* Renders the sprite at the current size; false when the backend has no
   picture for it. */
bool render(EmojiSprite *s) {
  // The sprite passed in must be unloaded and hold no pixels, since its pointer is overwritten and
  // its bytes are added to the total.
  PelmoraEmojiSprite r{};
  if (!pelmora_emoji_render(s->text, std::strlen(s->text), g_emoji_px, &r)) return false;
  const size_t bytes = (size_t)r.width * (size_t)r.height * 4;
  s->pixels = (uint8_t *)std::malloc(bytes);
  if (s->pixels) {
    std::memcpy(s->pixels, r.pixels, bytes);
    s->width = r.width;
    s->height = r.height;
    s->loaded = 1;
    g_emoji_sprite_bytes += bytes;
    g_emoji_atlas_dirty = true;
  }
  pelmora_emoji_free(&r);
  return s->loaded != 0;
}

/* The cluster's sprite, made on first sight while the bounds allow; null
   when sprites are off or there is none. */
const EmojiSprite *sprite_for(const char *cluster, size_t n) {
  if (g_emoji_px <= 0 || n >= EMOJI_CLUSTER_MAX) return nullptr;
  const std::string key(cluster, n);
  const auto found = g_emoji_lookup.find(key);
  if (found != g_emoji_lookup.end()) return &g_emoji_sprites[found->second];
  if (g_emoji_count >= EMOJI_SPRITES_MAX || g_emoji_sprite_bytes >= EMOJI_SPRITE_BYTES_MAX) return nullptr;
  EmojiSprite *s = &g_emoji_sprites[g_emoji_count];
  std::memcpy(s->text, cluster, n);
  s->text[n] = '\0';
  s->codepoint = EMOJI_SPRITE_BASE + (uint32_t)g_emoji_count;
  s->rect_id = -1;
  // The cluster is registered before rendering, so one without a picture is found here next time
  // instead of being rendered on every call. That is why emoji_display tests loaded before it uses
  // the code point.
  g_emoji_lookup.emplace(key, g_emoji_count++);
  render(s);
  return s;
}

}  // namespace

extern "C" {

int emoji_sprite_count(void) {
  return g_emoji_count;
}

EmojiSprite *emoji_sprite_at(int index) {
  return index >= 0 && index < g_emoji_count ? &g_emoji_sprites[index] : nullptr;
}

int emoji_px(void) {
  return g_emoji_px;
}

size_t emoji_sprite_bytes(void) {
  return g_emoji_sprite_bytes;
}

// Only the pixels are replaced. Text, index and code point stay, so display texts made at the old
// size can still be restored. Sprites left out by the byte bound stay unloaded and show as text.
void emoji_set_px(int px) {
  if (px == g_emoji_px) return;
  g_emoji_px = px;
  g_emoji_sprite_bytes = 0;
  for (int i = 0; i < g_emoji_count; i++) {
    EmojiSprite *s = &g_emoji_sprites[i];
    std::free(s->pixels);
    s->pixels = nullptr;
    s->loaded = 0;
    if (px > 0 && g_emoji_sprite_bytes < EMOJI_SPRITE_BYTES_MAX) render(s);
  }
}

void emoji_display(const char *text, char *out, size_t size) {
  if (!out || size == 0) return;
  Out o{out, size, 0};
  const size_t n = text ? std::strlen(text) : 0;
  size_t p = 0;
  while (p < n && o.len + 1 < size) {
    size_t start = 0, len = 0;
    const bool found = pelmora_emoji_scan(text, n, p, &start, &len) != 0;
    if (!copy_plain(&o, text + p, (found ? start : n) - p) || !found) break;
    const EmojiSprite *s = sprite_for(text + start, len);
    // The first sprite takes the three bytes EE 80 80 (U+E000) where, say, a flag pair had eight.
    if (!(s && s->loaded ? o.put_codepoint(s->codepoint) : copy_plain(&o, text + start, len))) break;
    p = start + len;
  }
  out[o.len] = '\0';
}

void emoji_restore(const char *text, char *out) {
  if (!out) return;
  Out o{out, EMOJI_TEXT_MAX, 0};
  const size_t n = text ? std::strlen(text) : 0;
  for (size_t i = 0; i < n;) {
    const size_t k = piece(text + i, n - i);
    // Sprite code points lie in U+E000..U+E3FF, which UTF-8 writes as three bytes, so pieces of
    // other lengths need no decoding.
    const uint32_t cp = k == 3 ? piece_codepoint(text + i, k) : 0;
    const bool sprite = cp >= EMOJI_SPRITE_BASE && cp < EMOJI_SPRITE_BASE + (uint32_t)g_emoji_count;
    const char *from = sprite ? g_emoji_sprites[cp - EMOJI_SPRITE_BASE].text : text + i;
    if (!o.put(from, sprite ? std::strlen(from) : k)) break;
    i += k;
  }
  out[o.len] = '\0';
}

int emoji_sprites_in(const char *shown, uint32_t *out, int max) {
  int found = 0;
  const size_t n = shown ? std::strlen(shown) : 0;
  for (size_t i = 0; i < n && found < max;) {
    const size_t k = piece(shown + i, n - i);
    const uint32_t cp = k == 3 ? piece_codepoint(shown + i, k) : 0;
    i += k;
    if (cp < EMOJI_SPRITE_BASE || cp >= EMOJI_SPRITE_BASE + (uint32_t)g_emoji_count) continue;
    bool seen = false;
    for (int j = 0; j < found && !seen; j++) seen = out[j] == cp;
    if (!seen) out[found++] = cp;
  }
  return found;
}

int emoji_atlas_rebuild_due(double now) {
  // The first build does not wait; after a build at 10.0, new sprites are due from 10.5.
  return g_emoji_atlas_dirty && (!s_built_once || now - s_built_at >= EMOJI_REBUILD_SECONDS);
}

void emoji_atlas_built(double now) {
  g_emoji_atlas_dirty = false;
  s_built_once = true;
  s_built_at = now;
}

}  // extern "C"
