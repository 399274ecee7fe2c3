// The video standard the console powers on in: PAL for a disc of a PAL
// region (read from its boot serial), NTSC otherwise and without a disc.
#ifndef MORV_FRONTEND_STARTUP_VIDEO_STANDARD_H
#define MORV_FRONTEND_STARTUP_VIDEO_STANDARD_H

#include <filesystem>
#include <string>

// Logs the disc's region when it has one; `expected_serial` may be empty.
void startup_power_on_video_standard(const std::filesystem::path &disc, const std::string &expected_serial);

#endif
