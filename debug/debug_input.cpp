// The input override and route, and their commands.
#include "debug/debug_input.h"

#include <stdio.h>

#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"
#include "debug/debug_server_internal.h"
#include "devices/sio.h"

namespace {

// The starting state: no button override, sticks centred at 128, and an empty, inactive route.
DebugInputState s_in = {-1, 0, 0, {128, 128, 128, 128}, {}, 0, 0, 0, 0, 0};

// Resets the buttons and sticks only; the route and the turbo flag are left to the callers.
void clear_override() {
  s_in.override_buttons = -1;
  s_in.override_frames = 0;
  s_in.axes_valid = 0;
  for (uint8_t &a : s_in.axes) a = 128;
}

/* "lx", "ly", "rx", "ry": absent keeps the centre, values clamp to 0..255. */
void read_axes(const char *line) {
  static const char *const kKeys[4] = {"lx", "ly", "rx", "ry"};
  int any = 0;
  for (int i = 0; i < 4; i++) {
    const int v = debug_json_get_int(line, kKeys[i], -1);
    // One given axis makes the whole set valid. With just "lx" at 300 the sticks become 255, 128,
    // 128, 128 and override all four axes; with none given, an earlier stick override ends.
    any |= v >= 0;
    s_in.axes[i] = (uint8_t)(v < 0 ? 128 : v > 255 ? 255 : v);
  }
  s_in.axes_valid = any;
}

const char *yes(int v) {
  return v ? "true" : "false";
}

}  // namespace

DebugInputState &debug_input() {
  return s_in;
}

// The old entries stay in the route array, but with steps at 0 nothing reads them.
void debug_input_reset() {
  clear_override();
  s_in.steps = s_in.index = s_in.remaining = 0;
  s_in.route_active = 0;
  s_in.turbo = 0;
}

extern "C" {

// Not a plain getter: each call uses up one frame of the active route or the timed override, so a
// second call in the same frame would shorten both. A running route takes priority over the
// override. Returns -1 when there is nothing to impose.
int debug_server_get_input_override(void) {
  if (s_in.route_active && s_in.index < s_in.steps) {
    // Read before the countdown, because the lines below may already move index to the next step.
    // A route of 2 frames of A and 1 of B returns A, A, B, and the call after that falls through
    // to the override.
    const int buttons = s_in.route[s_in.index].buttons;
    if (s_in.remaining > 0 && --s_in.remaining == 0) {
      if (++s_in.index < s_in.steps)
        s_in.remaining = s_in.route[s_in.index].frames;
      else
        s_in.route_active = 0;
    }
    return buttons;
  }
  const int buttons = s_in.override_buttons;
  // A count of 0 or less skips the countdown, which is how a held button word lasts. Only the
  // buttons expire here; the stick override stays as it is.
  if (buttons >= 0 && s_in.override_frames > 0 && --s_in.override_frames == 0) s_in.override_buttons = -1;
  return buttons;
}

// Returns 0 without touching out when no stick override is set, so the caller must check the
// result before using the bytes.
int debug_server_get_axis_override(uint8_t out[4]) {
  if (!s_in.axes_valid) return 0;
  for (int i = 0; i < 4; i++) out[i] = s_in.axes[i];
  return 1;
}

int debug_server_turbo_enabled(void) {
  return s_in.turbo;
}

}  // extern "C"

// A timed press, 2 reads long unless "frames" says otherwise; 0 or a negative number holds it. The
// check comes before the first write, so a request without "buttons" leaves the current override
// as it was.
void cmd_press(int id, const char *line) {
  const int buttons = debug_json_get_int(line, "buttons", -1);
  if (buttons < 0) return debug_reply_error(id, "missing buttons");
  s_in.override_buttons = buttons & 0xFFFF;
  s_in.override_frames = debug_json_get_int(line, "frames", 2);
  read_axes(line);
  debug_reply_ok(id);
}

void cmd_set_input(int id, const char *line) {
  uint32_t buttons = 0;
  if (!debug_json_get_hex(line, "buttons", &buttons)) return debug_reply_error(id, "missing buttons");
  s_in.override_buttons = (int)(buttons & 0xFFFF);
  // Zero means no countdown: the word holds until another command replaces or clears it.
  s_in.override_frames = 0;
  read_axes(line);
  debug_reply_ok(id);
}

