// Inputs of the recompiler: a 512 KiB ROM image or a PS-X EXE, and the
// optional listing of extra entries and layout facts. Every reader throws
// InputError with the file name and what is wrong.
#ifndef MORV_TOOLS_RECOMPILER_RECOMP_INPUT_H
#define MORV_TOOLS_RECOMPILER_RECOMP_INPUT_H

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace recomp {

struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr uint32_t kRomSize = 0x80000;
constexpr uint32_t kRomPhys = 0x1FC00000;
constexpr uint32_t kRomKseg1 = 0xBFC00000;
constexpr uint32_t kExeHeader = 0x800;
constexpr uint32_t kRamWindow = 0x800000;  // every RAM view folds into the first 8 MiB

// Bytes of guest code executed at a fixed address range.
struct CodeSpace {
  uint32_t exec_base = 0;   // guest address of the first byte while it executes
  uint32_t label_base = 0;  // resume-label form of the first byte
  uint32_t name_base = 0;   // address used in function names and dispatch rows
  std::vector<uint8_t> bytes;
  bool kernel = false;      // the BIOS's RAM kernel copy

  bool contains(uint32_t a) const { return a - exec_base < bytes.size(); }
  uint32_t word_at(uint32_t a) const;
  uint32_t label_of(uint32_t a) const { return a - exec_base + label_base; }
  uint32_t name_of(uint32_t a) const { return a - exec_base + name_base; }
};

struct Listing {
  std::vector<uint32_t> entries;
  bool has_kernel = false;
  uint32_t kernel_rom_off = 0, kernel_ram_lo = 0, kernel_ram_hi = 0;
  uint32_t shell_entry = 0;
  uint32_t deliver_event_ret = 0;  // return point of the kernel's event-handler calls
  std::vector<std::pair<uint32_t, uint32_t>> patch_ranges;
  std::set<uint32_t> probes;           // instructions the debug server's probe log sees first
  std::set<uint32_t> restore_returns;  // where the context-restore routine's call comes back
};

struct ExeHeader {
  uint32_t pc0 = 0, gp0 = 0, t_addr = 0, t_size = 0, b_addr = 0, b_size = 0, s_addr = 0, s_size = 0;
};

struct Program {
  bool is_rom = false;
  std::string path;
  std::vector<uint8_t> file;
  ExeHeader exe;
  Listing listing;
  std::vector<CodeSpace> spaces;
  std::vector<uint32_t> roots;  // entry point and exception vectors

  const CodeSpace *space_of(uint32_t exec_addr) const;
};

std::vector<uint8_t> read_file(const std::string &path);
Listing parse_listing(const std::string &path, const std::string &text);
Program load_rom(const std::string &path, const std::vector<uint8_t> &bytes, const Listing &listing);
Program load_exe(const std::string &path, const std::vector<uint8_t> &bytes, const Listing &listing);

}  // namespace recomp

#endif
