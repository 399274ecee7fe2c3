// The program run as users run it, from a scratch install: a link to the
// executable (whose directory is then the install's) and the shipped BIOS.
#ifndef MORV_TESTS_FRONTEND_PSX_MAIN_PROGRAM_FIXTURE_H
#define MORV_TESTS_FRONTEND_PSX_MAIN_PROGRAM_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string output;  // standard output and standard error

  bool says(const std::string &text) const { return output.find(text) != std::string::npos; }
};

std::string quoted(const std::string &word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string command_output(const std::string &command, int *status) {
  FILE *p = popen(command.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

class Program : public ::testing::Test {
 protected:
  // The install: the program and its shipped BIOS linked into a scratch folder.
  void SetUp() override {
    fs::create_symlink(MORVATHEN_EXE, t / "morvathen");
    fs::create_directories(t / "bios");
    fs::create_symlink(SHIPPED_BIOS, t / "bios" / "OpenBIOS.BIN");
  }

  // Runs the program from the install, in the install folder, on the demo
  // disc (none for another program), with the environment settings `env`
  // ("NAME=VALUE") added; `shell` (commands such as "ulimit -f 100") runs
  // first in the same shell.
  Outcome run(const std::vector<std::string> &args, const std::vector<std::string> &env = {},
              const std::string &shell = "") const {
    std::string command = "cd " + quoted(t.path().string()) + " && " + (shell.empty() ? "" : shell + " && ") + "env";
    for (const std::string &e : env) command += " " + quoted(e);
    command += " " + quoted((t / program).string()) + " --headless";
    if (program == "morvathen") command += " --disc " + quoted(DEMO_DISC);
    for (const std::string &a : args) command += " " + quoted(a);
    Outcome r;
    r.output = command_output(command + " 2>&1", &r.status);
    return r;
  }

  // The same from folder `cwd`, with the environment changed by `env` (words
  // for env(1), such as "-u" "DISPLAY" or "NAME=value") and `lead` before the disc.
  Outcome run_in(const fs::path &cwd, const std::string &env, const std::vector<std::string> &lead,
                 const std::vector<std::string> &args) const {
    std::string command = "cd " + quoted(cwd.string()) + " && env " + env + " " + quoted((t / "morvathen").string());
    for (const std::string &a : lead) command += " " + quoted(a);
    command += " --disc " + quoted(DEMO_DISC);
    for (const std::string &a : args) command += " " + quoted(a);
    Outcome r;
    r.output = command_output(command + " 2>&1", &r.status);
    return r;
  }

  static uintmax_t size_of(const fs::path &p) {
    std::error_code ec;
    return fs::file_size(p, ec);
  }

  // A game.toml of the demo's game with `extra` appended.
  void write_game_toml(const std::string &extra) {
    t.write(".gitignore", "");
    t.write("game.toml",
            "[game]\nname = \"Cinder Hollow\"\nid = \"CH\"\nexe = \"SLUS_007.43\"\nload_address = \"0x80010000\"\n"
            "entry_pc = \"0x80010000\"\ntext_size = \"0x1000\"\nstack_base = \"0x801FFFF0\"\n"
            "[recompiler]\nseeds = \"seeds.txt\"\n" +
                extra);
  }

  TempDir t;
  std::string program = "morvathen";
};

}  // namespace

#endif
