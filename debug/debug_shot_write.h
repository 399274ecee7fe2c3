/* What every picture command shares: the file it writes (below the debug
   folder), the pixel buffer it reads into, and the PNG write with its reply.
   A picture is written to a temporary name and renamed, so a failed write
   leaves nothing behind and answers an error. */
#ifndef MORV_DEBUG_DEBUG_SHOT_WRITE_H
#define MORV_DEBUG_DEBUG_SHOT_WRITE_H

#include <stddef.h>

#include <memory>
#include <string>

#include "core/cpu_state.h"
#include "gpu/gpu.h"

/* The file a command writes (its "path", else `fallback`), or false with the
   error reply sent. */
bool debug_shot_target(int id, const char *line, const char *fallback, std::string *full);

/* `pixels` uninitialised 32-bit pixels, or null when they cannot be had: the
   allocation failed or asks for more than PSX_DEBUG_PICTURE_LIMIT_MB
   mebibytes (read once; unset or 0: no limit). */
std::unique_ptr<u32[]> debug_shot_pixels(size_t pixels);

/* Writes the w x h picture (rows `stride_px` pixels apart) and answers with
   "path" and "dir" then `tail` (the command's own keys); an error reply when
   the write fails. */
void debug_shot_write_reply(int id, const std::string &path, const u32 *argb, int w, int h, size_t stride_px,
                            const char *tail);

bool debug_shot_display_shown(const GpuDisplayInfo &d);

/* The path as a JSON string body. */
std::string debug_shot_escaped(const std::string &text);

#endif
