// psxrecomp: turns a 512 KiB ROM image or a PS-X EXE into C units of the
// generated-code contract.
//
//   psxrecomp bios <rom> <outdir> [--unit OpenBIOS] [--image-id OPENBIOS] [--bundled 1] [--parts N] [--listing <file>]
//             [--registrar 1]
//   psxrecomp exe <exe> <outdir> [--unit SLUS_007.43] [--parts N] [--listing <file>] [--game-config <game.toml>]
//             [--registrar 1]
//   psxrecomp overlay <file> <outdir> [--load ADDR] [--entry ADDR]... [--pair-id HEX] [--provenance hosted|orphan]
//
// A unit linked into a program records its backend or tables from its static
// initialiser; --registrar 0 leaves that out for units loaded as modules.
//
// The game configuration's data_shards.funcs name the functions whose entry
// and return offer their calls to data shards; the instructions at the
// addresses of its widescreen site tables ask the site queries for their
// results (which tables hold them is read at run time). Its game.text_size
// bounds the analysis: a shorter, page-aligned size leaves the text past it
// unsearched; a longer one must be the header's page-rounded reservation.
//
// The functions go to <unit>_full_00.c .. <unit>_full_<N-1>.c (1 <= N <= 100);
// without --parts the kernel's go to one <unit>_full.c, the game's to one
// <unit>_full_00.c.
//
// Bad input ends with a message naming the file and exit status 2.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "config/game_config.h"
#include "config/ps1_exe_parser.h"
#include "recomp_discover.h"
#include "recomp_emit.h"
#include "recomp_input.h"
#include "recomp_overlay.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: psxrecomp bios <rom> <outdir> [--unit NAME] [--image-id ID] [--bundled 0|1] [--parts N] [--listing FILE]\n"
               "                 [--registrar 0|1]\n"
               "       psxrecomp exe <exe> <outdir> [--unit NAME] [--parts N] [--listing FILE] [--game-config FILE]\n"
               "                 [--registrar 0|1]\n");
  return 2;
}

// Every address of the widescreen site tables, physical.
std::set<uint32_t> widescreen_sites(const MorvathenV4::GameConfig &g) {
  std::set<uint32_t> out;
  for (const auto *table : {&g.bias_sites, &g.bias_lower_sites, &g.range_sites, &g.slti_sites, &g.slti_lower_sites,
                            &g.bltz_sites, &g.bgez_sites, &g.negsub_sites, &g.vxrange_sites, &g.depth_sites,
                            &g.plane_nx_sites, &g.xclip_load_sites, &g.branch_keep_sites, &g.clip_edge_x_load_sites,
                            &g.backdrop_x_sites})
    for (uint32_t a : *table) out.insert(a & 0x1FFFFFFFu);
  for (const auto &s : g.cull_keep) out.insert(s.address & 0x1FFFFFFFu);
  for (const auto &s : g.cull_angle) out.insert(s.address & 0x1FFFFFFFu);
  for (const auto &s : g.aspect_cone_sites) out.insert(s.address & 0x1FFFFFFFu);
  for (const auto &s : g.signed_x_bounds) out.insert(s.address & 0x1FFFFFFFu);
  return out;
}

// Narrows the program's text to game.toml's text size (the check names the
// configuration file when it refuses).
void apply_analysis_bound(recomp::Program &prog, uint32_t text_size, const std::string &config) {
  Morvathen::PS1Executable exe;
  std::copy_n(prog.file.begin(), Morvathen::PS1ExeHeader::kSize, exe.header.bytes.begin());
  exe.data = prog.spaces.front().bytes;
  std::string error;
  if (!Morvathen::apply_static_analysis_bound(exe, text_size, error)) throw recomp::InputError(config + ": " + error);
  prog.exe.t_size = exe.header.text_size();
  prog.spaces.front().bytes.resize(exe.data.size());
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
  if (argc >= 2 && std::string(argv[1]) == "overlay") return recomp::overlay_main(argc, argv);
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
    uint32_t text_bound = 0;
    if (!game_config_path.empty()) {
      try {
        const MorvathenV4::GameConfig g = MorvathenV4::load_game_config(game_config_path);
        text_bound = g.text_size;
        for (uint32_t f : g.data_shard_funcs) cfg.shard_funcs.insert(f);
        cfg.ws_sites = widescreen_sites(g);
      } catch (const std::exception &e) {
        throw recomp::InputError(game_config_path + ": " + e.what());
      }
    }
    const auto bytes = recomp::read_file(in_path);
    recomp::Program prog =
        cfg.bios ? recomp::load_rom(in_path, bytes, listing) : recomp::load_exe(in_path, bytes, listing);
    if (text_bound && !cfg.bios) apply_analysis_bound(prog, text_bound, game_config_path);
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
