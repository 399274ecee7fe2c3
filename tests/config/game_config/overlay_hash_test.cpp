// The overlay cache key: FNV-1a against published vectors, the byte stream of
// a default configuration built by hand, and the order/duplicate rules.
#include <gtest/gtest.h>

#include "config/overlay_config_hash.h"
#include "tests/config/game_toml_fixture.h"

using namespace MorvathenV4;

namespace {

// Hashes the raw characters with no length or terminator added. The size is passed on its own, so
// the NUL bytes inside default_stream() are hashed too.
uint32_t fnv1a(const std::string &s) {
  ConfigHash h;
  h.bytes(s.data(), s.size());
  return h.value();
}

// The stream of a configuration with every hashed member at its default.
std::string default_stream() {
  std::string s;
  // The NUL after a name is part of the stream and keeps a name apart from the bytes that follow
  // it.
  auto name = [&](const std::string &n) { s += n, s += '\0'; };
  auto u32 = [&](uint32_t v) {
    // The low byte goes first whatever the host's byte order, so 320 (0x140) becomes the bytes 40
    // 01 00 00.
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
  };
  // The stream opens with this tag, so changing it changes the key of every configuration.
  name("morvathen-overlay-config-v1");
  // An empty list still adds its name and a zero count. The order of the names is part of the key:
  // swapping two of them gives another hash for the same settings.
  for (const char *group :
       {"sprite_tag_funcs", "mod_function_entry_funcs", "cull_bias", "cull_range", "cull_a1", "cull_screen_x",
        "cull_slti", "cull_slti_lower", "cull_bltz", "cull_negsub", "cull_vxrange", "cull_depth", "cull_plane_nx",
        "cull_xclip_load", "cull_nclip_keep", "cull_nclip_exact", "cull_branch_keep"})
    name(group), u32(0);
  // A list is written as its count and then its values: here 2, 320, 321.
  name("cull_w_imms"), u32(2), u32(320), u32(321);
  name("cull_h_imms"), u32(2), u32(224), u32(241);
  name("backdrop_x"), u32(0);
  name("backdrop_unsquash"), u32(0);
  name("flags");
  // Five words share the one name "flags", so their places alone tell them apart.
  for (int i = 0; i < 5; ++i) u32(0);
  for (const char *group : {"signed_x_bounds", "cull_keep", "cull_angle", "aspect_cone"}) name(group), u32(0);
  // These words carry no name and follow the zero of "aspect_cone" directly. One word more or less
  // would move everything after it and change the hash.
  for (int i = 0; i < 17; ++i) u32(0);
  name("instruction_patches"), u32(0);
  name("load_charge_batch"), u32(0), u32(0);
  return s;
}

// The expected and replacement words are the same in every patch built here, so two patches can
// differ in their id and address alone.
std::string patch(const char *id, const char *addr) {
  return std::string("[[recompiler.patch]]\nid = \"") + id + "\"\naddress = \"" + addr +
         "\"\nexpected = \"1\"\nreplacement = \"2\"\n";
}

}  // namespace

TEST(OverlayHash, FnvPrimitiveMatchesPublishedVectors) {
  // Empty input leaves the hash at its starting value, which is FNV's 32-bit offset basis.
  EXPECT_EQ(fnv1a(""), 0x811C9DC5u);
  EXPECT_EQ(fnv1a("a"), 0xE40C292Cu);
  EXPECT_EQ(fnv1a("foobar"), 0xBF9CF968u);
}

TEST(OverlayHash, DefaultConfigurationStream) {
  GameToml g;
  // One side goes through the TOML reader and the real hash, the other through the stream built by
  // hand. A new hashed member, a changed default or a moved group makes the two differ, so such a
  // change has to be made in default_stream() as well.
  EXPECT_EQ(overlay_codegen_config_hash(g.load_with("")), fnv1a(default_stream()));
}

