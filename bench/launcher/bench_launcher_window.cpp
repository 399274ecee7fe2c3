// The launcher window of bin/morvathen on a private Xvfb server: the time
// from the launcher's start to its first presented frame against 1 s, the
// share of one core an idle launcher takes over 10 s (it waits for events),
// and the cost of one dashboard frame against 8 ms (a scripted run draws
// every frame: the difference between 330 and 30 waited frames, over 300).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"
#include "tests/frontend/window/xvfb_server.h"

extern char **environ;

namespace {

struct Run {
  pid_t pid = -1;
  std::string log;
};

/* The program on the demo disc with `extra` environment words, output into `log`. */
Run start(const char *exe, const char *disc, const std::string &display, const std::vector<std::string> &extra,
          const std::string &log) {
  std::vector<std::string> env;
  for (char **e = environ; *e; e++)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "PSX_NO_LAUNCHER=", 16) != 0 &&
        std::strncmp(*e, "PSX_HEADLESS=", 13) != 0)
      env.push_back(*e);
  env.push_back("DISPLAY=" + display);
  env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
  env.push_back("SDL_AUDIODRIVER=dummy");
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<std::string> args = {exe, "--launcher", "--disc", disc};
  std::vector<char *> argv, envp;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  Run r;
  r.log = log;
  if (posix_spawn(&r.pid, exe, &fa, nullptr, argv.data(), envp.data()) != 0) r.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return r;
}

std::string read_all(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

/* Waits up to a minute until the log holds `text` (false when the program ended first). */
bool wait_for(const Run &r, const char *text) {
  for (int i = 0; i < 3000; i++) {
    if (read_all(r.log).find(text) != std::string::npos) return true;
    int status = 0;
    if (waitpid(r.pid, &status, WNOHANG) == r.pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void stop(const Run &r) {
  kill(r.pid, SIGKILL);
  waitpid(r.pid, nullptr, 0);
}

/* Milliseconds from the launcher's first boot mark to its first present, -1 when unknown. */
double first_frame_ms(const char *exe, const char *disc, const std::string &display, const std::string &log) {
  const Run r = start(exe, disc, display, {"PSX_LAUNCHER_BOOT_TIMING=1"}, log);
  if (r.pid < 0) return -1.0;
  const bool shown = wait_for(r, "zel:first_swap");
  stop(r);
  if (!shown) return -1.0;
  const std::string text = read_all(log);
  const size_t mark = text.find("zel:first_swap"), line = text.rfind('\n', mark);
  const size_t total = text.find("total", line == std::string::npos ? 0 : line);
  if (total == std::string::npos || total > mark) return -1.0;
  return std::strtod(text.c_str() + total + 5, nullptr);
}

/* User plus system time of `pid` in seconds. */
double cpu_seconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; i++) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

/* Wall time of a hidden scripted run that waits `frames` frames and quits. */
double scripted_seconds(const char *exe, const char *disc, const std::string &display, int frames,
                        const std::string &log) {
  const double t0 = bench::now_seconds();
  const Run r = start(exe, disc, display, {"ZOZ_TEST_HIDDEN=1", "ZOZ_SCRIPT=wait:" + std::to_string(frames)}, log);
  if (r.pid < 0) return -1.0;
  int status = 0;
  waitpid(r.pid, &status, 0);
  return bench::now_seconds() - t0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s MORVATHEN DISC WORKDIR\n", argv[0]);
    return 2;
  }
  const char *exe = argv[1], *disc = argv[2];
  const std::string dir = argv[3];
  const std::string xvfb = XvfbServer::find_program();
  XvfbServer server;
  if (xvfb.empty() || !server.start(xvfb)) {
    std::printf("bench launcher_window: skipped (no Xvfb)\n");
    return 0;
  }
  if (chdir(dir.c_str()) != 0) return 1;

  const double first = first_frame_ms(exe, disc, server.display(), dir + "/first.txt");
  if (first < 0) return 1;
  bench::report("launcher_first_frame", first / 1000.0, "launcher start to first frame / 1 s", "max", 1.0);

  const Run idle = start(exe, disc, server.display(), {}, dir + "/idle.txt");
  if (idle.pid < 0 || !wait_for(idle, "[launcher] SDL runtime")) return 1;
  std::this_thread::sleep_for(std::chrono::seconds(2)); /* the window maps and the verdict settles */
  const double c0 = cpu_seconds(idle.pid), t0 = bench::now_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double share = (cpu_seconds(idle.pid) - c0) / (bench::now_seconds() - t0);
  stop(idle);
  bench::report("launcher_idle_cpu", share, "share of one core while the launcher waits, 10 s", "max", 0.05);

  const double short_run = scripted_seconds(exe, disc, server.display(), 30, dir + "/frames30.txt");
  const double long_run = scripted_seconds(exe, disc, server.display(), 330, dir + "/frames330.txt");
  if (short_run < 0 || long_run < 0) return 1;
  const double frame = (long_run - short_run) / 300.0;
  bench::report("launcher_dashboard_frame", frame / 0.008, "dashboard frame cost / 8 ms, software GL", "max", 1.0);
  return 0;
}
