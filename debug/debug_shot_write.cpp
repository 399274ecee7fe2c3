/*
 * Carries a picture command from its request line to its answer: it resolves the output path,
 * hands out a pixel buffer within the configured limit, then encodes the pixels as PNG and replies
 * in JSON. When debug_shot_target returns false the error has already been sent, so the caller
 * must stop without replying again.
 */
#include "debug/debug_shot_write.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>
#include <vector>

#include "config/host_options.h"
#include "debug/debug_files.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "gpu/gpu_dump.h"

namespace {

size_t picture_limit_bytes() {
  static const size_t limit = [] {
    // A setting of 64 becomes 64 << 20 = 67108864 bytes, which is 16777216 pixels; 0 gives the
    // largest size_t.
    const unsigned long long mb = psx_host_options()->debug_picture_limit_mb;
    return mb ? (size_t)mb << 20 : (size_t)-1;
  }();
  return limit;
}

}  // namespace

bool debug_shot_target(int id, const char *line, const char *fallback, std::string *full) {
  const char *reason = nullptr;
  if (debug_files_resolve_key(line, "path", fallback, full, &reason)) return true;
  debug_reply_error(id, reason);
  return false;
}

std::unique_ptr<u32[]> debug_shot_pixels(size_t pixels) {
  // Dividing the limit, rather than multiplying the pixel count, keeps a huge request from
  // overflowing past the test.
  if (pixels == 0 || pixels > picture_limit_bytes() / sizeof(u32)) return nullptr;
  return std::unique_ptr<u32[]>(new (std::nothrow) u32[pixels]);
}

std::string debug_shot_escaped(const std::string &text) {
  std::vector<char> out(text.size() * 2 + 8);
  debug_json_escape(out.data(), out.size(), text.c_str());
  return out.data();
}

void debug_shot_write_reply(int id, const std::string &path, const u32 *argb, int w, int h, size_t stride_px,
                            const char *tail) {
  PsxError err{};
  int rc;
  try {
    // The PNG writer takes the stride in bytes, so 640 pixels become 2560.
    rc = gpu_dump_argb_png(path.c_str(), argb, w, h, (int)(stride_px * 4), &err);
  } catch (const std::bad_alloc &) {
    return debug_reply_error(id, "alloc failed");
  }
  if (!rc) return debug_reply_error(id, err.text);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"dir\":\"%s\",%s}", id,
                        debug_shot_escaped(path).c_str(), debug_shot_escaped(debug_files_dir()).c_str(), tail);
}

bool debug_shot_display_shown(const GpuDisplayInfo &d) {
  return !d.disabled && d.width > 0 && d.height > 0;
}
