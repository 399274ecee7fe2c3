/*
 * Turns a BIOS profile written in TOML into a BiosConfig and finds the ROM image it names.
 * load_bios_config makes the path absolute and checks that it exists, then load copies the parsed
 * document into the config table by table. File names in the profile are resolved against the
 * project root found from the profile's own location, and the ROM name also goes through a search
 * for another dump of the same model. Missing required blocks and unknown keywords end in fail,
 * which must not return: the code after it uses the values it has just checked.
 */
#include "config/bios_config.h"

#include <fmt/format.h>

#include <stdexcept>

#include "config/config_values.h"
#include "util/toml_read.h"

namespace MorvathenV4 {
namespace {

using toml_read::fail;
using toml_read::get;
using toml_read::get_or;
using toml_read::hex32;
using toml_read::hex32_or;
using toml_read::sub_table;

// The part of a file name's stem after its last '-', upper-cased: the model
// of a BIOS dump ("scph-1001.bin" -> "1001").
std::string model_token(const std::filesystem::path &p) {
  // Without a dash the whole stem is the token, so "scph1001.bin" gives "SCPH1001" and does not
  // match "1001". A stem ending in a dash gives an empty token. Only ASCII letters change case,
  // whatever the locale.
  const std::string stem = p.stem().string();
  const size_t dash = stem.rfind('-');
  std::string token = dash == std::string::npos ? stem : stem.substr(dash + 1);
  for (char &c : token)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return token;
}

bool rom_extension(const std::filesystem::path &p) {
  const std::string ext = ascii_lower(p.extension().string());
  return ext == ".bin" || ext == ".rom";
}

// Returns the first match in directory order, which the standard leaves unspecified, so with two
// dumps of one model either may be taken. Subfolders are not searched. A folder that is missing or
// cannot be read sets ec, and the result is an empty path.
std::filesystem::path find_by_token(const std::filesystem::path &dir, const std::string &token) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so that an entry whose type cannot be read is skipped without ending
    // the loop, which stops on ec.
    std::error_code type_ec;
    if (it->is_regular_file(type_ec) && rom_extension(it->path()) && model_token(it->path()) == token)
      return it->path();
  }
  return {};
}

// The named image when it is a file; otherwise a dump of the same model
// beside it or in the "bios" directory there.
std::filesystem::path locate_rom(const std::filesystem::path &resolved) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(resolved, ec);
  // An existing file is taken as named, without looking at its extension or model; a directory of
  // that name does not count and starts the search.
  if (resolved.empty() || (!ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st))) return resolved;
  // If "roms/scph-1001.bin" is absent, the token is "1001", and "roms" is searched before
  // "roms/bios"; "roms/dump-1001.ROM" would match. When nothing is found the configured path comes
  // back unchanged, so a returned path need not exist.
  const std::string token = model_token(resolved);
  if (token.empty()) return resolved;
  const std::filesystem::path dir = resolved.parent_path();
  for (const std::filesystem::path &candidate : {dir, dir / "bios"})
    if (std::filesystem::path hit = find_by_token(candidate, token); !hit.empty()) return hit;
  return resolved;
}

