// A "game.toml" in a scratch project (proj/.gitignore marks the root, the file
// is proj/cfg/game.toml) built from a minimal valid file plus test snippets.
#ifndef MORV_TESTS_CONFIG_GAME_TOML_FIXTURE_H
#define MORV_TESTS_CONFIG_GAME_TOML_FIXTURE_H

#include <string>

#include "config/game_config.h"
#include "tests/config/temp_files.h"

// [game] with all four layout keys, so the executable is never opened.
inline const std::string kGameTable =
    "[game]\n"
    "name = \"T\"\n"
    "exe = \"GAME.EXE\"\n"
    "load_address = \"0x80010000\"\n"
    "entry_pc = \"0x80010000\"\n"
    "text_size = \"0x1000\"\n"
    "stack_base = \"0x801FFFF0\"\n";
inline const std::string kRecompilerTable = "[recompiler]\nseeds = \"seeds.txt\"\n";

class GameToml {
 public:
  GameToml() { dir.write("proj/.gitignore", ""); }

  std::filesystem::path file() const { return dir / "proj/cfg/game.toml"; }
  std::filesystem::path root() const { return dir / "proj"; }
  // The path prefix of the loader's messages.
  std::string prefix() const { return file().string() + ": "; }

  MorvathenV4::GameConfig load(const std::string &text) const {
    dir.write("proj/cfg/game.toml", text);
    return MorvathenV4::load_game_config(file());
  }
  std::string error(const std::string &text) const {
    dir.write("proj/cfg/game.toml", text);
    return thrown_message([&] { MorvathenV4::load_game_config(file()); });
  }
  // The minimal file with `tail` appended (further tables, or keys that
  // continue [recompiler]).
  MorvathenV4::GameConfig load_with(const std::string &tail) const {
    return load(kGameTable + kRecompilerTable + tail);
  }
  std::string error_with(const std::string &tail) const { return error(kGameTable + kRecompilerTable + tail); }

  TempDir dir;
};

#endif
