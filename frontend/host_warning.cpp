// The message box comes from the SDL the program already carries (looked up
// at run time, so headless tools need no SDL), else from zenity.
#include "frontend/host_warning.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

extern char **environ;

int g_headless = 0;

namespace {

/* Box text is broken into lines of at most this many characters: the boxes
   size themselves to their longest line, and this fits a 640-pixel screen. */
constexpr size_t kBoxColumns = 72;

/* `text` with every line longer than kBoxColumns broken at its last space
   within them (or at kBoxColumns where a word, a path, is longer). */
std::string wrapped(const char *text) {
  std::string out;
  const char *line = text;
  while (*line) {
    size_t n = std::strcspn(line, "\n");
    while (n > kBoxColumns) {
      size_t cut = kBoxColumns;
      while (cut > 0 && line[cut] != ' ') --cut;
      const bool at_space = cut > 0;
      if (!at_space) cut = kBoxColumns;
      out.append(line, cut).push_back('\n');
      line += cut + (at_space ? 1 : 0);
      n -= cut + (at_space ? 1 : 0);
    }
    out.append(line, n);
    line += n;
    if (*line == '\n') out.push_back(*line++);
  }
  return out;
}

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

std::atomic<int> s_showing{0};
std::atomic<pid_t> s_zenity{0};

// Arguments go straight to the program, never through a shell.
bool zenity_message_box(const char *title, const char *text) {
  const char *argv[] = {"zenity", "--warning", "--no-markup", "--title", title, "--text", text, nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "zenity", nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0) return false;
  s_zenity.store(pid);
  int status = 0;
  int waited = 0;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  s_zenity.store(0);
  return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) != 255;
}

}  // namespace

extern "C" void launcher_warning(const char *title, const char *text) {
  if (!title) title = "";
  if (!text) text = "";
  std::fprintf(stderr, "%s: %s\n", title, text);
  if (g_headless) return;
  const std::string box = wrapped(text);
  s_showing.fetch_add(1);
  if (!sdl_message_box(title, box.c_str())) zenity_message_box(title, box.c_str());
  s_showing.fetch_sub(1);
}

extern "C" int launcher_warning_showing(void) {
  return s_showing.load() > 0;
}

/* SDL shows its box through a zenity of its own, or from a fork of this
   process that draws it on X11: every such child of this process's threads
   is closed. */
extern "C" void launcher_warning_dismiss(void) {
  if (const pid_t pid = s_zenity.load(); pid > 0) kill(pid, SIGTERM);
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream children(task.path() / "children");
    for (long pid = 0; children >> pid;) {
      const std::string proc = "/proc/" + std::to_string(pid);
      std::ifstream comm(proc + "/comm");
      std::string name;
      std::error_code link_ec;
      const bool fork_of_self = !self.empty() && std::filesystem::read_symlink(proc + "/exe", link_ec) == self;
      /* The fork keeps this process's blocked signals: SIGTERM would wait. */
      if (fork_of_self)
        kill((pid_t)pid, SIGKILL);
      else if (std::getline(comm, name) && name == "zenity")
        kill((pid_t)pid, SIGTERM);
    }
  }
}
