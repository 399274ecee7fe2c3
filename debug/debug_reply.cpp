/*
 * Collects the reply to one request in a single buffer: debug_reply_begin opens it, the send
 * functions add newline-ended lines, and debug_reply_settle swaps an overflowed reply for an
 * error. Settling has to come before debug_reply_end, because that error goes through
 * debug_server_send_line, which drops text while closed. The state is shared and unlocked, so only
 * one reply can be built at a time.
 */
#include "debug/debug_reply.h"

#include <stdarg.h>
#include <stdio.h>

#include <string>

#include "core/crash_trace.h"

namespace {

std::string s_reply;
bool s_open;
bool s_truncated;
bool s_overflowed;

}  // namespace

extern "C" {

void debug_reply_begin(void) {
  s_reply.clear();
  s_open = true;
  s_truncated = false;
  s_overflowed = false;
}

void debug_reply_end(void) {
  s_open = false;
}

const char *debug_reply_text(void) {
  return s_reply.c_str();
}

size_t debug_reply_length(void) {
  return s_reply.size();
}

int debug_server_send_line(const char *text) {
  if (!s_open || !text) return 0;
  std::string_view t(text);
  if (s_reply.size() + t.size() + 1 > DEBUG_REPLY_LIMIT) {
    s_truncated = s_overflowed = true;
    return 0;
  }
  try {
    s_reply.append(t);
    s_reply.push_back('\n');
  } catch (...) {
    s_truncated = s_overflowed = true;
    return 0;
  }
  return 1;
}

int debug_server_send_fmt(const char *format, ...) {
  char local[4096];
  va_list ap;
  va_start(ap, format);
  const int n = vsnprintf(local, sizeof local, format, ap);
  va_end(ap);
  if (n < 0) return 0;
  if ((size_t)n < sizeof local) return debug_server_send_line(local);
  std::string big((size_t)n + 1, '\0');
  // The first vsnprintf used up ap, so it is started again. n leaves out the terminator, hence the
  // n + 1 bytes.
  va_start(ap, format);
  vsnprintf(big.data(), big.size(), format, ap);
  va_end(ap);
  big.resize((size_t)n);
  return debug_server_send_line(big.c_str());
}

void debug_reply_error(int id, const char *text) {
  char escaped[1024];
  debug_json_escape(escaped, sizeof escaped, text);
  debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"%s\"}", id, escaped);
}

void debug_reply_ok(int id) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

int debug_reply_room(size_t bytes) {
  if (s_reply.size() + bytes + 64 <= DEBUG_REPLY_LIMIT) return 1;
  // Marks the reply truncated but not overflowed, so debug_reply_settle keeps the lines already
  // collected.
  s_truncated = true;
  return 0;
}

void debug_reply_settle(int id) {
  if (!s_overflowed) return;
  // Cleared first, since the error line might not fit behind the old text.
  s_reply.clear();
  s_reply.shrink_to_fit();
  debug_reply_error(id, "reply would pass the 64 MiB limit; ask for fewer records");
}

int debug_reply_truncated(void) {
  return s_truncated ? 1 : 0;
}

void debug_json_escape(char *out, size_t cap, const char *in) {
  if (!out || !cap) return;
  crash_trace_json_escape(out, cap, in ? in : "", 1);
}

}  // extern "C"
