// The display ring of the frame recorder: its fill, a kept frame's picture
// as a PNG file and its VRAM copy as raw 16-bit words.
#include <stdio.h>

#include <string>
#include <string_view>
#include <vector>

#include "util/atomic_file.h"
#include "debug/debug_frame_record.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_shot_write.h"
#include "debug/debug_text.h"

namespace {

/* The slot of the request's frame and the file to write, or false with the
   error sent. */
bool ring_frame(int id, const char *line, DebugDisplaySlot *slot, std::string *path) {
  // A missing frame reads as -1, so an absent number and a negative one get the same refusal, and
  // the casts to u32 below see no negative value.
  const int frame = debug_json_get_int(line, "frame", -1);
  if (frame < 0) {
    debug_reply_error(id, "missing frame");
    return false;
  }
  char requested[512];
  if (!debug_json_get_str(line, "path", requested, sizeof requested) || !requested[0]) {
    debug_reply_error(id, "missing path");
    return false;
  }
  // The request that starts the ring is still answered with an error, because nothing has been
  // kept yet; the client has to ask again for a later frame.
  if (!debug_display_ring_started()) {
    debug_reply_error(id, debug_display_ring_start() ? "display ring started now; it keeps the frames from the next one on"
                                                     : "display ring not kept: its memory cannot be had");
    return false;
  }
  *slot = debug_display_slot((u32)frame);
  // The slot may be empty or hold another frame than the one asked for, so its own frame number
  // has to match before the picture is used.
  if (!slot->valid || slot->frame != (u32)frame) {
    debug_reply_error(id, "frame not in display ring");
    return false;
  }
  return debug_shot_target(id, line, nullptr, path);
}

}  // namespace

void cmd_display_ring_stats(int id, const char *) {
  u32 valid = 0, oldest = 0, newest = 0;
  // Asking for the fill also starts the ring, so a client can send this first to have frames kept.
  if (!debug_display_ring_start()) return debug_reply_error(id, "display ring not kept: its memory cannot be had");
  for (u32 i = 0; i < DEBUG_DISPLAY_SLOTS; i++) {
    const DebugDisplaySlot s = debug_display_slot(i);
    if (!s.valid) continue;
    // The first valid slot seeds both bounds; without the valid == 0 test the initial 0 would stay
    // as the oldest. Slots holding 130 and 70 give oldest 70 and newest 130, and an empty ring
    // reports 0 for both with valid 0.
    oldest = valid == 0 || s.frame < oldest ? s.frame : oldest;
    newest = valid == 0 || s.frame > newest ? s.frame : newest;
    valid++;
  }
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"capacity\":%u,\"valid\":%u,\"oldest_frame\":%u,\"newest_frame\":%u}",
                        id, DEBUG_DISPLAY_SLOTS, valid, oldest, newest);
}

void cmd_display_ring_get(int id, const char *line) {
  DebugDisplaySlot s;
  std::string path;
  if (!ring_frame(id, line, &s, &path)) return;
  // The loop below takes one 16-bit word per pixel, which does not fit 24-bit scanout.
  if (s.depth24) return debug_reply_error(id, "frame is 24bpp scanout (unsupported)");
  if (!s.width || !s.height) return debug_reply_error(id, "frame shows no picture");
  std::vector<u32> argb;
  if (!debug_text_reserve(argb, (size_t)s.width * s.height)) return debug_reply_error(id, "alloc failed");
  argb.resize((size_t)s.width * s.height);
  for (u32 y = 0; y < s.height; y++)
    for (u32 x = 0; x < s.width; x++) {
      // Rows in the slot lie DEBUG_DISPLAY_W pixels apart whatever the picture's width, while argb
      // is packed at s.width.
      const u16 p = s.pixels[y * DEBUG_DISPLAY_W + x];
      // Red sits in the low five bits and moves to the top colour byte. The fields are shifted up
      // by 3 without filling the low bits, so 0x7FFF becomes 0xFFF8F8F8 and 0x001F becomes
      // 0xFFF80000; bit 15 is ignored and alpha is opaque.
      argb[(size_t)y * s.width + x] =
          0xFF000000u | (u32)(p & 31) << 19 | (u32)(p >> 5 & 31) << 11 | (u32)(p >> 10 & 31) << 3;
    }
  char tail[96];
  snprintf(tail, sizeof tail, "\"frame\":%u,\"width\":%u,\"height\":%u", s.frame, s.width, s.height);
  debug_shot_write_reply(id, path, argb.data(), s.width, s.height, s.width, tail);
}

void cmd_display_ring_aux(int id, const char *line) {
  DebugDisplaySlot s;
  std::string path, error;
  if (!ring_frame(id, line, &s, &path)) return;
  // The view covers 1,048,576 bytes of the slot's VRAM without copying them. Depth and picture
  // size are not checked here, so a frame that cmd_display_ring_get refuses can still be dumped.
  const std::string_view words((const char *)s.vram, 1024u * 512u * sizeof(u16));
  if (!MorvathenV4::write_file_atomically(path, words, &error)) return debug_reply_error(id, error.c_str());
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%u,\"path\":\"%s\",\"vram_words\":%u}", id, s.frame,
                        debug_shot_escaped(path).c_str(), 1024u * 512u);
}
