// The host side of a run: the window with its renderer and staging image
// and the present cadence, or, without a display, nothing (headless). The
// machine's frame door is the VBlank host routine either way.
#ifndef MORV_FRONTEND_HOST_MEDIA_H
#define MORV_FRONTEND_HOST_MEDIA_H

#include <filesystem>
#include <string>

#include "frontend/audio_output.h"
#include "frontend/startup_video.h"

// Whether a window can be shown: DISPLAY or WAYLAND_DISPLAY names a display.
// Without one, `why` says so.
bool host_display_present(std::string &why);

// Before the machine boots: a run that is not headless but has no display
// becomes headless, with the reason on standard output.
void host_choose_headless();

// Opens the window of a windowed run (nothing when headless; logs "morvathen:
// headless frontend enabled"). False, with the message on standard error,
// when SDL, the window, its renderer or the staging image fail: the run then
// ends with status 1. The audio output opens last, with `audio`. `out_dir`
// receives the present captures; `argv0` finds the window icon.
bool host_media_open(const VideoChoices &video, const AudioChoices &audio, const std::string &title,
                     const std::filesystem::path &out_dir, const char *argv0);

// Releases what host_media_open opened: the renderer, audio, gamepads, the
// staging image and the window. SDL stays up for the launcher.
void host_media_release();

// host_media_release, then SDL.
void host_media_close();

// Whether the Vulkan backend could start on this machine (a loader, an
// instance and a device it draws with); false with the reason in `why`.
bool host_vulkan_can_start(std::string &why);

#endif
