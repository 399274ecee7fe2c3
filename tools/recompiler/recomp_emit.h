// C source emission: one generated function per discovered function, and the
// unit files around them (functions, dispatch tables, backend record).
#ifndef MORV_TOOLS_RECOMPILER_RECOMP_EMIT_H
#define MORV_TOOLS_RECOMPILER_RECOMP_EMIT_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "recomp_discover.h"
#include "recomp_input.h"

namespace recomp {

struct UnitConfig {
  bool bios = false;
  std::string unit;      // "OpenBIOS", or the game unit prefix ("SLUS_007.43")
  std::string image_id;  // BIOS image record
  uint32_t bundled = 0;
  int parts = 0;         // function files <unit>_full_00 .. _NN; 0: the kernel's in one <unit>_full.c,
                         // the game's in one <unit>_full_00.c
  std::set<uint32_t> shard_funcs;  // entries whose calls data shards may memoise
  // Physical addresses of the widescreen sites the game configuration lists:
  // their instructions ask the site queries for their results.
  std::set<uint32_t> ws_sites;
  bool registrar = true;           // the dispatch unit records its backend or tables at start-up
  // Native overlay module: a resume address the function has no label for
  // is reported through psx_ovl_bad_entry(ctx, pc) instead of running it
  // from the start.
  bool overlay = false;
};

// Name of the generated function for a discovered function.
std::string function_name(const UnitConfig &cfg, const Function &f);
std::string continuation_name(const UnitConfig &cfg, const Function &f, uint32_t label_addr);

struct EmittedFunction {
  std::string code;               // the definition
  std::set<std::string> callees;  // other generated functions it calls directly
  bool asks_ws_sites = false;     // it calls the widescreen site queries (gpu/ws_sites.h)
};

EmittedFunction emit_function(const UnitConfig &cfg, const Program &p, const Discovery &d, const Function &f);

// Game units: functions whose code repeats share one body,
// psx_alias_body_<first entry>(ctx, entry); each copy keeps its own entry function.
// Functions in keep_apart (sharded, probed) keep bodies of their own.
std::vector<std::vector<uint32_t>> alias_groups(const Discovery &d, const std::set<uint32_t> &keep_apart = {});
EmittedFunction emit_alias_group(const UnitConfig &cfg, const Program &p, const Discovery &d, const Function &first,
                                 const std::vector<uint32_t> &copies);

struct UnitFile {
  std::string name;  // file name without directory, e.g. "OpenBIOS_full.c"
  std::string text;
};

// Splits items of the given weights, kept in order, into `parts` consecutive
// runs whose heaviest run is as light as it can be; no run is empty while
// there are items left for it. Returns the run of each item.
std::vector<int> split_runs(const std::vector<size_t> &weights, int parts);

// Every file of the unit set: functions and dispatch tables.
std::vector<UnitFile> emit_units(const UnitConfig &cfg, const Program &p, const Discovery &d);

}  // namespace recomp

#endif