BiosConfig load(const std::filesystem::path &abs, const toml::value &doc) {
  const std::string path = abs.string();
  BiosConfig cfg;
  cfg.config_path = abs;
  cfg.project_root = find_project_root(abs);
  if (doc.contains("runtime"))
    fail(fmt::format(
        "{}: a BIOS profile has no [runtime] block \u2014 it describes an image, not a preference. Runtime options "
        "belong in game.toml / settings.toml. (The BIOS-dependent HLE gating is expressed by "
        "[recompiler.runtime_exports]: shell_entry_phys enables the boot-skip, deliver_event_ret enables the "
        "kernel-call HLE tier.)",
        path));
  // [game] is read only when [program] is absent; the two are never merged.
  const toml::value *program = sub_table(doc, "program");
  if (!program) program = sub_table(doc, "game");
  if (!program) fail(fmt::format("{}: missing [program] (or [game]) block", path));
  cfg.name = get<std::string>(*program, "name");
  cfg.id = get_or<std::string>(*program, "id", "");
  // Kept as written in the profile because out_stem is derived from it below. A substitute dump
  // found by locate_rom therefore does not change the names of the generated output. When both
  // keys are present, 'rom' wins over 'exe'.
  std::string rom_text;
  if (program->contains("rom"))
    rom_text = get<std::string>(*program, "rom");
  else if (program->contains("exe"))
    rom_text = get<std::string>(*program, "exe");
  else
    fail(fmt::format("{}: [program] missing 'rom' or 'exe' field", path));
  cfg.rom_path = locate_rom(host_resolve(cfg.project_root, rom_text));
  cfg.load_address = hex32(*program, "load_address", "program.load_address");
  cfg.text_size = hex32(*program, "text_size", "program.text_size");
  // Without its own entry_pc, the image is entered at its load address.
  cfg.entry_pc = hex32_or(*program, "entry_pc", "program.entry_pc", cfg.load_address);
  if (const toml::value *image = sub_table(*program, "image")) {
    cfg.sha256 = get_or<std::string>(*image, "sha256", "");
    cfg.redistributable = get_or(*image, "redistributable", false);
  }

  const toml::value *rec = sub_table(doc, "recompiler");
  if (!rec) fail(fmt::format("{}: missing [recompiler] block", path));
  if (!rec->contains("seeds")) fail(fmt::format("{}: [recompiler] missing 'seeds' field", path));
  cfg.seeds = host_resolve(cfg.project_root, get<std::string>(*rec, "seeds"));
  cfg.out_dir = host_resolve(cfg.project_root, get_or<std::string>(*rec, "out_dir", "generated"));
  cfg.strict = get_or(*rec, "strict", true);
  // An explicit out_stem is used as it is; otherwise only the file name part of the ROM text
  // counts, not its folders.
  cfg.out_stem = rec->contains("out_stem") ? get<std::string>(*rec, "out_stem")
                                           : derive_out_stem(std::filesystem::path(rom_text).filename().string());

  for (const toml::value &t : toml_read::array_or_empty(*rec, "bios_vectors")) {
    BiosVectorTable v;
    v.ram_addr = hex32(t, "ram_addr", "bios_vectors.ram_addr");
    v.index_reg = int32_t(get<int64_t>(t, "index_reg"));
    v.table_rom_addr = hex32(t, "table_rom_addr", "bios_vectors.table_rom_addr");
    v.table_count = int32_t(get<int64_t>(t, "table_count"));
    // The one optional address of a vector table; 0 when the key is left out.
    v.table_ram_addr = hex32_or(t, "table_ram_addr", "bios_vectors.table_ram_addr", 0);
    cfg.bios_vectors.push_back(v);
  }
  for (const toml::value &t : toml_read::array_or_empty(*rec, "bios_aliases")) {
    BiosAlias a;
    a.ram_addr = hex32(t, "ram_addr", "bios_aliases.ram_addr");
    a.target_key = hex32(t, "target_key", "bios_aliases.target_key");
    cfg.bios_aliases.push_back(a);
  }
  // The mask is checked but not stored, since a single value is accepted. It clears the top three
  // address bits: 0xBFC00000 and 0x9FC00000 both become 0x1FC00000. Leaving the key out is
  // accepted too.
  if (const toml::value *model = sub_table(*rec, "address_model")) {
    if (model->contains("normalize_mask") &&
        hex32(*model, "normalize_mask", "address_model.normalize_mask") != 0x1FFFFFFFu)
      fail(fmt::format("{}: address_model.normalize_mask must be 0x1FFFFFFF", path));
    for (const toml::value &t : toml_read::array_or_empty(*model, "copy")) {
      BiosAddrCopy c;
      c.name = get<std::string>(t, "name");
      c.rom_lo = hex32(t, "rom_lo", "address_model.copy.rom_lo");
      c.rom_hi = hex32(t, "rom_hi", "address_model.copy.rom_hi");
      c.ram_lo = hex32(t, "ram_lo", "address_model.copy.ram_lo");
      c.runtime_base = hex32(t, "runtime_base", "address_model.copy.runtime_base");
      // There is no default, so each copy has to state its key. It is stored as a flag, true for
      // "ram", which is why other spellings are refused first.
      const std::string key = get<std::string>(t, "dispatch_key");
      if (key != "ram" && key != "rom")
        fail(fmt::format("{}: address_model.copy '{}': dispatch_key must be \"ram\" or \"rom\", got '{}'", path, c.name,
                         key));
      c.dispatch_key = key == "ram";
      c.kernel_bless = get_or(t, "kernel_bless", false);
      cfg.copies.push_back(std::move(c));
    }
  }
  for (const toml::value &t : toml_read::array_or_empty(*rec, "install_slots")) {
    BiosInstallSlot s;
    s.ram_addr = hex32(t, "ram_addr", "install_slots.ram_addr");
    s.len = hex32_or(t, "len", "install_slots.len", 0x10);
    // The address is read before this so that the error can name the slot. An absent key means
    // "jalr", while an unknown word is an error and does not fall back to it.
    const std::string resume = get_or<std::string>(t, "resume", "jalr");
    if (resume == "jalr")
      s.resume = BiosInstallSlot::kJalr;
    else if (resume == "fallthrough")
      s.resume = BiosInstallSlot::kFallthrough;
    else if (resume == "none")
      s.resume = BiosInstallSlot::kNone;
    else
      fail(fmt::format("{}: install_slots 0x{:08X}: resume must be \"jalr\", \"fallthrough\" or \"none\", got '{}'",
                       path, s.ram_addr, resume));
    cfg.install_slots.push_back(s);
  }
  if (const toml::value *exports = sub_table(*rec, "runtime_exports")) {
    // A key missing from an existing table becomes 0; without the table both fields keep the
    // defaults of BiosConfig.
    cfg.shell_entry_phys = hex32_or(*exports, "shell_entry_phys", "runtime_exports.shell_entry_phys", 0);
    cfg.deliver_event_ret = hex32_or(*exports, "deliver_event_ret", "runtime_exports.deliver_event_ret", 0);
  }
  return cfg;
}

}  // namespace

BiosConfig load_bios_config(const std::filesystem::path &path) {
  std::error_code ec;
  // If absolute fails it returns an empty path, which the existence test below then rejects, so ec
  // needs no check of its own here.
  const std::filesystem::path abs = path.has_root_directory() ? path : std::filesystem::absolute(path, ec);
  if (!std::filesystem::exists(abs, ec)) fail(fmt::format("config file not found: {}", abs.string()));
  // load gets the absolute path because it searches for the project root from there and puts the
  // path into its error messages.
  return toml_read::read_config_file(abs, [&](const toml::value &doc) { return load(abs, doc); });
}

}  // namespace MorvathenV4
