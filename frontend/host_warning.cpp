// The message box comes from the SDL the program already carries (looked up
// at run time, so headless tools need no SDL), else from zenity.
#include "frontend/host_warning.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/runtime_shutdown.h"
#include "util/psx_log.h"
#include "util/quit_signals.h"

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

ShowSimpleMessageBox sdl_message_box_function() {
  void *sym = dlsym(RTLD_DEFAULT, "SDL_ShowSimpleMessageBox");
  if (!sym) {
    void *lib = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (lib) sym = dlsym(lib, "SDL_ShowSimpleMessageBox");
  }
  return reinterpret_cast<ShowSimpleMessageBox>(sym);
}

// Arguments go straight to the program, never through a shell.
bool zenity_message_box(const char *title, const char *text) {
  const char *argv[] = {"zenity", "--warning", "--no-markup", "--title", title, "--text", text, nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "zenity", nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0) return false;
  int status = 0;
  int waited = 0;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) != 255;
}

/* The box's process group; 0 while none shows. */
std::atomic<int> s_showing{0};
std::atomic<pid_t> s_box_group{0};

void end_box_group(int) {
  kill(0, SIGKILL);
}

/* The box shows in a child of a process group of its own: SDL draws it from
   a fork of that child, zenity is a program it starts, and the group goes
   as one, also when this process dies first. */
[[noreturn]] void box_child(pid_t parent, ShowSimpleMessageBox sdl_box, const char *title, const char *text) {
  setpgid(0, 0);
  struct sigaction sa {};
  sa.sa_handler = end_box_group;
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGINT, SIG_DFL);
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_UNBLOCK, &all, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(1);
  const bool shown = (sdl_box && sdl_box(kSdlMessageBoxWarning, title, text, nullptr) == 0) ||
                     zenity_message_box(title, text);
  _exit(shown ? 0 : 1);
}

/* Shows the box and waits for its OK; a quit signal meanwhile closes the box
   and ends the run in order. */
void show_box(const char *title, const char *text) {
  const ShowSimpleMessageBox sdl_box = sdl_message_box_function();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) box_child(parent, sdl_box, title, text);
  setpgid(pid, pid);
  s_box_group.store(pid);
  for (;;) {
    int status = 0;
    const pid_t waited = waitpid(pid, &status, WNOHANG);
    if (waited == pid || (waited < 0 && errno != EINTR)) break;
    if (const char *origin = quit_signal_pending()) {
      kill(-pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      s_box_group.store(0);
      host_orderly_exit(origin);
    }
    const timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  s_box_group.store(0);
}

}  // namespace

extern "C" void launcher_warning(const char *title, const char *text) {
  if (!title) title = "";
  if (!text) text = "";
  psx_log(PSX_LOG_INFO, "%s: %s\n", title, text);
  if (g_headless) return;
  const std::string box = wrapped(text);
  s_showing.fetch_add(1);
  show_box(title, box.c_str());
  s_showing.fetch_sub(1);
}

extern "C" int launcher_warning_showing(void) {
  return s_showing.load() > 0;
}

extern "C" void launcher_warning_dismiss(void) {
  if (const pid_t group = s_box_group.load(); group > 0) kill(-group, SIGKILL);
}
