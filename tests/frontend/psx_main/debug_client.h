// The program under its debug server: started in the background on the demo
// disc with a loopback port and its own state folder, and driven one
// request line per connection, as the server's clients do.
#ifndef MORV_TESTS_FRONTEND_PSX_MAIN_DEBUG_CLIENT_H
#define MORV_TESTS_FRONTEND_PSX_MAIN_DEBUG_CLIENT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/frontend/psx_main/program_fixture.h"
#include "tests/loopback.h"

extern char **environ;

namespace {

int free_port() { return morvtest::free_loopback_port(); }

/* Sends `bytes` as they are and reads until the server closes. */
std::string debug_exchange(int port, const std::string &bytes) {
  const int fd = morvtest::loopback_tcp_connect(port);
  if (fd < 0) return "";
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += (size_t)n;
  }
  std::string reply;
  char buf[65536];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, (size_t)n);
  close(fd);
  return reply;
}

/* The text of key in a flat reply ("" when absent): a number or a string. */
std::string field(const std::string &reply, const std::string &key) {
  const size_t at = reply.find("\"" + key + "\":");
  if (at == std::string::npos) return "";
  size_t v = at + key.size() + 3;
  if (reply[v] == '"') return reply.substr(v + 1, reply.find('"', v + 1) - v - 1);
  return reply.substr(v, reply.find_first_of(",}]", v) - v);
}