void cmd_clear_input(int id, const char *) {
  s_in.route_active = 0;
  s_in.index = s_in.remaining = 0;
  clear_override();
  debug_reply_ok(id);
}

void cmd_pad_status(int id, const char *) {
  char slot[2][160];
  // The two slot objects are formatted first, so the reply can insert them as ready-made JSON.
  for (int i = 0; i < 2; i++) {
    u8 sticks[4];
    sio_get_pad_sticks(i, sticks);
    snprintf(slot[i], sizeof slot[i],
             "{\"buttons\":\"0x%04X\",\"connected\":%s,\"analog\":%s,\"sticks\":[%u,%u,%u,%u]}",
             sio_get_pad_buttons_slot(i), yes(sio_get_pad_connected(i)), yes(sio_get_pad_analog(i)), sticks[0],
             sticks[1], sticks[2], sticks[3]);
  }
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"pad\":\"0x%04X\",\"slot0\":%s,\"slot1\":%s,\"override\":%d,"
                        "\"override_frames\":%d,\"override_axes\":[%u,%u,%u,%u],\"override_axes_valid\":%s}",
                        id, sio_get_pad_buttons_slot(0), slot[0], slot[1], s_in.override_buttons, s_in.override_frames,
                        s_in.axes[0], s_in.axes[1], s_in.axes[2], s_in.axes[3], yes(s_in.axes_valid));
}

void cmd_input_route_clear(int id, const char *) {
  s_in.route_active = 0;
  s_in.steps = s_in.index = s_in.remaining = 0;
  debug_reply_ok(id);
}

void cmd_input_route_append(int id, const char *line) {
  const int frames = debug_json_get_int(line, "frames", -1), buttons = debug_json_get_int(line, "buttons", -1);
  // The checks all run before the first write, so a refused step leaves the route unchanged. An
  // active route is not extended while it is being played.
  if (s_in.route_active) return debug_reply_error(id, "input route is active");
  // A step of 0 frames would stall the route: the override read only advances when remaining
  // counts down from above 0.
  if (frames < 1) return debug_reply_error(id, "frames must be positive");
  if (buttons < 0 || buttons > 0xFFFF) return debug_reply_error(id, "buttons must be a 16-bit pad word");
  if (s_in.steps >= DEBUG_INPUT_ROUTE_MAX) return debug_reply_error(id, "input route is full");
  s_in.route[s_in.steps].frames = (uint32_t)frames;
  s_in.route[s_in.steps].buttons = (uint16_t)buttons;
  s_in.steps++;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"steps\":%u}", id, s_in.steps);
}

// Clearing the override first keeps an old press or stick setting from mixing with the route or
// coming back once it ends.
void cmd_input_route_start(int id, const char *) {
  if (!s_in.steps) return debug_reply_error(id, "input route is empty");
  clear_override();
  s_in.index = 0;
  // The countdown must be loaded for step 0 here, since the override read loads it only when
  // moving on to a later step.
  s_in.remaining = s_in.route[0].frames;
  s_in.route_active = 1;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"steps\":%u,\"start_frame\":%llu}", id, s_in.steps,
                        (unsigned long long)debug_server_frame_count());
}

// index keeps its value, so the status still shows where the route was halted.
void cmd_input_route_stop(int id, const char *) {
  s_in.route_active = 0;
  s_in.remaining = 0;
  debug_reply_ok(id);
}

void cmd_input_route_status(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"active\":%s,\"steps\":%u,\"index\":%u,\"remaining\":%u}", id,
                        yes(s_in.route_active), s_in.steps, s_in.index, s_in.remaining);
}

void cmd_turbo(int id, const char *line) {
  int v = debug_json_get_int(line, "enabled", -1);
  // "on" is consulted only when "enabled" is missing or negative.
  if (v < 0) v = debug_json_get_int(line, "on", -1);
  if (v < 0) return debug_reply_error(id, "missing enabled");
  s_in.turbo = v != 0;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d}", id, s_in.turbo);
}

void cmd_turbo_state(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d}", id, s_in.turbo);
}
