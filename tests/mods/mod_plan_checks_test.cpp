/*
 * Hands small plans to the check functions, which edit the plan in place: refused entries are
 * removed, conflicts go to the diagnostics and malformed writes to the errors. Entries are judged
 * in list order, so on a conflict the earlier one stays and the later one is named first in the
 * message. The last test instead compares the full text that canonical_resolution makes from a
 * plan.
 */
#include <gtest/gtest.h>

#include "mods/mod_plan.h"

using namespace MorvathenV4;
using Write = ModResolution::Write;

namespace {

// The replacement should be as long as the guard. The feature is fixed to "f", which is why
// messages name a write as "a/f".
Write whole(const std::string &pkg, uint64_t address, ModBytes guard, ModBytes replacement,
            ModPatchTarget target = ModPatchTarget::main_exe) {
  Write w;
  w.target = target;
  w.address = address;
  w.guard = std::move(guard);
  w.replacement = std::move(replacement);
  w.package = pkg;
  w.feature = "f";
  return w;
}

// The replacement stays empty; the write owns just the bytes in its fields, whose offsets count
// from the address.
Write sparse(const std::string &pkg, uint64_t address, ModBytes guard, std::vector<Write::Field> fields) {
  Write w = whole(pkg, address, std::move(guard), {});
  w.fields = std::move(fields);
  return w;
}

ModResolution::Overlay overlay(const std::string &pkg, uint64_t offset, ModBytes payload, const std::string &expected) {
  return {ModPatchTarget::disc_raw, offset, std::move(payload), "", expected, pkg, "f"};
}

}  // namespace

TEST(ModPlanChecks, IdenticalWritesCollapseSilently) {
  ModResolution plan;
  plan.writes = {whole("a", 0x100, {1, 2}, {3, 4}), whole("b", 0x100, {1, 2}, {3, 4})};
  check_plan_writes(plan);
  ASSERT_EQ(plan.writes.size(), 1u);
  EXPECT_EQ(plan.writes[0].package, "a");
  EXPECT_TRUE(plan.diagnostics.empty());
}

// The first bytes are both 9, the second are 8 and 5, so the clash is at 0x80010001. The end of a
// reported range is exclusive.
TEST(ModPlanChecks, DifferentBytesCollideAtTheFirstDifference) {
  ModResolution plan;
  plan.writes = {whole("a", 0x80010000, {1, 2, 3}, {9, 8, 7}), whole("b", 0x80010000, {1, 2, 3}, {9, 5, 7})};
  check_plan_writes(plan);
  ASSERT_EQ(plan.writes.size(), 1u);
  ASSERT_EQ(plan.diagnostics.size(), 1u);
  const auto &d = plan.diagnostics[0];
  EXPECT_EQ(d.message, "b/f collides at main_exe:0x80010001-0x80010002 with a/f");
  EXPECT_EQ(d.location, "main_exe:0x80010001-0x80010002");
  EXPECT_EQ(d.package, "b");
  EXPECT_EQ(d.other_package, "a");
  EXPECT_TRUE(plan.errors.empty());
}

// The writes share 0x12 and 0x13. Both guards expect 3 at 0x12, but at 0x13 one expects 4 and the
// other 5. The replacements differ there too, yet only the guard is reported.
TEST(ModPlanChecks, GuardsMustAgreeWhereTheyOverlap) {
  ModResolution plan;
  plan.writes = {whole("a", 0x10, {1, 2, 3, 4}, {9, 2, 3, 4}), whole("b", 0x12, {3, 5}, {3, 6})};
  check_plan_writes(plan);
  ASSERT_EQ(plan.diagnostics.size(), 1u);
  EXPECT_EQ(plan.diagnostics[0].message, "b/f has an incompatible guard at main_exe:0x13-0x14 with a/f");
}

TEST(ModPlanChecks, DisjointOwnedBytesAndEqualBytesCoexist) {
  ModResolution plan;
  // "a" guards four bytes but owns only byte 0, so "b" may write bytes 2-3 because its guard
  // agrees. "c" overlaps the owned byte with the same value, 7.
  plan.writes = {sparse("a", 0, {1, 2, 3, 4}, {{0, {7}}}), whole("b", 2, {3, 4}, {5, 6}),
                 whole("c", 0, {1, 2}, {7, 2})};
  check_plan_writes(plan);
  EXPECT_EQ(plan.writes.size(), 3u);
  EXPECT_TRUE(plan.diagnostics.empty());
  // Targets are separate views: the same address on the disc is no clash.
  plan.writes.push_back(whole("d", 0, {1, 2}, {0, 0}, ModPatchTarget::disc_raw));
  check_plan_writes(plan);
  EXPECT_EQ(plan.writes.size(), 4u);
}

TEST(ModPlanChecks, MalformedWritesAreErrors) {
  ModResolution plan;
  // One fault each: fields that overlap at offset 1, an empty guard, a replacement longer than its
  // guard, and a field without bytes.
  plan.writes = {sparse("r", 0, {1, 2, 3}, {{0, {5, 5}}, {1, {6}}}), whole("s", 0, {}, {}),
                 whole("t", 0, {1}, {1, 2}), sparse("u", 0, {1}, {{0, {}}})};
  check_plan_writes(plan);
  EXPECT_TRUE(plan.writes.empty());
  EXPECT_EQ(plan.errors, (std::vector<std::string>{
                             "r/f: resolver emitted invalid write", "s/f: resolver emitted invalid write",
                             "t/f: resolver emitted invalid write", "u/f: resolver emitted invalid write"}));
}

