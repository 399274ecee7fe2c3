// The cost of one frame's pad sampling against the 16.7 ms frame: three
// players (two SDL virtual gamepads in analog mode and the keyboard), each
// through its controller map and keyboard bindings into the emulated pads.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "bench_common.h"
#include "devices/sio.h"
#include "input/controller_map.h"
#include "input/key_state.h"
#include "frontend/pad_sampling.h"
#include "frontend/player_input.h"
#include "input/sdl_gamepad.h"
#include "frontend/sdl_host.h"

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (!host_video_init(nullptr) || host_gamepad_init() != 0) return 1;
  SDL_Joystick *sticks[2] = {};
  for (SDL_Joystick *&j : sticks) {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    j = index < 0 ? nullptr : SDL_JoystickOpen(index);
    if (!j) return 1;
    SDL_JoystickSetVirtualAxis(j, 0, 20000);
    SDL_JoystickSetVirtualButton(j, 0, 1);
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "morv_bench_pad_sampling";
  std::filesystem::create_directories(dir);
  load_input_config(dir.c_str());
  sio_init();
  for (int s = 0; s < 3; ++s) sio_connect_pad(s);
  g_players[0] = {.source = INPUT_SOURCE_GAMEPAD, .pad_mode = PAD_MODE_ANALOG};
  g_players[1] = {.source = INPUT_SOURCE_GAMEPAD, .pad_mode = PAD_MODE_ANALOG};
  g_players[2] = {.source = INPUT_SOURCE_KEYBOARD};
  g_offline_pad_count = 3;
  refresh_player_devices();
  const int frames = 20000;
  const double t0 = bench::now_seconds();
  for (int f = 0; f < frames; ++f) sample_pad_into_sio(host_keys_state());
  const double spent = (bench::now_seconds() - t0) / frames;
  close_player_gamepads();
  for (SDL_Joystick *j : sticks) SDL_JoystickClose(j);
  host_gamepad_quit();
  host_video_quit();
  std::filesystem::remove_all(dir);
  return bench::report("pad_sampling", spent / (1.0 / 60.0), "of a 16.7 ms frame for three pads", "max", 0.01);
}
