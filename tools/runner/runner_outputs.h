// What a headless run leaves in its output folder, for a test to compare:
//   tty.txt      the guest's TTY lines
//   result.txt   "key value" lines: exit, reason, pc, exit_code (after the
//                guest's exit through the test port), frames, cycles,
//                emulated_seconds, host_seconds, sha256_ram, sha256_vram,
//                sha256_spu_ram, tty_truncated, report (after a halt)
//   display.png  the displayed frame as the console scans it out (24-bit too)
//   vram.png     the whole 1024 x 512 VRAM
//   display_NNNNNN.png  the displayed frame at frame N (with a dump interval)
//   frames.txt   per frame its cycles and digests (with --frame-digests)
#ifndef MORV_TOOLS_RUNNER_RUNNER_OUTPUTS_H
#define MORV_TOOLS_RUNNER_RUNNER_OUTPUTS_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace runner {

struct RunResult {
  // "ended", "guest_exit", "frames", "tty_pattern", "unsupported", "time_limit"
  // or "fatal"
  std::string exit;
  std::string reason;  // one line
  uint32_t pc = 0;
  int exit_code = -1;  // the code of a "guest_exit", -1 otherwise
  uint64_t frames = 0;
  uint64_t cycles = 0;
  double host_seconds = 0;
  std::string report;  // the run report of a halted run
};

struct Digests {
  std::string ram, vram, spu_ram;  // lower-case hexadecimal SHA-256
};

// The lines a TTY byte stream prints as: split at line feeds, carriage
// returns or both ("\r\n" ends one line), a line cut after 256 characters; a partial last line
// counts. With `from_middle` the stream starts inside a line, which is dropped.
std::vector<std::string> tty_lines_from_bytes(const char *bytes, size_t n, bool from_middle);
std::string sha256_hex(const void *data, size_t n);
// The same of private anonymous memory (the machine's RAM, VRAM, sound RAM):
// pages the process never touched are hashed as the zeros they read as,
// without reading (and so mapping) them.
std::string memory_sha256_hex(const void *data, size_t n);
std::string format_result(const RunResult &r, const Digests &d, bool tty_truncated);
// One line of frames.txt: "frame N cycles C ram H vram H spu_ram H".
std::string frame_digest_line(uint64_t frame, uint64_t cycles, const Digests &d);

// Of the machine that ran: its TTY lines (and whether the ring lost the
// start), and the digests of RAM, VRAM and sound RAM.
std::vector<std::string> machine_tty_lines(bool &truncated);
Digests machine_digests();
// Writes tty.txt and result.txt into `dir`; false with a sentence in `error`.
bool write_text_outputs(const std::filesystem::path &dir, const RunResult &r, const Digests &d,
                        const std::vector<std::string> &tty, bool tty_truncated, std::string &error);
// display.png and vram.png; false with the first failure in `error`.
bool write_pictures(const std::filesystem::path &dir, std::string &error);
std::string frame_picture_name(uint64_t frame);

}  // namespace runner

#endif
