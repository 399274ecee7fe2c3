// The headless runner's command line, parsed into one record.
//
//   <runner> --bios FILE [--disc IMAGE | --exe FILE] [--out DIR] [--frames N]
//            [--dump-every K] [--scheduler hle|fiber] [--interp]
//            [--boot disc|embedded] [--time-limit SECONDS] [--stop-on-tty TEXT]
//            [--mods ROOT --mod-game ID --mod-entry ADDRESS] [--frame-digests]
//            [--outputs digests,pictures|none]
//
// --outputs names what the run writes at its end beside tty.txt and
// result.txt: "digests" (SHA-256 of RAM, VRAM and sound RAM in result.txt),
// "pictures" (display.png and vram.png), both by default, or "none".
// --frame-digests writes frames.txt: per frame its cycle count and the
// digests of RAM, VRAM and sound RAM.
// --mods commits the selections of that mods root for game ID, whose
// executable starts at ADDRESS (hexadecimal), before the machine boots.
// --stop-on-tty ends the run at the first TTY line that contains TEXT.
// Without --exe the program the executable embeds (if any) is mapped in
// expansion region 1, where the kernel starts it when no disc boots.
#ifndef MORV_TOOLS_RUNNER_RUNNER_OPTIONS_H
#define MORV_TOOLS_RUNNER_RUNNER_OPTIONS_H

#include <cstdint>
#include <string>

namespace runner {

enum class Scheduler { Default, Hle, Fiber };
// How a PS-X EXE given with --exe reaches the kernel: on a temporary disc
// with SYSTEM.CNF (the kernel boots it from the drive), or mapped in
// expansion region 1 with the drive left empty.
enum class ExeBoot { Disc, Embedded };

struct Options {
  std::string bios;
  std::string disc;
  std::string exe;
  std::string out = "psxrun.out";
  uint64_t frames = 0;      // 0: until the guest ends or the time limit passes
  uint64_t dump_every = 0;  // a display PNG every K frames; 0: none
  Scheduler scheduler = Scheduler::Default;
  bool interp = false;
  bool frame_digests = false;
  bool exit_digests = true;   // --outputs digests
  bool exit_pictures = true;  // --outputs pictures
  ExeBoot exe_boot = ExeBoot::Disc;
  double time_limit = 120.0;  // host seconds
  std::string stop_on_tty;    // empty: no TTY pattern stops the run
  std::string xlate_dir;      // its "translations" folder; empty: no translation
  std::string lang = "en";
  std::string mods_root;      // empty: no mods
  std::string mod_game;
  uint32_t mod_entry = 0;
};

extern const char *const kUsage;

// Fills `out` from argv[1..]; on a bad argument returns false with a
// sentence naming it in `error`.
bool parse_options(int argc, const char *const *argv, Options &out, std::string &error);

}  // namespace runner

#endif
