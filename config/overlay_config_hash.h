// The 32-bit key of the native overlay cache: an FNV-1a hash over exactly the
// "game.toml" settings that change generated code, independent of the order
// entries are written in.
#ifndef MORV_CONFIG_OVERLAY_CONFIG_HASH_H
#define MORV_CONFIG_OVERLAY_CONFIG_HASH_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "config/game_config.h"

namespace MorvathenV4 {

class ConfigHash {
 public:
  void bytes(const void *data, size_t length);
  void name(std::string_view text);  // the text and one zero byte
  void u32(uint32_t v);              // least significant byte first
  // The name, then the sorted, de-duplicated values with their count.
  void words(std::string_view name, const std::vector<uint32_t> &list);
  uint32_t value() const { return state_; }

 private:
  uint32_t state_ = 0x811C9DC5u;
};

uint32_t overlay_codegen_config_hash(const GameConfig &config);

}  // namespace MorvathenV4

#endif