TEST(ModPlanChecks, Overlays) {
  ModResolution plan;
  plan.writes = {whole("w", 0x1234, {0, 0}, {1, 2}, ModPatchTarget::disc_raw)};
  // "a" ends at 0x1234, exclusive. "b" differs from it at 0x1233 and from the write at 0x1235, and
  // the write is the one reported. "c" repeats the write's bytes and stays. "d" equals "a" and is
  // dropped silently, while "e" has another expected string and is kept. "f" first differs from
  // "a" at 0x1002.
  plan.overlays = {overlay("a", 0x1000, ModBytes(0x234, 0) /* ends where the write starts */, "e1"),
                   overlay("b", 0x1233, {9, 1, 7}, ""), overlay("c", 0x1234, {1, 2}, ""),
                   overlay("d", 0x1000, ModBytes(0x234, 0), "e1"), overlay("e", 0x1000, ModBytes(0x234, 0), "e2"),
                   overlay("f", 0x1001, {0, 3}, "")};
  check_plan_overlays(plan);
  std::vector<std::string> kept;
  for (const auto &o : plan.overlays) kept.push_back(o.package);
  EXPECT_EQ(kept, (std::vector<std::string>{"a", "c", "e"}));
  ASSERT_EQ(plan.diagnostics.size(), 2u);
  EXPECT_EQ(plan.diagnostics[0].message, "b/f collides at disc_raw:0x1235-0x1236 with w/f");
  EXPECT_EQ(plan.diagnostics[1].message, "f/f collides at disc_raw:0x1002-0x1003 with a/f");
}

TEST(ModPlanChecks, Plugins) {
  ModResolution plan;
  // The exact repeat goes silently; the same id from another package and feature is a collision.
  plan.plugins = {{"psx.pgxp", "a", "f"}, {"psx.pgxp", "a", "f"}, {"psx.pgxp", "b", "g"}, {"psx.bezel", "b", "g"}};
  check_plan_plugins(plan);
  ASSERT_EQ(plan.plugins.size(), 2u);
  EXPECT_EQ(plan.plugins[1].id, "psx.bezel");
  ASSERT_EQ(plan.diagnostics.size(), 1u);
  EXPECT_EQ(plan.diagnostics[0].message, "b/g collides at plugin:psx.pgxp with a/f");
  EXPECT_EQ(plan.diagnostics[0].location, "plugin:psx.pgxp");
}

TEST(ModCanonicalPlan, Lines) {
  ModPackage p;
  p.id = "p";
  p.version = "1.0.0";
  p.features = {ModFeature{}};
  p.features[0].id = "f";
  ModOption o;
  o.feature = "f";
  o.id = "n";
  o.default_value = "3";
  p.options.push_back(o);
  const std::vector<Write> writes = {whole("p", 0x9A0, {0x00, 0x0F}, {0x1C, 0x02}, ModPatchTarget::disc_user),
                                     sparse("p", 0, {0xAA, 0xBB, 0xCC, 0xDD}, {{2, {0xEE}}})};
  const std::vector<ModResolution::Overlay> overlays = {
      {ModPatchTarget::disc_raw, 0x9300, {1}, std::string(64, 'a'), "", "p", "f"}};
  const std::vector<ModResolution::DerivedDisc> discs = {{"vcdiff", "x.vcdiff", "pd", 2352, "od", "p"}};
  const std::vector<ModResolution::Plugin> plugins = {{"psx.pgxp", "p", "f"}};
  const std::vector<ModResolution::Resource> resources = {{"p", "f", "art", "/a b/c.png"}};
  std::vector<Write> user_writes = writes;
  // sparse() makes writes for the main executable, so the target is changed here.
  user_writes[1].target = ModPatchTarget::disc_user;
  // Without a selection the feature shows its default, disabled, and the option its default, 3.
  // The writes are listed all the same. Addresses are hex without leading zeros, bytes always take
  // two digits, and the 2352 of the derived disc is decimal.
  EXPECT_EQ(canonical_resolution({&p}, {}, user_writes, overlays, discs, plugins, resources, "d"),
            "source_disc=d\np@1.0.0\nfeature:f=disabled\nfeature:f:n=3\n"
            "disc_user@9a0:000f>1c02:p:f\n"
            "sparse_disc_user@0:guard=aabbccdd:owned=2=ee,:p:f\n"
            "disc_raw_overlay@9300:" + std::string(64, 'a') + "::p:f\n"
            "derived_disc:vcdiff:pd:2352:od:p\n"
            "plugin:psx.pgxp:p:f\n"
            "resource:p:f:art=/a b/c.png\n");
  EXPECT_EQ(canonical_resolution({}, {}, {}, {}, {}, {}, {}, ""), "source_disc=\n");
}
