/*
 * Turns the settings into one fixed sequence of bytes and runs it through a 32-bit hash: lists
 * through words, records through the template below, single values through u32. The group names,
 * the order of the calls, the field widths and the counts all shape the result, so changing any of
 * them gives existing configurations a new key. Only values are hashed, never padding or pointers.
 */
#include "config/overlay_config_hash.h"

#include <algorithm>
#include <tuple>

namespace MorvathenV4 {

void ConfigHash::bytes(const void *data, size_t length) {
  const auto *p = static_cast<const uint8_t *>(data);
  // FNV-1a xors the byte in before it multiplies, and the unsigned product wraps at 32 bits.
  for (size_t i = 0; i < length; ++i) state_ = (state_ ^ p[i]) * 16777619u;
}

void ConfigHash::name(std::string_view text) {
  bytes(text.data(), text.size());
  // The zero byte marks where the text ends; without it "ab" then "c" would feed the same bytes as
  // "a" then "bc".
  const uint8_t zero = 0;
  bytes(&zero, 1);
}

void ConfigHash::u32(uint32_t v) {
  // Splitting by shifts keeps the key the same on any host byte order: 0x11223344 goes in as 44 33
  // 22 11.
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  bytes(b, 4);
}

void ConfigHash::words(std::string_view group, const std::vector<uint32_t> &list) {
  std::vector<uint32_t> sorted = list;
  std::sort(sorted.begin(), sorted.end());
  // Duplicates go before the count is taken: {8, 4, 8} is hashed as 2, 4, 8. An empty list still
  // adds its name and a zero count.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  name(group);
  u32(uint32_t(sorted.size()));
  for (uint32_t v : sorted) u32(v);
}

namespace {

// A record group: the name, the count, then every record's fields in the
// order of `fields`, records sorted by their `key` tuple (as unsigned words).
template <class Record, class Key, class Fields>
void records(ConfigHash &h, std::string_view group, const std::vector<Record> &list, Key key, Fields fields) {
  // Sorts a copy, leaving the configuration as it was. Duplicates stay and are counted here,
  // unlike in words.
  std::vector<Record> sorted = list;
  std::stable_sort(sorted.begin(), sorted.end(), [&](const Record &a, const Record &b) { return key(a) < key(b); });
  h.name(group);
  h.u32(uint32_t(sorted.size()));
  for (const Record &r : sorted) fields(h, r);
}

// Keeps the bit pattern, so -1 becomes 0xFFFFFFFF and, in a sort key, comes after every positive
// value.
uint32_t u(int32_t v) {
  return uint32_t(v);
}

}  // namespace

uint32_t overlay_codegen_config_hash(const GameConfig &c) {
  ConfigHash h;
  h.name("morvathen-overlay-config-v1");
  h.words("sprite_tag_funcs", c.sprite_tag_funcs);
  h.words("mod_function_entry_funcs", c.mod_function_entry_funcs);
  h.words("cull_bias", c.bias_sites);
  // Added only when it has entries, as are cull_bgez and cull_clip_edge_x_load below: a
  // configuration without such sites hashes as if the group did not exist, while the other groups
  // leave a name and a zero count even when empty.
  if (!c.bias_lower_sites.empty()) h.words("cull_bias_lower", c.bias_lower_sites);
  h.words("cull_range", c.range_sites);
  h.words("cull_a1", c.a1_sites);
  h.words("cull_screen_x", c.screen_x_sites);
  h.words("cull_slti", c.slti_sites);
  h.words("cull_slti_lower", c.slti_lower_sites);
  h.words("cull_bltz", c.bltz_sites);
  h.words("cull_negsub", c.negsub_sites);
  h.words("cull_vxrange", c.vxrange_sites);
  h.words("cull_depth", c.depth_sites);
  h.words("cull_plane_nx", c.plane_nx_sites);
  h.words("cull_xclip_load", c.xclip_load_sites);
  h.words("cull_nclip_keep", c.nclip_keep_sites);
  h.words("cull_nclip_exact", c.nclip_exact_sites);
  h.words("cull_branch_keep", c.branch_keep_sites);
  h.words("cull_w_imms", c.screen_w_imms);
  h.words("cull_h_imms", c.screen_h_imms);
  h.words("backdrop_x", c.backdrop_x_sites);
  h.words("backdrop_unsquash", c.unsquash_funcs);
  if (!c.bgez_sites.empty()) h.words("cull_bgez", c.bgez_sites);
  if (!c.clip_edge_x_load_sites.empty()) {
    h.words("cull_clip_edge_x_load", c.clip_edge_x_load_sites);
    // Hashes the width after fallbacks: an explicit one, else the first of screen_w_imms as
    // listed, else 320. With clip_edge_width 0 and {384, 320} it is 384.
    h.u32(c.clip_edge_width != 0 ? c.clip_edge_width : !c.screen_w_imms.empty() ? c.screen_w_imms.front() : 320u);
  }

  h.name("flags");
  h.u32(c.auto_screen_x);
  h.u32(c.auto_backdrop);
  h.u32(c.init_func);
  h.u32(u(c.guard_pixels));
  h.u32(u(c.activation_guard_pixels));

  records(
      h, "signed_x_bounds", c.signed_x_bounds,
      [](const WidescreenSignedBoundSite &s) { return std::tuple(s.address, s.expected); },
      [](ConfigHash &x, const WidescreenSignedBoundSite &s) {
        x.u32(s.address);
        x.u32(s.expected);
      });
  records(
      h, "cull_keep", c.cull_keep,
      [](const WidescreenCullKeepSite &s) { return std::tuple(s.address, s.expected, u(s.result)); },
      [](ConfigHash &x, const WidescreenCullKeepSite &s) {
        x.u32(s.address);
        x.u32(s.expected);
        x.u32(u(s.result));
      });
  records(
      h, "cull_angle", c.cull_angle, [](const WidescreenAngleSite &s) { return std::tuple(s.address, s.expected); },
      [](ConfigHash &x, const WidescreenAngleSite &s) {
        x.u32(s.address);
        x.u32(s.expected);
      });
  records(
      h, "aspect_cone", c.aspect_cone_sites,
      [](const WidescreenAspectConeSite &s) { return std::tuple(s.address, s.expected); },
      [](ConfigHash &x, const WidescreenAspectConeSite &s) {
        x.u32(s.address);
        x.u32(s.expected);
        x.u32(u(s.cosine_threshold));
        x.u32(u(s.object_reg));
        x.u32(u(s.x_reg));
        x.u32(u(s.z_reg));
        x.u32(u(s.y_reg));
        x.u32(s.queue_guard);
      });

  // From here to the queue masks the values carry no group name and are told apart by position
  // alone.
  h.u32(c.forward_addr);
  for (int32_t v :
       {c.object_type_offset, c.object_reg, c.x_reg, c.z_reg, c.y_reg, c.hysteresis_pixels, c.queue_reserve})
    h.u32(u(v));
  // The three queue lists go in unsorted and without a count, so an entry's position matters.
  for (uint32_t v : c.queue_count_addrs) h.u32(v);
  for (int32_t v : c.queue_capacities) h.u32(u(v));
  for (uint32_t v : c.queue_type_masks) h.u32(v);

  records(
      h, "instruction_patches", c.patches,
      [](const RecompilerPatch &p) { return std::tuple(p.address & 0x1FFFFFFFu, p.expected, p.replacement); },
      [](ConfigHash &x, const RecompilerPatch &p) {
        x.u32(p.address & 0x1FFFFFFFu);
        x.u32(p.expected);
        x.u32(p.replacement);
      });

  h.name("load_charge_batch");
  h.u32(c.load_charge_batch);
  // Sorted by hand because words would drop duplicates; here a function listed twice gives a count
  // of 2.
  std::vector<uint32_t> batch = c.load_charge_batch_funcs;
  std::sort(batch.begin(), batch.end());
  h.u32(uint32_t(batch.size()));
  for (uint32_t v : batch) h.u32(v);
  return h.value();
}

}  // namespace MorvathenV4
