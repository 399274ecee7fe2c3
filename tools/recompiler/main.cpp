// psxrecomp: turns a 512 KiB ROM image or a PS-X EXE into C units of the
// generated-code contract.
//
//   psxrecomp bios <rom> <outdir> [--unit OpenBIOS] [--image-id OPENBIOS] [--bundled 1] [--parts N] [--listing <file>]
//             [--registrar 1]
//   psxrecomp exe <exe> <outdir> [--unit SLUS_007.43] [--parts N] [--listing <file>] [--game-config <game.toml>]
//             [--registrar 1]
//
// A unit linked into a program records its backend or tables from its static
// initialiser; --registrar 0 leaves that out for units loaded as modules.
//
// The game configuration's data_shards.funcs name the functions whose entry
// and return offer their calls to data shards.
//
// The functions go to <unit>_full_00.c .. <unit>_full_<N-1>.c (1 <= N <= 100);
// without --parts the kernel's go to one <unit>_full.c, the game's to one
// <unit>_full_00.c.
//
// Bad input ends with a message naming the file and exit status 2.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/game_config.h"
#include "recomp_discover.h"
#include "recomp_emit.h"
#include "recomp_input.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: psxrecomp bios <rom> <outdir> [--unit NAME] [--image-id ID] [--bundled 0|1] [--parts N] [--listing FILE]\n"
               "                 [--registrar 0|1]\n"
               "       psxrecomp exe <exe> <outdir> [--unit NAME] [--parts N] [--listing FILE] [--game-config FILE]\n"
               "                 [--registrar 0|1]\n");
  return 2;
}

void write_atomic(const std::filesystem::path &path, const std::string &text) {
  const std::filesystem::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) throw std::runtime_error(tmp.string() + ": cannot write");
  }
  std::filesystem::rename(tmp, path);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) return usage();
  const std::string mode = argv[1], in_path = argv[2], out_dir = argv[3];
  if (mode != "bios" && mode != "exe") return usage();
  recomp::UnitConfig cfg;
  cfg.bios = mode == "bios";
  cfg.unit = cfg.bios ? "OpenBIOS" : "SLUS_007.43";
  cfg.image_id = "OPENBIOS";
  cfg.bundled = 1;
  std::string listing_path, game_config_path;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string v = argv[++i];
    if (a == "--unit") cfg.unit = v;
    else if (a == "--image-id") cfg.image_id = v;
    else if (a == "--bundled") cfg.bundled = uint32_t(std::strtoul(v.c_str(), nullptr, 0));
    else if (a == "--parts") {
      cfg.parts = std::atoi(v.c_str());
      if (cfg.parts < 1 || cfg.parts > 100) return usage();
    } else if (a == "--listing") listing_path = v;
    else if (a == "--game-config") game_config_path = v;
    else if (a == "--registrar" && (v == "0" || v == "1")) cfg.registrar = v == "1";
    else return usage();
  }
  try {
    recomp::Listing listing;
    if (!listing_path.empty()) {
      const auto bytes = recomp::read_file(listing_path);
      listing = recomp::parse_listing(listing_path, std::string(bytes.begin(), bytes.end()));
    }
    if (!game_config_path.empty()) {
      try {
        for (uint32_t f : MorvathenV4::load_game_config(game_config_path).data_shard_funcs) cfg.shard_funcs.insert(f);
      } catch (const std::exception &e) {
        throw recomp::InputError(game_config_path + ": " + e.what());
      }
    }
    const auto bytes = recomp::read_file(in_path);
    const recomp::Program prog =
        cfg.bios ? recomp::load_rom(in_path, bytes, listing) : recomp::load_exe(in_path, bytes, listing);
    const recomp::Discovery d = recomp::discover(prog);
    const auto files = recomp::emit_units(cfg, prog, d);
    std::filesystem::create_directories(out_dir);
    for (const auto &f : files) write_atomic(std::filesystem::path(out_dir) / f.name, f.text);
    size_t funcs = 0, stubs = 0, labels = 0;
    for (const auto &[e, f] : d.functions) {
      (f.stub ? stubs : funcs)++;
      labels += f.labels.size();
    }
    std::printf("psxrecomp: %s: %zu functions, %zu resume labels, %zu unknown-dispatch stubs\n", cfg.unit.c_str(), funcs,
                labels, stubs);
  } catch (const recomp::InputError &e) {
    std::fprintf(stderr, "psxrecomp: %s\n", e.what());
    return 2;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "psxrecomp: %s\n", e.what());
    return 1;
  }
  return 0;
}
