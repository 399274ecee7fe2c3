// Function discovery: which guest addresses start generated functions, which
// instructions each function covers, and which addresses inside it can be
// resumed (labels with a dispatch entry).
#ifndef MORV_TOOLS_RECOMPILER_RECOMP_DISCOVER_H
#define MORV_TOOLS_RECOMPILER_RECOMP_DISCOVER_H

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "recomp_input.h"

namespace recomp {

struct Function {
  uint32_t entry = 0;  // execution address
  const CodeSpace *space = nullptr;
  bool stub = false;             // no decodable code: unknown-dispatch stub
  std::set<uint32_t> body;       // instruction addresses, delay slots included
  std::set<uint32_t> labels;     // resumable addresses inside the body (entry excluded)
  std::set<uint32_t> jump_table; // labels computed jumps may reach (pointer targets)
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // contiguous [start, end) runs of the body
  uint32_t fallthrough = 0;      // entry of the function the body runs into, 0 = none
};

struct Discovery {
  std::map<uint32_t, Function> functions;  // by entry
  const Function *owner_of(uint32_t addr) const;  // function whose body holds addr
};

Discovery discover(const Program &p);

}  // namespace recomp

#endif
