#include "launcher/window/launcher_capture_input.h"

#include <cstdio>
#include <set>
#include <vector>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_text.h"
#include "util/psx_log.h"

namespace {

/* A stick or trigger past this is a captured axis direction. */
constexpr int kAxisPress = 16000;

std::vector<SDL_GameController *> g_pads;
/* The keys down, in the order of the events (the state SDL keeps runs
   ahead of the events still queued). */
std::set<int> g_keys_down;
/* The pads plugged in at the last frame. */
LauncherPadInfo g_rows[8];
int g_row_count;
int g_escapes; /* Escape presses seen */

bool held(SDL_GameController *pad) {
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
    if (SDL_GameControllerGetButton(pad, (SDL_GameControllerButton)b)) return true;
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) {
    const int v = SDL_GameControllerGetAxis(pad, (SDL_GameControllerAxis)a);
    if (v > kAxisPress || v < -kAxisPress) return true;
  }
  return false;
}

bool pad_active() {
  for (SDL_GameController *pad : g_pads)
    if (held(pad)) return true;
  return false;
}

/* The turn rate about the vertical axis of a pad's gyroscope, switched on
   the first time it is read; 0 without one. */
bool read_gyro(SDL_GameController *pad, float *rate) {
  *rate = 0.0f;
  if (!SDL_GameControllerHasSensor(pad, SDL_SENSOR_GYRO)) return false;
  if (!SDL_GameControllerIsSensorEnabled(pad, SDL_SENSOR_GYRO))
    SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_GYRO, SDL_TRUE);
  float data[3] = {};
  if (SDL_GameControllerGetSensorData(pad, SDL_SENSOR_GYRO, data, 3) == 0) *rate = data[1];
  return true;
}

/* A key of a running 3D-camera capture: Backspace unbinds, any other key binds. */
void camera_key(LauncherModel *m, SDL_Scancode sc) {
  launcher_binds_set_camera(m, m->camera_index, sc == SDL_SCANCODE_BACKSPACE ? 0 : (int)sc);
  launcher_model_cancel_camera_capture(m);
}

/* The next control of the walk, or the end of a single capture. */
void capture_done(LauncherModel *m) {
  if (m->map_all)
    launcher_model_map_all_advance(m);
  else
    launcher_model_cancel_capture(m);
}

/* A hotkey chord: the first key that is not a modifier, with the modifiers held. */
void hotkey_key(LauncherModel *m, const SDL_Keysym &key) {
  if (key.scancode >= SDL_SCANCODE_LCTRL && key.scancode <= SDL_SCANCODE_RGUI) return;
  if (key.scancode == SDL_SCANCODE_BACKSPACE)
    launcher_binds_set_hotkey(m, m->hk_index, 0, 0);
  else
    launcher_binds_set_hotkey(m, m->hk_index, (int)key.sym, (int)key.mod);
  launcher_model_cancel_hk_capture(m);
}

void store_pad(LauncherModel *m, int kind, int code, int direction) {
  launcher_binds_set_pad_button(m, m->current_player + 1, m->capture_index, kind, code, direction);
  capture_done(m);
}

/* A host shortcut's pad chord being captured: the buttons pressed since
   it started and those still held. */
uint32_t g_chord_pressed, g_chord_held;

/* The shortcut's chord is stored and its capture ends. */
void store_assist(LauncherModel *m, int code) {
  psx_log(PSX_LOG_INFO, "[launcher] host shortcut %d: pad chord %d\n", m->capture_index, code);
  launcher_model_set_captured_pad(m, code);
  launcher_model_cancel_capture(m);
  g_chord_pressed = g_chord_held = 0;
}

/* A gamepad event of a host shortcut's pad capture: the buttons held
   together make the chord once all are released (one button alone is
   code button + 1, fired with Select held; several 1000 plus their bits);
   a stick or trigger pressed alone is 100 + 2 x axis, plus 1 when positive. */
bool assist_pad_event(LauncherModel *m, const SDL_Event &e) {
  if (e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP) {
    const uint32_t bit = e.cbutton.button < 32 ? 1u << e.cbutton.button : 0u;
    if (e.type == SDL_CONTROLLERBUTTONUP) {
      g_chord_held &= ~bit;
      if (!g_chord_held && g_chord_pressed) {
        const uint32_t pressed = g_chord_pressed;
        int single = -1;
        for (int b = 0; b < 32; b++)
          if (pressed == 1u << b) single = b;
        store_assist(m, single >= 0 ? single + 1 : 1000 + (int)pressed);
      }
    } else if (!m->capture_wait_release) {
      g_chord_held |= bit;
      g_chord_pressed |= bit;
    }
    return true;
  }
  if (e.type == SDL_CONTROLLERAXISMOTION) {
    const int v = e.caxis.value;
    if (!m->capture_wait_release && !g_chord_pressed && (v > kAxisPress || v < -kAxisPress))
      store_assist(m, 100 + 2 * e.caxis.axis + (v > 0 ? 1 : 0));
    return true;
  }
  return false;
}

/* A gamepad event of a running pad capture; true when it was one. */
bool pad_event(LauncherModel *m, const SDL_Event &e) {
  if (m->capture_assist) return assist_pad_event(m, e);
  if (e.type == SDL_CONTROLLERBUTTONDOWN) {
    if (!m->capture_wait_release) store_pad(m, 1, e.cbutton.button, 1);
    return true;
  }
  if (e.type == SDL_CONTROLLERAXISMOTION) {
    const int v = e.caxis.value;
    if (!m->capture_wait_release && (v > kAxisPress || v < -kAxisPress)) store_pad(m, 2, e.caxis.axis, v);
    return true;
  }
  return e.type == SDL_CONTROLLERBUTTONUP;
}

}  // namespace

