// Section readers of load_game_config, one file per group of tables. Each
// throws on the first problem; `path` is the file's absolute path for messages.
#ifndef MORV_CONFIG_GAME_CONFIG_SECTIONS_H
#define MORV_CONFIG_GAME_CONFIG_SECTIONS_H

#include <string>
#include <toml.hpp>

#include "config/game_config.h"

namespace MorvathenV4 {

// [widescreen] with its signed x-bound sites, then [widescreen.cull],
// [widescreen.bg2d], [widescreen.backdrop] and [widescreen.dome].
void read_widescreen_tables(const toml::value &document, const std::string &path, GameConfig &config);

// [widescreen.cull] with its keep, angle and aspect-cone tables.
void read_widescreen_cull(const toml::value &cull, const std::string &path, GameConfig &config);

}  // namespace MorvathenV4

#endif
