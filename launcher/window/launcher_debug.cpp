/*
 * Splits the script into commands at start-up and then runs them against the live launcher.
 * launcher_debug_init fills the command table, launcher_debug_step holds, waits or takes the next
 * entry, and run_command acts on it. Model changes are made directly, while clicks, keys and text
 * are queued as SDL events and act when the event loop next reads them. Audits and screenshots
 * look at the frame just drawn, so they show the effect of earlier commands.
 */
#include "launcher/window/launcher_debug.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "launcher/screens/pickers.h"
#include "launcher/window/launcher_debug_pad.h"
#include "launcher/window/launcher_layout_audit.h"
#include "util/png_write.h"
#include "util/psx_log.h"

namespace {

constexpr int kMaxCmds = 64;
constexpr size_t kScriptCap = 2048;
constexpr unsigned kGlRgba = 0x1908, kGlUnsignedByte = 0x1401, kGlPackAlignment = 0x0D05;

using GlReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void *);
using GlPixelStorei = void (*)(unsigned, int);

bool g_active = false;
char g_script[kScriptCap];
// These point into g_script, which is split in place, so that buffer must stay unchanged while the
// script runs.
const char *g_cmds[kMaxCmds];
int g_cmd_count = 0, g_cmd_index = 0, g_wait_frames = 0;
char g_text[256]; /* alive while its text event is queued */

// `arg` is set only on a match and then points at the rest of `cmd`, without a copy.
bool starts(const char *cmd, const char *word, const char **arg) {
  const size_t n = std::strlen(word);
  if (std::strncmp(cmd, word, n) != 0) return false;
  *arg = cmd + n;
  return true;
}

const struct {
  const char *name;
  LauncherView view;
} kViews[] = {{"dashboard", LAUNCHER_VIEW_DASHBOARD}, {"settings", LAUNCHER_VIEW_SETTINGS},
              {"controller", LAUNCHER_VIEW_CONTROLLER}, {"netplay", LAUNCHER_VIEW_NETPLAY}, {"mods", LAUNCHER_VIEW_MODS},
              {"assist_tools", LAUNCHER_VIEW_ASSIST}, {"credits", LAUNCHER_VIEW_CREDITS},
              {"lobby", LAUNCHER_VIEW_LOBBY}, {"netplay_mode", LAUNCHER_VIEW_NETPLAY_MODE},
              {"sign_in", LAUNCHER_VIEW_SIGN_IN}};

// Takes window coordinates. The motion event is queued first so the pointer is on the target
// before the press, and press and release follow in the same call.
void push_mouse(SDL_Window *w, float x, float y) {
  const Uint32 id = SDL_GetWindowID(w);
  SDL_WarpMouseInWindow(w, (int)x, (int)y);
  SDL_Event e{};
  e.motion.type = SDL_MOUSEMOTION;
  e.motion.windowID = id;
  e.motion.x = (Sint32)x;
  e.motion.y = (Sint32)y;
  SDL_PushEvent(&e);
  for (const Uint32 type : {(Uint32)SDL_MOUSEBUTTONDOWN, (Uint32)SDL_MOUSEBUTTONUP}) {
    // SDL_Event is a union, so it is cleared before reuse; the motion fields would otherwise show
    // through in the button event.
    e = SDL_Event{};
    e.button.type = type;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = (Sint32)x;
    e.button.y = (Sint32)y;
    SDL_PushEvent(&e);
  }
}

// Pushed events leave the state of SDL_GetKeyboardState unchanged, and keysym.mod stays 0, so a
// hotkey captured from this has no modifiers.
void push_key(SDL_Window *w, const char *name) {
  const SDL_Keycode key = std::strcmp(name, "escape") == 0 ? SDLK_ESCAPE : SDL_GetKeyFromName(name);
  if (key == SDLK_UNKNOWN) {
    psx_log(PSX_LOG_ERROR, "[dbg] unknown key: %s\n", name);
    return;
  }
  for (const Uint32 type : {(Uint32)SDL_KEYDOWN, (Uint32)SDL_KEYUP}) {
    SDL_Event e{};
    e.key.type = type;
    e.key.windowID = SDL_GetWindowID(w);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    // Button captures read the scancode and hotkey captures the key code, so both are filled.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
  }
}

