// The command line the runner benchmarks share: --runner FILE --bios FILE
// --exe FILE --out DIR.
#pragma once
#include <cstdio>
#include <string>

namespace bench {

struct RunnerArgs {
  std::string runner, bios, exe, out;
};

// False, with the usage line on stderr, when one of the four is missing.
inline bool parse_runner_args(int argc, char **argv, RunnerArgs &a) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    (k == "--runner" ? a.runner : k == "--bios" ? a.bios : k == "--exe" ? a.exe : a.out) = argv[i + 1];
  }
  if (!a.runner.empty() && !a.bios.empty() && !a.exe.empty() && !a.out.empty()) return true;
  std::fprintf(stderr, "usage: %s --runner FILE --bios FILE --exe FILE --out DIR\n", argv[0]);
  return false;
}

}  // namespace bench
