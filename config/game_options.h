// Persistent game options: guest variables named in "game_options.toml" keep
// their values from one run to the next. At start-up the saved values are
// read from the options file; the store that initialises such a variable
// gets the saved value instead; at exit the current values are written back.
// Guest memory is read only through the byte reader the caller passes.
//
// Options file (text, LF line ends):
//   # comment            skipped, as are empty lines and lines without '='
//   format_version=1     a higher version makes the whole file ignored
//   <name>=<value>       unsigned decimal on writing; any base on reading
#ifndef MORV_CONFIG_GAME_OPTIONS_H
#define MORV_CONFIG_GAME_OPTIONS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <filesystem>
#include <string>
#include <vector>

namespace MorvathenV4 {

struct GameOption {
  std::string name;
  uint32_t addr = 0;
  int32_t size = 1;  // bytes, 1 or 2
  uint32_t init_store_pc = 0;
  bool has_range = false;
  int64_t min = 0;
  int64_t max = 0;
};

// Reads "game_options.toml"; a missing file gives an empty list. Throws the
// TOML library's errors and Error (util/error.h) for a rule broken.
std::vector<GameOption> load_game_options(const std::filesystem::path &path);

// The options file of a game: "<game_id>.options" ("game.options" for an
// empty id) in the writable-state directory.
std::filesystem::path game_options_file(const std::filesystem::path &state_dir, const std::string &game_id);

// Arms `options` (in their order) with that file: each range, or the whole
// 32-bit range for an option without one.
void game_options_configure_all(const std::vector<GameOption> &options, const std::filesystem::path &file);

}  // namespace MorvathenV4

extern "C" {
#endif

#define GAME_OPTIONS_MAX 32

/* One guest byte at `address` (the caller's bus). */
typedef uint32_t (*GameOptionsReadByte)(uint32_t address);

/* Arms up to 32 options and reads the options file once. `mins`/`maxs` may be
   null (no limit); a null name becomes "f"; a size other than 2 is 1. */
void game_options_configure(const char *path, const uint32_t *addrs, const uint8_t *sizes, const char *const *names,
                            const int32_t *mins, const int32_t *maxs, int count);
/* The value to store for a guest store of `value` at `address`: the saved
   value when the address is an option's (any segment) and one was loaded. */
uint32_t psx_game_option_store(uint32_t address, uint32_t value);
/* Writes the options file from the current guest values. */
void game_options_save(GameOptionsReadByte read_byte);
/* The state as one JSON object; returns the length the whole text needs. */
int game_options_debug_json(char *buffer, size_t capacity, GameOptionsReadByte read_byte);

#ifdef __cplusplus
}
#endif

#endif
