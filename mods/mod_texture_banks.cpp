// The texture bank table, the packet arenas and the packet queries.
#include "mods/mod_texture_banks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "core/psx_ram_arenas.h"
#include "gpu/renderers/gpu_gl_renderer.h"

namespace {

// One slot of the table: it owns a malloc'd copy of the pixels, and a null pointer marks a bank
// not yet defined.
struct TextureBank {
  uint16_t *pixels = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct TexturePacketArena {
  uint32_t start = 0;
  uint32_t length = 0;
};

// Indexed by the 16-bit bank number. Slot 0 stays empty, because psx_mod_define_texture_bank
// refuses it, so a bank number of 0 can mean "none".
TextureBank s_banks[65536];
uint32_t s_bank_bytes = 0;
int s_bank_batching = 0;
void (*s_resolve_bank)(uint32_t) = nullptr;
// Set while the resolver runs, so a resolver that itself asks for an undefined bank gets null
// instead of being called again without end.
int s_resolving = 0;
TexturePacketArena s_arenas[MOD_TEXTURE_PACKET_ARENAS_MAX];
uint32_t s_arena_count = 0;

constexpr uint32_t kPacketBytes = 36;
// The 36-byte packet, a 4-byte tag and nine 4-byte floats.
constexpr uint32_t kFooterPacketBytes = 76;

// The first arena holding `bytes` bytes at the masked address `a`.
const TexturePacketArena *arena_holding(uint32_t a, uint32_t bytes) {
  for (uint32_t i = 0; i < s_arena_count; ++i) {
    const TexturePacketArena &r = s_arenas[i];
    // Subtracting instead of adding keeps the test from wrapping. With length 100 and bytes 76,
    // offsets 0 to 24 pass.
    if (r.length >= bytes && a >= r.start && a - r.start <= r.length - bytes) return &r;
  }
  return nullptr;
}

bool in_range(float v, float lo, float hi, bool open_low) {
  if (!std::isfinite(v)) return false;
  return (open_low ? v > lo : v >= lo) && v <= hi;
}

}  // namespace

extern "C" {

void psx_mod_set_texture_bank_batching(int on) { s_bank_batching = on != 0; }

void psx_mod_set_texture_bank_resolver(void (*resolver)(uint32_t bank)) { s_resolve_bank = resolver; }

int psx_mod_define_texture_bank(uint32_t index, uint32_t width, uint32_t height, const void *pixels) {
  const uint32_t bank = index & 0xFFFFu;
  if (bank == 0 || !pixels || width < 1 || width > 1024 || height < 1 || height > 512) return 0;
  const size_t bytes = size_t(width) * height * 2;
  TextureBank &b = s_banks[bank];
  // A defined bank is never overwritten: identical pixels count as success, others as failure.
  // Pointers from mod_texture_bank_pixels therefore hold until mod_texture_banks_reset.
  if (b.pixels) return b.width == width && b.height == height && std::memcmp(b.pixels, pixels, bytes) == 0;
  if (MOD_TEXTURE_BANK_BYTES_MAX - s_bank_bytes < bytes) return 0;
  auto *copy = static_cast<uint16_t *>(std::malloc(bytes));
  if (!copy) return 0;
  std::memcpy(copy, pixels, bytes);
  b = {copy, width, height};
  s_bank_bytes += uint32_t(bytes);
  return 1;
}

uint32_t psx_mod_alloc_texture_packet_memory(uint32_t size, uint32_t alignment) {
  if (s_arena_count >= MOD_TEXTURE_PACKET_ARENAS_MAX || size < 40) return 0;
  const uint32_t address = psx_mod_gpu_dma_memory_alloc(size, alignment);
  if (!address) return 0;
  // The mask drops the top three address bits, as the lookups do too, so 0x80100000 and 0xA0100000
  // both match an arena at 0x00100000.
  s_arenas[s_arena_count++] = {address & 0x1FFFFFFFu, size};
  return address;
}

uint32_t mod_texture_packet_bank(uint32_t address, const uint32_t *words, uint32_t count) {
  // Nine words whose command byte is 0x34 to 0x37, a shaded textured triangle.
  if (!words || count != 9 || (words[0] >> 26) != 13) return 0;
  if (!arena_holding(address & 0x1FFFFFFFu, kPacketBytes)) return 0;
  // Byte 15 is the top byte of word 3, byte 27 the top byte of word 6.
  return ((words[6] >> 24) << 8) | (words[3] >> 24);
}

// Values are stored as they are checked, so after a 0 the output arrays may be partly filled and
// must not be used.
int mod_texture_packet_precision(uint32_t address, float factors[3], float positions[6]) {
  if (!factors || !positions || !arena_holding(address & 0x1FFFFFFFu, kFooterPacketBytes)) return 0;
  if (psx_read_word(address + 36) != MOD_TEXTURE_PACKET_FOOTER_TAG) return 0;
  for (uint32_t i = 0; i < 9; ++i) {
    const uint32_t word = psx_read_word(address + 40 + 4 * i);
    float v;
    std::memcpy(&v, &word, sizeof v);
    if (i < 3) {
      if (!in_range(v, 0.0f, 1.0f, true)) return 0;
      factors[i] = v;
    } else {
      if (!in_range(v, -2048.0f, 2048.0f, false)) return 0;
      positions[i - 3] = v;
    }
  }
  return 1;
}

const void *mod_texture_bank_pixels(uint32_t index, int32_t *width, int32_t *height) {
  const uint32_t bank = index & 0xFFFFu;
  if (!width || !height || bank == 0) return nullptr;
  const TextureBank &b = s_banks[bank];
  // `b` refers to the table slot itself, so a bank the resolver defines is visible through it
  // right after the call.
  if (!b.pixels && s_resolve_bank && !s_resolving) {
    s_resolving = 1;
    s_resolve_bank(bank);
    s_resolving = 0;
  }
  *width = int32_t(b.width);
  *height = int32_t(b.height);
  return b.pixels;
}

int mod_texture_bank_batchable(int bank_selected, int mask_check, int blend_mode) {
  // The unsigned cast turns a negative mode into a huge number, which fails; modes 0, 1 and 3
  // pass.
  return s_bank_batching && bank_selected && !mask_check && (unsigned(blend_mode) <= 1 || blend_mode == 3);
}

uint32_t mod_texture_bank_bytes(void) { return s_bank_bytes; }

void mod_texture_banks_reset_plugin_settings(void) {
  s_resolve_bank = nullptr;
  s_bank_batching = 0;
}

void mod_texture_banks_reset(void) {
  for (TextureBank &b : s_banks) {
    std::free(b.pixels);
    b = {};
  }
  s_bank_bytes = 0;
  s_arena_count = 0;
  mod_texture_banks_reset_plugin_settings();
  gl_renderer_drop_texture_banks();
}

}  // extern "C"