class DebugProgram : public Program {
 protected:
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      finish();
    }
  }

  // Starts the program with `args` after the usual ones.
  // `shell` (such as "ulimit -f 100") runs first in the same shell.
  // A program whose server could not take its port (another process took
  // it after `free_port`) starts again on another.
  void start(const std::vector<std::string> &args, const std::vector<std::string> &env = {},
             const std::string &shell = "") {
    token.clear();
    for (int attempt = 0; attempt < 3 && token.empty(); attempt++) {
      ASSERT_NO_FATAL_FAILURE(spawn(args, env, shell));
      if (!wait_for_token() && log().find("debug server bind(") != std::string::npos) continue;
      break;
    }
    ASSERT_FALSE(token.empty()) << log();
    ASSERT_NO_FATAL_FAILURE(wait_machine());
  }

  // Until the machine takes commands: the server answers before the host has
  // opened its window and booted, and a start-up longer than the server's
  // busy time-out is answered "emu busy or frozen". A program that ended is
  // left to the test; one still busy after the bound fails with the stacks of
  // its threads as they were at the first busy answer.
  void wait_machine() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    std::string reply, stacks;
    for (;;) {
      reply = ask("frame");
      if (reply.find("\"ok\":true") != std::string::npos || ended()) return;
      if (stacks.empty()) stacks = thread_stacks();
      if (std::chrono::steady_clock::now() > until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the machine did not answer: " << reply << "\n" << stacks << log();
  }

  // Whether the program has ended (it is not reaped: finish() does that).
  bool ended() const {
    siginfo_t info{};
    return waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
  }

  // The program's threads' stacks, as gdb reads them ("" without gdb).
  std::string thread_stacks() const {
    int rc = -1;
    const std::string gdb = "gdb -batch -p " + std::to_string(pid) + " -ex 'thread apply all bt' 2>&1";
    const std::string out = command_output("command -v gdb >/dev/null && " + gdb + " | grep -v '^\\[New LWP'", &rc);
    return rc == 0 ? "threads at the first busy answer:\n" + out : "";
  }

  void spawn(const std::vector<std::string> &args, const std::vector<std::string> &env, const std::string &shell) {
    port = free_port();
    ASSERT_GT(port, 0);
    // A killed run leaves its token behind.
    fs::remove(t / "xdg" / "morvathen" / "debug_token");
    std::string command = "cd " + quoted(t.path().string()) + " && " + (shell.empty() ? "" : shell + " && ") +
                          "exec env PSX_DEBUG_START_HELD=1 PSX_NO_LAUNCHER=1 XDG_STATE_HOME=" +
                          quoted((t / "xdg").string());
    for (const std::string &e : env) command += " " + quoted(e);
    command += " " + quoted((t / "morvathen").string()) + (headless ? " --headless" : "") + " --disc " + quoted(DEMO_DISC) +
               " --memcard-dir " + quoted((t / "cards").string()) + " --debug-port " + std::to_string(port);
    for (const std::string &a : args) command += " " + quoted(a);
    command += " > " + quoted((t / "run.log").string()) + " 2>&1";
    const char *argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char **>(argv), environ), 0);
  }

  // Until the server answers with its token; false once the program ended.
  bool wait_for_token() {
    const fs::path token_file = t / "xdg" / "morvathen" / "debug_token";
    for (int i = 0; i < 6000 && token.empty(); i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return false;
      }
      const std::string text = fs::exists(token_file) ? read_file(token_file) : "";
      if (text.size() == 33 && debug_exchange(port, "{\"cmd\":\"ping\"}\n").find("pong") != std::string::npos)
        token = text.substr(0, 32);
    }
    return !token.empty();
  }

  // One command with the token; `keys` are the request's other members.
  std::string ask(const std::string &cmd, const std::string &keys = "") {
    return debug_exchange(port, "{\"cmd\":\"" + cmd + "\",\"id\":5,\"token\":\"" + token + "\"" +
                              (keys.empty() ? "" : "," + keys) + "}\n");
  }

  // The event lines waiting (each ended by '\n'), read from the event stream
  // until it stays silent for quiet_ms.
  std::string waiting_events(int quiet_ms = 300) {
    const int fd = morvtest::loopback_tcp_connect(port);
    if (fd < 0) return "";
    const std::string open = "{\"cmd\":\"event_stream\",\"token\":\"" + token + "\"}\n";
    std::string text;
    if (send(fd, open.data(), open.size(), MSG_NOSIGNAL) == (ssize_t)open.size()) {
      char buf[65536];
      for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, quiet_ms) <= 0) break;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        text.append(buf, (size_t)n);
      }
    }
    close(fd);
    const size_t first = text.find('\n');  // the stream's own reply
    return first == std::string::npos ? "" : text.substr(first + 1);
  }

  // Runs to `frame` and waits until the machine holds there.
  std::string run_to(uint64_t frame) {
    const std::string r = ask("run_to_frame", "\"frame\":" + std::to_string(frame));
    if (r.find("\"ok\":true") == std::string::npos) return r;
    return wait_held();
  }
  std::string wait_held() {
    std::string r;
    for (int i = 0; i < 12000; i++) {
      r = ask("frame");
      if (r.find("\"paused\":true") != std::string::npos) return r;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return r;
  }

  // Waits for the save state in flight to end; the status reply.
  std::string wait_savestate(const std::string &before) {
    std::string r;
    for (int i = 0; i < 3000; i++) {
      r = ask("savestate_status");
      if (field(r, "generation") != field(before, "generation") && field(r, "pending") == "0") return r;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return r;
  }

  // Waits for the program to end; its exit status.
  int finish() {
    int status = 0;
    const pid_t p = pid;
    pid = -1;
    if (p <= 0 || waitpid(p, &status, 0) != p) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string log() const { return fs::exists(t / "run.log") ? read_file(t / "run.log") : ""; }

  // The shipped game.toml (its [widescreen] table) and the demo's widescreen
  // package, enabled in the mods root beside the program.
  void enable_widescreen_mod() {
    const fs::path out = MORV_OUTPUT_DIR;
    fs::copy_file(out / "game.toml", t / "game.toml");
    fs::create_directories(t / "mods" / "bundled");
    fs::copy(out / "mods" / "bundled" / "demo-widescreen", t / "mods" / "bundled" / "demo-widescreen",
             fs::copy_options::recursive);
    t.write("mods/state.toml", "format_version = 2\n[[package]]\nid = \"demo-widescreen\"\nenabled = true\n");
  }

  // The address of a symbol of the demo's map.
  static uint32_t symbol(const std::string &name) {
    int rc = -1;
    const std::string syms = command_output(quoted(GUEST_NM) + " " + quoted(DEMO_ELF), &rc);
    const size_t at = syms.find(" " + name + "\n");
    if (rc != 0 || at == std::string::npos) return 0;
    const size_t line = syms.rfind('\n', at) + 1;
    const std::string value = syms.substr(line, syms.find(' ', line) - line);
    return (uint32_t)std::stoul(value.substr(value.size() - 8), nullptr, 16);
  }

  // A little-endian signed word of guest memory through the server.
  int32_t ram_word(uint32_t address) {
    char addr[16];
    std::snprintf(addr, sizeof addr, "0x%08X", address);
    const std::string hex = field(ask("read_ram", "\"addr\":\"" + std::string(addr) + "\",\"len\":4"), "hex");
    if (hex.size() != 8) return INT32_MIN;
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | (uint32_t)std::stoul(hex.substr((size_t)i * 2, 2), nullptr, 16);
    return (int32_t)v;
  }

  bool headless = true;
  pid_t pid = -1;
  int port = 0;
  std::string token;
};

}  // namespace

#endif
