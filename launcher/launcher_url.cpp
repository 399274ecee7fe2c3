#include "launcher/launcher_url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "launcher/launcher_files.h"
#include "launcher/launcher_text.h"
#include "util/psx_log.h"

extern char **environ;

namespace {

bool has_prefix_ci(const char *text, const char *prefix) {
  const size_t n = std::strlen(prefix);
  char head[16] = "";
  if (std::strlen(text) < n || n >= sizeof head) return false;
  std::memcpy(head, text, n);
  return lps_streq_ci(head, prefix) != 0;
}

/* xdg-open <target>, detached from the window: a helper thread reaps it. The
   target is a checked http or https address, so it cannot read as an option;
   xdg-open itself refuses "--". */
bool spawn_opener(const char *target) {
  if (!linux_have_cmd("xdg-open")) {
    psx_log(PSX_LOG_INFO, "[launcher] xdg-open is not installed; open %s by hand\n", target);
    return false;
  }
  char program[] = "xdg-open";
  char *argv[] = {program, const_cast<char *>(target), nullptr};
  char **env = linux_build_spawn_env(environ);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, env ? env : environ);
  linux_free_spawn_env(env);
  if (rc != 0) {
    psx_log(PSX_LOG_ERROR, "[launcher] xdg-open could not start: %s\n", std::strerror(rc));
    return false;
  }
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

extern "C" int launcher_url_allowed(const char *url) {
  if (!url) return 0;
  const char *host = has_prefix_ci(url, "https://") ? url + 8 : has_prefix_ci(url, "http://") ? url + 7 : nullptr;
  if (!host || !*host || *host == '/') return 0;
  for (const unsigned char *p = (const unsigned char *)url; *p; p++)
    if (*p <= 0x20 || *p == 0x7F) return 0;
  return 1;
}

extern "C" int launcher_open_url(const char *url) {
  if (!launcher_url_allowed(url)) {
    psx_log(PSX_LOG_ERROR, "[launcher] refusing to open %s: only http and https addresses are opened\n",
            url ? url : "(null)");
    return 0;
  }
  return spawn_opener(url) ? 1 : 0;
}