bool launcher_capture_event(LauncherModel *m, const SDL_Event &e) {
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    if (SDL_GameController *pad = SDL_GameControllerOpen(e.cdevice.which)) g_pads.push_back(pad);
    return false;
  }
  if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) g_escapes++;
  const bool others_down = !g_keys_down.empty();
  if (e.type == SDL_KEYDOWN) g_keys_down.insert((int)e.key.keysym.scancode);
  if (e.type == SDL_KEYUP) g_keys_down.erase((int)e.key.keysym.scancode);
  if (m->capturing && m->capture_from_pad && pad_event(m, e)) return true;
  if (!m->capturing && !m->hk_capturing && !m->camera_capturing) return false;
  /* A capture takes only its keys or pad input; the screens see nothing
     meanwhile (a click must not press another control). */
  if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return true;
  if (m->capture_wait_release && !others_down && !pad_active()) m->capture_wait_release = 0;
  if (e.type == SDL_KEYUP || m->capture_wait_release || e.key.repeat) return true;
  const SDL_Scancode sc = e.key.keysym.scancode;
  if (sc == SDL_SCANCODE_ESCAPE) {
    g_chord_pressed = g_chord_held = 0;
    launcher_model_cancel_capture(m);
    launcher_model_cancel_hk_capture(m);
    launcher_model_cancel_camera_capture(m);
    return true;
  }
  if (m->camera_capturing) {
    camera_key(m, sc);
    return true;
  }
  if (m->hk_capturing) {
    hotkey_key(m, e.key.keysym);
    return true;
  }
  if (m->capture_from_pad) {
    if (sc == SDL_SCANCODE_BACKSPACE && m->capture_assist)
      store_assist(m, 0);
    else if (sc == SDL_SCANCODE_BACKSPACE)
      store_pad(m, 0, 0, 0);
    return true;
  }
  if (m->capture_assist) {
    if (sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI) return true;
    const int code = sc == SDL_SCANCODE_BACKSPACE ? 0 : (int)sc;
    psx_log(PSX_LOG_INFO, "[launcher] host shortcut %d: key %d\n", m->capture_index, code);
    launcher_model_set_captured_key(m, code);
    launcher_model_cancel_capture(m);
    return true;
  }
  const int code = sc == SDL_SCANCODE_BACKSPACE ? 0 : (int)sc;
  launcher_binds_set_button_slot(m, m->current_player + 1, m->capture_index, m->capture_slot, code);
  capture_done(m);
  return true;
}

void launcher_capture_frame(LauncherModel *m) {
  g_row_count = 0;
  for (SDL_GameController *pad : g_pads) {
    SDL_Joystick *j = SDL_GameControllerGetJoystick(pad);
    if (g_row_count == 8 || !SDL_GameControllerGetAttached(pad) || !j) continue;
    LauncherPadInfo &r = g_rows[g_row_count++];
    r.instance_id = (int)SDL_JoystickInstanceID(j);
    const char *name = SDL_GameControllerName(pad);
    safe_copy(r.name, sizeof r.name, name ? name : "");
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(j), r.guid, sizeof r.guid);
    r.has_gyro = m->game.gyro_offered && read_gyro(pad, &r.gyro_rate) ? 1 : 0;
    if (!r.has_gyro) r.gyro_rate = 0.0f;
  }
  launcher_binds_sync_psx_pad_sources(m, g_rows, g_row_count);
  /* A capture ends with the page that started it. */
  const bool assist_page = m->capture_assist && m->view == LAUNCHER_VIEW_ASSIST;
  if (m->capturing && m->view != LAUNCHER_VIEW_CONTROLLER && !assist_page) launcher_model_cancel_capture(m);
  if (!m->capturing) g_chord_pressed = g_chord_held = 0;
  if (m->camera_capturing && m->view != LAUNCHER_VIEW_CONTROLLER) launcher_model_cancel_camera_capture(m);
  if (m->hk_capturing && m->view != LAUNCHER_VIEW_SETTINGS) launcher_model_cancel_hk_capture(m);
  if ((m->capturing || m->hk_capturing || m->camera_capturing) && m->capture_wait_release && g_keys_down.empty() &&
      !pad_active())
    m->capture_wait_release = 0;
}

int launcher_capture_escape_count() {
  return g_escapes;
}

const LauncherPadInfo *launcher_capture_pads(int *count) {
  *count = g_row_count;
  return g_rows;
}

bool launcher_capture_pad_at_rest(int instance_id) {
  for (SDL_GameController *pad : g_pads) {
    SDL_Joystick *j = SDL_GameControllerGetJoystick(pad);
    if (j && (int)SDL_JoystickInstanceID(j) == instance_id) return !held(pad);
  }
  return true;
}

void launcher_capture_prepare_launch(LauncherModel *m) {
  launcher_binds_prepare_psx_launch(m, g_rows, g_row_count);
}

void launcher_capture_close_pads() {
  for (SDL_GameController *pad : g_pads) SDL_GameControllerClose(pad);
  g_pads.clear();
  g_row_count = 0;
}
