/*
 * Puts the plugin registry and the built-in resolver registry through their registering, invoking
 * and listing calls. Both are reached through free functions and keep their contents between
 * tests, so the fixture empties them around each one. Callbacks that bump global counters show
 * which registration was kept, and refused registrations are followed by lookups that show nothing
 * was left behind.
 */
#include "mods/mod_registry.h"

#include <gtest/gtest.h>

using namespace MorvathenV4;

namespace {

// activate_a adds 1 and activate_b adds 100, so the total names the callbacks that ran: 1 is a
// alone, 100 is b alone, 101 is both.
int g_activations, g_vblanks;
void activate_a() { ++g_activations; }
void activate_b() { g_activations += 100; }
void vblank() { ++g_vblanks; }
void entry(CPUState *, uint32_t) {}
int filter(CPUState *, uint32_t) { return 1; }

class ModRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    mod_clear_plugins_for_tests();
    mod_clear_builtin_resolvers_for_tests();
    g_activations = g_vblanks = 0;
  }
  void TearDown() override {
    mod_clear_plugins_for_tests();
    mod_clear_builtin_resolvers_for_tests();
  }
};

}  // namespace

TEST_F(ModRegistry, FirstActivationWins) {
  EXPECT_TRUE(mod_register_activation_plugin("psx.pgxp", activate_a));
  EXPECT_FALSE(mod_register_activation_plugin("psx.pgxp", activate_b));
  mod_invoke_activation_plugin("psx.pgxp");
  EXPECT_EQ(g_activations, 1);
}

TEST_F(ModRegistry, SlotsShareOneIdentifier) {
  EXPECT_TRUE(mod_register_activation_plugin("demo.glow", activate_a));
  EXPECT_TRUE(mod_plugin_registered("demo.glow"));
  EXPECT_TRUE(mod_register_vblank_plugin("demo.glow", vblank));
  // Refusal goes by slot, not by identifier: the activation slot was already taken when the first
  // vblank callback was accepted.
  EXPECT_FALSE(mod_register_vblank_plugin("demo.glow", vblank));
  mod_invoke_vblank_plugin("demo.glow");
  EXPECT_EQ(g_vblanks, 1);
  EXPECT_TRUE(mod_plugin_registered("demo.glow"));
}

TEST_F(ModRegistry, VblankOfActivationOnlyPluginDoesNothing) {
  ASSERT_TRUE(mod_register_activation_plugin("a", activate_a));
  // An empty slot and an unknown identifier are both passed over silently, and asking for them
  // must not create an entry.
  mod_invoke_vblank_plugin("a");
  mod_invoke_vblank_plugin("absent");
  mod_invoke_activation_plugin("absent");
  EXPECT_EQ(g_vblanks, 0);
  EXPECT_EQ(g_activations, 0);
  EXPECT_FALSE(mod_plugin_registered("absent"));
  EXPECT_TRUE(mod_function_entry_hooks("absent").empty());
}

TEST_F(ModRegistry, SegmentViewsOfOneAddressCollide) {
  // 0x80012340, 0xA0012340 and 0x00012340 are the KSEG0, KSEG1 and KUSEG views of physical
  // 0x00012340. One plugin may hook that address once, be it by entry or by filter, while another
  // plugin may hook it too.
  EXPECT_TRUE(mod_register_function_entry_plugin("p", 0x80012340u, entry));
  EXPECT_FALSE(mod_register_function_filter_plugin("p", 0xA0012340u, filter));
  EXPECT_FALSE(mod_register_function_filter_plugin("p", 0x00012340u, filter));
  EXPECT_TRUE(mod_register_function_filter_plugin("q", 0xA0012340u, filter));
  EXPECT_TRUE(mod_register_function_filter_plugin("p", 0x80012344u, filter));
  const auto hooks = mod_function_entry_hooks("p");
  ASSERT_EQ(hooks.size(), 2u);
  EXPECT_EQ(hooks[0].address, 0x80012340u);
  EXPECT_TRUE(hooks[0].entry && !hooks[0].filter);
  EXPECT_EQ(hooks[1].address, 0x80012344u);
  EXPECT_TRUE(hooks[1].filter && !hooks[1].entry);
  EXPECT_EQ(mod_function_entry_hooks("q")[0].address, 0xA0012340u);  // stored as registered
}

TEST_F(ModRegistry, RefusalsLeaveNoEntry) {
  // Empty, one character over the limit of 96, a leading dot, a trailing dot, an upper-case
  // letter.
  for (const std::string &bad : {std::string(), std::string(97, 'a'), std::string(".x"), std::string("x."),
                                 std::string("Psx")}) {
    EXPECT_FALSE(mod_register_activation_plugin(bad, activate_a)) << bad;
    EXPECT_FALSE(mod_register_function_entry_plugin(bad, 4, entry)) << bad;
  }
  // The identifier is valid from here on, so the null callback or the zero address is the reason
  // for refusal.
  EXPECT_FALSE(mod_register_activation_plugin("x", nullptr));
  EXPECT_FALSE(mod_register_function_entry_plugin("x", 0, entry));
  EXPECT_FALSE(mod_register_function_entry_plugin("x", 4, nullptr));
  EXPECT_FALSE(mod_register_function_filter_plugin("x", 4, nullptr));
  EXPECT_TRUE(registered_plugins().empty());
  EXPECT_TRUE(mod_register_activation_plugin(std::string(96, 'a'), activate_a));
  // The C calls answer with 0 or 1, and a null name counts as a refusal.
  EXPECT_EQ(psx_mod_register_activation_plugin(nullptr, activate_a), 0);
  EXPECT_EQ(psx_mod_register_vblank_plugin(nullptr, vblank), 0);
  EXPECT_EQ(psx_mod_register_vblank_plugin("c.flat", vblank), 1);
  EXPECT_EQ(registered_plugins().size(), 2u);
}

TEST_F(ModRegistry, BuiltinResolvers) {
  EXPECT_FALSE(mod_register_builtin_resolver("r", ModBuiltinResolver()));
  // The two resolvers return different values, so the call at the end tells which one the name r
  // kept.
  const auto first = [](const ModPackage &, const ModSelection &, const ModBuiltinResolverContext &,
                        std::vector<ModResolution::Write> &, std::vector<std::string> &) { return true; };
  const auto second = [](const ModPackage &, const ModSelection &, const ModBuiltinResolverContext &,
                         std::vector<ModResolution::Write> &, std::vector<std::string> &) { return false; };
  EXPECT_TRUE(mod_register_builtin_resolver("r", first));
  EXPECT_FALSE(mod_register_builtin_resolver("r", second));
  const std::map<std::string, const ModPackage *> packages;
  const ModSelections selections;
  std::vector<ModResolution::Write> writes;
  std::vector<std::string> errors;
  EXPECT_TRUE(builtin_resolvers().at("r")(ModPackage(), ModSelection(), {packages, selections}, writes, errors));
}