TEST(OverlayHash, OrderAndRepeatsDoNotMatter) {
  GameToml g;
  // Once the segment bits are dropped, both configurations hold patches at 0x12340 and 0x12344 and
  // the bias sites 80011000 and 80012000. Ids, order and the repeated site must not reach the
  // hash.
  const uint32_t a =
      overlay_codegen_config_hash(g.load_with("[widescreen.cull]\nbias_sites = [\"80011000\", \"80012000\"]\n" +
                                              patch("x", "80012340") + patch("y", "80012344")));
  const uint32_t b = overlay_codegen_config_hash(
      g.load_with("[widescreen.cull]\nbias_sites = [\"80012000\", \"80011000\", \"80012000\"]\n" +
                  patch("q", "00012344") + patch("r", "A0012340")));  // other ids, other segments, other order
  EXPECT_EQ(a, b);
  // Taking away a site and both patches must change the key. Without this line a hash that ignored
  // these settings would pass as well.
  EXPECT_NE(a, overlay_codegen_config_hash(g.load_with("[widescreen.cull]\nbias_sites = [\"80011000\"]\n")));
}

TEST(OverlayHash, LoadChargeRepeatsCount) {
  GameToml g;
  // Unlike the cull sites, a repeated entry in this list is not folded away before hashing.
  const uint32_t once = overlay_codegen_config_hash(g.load_with("load_charge_batch_funcs = [\"1\"]\n"));
  const uint32_t twice = overlay_codegen_config_hash(g.load_with("load_charge_batch_funcs = [\"1\", \"1\"]\n"));
  EXPECT_NE(once, twice);
  // With load_charge_batch on and no list of its own, hot_funcs supplies the functions. The hash
  // sees the list that results and not the key it came from.
  const uint32_t copied = overlay_codegen_config_hash(g.load_with("load_charge_batch = true\nhot_funcs = [\"1\"]\n"));
  const uint32_t written =
      overlay_codegen_config_hash(g.load_with("load_charge_batch = true\nload_charge_batch_funcs = [\"1\"]\n"));
  EXPECT_EQ(copied, written);
}

TEST(OverlayHash, OptionalGroupsAndEdgeWidth) {
  GameToml g;
  const uint32_t base = overlay_codegen_config_hash(g.load_with(""));
  // These two groups are left out of the stream while empty, name and count included, so an empty
  // list gives the same key as none. The groups in default_stream() differ in this: they write a
  // zero count.
  EXPECT_EQ(base,
            overlay_codegen_config_hash(g.load_with("[widescreen.cull]\nbgez_sites = []\nbias_lower_sites = []\n")));
  EXPECT_NE(base, overlay_codegen_config_hash(g.load_with("[widescreen.cull]\nbgez_sites = [\"80011000\"]\n")));

  // Sets one clip-edge site and leaves the immediates and the width to the caller, so two calls
  // can differ in those alone.
  const auto edge = [&](const std::string &imms) {
    return overlay_codegen_config_hash(
        g.load_with("[widescreen.cull]\nclip_edge_x_load_sites = [\"80011000\"]\n" + imms));
  };
  // With no width set, the first screen-width immediate in file order is the edge.
  EXPECT_NE(edge("screen_w_imms = [\"141\", \"140\"]\n"), edge("screen_w_imms = [\"140\", \"141\"]\n"));
  // The immediates are hexadecimal and the width is decimal: "141" is 0x141, or 321, which is why
  // writing that width out changes nothing.
  EXPECT_EQ(edge("screen_w_imms = [\"141\", \"140\"]\n"),
            edge("screen_w_imms = [\"141\", \"140\"]\nclip_edge_width = 321\n"));
  // With no immediates to take the edge from, the width falls back to 320.
  EXPECT_EQ(edge("screen_w_imms = []\n"), edge("screen_w_imms = []\nclip_edge_width = 320\n"));
}

TEST(OverlayHash, RuntimeBlocksAreNotHashed) {
  GameToml g;
  // Values that differ from their defaults in four runtime tables leave the key as it was, so
  // changing them does not give a new overlay key.
  EXPECT_EQ(overlay_codegen_config_hash(g.load_with("")),
            overlay_codegen_config_hash(g.load_with("[runtime]\nfast_boot = true\n[video]\nsupersampling = 4\n"
                                                    "[audio]\nbuffer_ms = 100\n[controller]\ndeadzone = 7\n")));
}
