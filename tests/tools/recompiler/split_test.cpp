// Splitting the functions over several files: the runs of split_runs, and a
// game split whose files hold every function once, alias copies beside the
// body they share.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "recomp_discover.h"
#include "recomp_emit.h"
#include "recomp_input.h"

namespace {

TEST(SplitRuns, HeaviestRunIsAsLightAsItCanBe) {
  struct Case {
    const char *name;
    std::vector<size_t> weights;
    int parts;
    std::vector<int> runs;
  } const cases[] = {
      {"even", {5, 5, 5, 5}, 2, {0, 0, 1, 1}},
      {"heavy last", {1, 1, 1, 10}, 2, {0, 0, 0, 1}},
      {"heavy first", {10, 1, 1, 1}, 2, {0, 1, 1, 1}},
      // Under a cap of 8 (7 alone would need four runs): 2 | 7 | 2+2+2+2.
      {"heavy inside", {2, 7, 2, 2, 2, 2}, 3, {0, 1, 2, 2, 2, 2}},
      // The cap of 8 fills two runs; the last item opens the third.
      {"no run empty", {4, 4, 4, 4}, 3, {0, 0, 1, 2}},
      {"fewer items than runs", {3, 3, 3}, 5, {0, 1, 2}},
      {"one run", {3, 9, 1}, 1, {0, 0, 0}},
      {"nothing", {}, 4, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(recomp::split_runs(c.weights, c.parts), c.runs);
  }
}

void put32(std::vector<uint8_t> &b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = uint8_t(v >> (8 * i));
}

// main calls five functions; the last two are copies of one leaf.
recomp::Program program() {
  std::vector<uint8_t> b(0x800 + 0x800, 0);
  std::memcpy(b.data(), "PS-X EXE", 8);
  put32(b, 0x10, 0x80010000);
  put32(b, 0x18, 0x80010000);
  put32(b, 0x1C, 0x800);
  const std::pair<uint32_t, uint32_t> code[] = {
      {0x00, 0x0C004010}, {0x08, 0x0C004020}, {0x10, 0x0C004030},  // jal 40; jal 80; jal C0
      {0x18, 0x0C004040}, {0x20, 0x0C004050}, {0x28, 0x03E00008},  // jal 100; jal 140; jr ra
      {0x40, 0x24420001}, {0x44, 0x24420002}, {0x48, 0x03E00008},  // three different leaves
      {0x80, 0x24630001}, {0x84, 0x03E00008},
      {0xC0, 0x24840001}, {0xC4, 0x24840002}, {0xC8, 0x24840003}, {0xCC, 0x03E00008},
      {0x100, 0x10800002}, {0x104, 0x24820001}, {0x108, 0xACA20000}, {0x10C, 0x03E00008},
      {0x140, 0x10800002}, {0x144, 0x24820001}, {0x148, 0xACA20000}, {0x14C, 0x03E00008},
  };
  for (const auto &[off, w] : code) put32(b, 0x800 + off, w);
  return recomp::load_exe("split.exe", b, {});
}

// Names of the functions a unit defines: lines "void func_XXXXXXXX(CPUState *ctx) {".
std::vector<std::string> defined_functions(const std::string &text) {
  std::vector<std::string> names;
  const std::string head = "\nvoid func_", tail = "(CPUState *ctx) {";
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    const size_t name = at + 6, hex = at + head.size();
    if (hex + 8 > text.size() || text.compare(hex + 8, tail.size(), tail) != 0) continue;
    if (text.find_first_not_of("0123456789ABCDEF", hex) != hex + 8) continue;
    names.push_back(text.substr(name, 13));
  }
  return names;
}

TEST(SplitGame, EveryFunctionOnceAndAliasCopiesBesideTheirBody) {
  const recomp::Program p = program();
  const recomp::Discovery d = recomp::discover(p);
  ASSERT_EQ(d.functions.size(), 6u);
  recomp::UnitConfig cfg;
  cfg.unit = "split";
  cfg.parts = 3;
  const auto files = recomp::emit_units(cfg, p, d);
  ASSERT_EQ(files.size(), 4u);
  std::map<std::string, size_t> file_of;
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(files[k].name);
    EXPECT_EQ(files[k].name, "split_full_0" + std::to_string(k) + ".c");
    EXPECT_NE(files[k].text.find("psx_unit_init_full_0" + std::to_string(k) + "(void)"), std::string::npos);
    const std::vector<std::string> names = defined_functions(files[k].text);
    for (const std::string &name : names) EXPECT_TRUE(file_of.emplace(name, k).second) << name << " defined twice";
    EXPECT_GT(names.size(), 0u);
  }
  EXPECT_EQ(files[3].name, "split_dispatch.c");
  EXPECT_EQ(file_of.size(), d.functions.size());
  for (const auto &[e, f] : d.functions) EXPECT_EQ(file_of.count(recomp::function_name(cfg, f)), 1u);
  // The copies call their shared body: both sit in the file that defines it.
  const std::string body = "static void psx_alias_body_80010100(";
  size_t body_file = 3;
  for (size_t k = 0; k < 3; ++k)
    if (files[k].text.find(body) != std::string::npos) body_file = k;
  ASSERT_LT(body_file, 3u);
  for (const char *copy : {"void func_80010100(CPUState *ctx) { psx_alias_body_80010100(ctx, 0x80010100u); }",
                           "void func_80010140(CPUState *ctx) { psx_alias_body_80010100(ctx, 0x80010140u); }"})
    EXPECT_NE(files[body_file].text.find(copy), std::string::npos) << copy;
}

}  // namespace
