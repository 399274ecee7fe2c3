// Native overlay modules: one window of guest code loaded into RAM at run
// time (its bytes, load address and entry points) becomes the C source of a
// loadable module with the loader's exports, and its ".ranges" manifest.
#ifndef MORV_TOOLS_RECOMPILER_RECOMP_OVERLAY_H
#define MORV_TOOLS_RECOMPILER_RECOMP_OVERLAY_H

#include <cstdint>
#include <string>
#include <vector>

namespace recomp {

struct OverlayWindow {
  std::string path;            // where the bytes came from (for messages)
  std::vector<uint8_t> bytes;  // the code as it lies in RAM
  uint32_t load = 0;           // guest address of the first byte (any segment)
  std::vector<uint32_t> entries;
  uint64_t pair_id = 0;
  bool has_pair_id = false;
  std::string provenance;  // "", "hosted" or "orphan"
};

struct OverlayModule {
  std::string stem;    // "<region>_<image checksum>": the module is <stem>.so
  std::string source;  // <stem>.c
  std::string ranges;  // <stem>.ranges
  size_t functions = 0;
};

// A window from a file: a PS-X EXE (its text, load address and entry) or raw
// bytes placed at `load` (0: the file must be a PS-X EXE).
OverlayWindow load_overlay_window(const std::string &path, const std::vector<uint8_t> &bytes, uint32_t load);

OverlayModule emit_overlay_module(const OverlayWindow &w);

// psxrecomp overlay <file> <outdir> [--load ADDR] [--entry ADDR]... [--pair-id HEX] [--provenance hosted|orphan]
int overlay_main(int argc, char **argv);

}  // namespace recomp

#endif
