/*
 * Turns the command line into an Options record in two stages. parse_options first walks the
 * arguments, converting each value and stopping at the first bad one, then checks the rules that
 * span several options. Defaults come from the record itself, so an option left out keeps its
 * initial value and a repeated one takes its last. After a failure the record may be partly
 * filled.
 */
#include "tools/runner/runner_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "machine/run_deadline.h"

namespace runner {

const char *const kUsage =
    "--bios FILE [--disc IMAGE | --exe FILE] [--out DIR] [--frames N] [--dump-every K]\n"
    "       [--scheduler hle|fiber] [--interp] [--boot disc|embedded] [--time-limit SECONDS]\n"
    "       [--stop-on-tty TEXT] [--mods ROOT --mod-game ID --mod-entry ADDRESS]\n"
    "       [--xlate DIR [--lang CODE]] [--frame-digests] [--outputs digests,pictures|none]\n";

namespace {

bool parse_count(const std::string &text, uint64_t &out) {
  // The digit test comes first because strtoull would accept leading blanks, a sign or trailing
  // text.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtoull sets errno on overflow but does not clear it on success, so an older ERANGE would
  // otherwise look like a failure.
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  out = v;
  return true;
}

/* "none", or a comma list of "digests" and "pictures". */
bool parse_outputs(const std::string &text, Options &out) {
  // Both flags start out true, so they are cleared first and the list then names exactly what is
  // wanted.
  out.exit_digests = out.exit_pictures = false;
  if (text == "none") return true;
  size_t start = 0;
  // With `<=` an empty item after a last comma is still seen, so "digests," is refused, as is an
  // empty text. For "digests,pictures" the items start at 0 and 8; the next start, 17, is past the
  // size of 16 and ends the loop.
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    if (item == "digests") {
      out.exit_digests = true;
    } else if (item == "pictures") {
      out.exit_pictures = true;
    } else {
      return false;
    }
    start = comma + 1;
  }
  return true;
}

}  // namespace

bool parse_options(int argc, const char *const *argv, Options &out, std::string &error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    // The next argument is only looked at here. It is consumed further down, so the flags that
    // take no value leave it for the next round.
    const std::string value = has_value ? argv[i + 1] : std::string();
    auto need_value = [&]() {
      if (!has_value) error = a + " needs a value";
      return has_value;
    };
    if (a == "--interp" || a == "--frame-digests") {
      (a == "--interp" ? out.interp : out.frame_digests) = true;
      continue;
    }
    // Names are checked before values, so a misspelt last argument is reported as unknown and not
    // as lacking a value.
    if (a != "--bios" && a != "--disc" && a != "--exe" && a != "--out" && a != "--frames" && a != "--dump-every" &&
        a != "--scheduler" && a != "--boot" && a != "--time-limit" && a != "--stop-on-tty" && a != "--mods" &&
        a != "--mod-game" && a != "--mod-entry" && a != "--xlate" && a != "--lang" && a != "--outputs") {
      error = "unknown argument " + a;
      return false;
    }
    if (!need_value()) return false;
    // The following argument is the value whatever it looks like: "--out --interp" names a folder
    // called "--interp".
    ++i;
    if (a == "--bios") {
      out.bios = value;
    } else if (a == "--disc") {
      out.disc = value;
    } else if (a == "--exe") {
      out.exe = value;
    } else if (a == "--out") {
      out.out = value;
    } else if (a == "--frames" || a == "--dump-every") {
      if (!parse_count(value, a == "--frames" ? out.frames : out.dump_every)) {
        error = a + " takes a whole number, not \"" + value + "\"";
        return false;
      }
    } else if (a == "--outputs") {
      if (!parse_outputs(value, out)) {
        error = "--outputs takes none or a comma list of digests and pictures, not \"" + value + "\"";
        return false;
      }
    } else if (a == "--scheduler") {
      if (value == "hle") {
        out.scheduler = Scheduler::Hle;
      } else if (value == "fiber") {
        out.scheduler = Scheduler::Fiber;
      } else {
        error = "--scheduler takes hle or fiber, not \"" + value + "\"";
        return false;
      }
    } else if (a == "--boot") {
      if (value == "disc") {
        out.exe_boot = ExeBoot::Disc;
      } else if (value == "embedded") {
        out.exe_boot = ExeBoot::Embedded;
      } else {
        error = "--boot takes disc or embedded, not \"" + value + "\"";
        return false;
      }
    } else if (a == "--stop-on-tty") {
      // An empty field means that no pattern is set, so an empty text cannot serve as one.
      if (value.empty()) {
        error = "--stop-on-tty needs a text to look for";
        return false;
      }
      out.stop_on_tty = value;
    } else if (a == "--xlate") {
      out.xlate_dir = value;
    } else if (a == "--lang") {
      out.lang = value;
    } else if (a == "--mods") {
      out.mods_root = value;
    } else if (a == "--mod-game") {
      out.mod_game = value;
    } else if (a == "--mod-entry") {
      char *end = nullptr;
      errno = 0;
      const unsigned long v = std::strtoul(value.c_str(), &end, 16);
      // Base 16 takes the digits with or without a prefix: "80010000" and "0x80010000" are the
      // same address. `*end` catches trailing text, and the upper bound matters where unsigned
      // long has 64 bits.
      if (value.empty() || *end || errno == ERANGE || v > 0xFFFFFFFFul) {
        error = "--mod-entry takes a hexadecimal address, not \"" + value + "\"";
        return false;
      }
      out.mod_entry = uint32_t(v);
    } else if (a == "--time-limit") {
      if (!psx_deadline_parse_seconds(value.c_str(), &out.time_limit)) {
        error = "--time-limit takes a positive number of seconds, not \"" + value + "\"";
        return false;
      }
    }
  }
  if (out.bios.empty()) {
    error = "--bios is required";
    return false;
  }
  if (!out.disc.empty() && !out.exe.empty()) {
    error = "--disc and --exe exclude each other";
    return false;
  }
  // Address 0 is the field's initial value and counts as not given.
  if (!out.mods_root.empty() && (out.mod_game.empty() || !out.mod_entry)) {
    error = "--mods needs --mod-game and --mod-entry";
    return false;
  }
  // Only an explicitly empty --out gets here, as the field starts with a folder name.
  if (out.out.empty()) {
    error = "--out names no folder";
    return false;
  }
  return true;
}

}  // namespace runner
