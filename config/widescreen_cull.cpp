// [widescreen.cull]: where the game's own screen-space culling and clipping
// code sits, by guest instruction address, with the keep, angle and
// aspect-cone tables. Opcodes tested: ADDI 8, ADDIU 9, SLTI 10, SLTIU 11;
// SPECIAL (0) with function 42 SLT, 43 SLTU.
#include <fmt/format.h>

#include <set>
#include <stdexcept>

#include "config/config_values.h"
#include "config/game_config_sections.h"
#include "config/guest_address.h"
#include "config/mips_word.h"
#include "util/toml_read.h"

namespace MorvathenV4 {
namespace {

using mips_word::funct;
using mips_word::imm;
using mips_word::opcode;
using mips_word::rs;
using toml_read::fail;
using toml_read::get;
using toml_read::get_or;
using toml_read::get_or_lenient;
using toml_read::hex32;
using toml_read::sub_table;

// Drops the three segment bits so that mirrored addresses compare equal: 0x8001F000 and 0xA001F000
// both give 0x0001F000. It serves the duplicate sets alone; the stored sites keep the address as
// written.
uint32_t phys(uint32_t a) {
  return a & 0x1FFFFFFFu;
}

// MIPS has 32 general registers. The parameter is 64 bits wide so that an oversized number is
// refused before the caller narrows it.
bool is_register(int64_t r) {
  return r >= 0 && r <= 31;
}

// Each entry names a comparison instruction and a `result` of 0 or 1, the two values that a
// set-on-less-than instruction can produce.
void read_keep(const toml::value &cull, const std::string &path, GameConfig &cfg) {
  std::set<uint32_t> seen;
  for (const toml::value &entry : toml_read::array_or_empty(cull, "keep")) {
    WidescreenCullKeepSite site;
    site.address = hex32(entry, "address", "widescreen.cull.keep.address");
    site.expected = hex32(entry, "expected", "widescreen.cull.keep.expected");
    check_guest_address(site.address, 1, "widescreen.cull.keep.address");  // keep sites need no alignment
    const int64_t result = get<int64_t>(entry, "result");
    const uint32_t op = opcode(site.expected);
    // Opcode 0 is shared by many register instructions, so the function field has to be tested
    // too: 0x0062102A has opcode 0 and function 0x2A = 42, which makes it SLT $v0,$v1,$v0.
    const bool compare =
        op == 10 || op == 11 || (op == 0 && (funct(site.expected) == 42 || funct(site.expected) == 43));
    if (!compare) fail(fmt::format("{}: [[widescreen.cull.keep]] expected must be SLT/SLTU/SLTI/SLTIU", path));
    if (result != 0 && result != 1) fail(fmt::format("{}: [[widescreen.cull.keep]] result must be 0 or 1", path));
    site.result = int32_t(result);
    if (!seen.insert(phys(site.address)).second)
      fail(fmt::format("{}: duplicate [[widescreen.cull.keep]] address 0x{:08X}", path, site.address));
    cfg.cull_keep.push_back(site);
  }
}

void read_angle(const toml::value &cull, const std::string &path, GameConfig &cfg) {
  std::set<uint32_t> seen;
  for (const toml::value &entry : toml_read::array_or_empty(cull, "angle")) {
    WidescreenAngleSite site;
    site.address = hex32(entry, "address", "widescreen.cull.angle.address");
    site.expected = hex32(entry, "expected", "widescreen.cull.angle.expected");
    // A misaligned address skips this check and reaches the alignment error further down, whose
    // message names the address. The instruction test in between is reported first if both are
    // wrong.
    if (site.address % 4 == 0) check_guest_address(site.address, 4, "widescreen.cull.angle.address");
    const uint32_t op = opcode(site.expected);
    const uint32_t k = imm(site.expected);
    // With rs=$zero the instruction loads its immediate as a constant. 0x24040200 is ADDIU
    // $a0,$zero,512 and passes; 0x24040400 holds 1024 and fails. A negative immediate fails too,
    // since as an unsigned value it is far above 1023.
    if ((op != 8 && op != 9) || rs(site.expected) != 0 || k < 1 || k > 1023)
      fail(fmt::format("{}: [[widescreen.cull.angle]] expected must be ADDI/ADDIU rt,zero,imm with imm in [1, 1023]",
                       path));
    if (site.address % 4 != 0)
      fail(fmt::format("{}: cull-angle address 0x{:08X} is not instruction-aligned", path, site.address));
    if (!seen.insert(phys(site.address)).second)
      fail(fmt::format("{}: duplicate cull-angle address 0x{:08X}", path, site.address));
    cfg.cull_angle.push_back(site);
  }
}

// Guarantees exactly three elements, which lets read_aspect_cone index 0 to 2 without size checks
// of its own.
const toml::array &three_values(const toml::value &cone, const char *key, const std::string &path) {
  const toml::array &values = toml_read::array_at(cone, key);
  if (values.size() != 3)
    fail(fmt::format("{}: [widescreen.cull.aspect_cone] {} must contain exactly three values", path, key));
  return values;
}

// Must run after read_aspect_cone has stored the four register numbers in cfg, because they are
// the defaults for each site.
void read_cone_sites(const toml::value &cone, const std::string &path, GameConfig &cfg) {
  const std::string prefix = fmt::format("{}: [[widescreen.cull.aspect_cone.sites]]", path);
  // A missing array and an empty one get the same message here, before array_at asks for the key.
  if (toml_read::array_or_empty(cone, "sites").empty())
    fail(fmt::format("{}: [widescreen.cull.aspect_cone] requires at least one [[...sites]] entry", path));
  std::set<uint32_t> seen;
  for (const toml::value &entry : toml_read::array_at(cone, "sites")) {
    WidescreenAspectConeSite site;
    site.address = hex32(entry, "address", "widescreen.cull.aspect_cone.sites.address");
    site.expected = hex32(entry, "expected", "widescreen.cull.aspect_cone.sites.expected");
    if (site.address % 4 == 0) check_guest_address(site.address, 4, "widescreen.cull.aspect_cone.sites.address");
    int64_t threshold = 0;  // none: an SLT site must name its threshold
    const uint32_t op = opcode(site.expected);
    // SLTI carries its threshold in the instruction: 0x28620300 is SLTI $v0,$v1,768 and gives 768.
    // SLT compares two registers, so there is nothing to derive and the 0 stays. The 0x7FF mask
    // takes in the shift-amount field with the function field, so both must match. The unsigned
    // forms are refused, unlike in read_keep.
    if (op == 10)
      threshold = imm(site.expected);
    else if (op != 0 || (site.expected & 0x7FF) != 42)
      fail(prefix + " expected must be signed SLTI or SLT");
    // The entry's own key wins over the immediate taken from the instruction.
    threshold = get_or_lenient<int64_t>(entry, "cosine_threshold", threshold);
    // The range applies to either source, so an SLTI immediate of 1024 or more fails unless the
    // entry names a smaller threshold.
    if (threshold < 1 || threshold > 1023)
      fail(prefix + " cosine_threshold must be in [1, 1023] (and is required for SLT)");
    site.cosine_threshold = int32_t(threshold);
    const std::pair<const char *, int32_t *> regs[] = {
        {"object_reg", &site.object_reg}, {"x_reg", &site.x_reg}, {"z_reg", &site.z_reg}, {"y_reg", &site.y_reg}};
    // Paired with `regs` by index, so both lists have to keep the same order. A site that names no
    // register takes the one from the cone table.
    const int32_t defaults[] = {cfg.object_reg, cfg.x_reg, cfg.z_reg, cfg.y_reg};
    for (int i = 0; i < 4; ++i) {
      const int64_t r = get_or<int64_t>(entry, regs[i].first, defaults[i]);
      if (!is_register(r)) fail(fmt::format("{} {} must be in [0, 31]", prefix, regs[i].first));
      *regs[i].second = int32_t(r);
    }
    site.queue_guard = get_or_lenient(entry, "queue_guard", true);
    if (site.address % 4 != 0)
      fail(fmt::format("{}: aspect-cone address 0x{:08X} is not instruction-aligned", path, site.address));
    if (!seen.insert(phys(site.address)).second)
      fail(fmt::format("{}: duplicate aspect-cone address 0x{:08X}", path, site.address));
    cfg.aspect_cone_sites.push_back(site);
  }
}

// The scalars go through 64-bit locals and are range-checked before they are narrowed into cfg.
// The queue arrays follow, and the sites come last because they build on the registers stored
// here.
void read_aspect_cone(const toml::value &cone, const std::string &path, GameConfig &cfg) {
  const std::string prefix = fmt::format("{}: [widescreen.cull.aspect_cone]", path);
  cfg.forward_addr = hex32(cone, "forward_addr", "widescreen.cull.aspect_cone.forward_addr");
  const int64_t type_offset = get<int64_t>(cone, "object_type_offset");
  // z comes before y in this list, and the assignments from regs[0] to regs[3] below rely on that
  // order.
  const int64_t regs[] = {get<int64_t>(cone, "object_reg"), get<int64_t>(cone, "x_reg"), get<int64_t>(cone, "z_reg"),
                          get<int64_t>(cone, "y_reg")};
  const int64_t hysteresis = get_or_lenient<int64_t>(cone, "hysteresis_pixels", 0);
  const int64_t reserve = get_or_lenient<int64_t>(cone, "queue_reserve", 0);
  if (type_offset < 0 || type_offset > 65535) fail(prefix + " object_type_offset must be in [0, 65535]");
  for (int64_t r : regs)
    if (!is_register(r)) fail(prefix + " register indices must be in [0, 31]");
  if (hysteresis < 0 || hysteresis > 256 || reserve < 0 || reserve > 256)
    fail(prefix + " hysteresis_pixels and queue_reserve must be in [0, 256]");
  if (cfg.forward_addr % 2 != 0) fail(prefix + " forward_addr must be halfword-aligned");
  check_guest_address(cfg.forward_addr, 2, "widescreen.cull.aspect_cone.forward_addr");
  cfg.object_type_offset = int32_t(type_offset);
  cfg.object_reg = int32_t(regs[0]);
  cfg.x_reg = int32_t(regs[1]);
  cfg.z_reg = int32_t(regs[2]);
  cfg.y_reg = int32_t(regs[3]);
  cfg.hysteresis_pixels = int32_t(hysteresis);
  cfg.queue_reserve = int32_t(reserve);

  // The three arrays are parallel: index i in each belongs to the same queue. They are all read
  // first, then checked together in the loop below.
  const toml::array &counts = three_values(cone, "queue_count_addrs", path);
  for (int i = 0; i < 3; ++i)
    cfg.queue_count_addrs[i] = parse_hex32(toml_read::item<std::string>(counts[i], "queue_count_addrs"),
                                           "widescreen.cull.aspect_cone.queue_count_addrs");
  const toml::array &caps = three_values(cone, "queue_capacities", path);
  int64_t capacities[3];
  for (int i = 0; i < 3; ++i) {
    capacities[i] = toml_read::item<int64_t>(caps[i], "queue_capacities");
    // Zero gets past this test and is refused by the [1, 32767] check below, once the masks have
    // been read.
    if (capacities[i] < 0) fail(prefix + " queue_capacities values must be non-negative");
  }
  const toml::array &masks = three_values(cone, "queue_type_masks", path);
  for (int i = 0; i < 3; ++i)
    cfg.queue_type_masks[i] = parse_hex32(toml_read::item<std::string>(masks[i], "queue_type_masks"),
                                          "widescreen.cull.aspect_cone.queue_type_masks");

  uint32_t masks_seen = 0;
  for (int i = 0; i < 3; ++i) {
    if (cfg.queue_count_addrs[i] % 2 != 0) fail(prefix + " queue_count_addrs values must be halfword-aligned");
    check_guest_address(cfg.queue_count_addrs[i], 2, "widescreen.cull.aspect_cone.queue_count_addrs");
    if (capacities[i] < 1 || capacities[i] > 32767) fail(prefix + " queue_capacities values must be in [1, 32767]");
    // Keeps capacity minus reserve at 1 or more for each queue: with a capacity of 8, a reserve of
    // 7 passes and 8 fails.
    if (reserve >= capacities[i]) fail(prefix + " queue_reserve must be smaller than every queue capacity");
    // masks_seen gathers the bits of the earlier queues, so a type bit can belong to one queue at
    // most. Masks 0x3, 0x4 and 0x6 fail at the third, because 0x7 & 0x6 is not zero. A mask of 0
    // overlaps nothing and passes.
    if (masks_seen & cfg.queue_type_masks[i]) fail(prefix + " queue_type_masks must not overlap");
    masks_seen |= cfg.queue_type_masks[i];
    cfg.queue_capacities[i] = int32_t(capacities[i]);
  }
  read_cone_sites(cone, path, cfg);
}

// An absent key leaves the member's default. The value is tested at 64 bits, so a huge number is
// refused and cannot wrap into the range.
void guard(const toml::value &cull, const char *key, const std::string &path, int32_t &member) {
  if (!cull.contains(key)) return;
  const int64_t n = get<int64_t>(cull, key);
  if (n < 0 || n > 256) fail(fmt::format("{}: [widescreen.cull] {} must be in [0, 256]", path, key));
  member = int32_t(n);
}

// A present list replaces the default; an empty one leaves it empty.
void immediates(const toml::value &cull, const char *key, std::vector<uint32_t> &member) {
  if (!cull.contains(key)) return;
  // The helper below appends, so without this the defaults would stay in front of the configured
  // values.
  member.clear();
  toml_read::append_hex32_list(cull, key, fmt::format("widescreen.cull.{}", key), member);
}

}  // namespace

// Reads the plain address lists first, then the tables with rules of their own, then the guards
// and immediates. Each row of `lists` ties a key to its member, and the key also forms the field
// name used in messages.
void read_widescreen_cull(const toml::value &cull, const std::string &path, GameConfig &cfg) {
  const std::pair<const char *, std::vector<uint32_t> *> lists[] = {
      {"bias_sites", &cfg.bias_sites},
      {"bias_lower_sites", &cfg.bias_lower_sites},
      {"range_sites", &cfg.range_sites},
      {"a1_sites", &cfg.a1_sites},
      {"screen_x_sites", &cfg.screen_x_sites},
      {"slti_sites", &cfg.slti_sites},
      {"slti_lower_sites", &cfg.slti_lower_sites},
      {"bltz_sites", &cfg.bltz_sites},
      {"negsub_sites", &cfg.negsub_sites},
      {"vxrange_sites", &cfg.vxrange_sites},
      {"depth_sites", &cfg.depth_sites},
      {"plane_nx_sites", &cfg.plane_nx_sites},
      {"xclip_load_sites", &cfg.xclip_load_sites},
      {"nclip_keep_sites", &cfg.nclip_keep_sites},
      {"nclip_exact_sites", &cfg.nclip_exact_sites},
      {"branch_keep_sites", &cfg.branch_keep_sites},
      {"bgez_sites", &cfg.bgez_sites},
      {"clip_edge_x_load_sites", &cfg.clip_edge_x_load_sites},
  };
  for (const auto &[key, member] : lists) {
    const std::string field = fmt::format("widescreen.cull.{}", key);
    // Appends without clearing, unlike `immediates`: addresses already in the member stay, and the
    // check that follows covers them along with the new ones.
    toml_read::append_hex32_list(cull, key, field, *member);
    check_guest_addresses(*member, 4, field);
  }
  if (cull.contains("clip_edge_width")) {
    const int64_t width = get<int64_t>(cull, "clip_edge_width");
    if (width < 1 || width > 1024) fail(fmt::format("{}: [widescreen.cull] clip_edge_width must be 1..1024", path));
    cfg.clip_edge_width = uint32_t(width);
  }
  read_keep(cull, path, cfg);
  read_angle(cull, path, cfg);
  // The cone table is optional, but once present it must be complete: three values for each queue
  // array and at least one site.
  if (const toml::value *cone = sub_table(cull, "aspect_cone")) read_aspect_cone(*cone, path, cfg);
  guard(cull, "guard_pixels", path, cfg.guard_pixels);
  guard(cull, "activation_guard_pixels", path, cfg.activation_guard_pixels);
  immediates(cull, "screen_w_imms", cfg.screen_w_imms);
  immediates(cull, "screen_h_imms", cfg.screen_h_imms);
  cfg.auto_screen_x = get_or(cull, "auto_screen_x", false);
  cfg.auto_backdrop = get_or(cull, "auto_backdrop", false);
}

}  // namespace MorvathenV4