/* SDL carries at most 31 bytes an event: a longer text goes in pieces, not
   splitting a UTF-8 sequence. */
void push_text(SDL_Window *w, const char *text) {
  // Text past 255 bytes is cut here.
  std::snprintf(g_text, sizeof g_text, "%s", text);
  SDL_Event e{};
  const size_t cap = sizeof e.text.text - 1;
  for (const char *p = g_text; *p;) {
    // With a three-byte character starting at byte 30, n begins at 31, p[31] is a continuation
    // byte and n drops to 30, so the character opens the next event. The cleared event supplies
    // the terminating zero.
    size_t n = std::strlen(p) < cap ? std::strlen(p) : cap;
    while (n > 1 && ((unsigned char)p[n] & 0xC0) == 0x80) n--;
    e = SDL_Event{};
    e.text.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(w);
    std::memcpy(e.text.text, p, n);
    SDL_PushEvent(&e);
    p += n;
  }
}

/* "[dbg] audit NAME WxH: glyphs=G cut=C overlap=O", then a line a finding. */
void audit_frame(const LauncherPlatform *p, const char *name) {
  // ImGui keeps this draw data only until the next NewFrame, so the audit has to run between
  // rendering and the next frame.
  const LayoutAudit a = launcher_layout_audit(ImGui::GetDrawData());
  psx_log(PSX_LOG_INFO, "[dbg] audit %s %dx%d: glyphs=%d cut=%d overlap=%d\n", name, p->width, p->height, a.glyphs,
          a.cut, a.overlaps);
  for (const LayoutAuditFinding &f : a.findings)
    if (f.cut)
      psx_log(PSX_LOG_INFO, "[dbg] audit %s: cut at %.0f,%.0f \"%s\"\n", name, f.x, f.y, f.text.c_str());
    else
      psx_log(PSX_LOG_INFO, "[dbg] audit %s: overlap at %.0f,%.0f \"%s\" over \"%s\"\n", name, f.x, f.y, f.text.c_str(),
              f.other.c_str());
}

void run_command(LauncherPlatform *p, LauncherModel *m, const char *cmd) {
  const char *arg = nullptr;
  if (starts(cmd, "view:", &arg)) {
    // A name that is not in kViews leaves the view as it is and logs nothing.
    for (const auto &v : kViews)
      if (std::strcmp(arg, v.name) == 0) launcher_model_set_view(m, v.view);
  } else if (starts(cmd, "player:", &arg)) {
    int n = 0;
    // Players count from 0 here: "player:9" selects 7 and "player:-1" selects 0.
    if (std::sscanf(arg, "%d", &n) == 1) m->current_player = n < 0 ? 0 : n > 7 ? 7 : n;
  } else if (starts(cmd, "capbtn:", &arg)) {
    int n = 0;
    if (std::sscanf(arg, "%d", &n) == 1) launcher_model_begin_capture_slot(m, n, 0);
  } else if (starts(cmd, "caphk:", &arg)) {
    int n = 0;
    if (std::sscanf(arg, "%d", &n) == 1) launcher_model_begin_hk_capture(m, n);
  } else if (starts(cmd, "capassist:", &arg)) {
    int row = 0, pad = 0;
    if (std::sscanf(arg, "%d,%d", &row, &pad) == 2) launcher_model_begin_assist_capture(m, row, pad);
  } else if (std::strcmp(cmd, "padplug") == 0) {
    launcher_debug_pad_plug();
  } else if (starts(cmd, "padbtn:", &arg)) {
    launcher_debug_pad_button(arg);
  } else if (starts(cmd, "padaxis:", &arg)) {
    launcher_debug_pad_axis(arg);
  } else if (starts(cmd, "size:", &arg)) {
    int w = 0, h = 0;
    if (std::sscanf(arg, "%dx%d", &w, &h) == 2 && w >= 1 && h >= 1) {
      SDL_SetWindowSize(p->window, w, h);
      launcher_platform_refresh_metrics(p);
    }
  } else if (starts(cmd, "click:", &arg)) {
    float x = 0, y = 0;
    if (std::sscanf(arg, "%f,%f", &x, &y) == 2) push_mouse(p->window, x, y);
  } else if (starts(cmd, "key:", &arg)) {
    push_key(p->window, arg);
  } else if (starts(cmd, "text:", &arg)) {
    push_text(p->window, arg);
  } else if (starts(cmd, "wait:", &arg)) {
    // "wait:3" lets three frames pass and the next command runs on the fourth. Text that is no
    // number gives 0, which is no wait.
    g_wait_frames = std::atoi(arg);
  } else if (starts(cmd, "audit:", &arg)) {
    audit_frame(p, arg);
  } else if (starts(cmd, "shot:", &arg)) {
    launcher_capture_png(arg, p->pixel_width, p->pixel_height);
  } else if (std::strcmp(cmd, "quit") == 0) {
    m->action = 2;
  } else {
    psx_log(PSX_LOG_ERROR, "[dbg] unknown command: %s\n", cmd);
  }
}

}  // namespace

