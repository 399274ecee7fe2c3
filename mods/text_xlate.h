// In-game text translation: tables of replacement messages, font labels and
// font pixels read from the "translations" folder for the chosen language.
#ifndef MORV_MODS_TEXT_XLATE_H
#define MORV_MODS_TEXT_XLATE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cpu_state.h"

// Terminator after a translated message.
enum TextXlateTerm { TEXT_XLATE_TERM_NONE = 0, TEXT_XLATE_TERM_NUL = 1, TEXT_XLATE_TERM_FFFF = 2 };

struct TextXlateCounts {
  size_t entries;
  size_t glyph_labels;
  size_t vram_patches;
  size_t msg_inplace;
  size_t msg_seps;
  bool apply_armed;
};

extern "C" {
// Start-up: the tables folder is `dir`/"translations"; PSX_LANG overrides `lang`.
void text_xlate_init(const char *dir, const char *lang);
// After the launcher: reloads when the language (PSX_LANG first) changed.
void text_xlate_set_language(const char *lang);
// FNV-1a 64 with this system's start value: the key of a message.
uint64_t text_xlate_message_hash(const uint8_t *bytes, size_t length);
// 1 while translation or capture needs the hooks below.
int text_xlate_active(void);
// Every dispatch: argument registers pointing at a known message are pointed
// at a translated copy below the stack; labels and messages in RAM are
// patched every 512th call.
void text_xlate_on_dispatch(CPUState *ctx, uint32_t pc);
// After a CPU-to-VRAM upload: known font pixels inside it are replaced.
void text_xlate_vram_upload(int x, int y, int w, int h);
// The report for `sub` ("reload", "stats", "vpatch", "glyph", "todo", else
// every captured message) written into buf; its length.
int text_xlate_debug_json(const char *sub, char *buf, int size);
}

// The translation and terminator stored for a message hash.
bool text_xlate_find(uint64_t hash, std::string *text, int *term);
TextXlateCounts text_xlate_counts();
std::string text_xlate_language();

// Hex text, two digits per byte, nothing between them; empty when malformed.
std::vector<uint8_t> hex_to_bytes(const std::string &text);
// Little-endian 16-bit pixels from hex text; empty for an odd byte count.
std::vector<uint16_t> hex_to_halfwords(const std::string &text);

#endif
