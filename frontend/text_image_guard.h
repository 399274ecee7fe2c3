// The code guard's reference image of the game's text when a game
// configuration names the executable: the bytes after the PS-X EXE header of
// the local file, else of the disc's file of that name, else of the file the
// disc's SYSTEM.CNF boots; none is warned about. Read before the machine
// takes the disc, armed once per boot after the machine is initialised.
#ifndef MORV_FRONTEND_TEXT_IMAGE_GUARD_H
#define MORV_FRONTEND_TEXT_IMAGE_GUARD_H

#include <cstdint>
#include <string>
#include <vector>

namespace PS1 {
class ISOReader;
}

struct GameTextImage {
  std::vector<uint8_t> text;  // empty: none found
  std::string source;         // "local EXE" or "disc <file>"
};

// The text of the local EXE, else of the disc (`mounted` when it holds
// `disc_path` open, else `disc_path` opened here).
GameTextImage read_game_text_image(const std::string &exe_path, const std::string &disc_path, PS1::ISOReader *mounted);
void arm_text_image_guard(uint32_t load_address, const GameTextImage &image);

#endif
