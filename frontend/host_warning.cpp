// The message box comes from the SDL the program already carries (looked up
// at run time, so headless tools need no SDL), else from zenity.
#include "frontend/host_warning.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

extern char **environ;

int g_headless = 0;

namespace {

using ShowSimpleMessageBox = int (*)(uint32_t flags, const char *title, const char *message, void *window);
constexpr uint32_t kSdlMessageBoxWarning = 0x20;

bool sdl_message_box(const char *title, const char *text) {
  void *sym = dlsym(RTLD_DEFAULT, "SDL_ShowSimpleMessageBox");
  if (!sym) {
    void *lib = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (lib) sym = dlsym(lib, "SDL_ShowSimpleMessageBox");
  }
  if (!sym) return false;
  return reinterpret_cast<ShowSimpleMessageBox>(sym)(kSdlMessageBoxWarning, title, text, nullptr) == 0;
}

// Arguments go straight to the program, never through a shell.
bool zenity_message_box(const char *title, const char *text) {
  const char *argv[] = {"zenity", "--warning", "--no-markup", "--title", title, "--text", text, nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "zenity", nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) != 255;
}

}  // namespace

extern "C" void launcher_warning(const char *title, const char *text) {
  if (!title) title = "";
  if (!text) text = "";
  std::fprintf(stderr, "%s: %s\n", title, text);
  if (g_headless) return;
  if (!sdl_message_box(title, text)) zenity_message_box(title, text);
}