extern "C" {

// Keeps at most 2047 bytes and 64 commands and drops the rest. With the variable unset or empty,
// launcher_debug_step does nothing.
void launcher_debug_init(void) {
  const char *v = env_text::env_value(env_key("ZOZ_SCRIPT"));
  if (!v || !*v) return;
  std::snprintf(g_script, sizeof g_script, "%s", v);
  g_cmd_count = g_cmd_index = g_wait_frames = 0;
  // "view:mods; ;wait:2" gives two commands, since a blank part is skipped. Only leading blanks
  // are removed; trailing ones stay part of the command.
  for (char *part = g_script; part && g_cmd_count < kMaxCmds;) {
    char *end = std::strchr(part, ';');
    if (end) *end = '\0';
    while (*part == ' ' || *part == '\t') part++;
    if (*part) g_cmds[g_cmd_count++] = part;
    part = end ? end + 1 : nullptr;
  }
  g_active = g_cmd_count > 0;
  if (g_active) psx_log(PSX_LOG_INFO, "[dbg] script: %d commands\n", g_cmd_count);
}

int launcher_debug_active(void) {
  return g_active ? 1 : 0;
}

void launcher_debug_step(LauncherPlatform *p, LauncherModel *m) {
  // Tested before the countdown, so frames held by a dialog or a pending verdict do not use up a
  // wait.
  if (!g_active || m->action || m->disc_verdict_pending || pickers_busy()) return;
  if (g_wait_frames > 0) {
    g_wait_frames--;
    return;
  }
  // Reached only after the countdown, so a wait at the end of the script still delays the quit.
  if (g_cmd_index >= g_cmd_count) {
    m->action = 2;
    return;
  }
  run_command(p, m, g_cmds[g_cmd_index++]);
}

// Needs the window's GL context current and the frame not yet swapped. Returns 0 for an empty
// size, missing GL functions or a failed write.
int launcher_capture_png(const char *path, int width, int height) {
  if (width < 1 || height < 1) return 0;
  const auto read = reinterpret_cast<GlReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
  const auto store = reinterpret_cast<GlPixelStorei>(SDL_GL_GetProcAddress("glPixelStorei"));
  if (!read || !store) return 0;
  // The sizes are widened before multiplying, so the product is not computed in int.
  std::vector<uint8_t> rgba((size_t)width * (size_t)height * 4), rgb((size_t)width * (size_t)height * 3);
  // Rows must arrive without padding, because the buffer holds exactly width * 4 bytes for each.
  store(kGlPackAlignment, 1);
  read(0, 0, width, height, kGlRgba, kGlUnsignedByte, rgba.data());
  // GL returns the bottom row first and a PNG starts at the top: at height 3, y 0 copies row 2.
  // Alpha is dropped on the way.
  for (int y = 0; y < height; y++) {
    const uint8_t *src = &rgba[(size_t)(height - 1 - y) * (size_t)width * 4];
    uint8_t *dst = &rgb[(size_t)y * (size_t)width * 3];
    for (int x = 0; x < width; x++)
      for (int c = 0; c < 3; c++) dst[x * 3 + c] = src[x * 4 + c];
  }
  if (!png_write_rgb(path, rgb.data(), width, height, nullptr)) {
    psx_log(PSX_LOG_ERROR, "[dbg] shot FAILED -> %s\n", path);
    return 0;
  }
  psx_log(PSX_LOG_INFO, "[dbg] shot -> %s (%dx%d)\n", path, width, height);
  return 1;
}

}  // extern "C"
