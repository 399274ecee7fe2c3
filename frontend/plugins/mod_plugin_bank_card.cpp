// Plug-in "demo.bank_card": the demo's bank-card mod draws a triangle in
// front of the scene with a texture of its own, texture bank 1 (a magenta
// card that VRAM does not hold). Once the game runs it builds the packet in
// texture-packet memory and hands the node to the demo through its mod
// packet word in the scratchpad, which the demo links into every scene frame.
#include <cstdint>
#include <vector>

#include "mods/mod_plugin_api.h"
#include "mods/mod_registry.h"
#include "mods/mod_texture_banks.h"

namespace {

constexpr uint32_t kModPacketWord = 0x1F8003FCu; /* the demo's MOD_PACKET */
constexpr uint32_t kBank = 1;
constexpr uint32_t kCardSize = 16;
constexpr uint16_t kMagenta = 0x7C1F; /* 15-bit BGR: red and blue full */
constexpr uint32_t kNodeBytes = 4 + 36;
constexpr uint32_t kNeutral = 0x808080u; /* texels drawn as they are */

uint32_t s_node;

uint32_t vertex(uint32_t x, uint32_t y) {
  return y << 16 | x;
}

/* The node: its header (nine words, end of list), then a shaded textured
   triangle in 15-bit texture mode carrying the bank number in the top bytes
   of its second and third colour words. */
uint32_t build_node(void) {
  const uint32_t node = psx_mod_alloc_texture_packet_memory(kNodeBytes, 4);
  if (!node) return 0;
  const uint32_t words[10] = {
      0x09FFFFFFu,
      0x34000000u | kNeutral,
      vertex(24, 24),
      0x00000000u, /* CLUT 0, texel (0, 0) */
      (kBank & 0xFFu) << 24 | kNeutral,
      vertex(104, 24),
      0x0100u << 16 | (kCardSize - 1), /* 15-bit texture page 0, texel (15, 0) */
      (kBank >> 8 & 0xFFu) << 24 | kNeutral,
      vertex(24, 104),
      (kCardSize - 1) << 8, /* texel (0, 15) */
  };
  for (uint32_t i = 0; i < 10; i++) psx_mod_write_word(node + 4 * i, words[i]);
  return node;
}

}  // namespace

extern "C" void demo_bank_card_activate(void) {
  const std::vector<uint16_t> card(kCardSize * kCardSize, kMagenta);
  psx_mod_define_texture_bank(kBank, kCardSize, kCardSize, card.data());
}

/* The demo clears its mod packet word as its scene starts: the word is
   written again every vblank. */
extern "C" void demo_bank_card_vblank(void) {
  if (!psx_mod_game_started()) return;
  if (!s_node) s_node = build_node();
  if (s_node) psx_mod_write_word(kModPacketWord, s_node);
}

namespace {

[[maybe_unused]] const int s_registered =
    psx_mod_register_activation_plugin("demo.bank_card", demo_bank_card_activate) &&
    psx_mod_register_vblank_plugin("demo.bank_card", demo_bank_card_vblank);

}  // namespace
