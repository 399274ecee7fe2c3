// BIOS profiles: a TOML file describing one BIOS image for code generation
// (image file, layout, seeds and output, kernel call vectors, aliases,
// ROM-to-RAM copies, install slots and the addresses that gate the BIOS
// high-level emulation). It describes an image, never a preference.
#ifndef MORV_CONFIG_BIOS_CONFIG_H
#define MORV_CONFIG_BIOS_CONFIG_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace MorvathenV4 {

// A kernel call vector: the RAM entry, the register holding the call index
// and the call table in ROM (and RAM).
struct BiosVectorTable {
  uint32_t ram_addr = 0;
  int32_t index_reg = 0;
  uint32_t table_rom_addr = 0;
  int32_t table_count = 0;
  uint32_t table_ram_addr = 0;
};

struct BiosAlias {
  uint32_t ram_addr = 0;
  uint32_t target_key = 0;
};

// A ROM range the kernel copies to RAM.
struct BiosAddrCopy {
  std::string name;
  uint32_t rom_lo = 0;
  uint32_t rom_hi = 0;
  uint32_t ram_lo = 0;
  uint32_t runtime_base = 0;
  bool dispatch_key = false;  // true: dispatch by the RAM address ("ram"), false: by ROM ("rom")
  bool kernel_bless = false;
};

struct BiosInstallSlot {
  enum Resume : int { kJalr = 0, kFallthrough = 1, kNone = 2 };
  uint32_t ram_addr = 0;
  uint32_t len = 0x10;
  Resume resume = kJalr;
};

struct BiosConfig {
  std::filesystem::path config_path;
  std::filesystem::path project_root;
  std::string name;
  std::string id;
  std::filesystem::path rom_path;
  uint32_t load_address = 0;
  uint32_t entry_pc = 0;
  uint32_t text_size = 0;
  std::string sha256;
  bool redistributable = false;
  std::filesystem::path seeds;
  std::filesystem::path out_dir;
  bool strict = true;
  std::string out_stem;
  std::vector<BiosVectorTable> bios_vectors;
  std::vector<BiosAlias> bios_aliases;
  std::vector<BiosAddrCopy> copies;
  std::vector<BiosInstallSlot> install_slots;
  uint32_t shell_entry_phys = 0;   // non-zero enables the boot skip
  uint32_t deliver_event_ret = 0;  // non-zero enables the kernel-call HLE tier
};

// Throws Error (util/error.h) with the first problem; no partial record.
BiosConfig load_bios_config(const std::filesystem::path &path);

}  // namespace MorvathenV4

#endif
