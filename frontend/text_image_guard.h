// The code guard's reference image of the game's text when a game
// configuration names the executable: the bytes after the PS-X EXE header of
// the local file, else of the disc's file of that name, else of the file the
// disc's SYSTEM.CNF boots; none is warned about. Called once per boot, after
// the machine is initialised.
#ifndef MORV_FRONTEND_TEXT_IMAGE_GUARD_H
#define MORV_FRONTEND_TEXT_IMAGE_GUARD_H

#include <cstdint>
#include <string>

void arm_text_image_guard(const std::string &exe_path, uint32_t load_address, const std::string &disc_path);

#endif
