// What a guest test folder expects of a headless run. expect.txt holds one
// directive a line (blank lines and lines starting with # are skipped):
//   status N           exit status of the run (default 0: the guest ended,
//                      exited with code 0 or the frame count was reached)
//   pass NAME          a TTY line "PASS NAME" (without pass, line, output or
//                      reference files at least one PASS line is needed)
//   line TEXT          a TTY line TEXT
//   output TEXT        the run's standard output or error contains TEXT
//                      ({symbol} as for crash)
//   crash TEXT         psx_crash.txt contains TEXT; {symbol} is the address of
//                      the program's symbol, eight upper-case hex digits
//   report KEY VALUE   the run report's "cpu" object has "KEY": "VALUE"
//   modes M...         runs to make: hle, fiber (thread schedulers), interp
//                      (interpreter only); their PASS and FAIL lines must agree
//   frames N           stop after N frames
//   time S             time limit of each run in seconds (default 60)
//   boot disc|embedded how the program reaches the kernel (default disc)
//   sha256 ram|vram|spu_ram HEX   digest of the memory after the run
//   env NAME=VALUE     an environment variable of every run
//   differential off   generated code and the interpreter end differently by
//                      design: no differential run of the program
// Beside it, optionally: tty.txt (the exact TTY lines) and reference
// pictures display.png, vram.png and display_NNNNNN.png (frame N).
// Any "FAIL" line fails the test.
#ifndef MORV_TOOLS_RUNNER_RUNNER_EXPECT_H
#define MORV_TOOLS_RUNNER_RUNNER_EXPECT_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace runner {

struct Expectations {
  int status = 0;
  std::vector<std::string> passes, lines, outputs, crashes;
  std::vector<std::pair<std::string, std::string>> reports;
  std::vector<std::string> modes{"default"};
  uint64_t frames = 0;
  double time_limit = 60;
  std::string boot = "disc";
  bool differential = true;
  std::map<std::string, std::string> digests;   // "ram", "vram", "spu_ram"
  std::vector<std::pair<std::string, std::string>> env;
  std::optional<std::vector<std::string>> tty;  // tty.txt
  std::vector<std::string> pictures;            // reference file names
  std::vector<uint64_t> picture_frames;         // frames of display_NNNNNN.png
};

// Parses expect.txt text; false with "<file>:<line>: <what>" in `error`.
bool parse_expectations(const std::string &text, const std::string &file, Expectations &out, std::string &error);
// Reads a test folder: expect.txt when present (or the `expect` file given in
// its place), tty.txt and the reference pictures. False with a sentence
// naming the file in `error`.
bool load_test_folder(const std::filesystem::path &dir, const std::filesystem::path &expect, Expectations &out,
                      std::string &error);
// The dump interval that produces every reference frame (their greatest
// common divisor), 0 when there is none.
uint64_t dump_interval_for(const std::vector<uint64_t> &frames);
// Replaces every {symbol} by its address; false naming a missing symbol.
bool resolve_symbols(std::string &text, const std::map<std::string, uint32_t> &symbols, std::string &error);

}  // namespace runner

#endif
