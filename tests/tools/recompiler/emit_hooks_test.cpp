// Runtime hooks the recompiler places on request: data-shard entry and
// return calls in the functions a game configuration shards, widescreen site
// queries at the addresses of its site tables, probe points and the
// state-load escape where the listing names them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recomp_discover.h"
#include "recomp_emit.h"
#include "recomp_input.h"

namespace {

void put32(std::vector<uint8_t> &b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = uint8_t(v >> (8 * i));
}

// main calls two identical leaf functions at 0x80010040 and 0x80010080:
//   beq a0, zero, +2 / addiu v0, a0, 1 / sw v0, 0(a1) / jr ra (slot: nop).
recomp::Program program(const std::string &listing = "") {
  std::vector<uint8_t> b(0x1000, 0);
  std::memcpy(b.data(), "PS-X EXE", 8);
  put32(b, 0x10, 0x80010000);
  put32(b, 0x18, 0x80010000);
  put32(b, 0x1C, 0x800);
  const std::pair<uint32_t, uint32_t> code[] = {
      {0x00, 0x0C004010}, {0x08, 0x0C004020}, {0x10, 0x03E00008}, {0x40, 0x10800002},
      {0x44, 0x24820001}, {0x48, 0xACA20000}, {0x4C, 0x03E00008}, {0x80, 0x10800002},
      {0x84, 0x24820001}, {0x88, 0xACA20000}, {0x8C, 0x03E00008},
  };
  for (const auto &[off, w] : code) put32(b, 0x800 + off, w);
  return recomp::load_exe("hooks.exe", b, recomp::parse_listing("hooks.listing", listing));
}

std::string functions_text(const recomp::Program &p, const std::set<uint32_t> &shards = {},
                           const std::set<uint32_t> &ws_sites = {}) {
  recomp::UnitConfig cfg;
  cfg.unit = "hooks";
  cfg.shard_funcs = shards;
  cfg.ws_sites = ws_sites;
  return recomp::emit_units(cfg, p, recomp::discover(p))[0].text;
}

// The definition of one generated function.
std::string function_of(const std::string &text, const std::string &name) {
  const size_t at = text.find("void " + name + "(CPUState *ctx) {\n");
  if (at == std::string::npos) return "";
  return text.substr(at, text.find("\n}\n", at) - at);
}

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(EmitHooks, ShardedFunctionOffersItsCallAndEndsTheRecordingAtItsReturn) {
  const std::string text = functions_text(program(), {0x80010040});
  const std::string f = function_of(text, "func_80010040");
  ASSERT_FALSE(f.empty()) << "a sharded function keeps a body of its own" << text;
  // Entry: after the entry mark, one switch test, the batch committed first;
  // a replayed call leaves at once (pc = ra, set by the runtime).
  EXPECT_NE(f.find("  g_psx_dispatch.last_fn_entry = 0x80010040u;\n"
                   "  if (PSX_UNLIKELY(g_ds.enabled)) {\n    psx_cyc_batch_flush();\n"
                   "    if (psx_datashard_enter(ctx, 0x80010040u)) goto L_exit;\n  }\n"),
            std::string::npos)
      << f;
  // Return through ra: after the delay slot, before the block's edge.
  const size_t ret = f.find(
      "  if (PSX_UNLIKELY(g_ds.recording)) { psx_cyc_batch_flush(); psx_datashard_ret(ctx); }\n"
      "  psx_cyc_block_edge();\n");
  ASSERT_NE(ret, std::string::npos) << f;
  EXPECT_LT(f.find("psx_cyc_store_word(ctx, ea"), ret);
  EXPECT_EQ(count(f, "psx_datashard_ret"), 1u);
  // The copy and the caller are not sharded; the copy shares no body with it.
  EXPECT_EQ(count(text, "psx_datashard_"), 2u);
  EXPECT_EQ(text.find("psx_alias_body_"), std::string::npos);
}

TEST(EmitHooks, WidescreenSitesAskTheirQueryAndNothingElseDoes) {
  // The branch and its delay slot's ADDIU of the first leaf, physical as the
  // site tables keep them; the store is no kind of site.
  const std::string text = functions_text(program(), {}, {0x00010040, 0x00010044, 0x00010048});
  const std::string f = function_of(text, "func_80010040");
  ASSERT_FALSE(f.empty()) << "a function with sites keeps a body of its own" << text;
  EXPECT_NE(f.find("  const int take = psx_ws_site_branch(0x80010040u, 0x10800002u, ctx->gpr[4], ctx->gpr[4] == 0u);\n"),
            std::string::npos)
      << f;
  EXPECT_NE(f.find("  ctx->gpr[2] = psx_ws_site_addi(0x80010044u, 0x24820001u, ctx->gpr[4]);\n"), std::string::npos) << f;
  EXPECT_EQ(count(text, "psx_ws_site_"), 2u);
  // The file that asks the queries includes their header, after the contract's.
  EXPECT_NE(text.find("#include \"core/psx_cyc_memo.h\"\n#include \"gpu/ws_sites.h\"\n\n"), std::string::npos)
      << text.substr(0, 400);
  EXPECT_EQ(count(text, "gpu/ws_sites.h"), 1u);
  // The copy is the same code at other addresses: plain.
  const std::string copy = function_of(text, "func_80010080");
  EXPECT_NE(copy.find("  ctx->gpr[2] = ctx->gpr[4] + 0x00000001u;\n"), std::string::npos) << copy;
  EXPECT_EQ(text.find("psx_alias_body_"), std::string::npos);
  // Without sites the two share one body, and the file needs no site header;
  // a site address at an instruction of no site kind asks nothing either.
  EXPECT_NE(functions_text(program()).find("psx_alias_body_"), std::string::npos);
  EXPECT_EQ(functions_text(program()).find("gpu/ws_sites.h"), std::string::npos);
  const std::string store_only = functions_text(program(), {}, {0x00010048});
  EXPECT_EQ(count(store_only, "psx_ws_site_"), 0u);
  EXPECT_EQ(store_only.find("gpu/ws_sites.h"), std::string::npos);
}

TEST(EmitHooks, ProbePointsTestOneFlagBeforeTheirInstruction) {
  const std::string text = functions_text(program("probe 0x80010048\nprobe 0x80010044\n"));
  const std::string probe48 =
      "  if (PSX_UNLIKELY(g_psx_debug_armed.probe)) debug_server_log_probe(0x80010048u, ctx);\n";
  const std::string f = function_of(text, "func_80010040");
  ASSERT_FALSE(f.empty()) << "a probed function keeps a body of its own" << text;
  // The store's probe comes before the store does anything.
  const size_t at = f.find(probe48);
  ASSERT_NE(at, std::string::npos) << f;
  EXPECT_LT(at, f.find("g_cpu_where.last_store_pc = 0x80010048u;"));
  // A delay slot's probe too; the unprobed copy has none.
  EXPECT_NE(f.find("debug_server_log_probe(0x80010044u, ctx);"), std::string::npos) << f;
  EXPECT_EQ(count(text, "debug_server_log_probe"), count(f, "debug_server_log_probe"));
  EXPECT_EQ(function_of(text, "func_80010080").find("debug_server_log_probe"), std::string::npos);
}

TEST(EmitHooks, RestoreReturnIsAResumableLabelThatEscapesInsideAHandler) {
  // 0x80010008 is where main's first call comes back.
  const recomp::Program p = program("restore_return 0x80010008\n");
  const std::string text = functions_text(p);
  const std::string f = function_of(text, "func_80010000");
  EXPECT_NE(f.find("L_80010008:;\n  if (PSX_UNLIKELY(g_psx_irq_front.slow)) psx_restore_state_escape();\n"),
            std::string::npos)
      << f;
  EXPECT_EQ(count(text, "psx_restore_state_escape"), 1u);
  // An address inside a function that nothing returns to becomes a label.
  const recomp::Program q = program("restore_return 0x80010048\n");
  EXPECT_TRUE(recomp::discover(q).functions.at(0x80010040).labels.count(0x80010048));
  EXPECT_NE(function_of(functions_text(q), "func_80010040")
                .find("L_80010048:;\n  if (PSX_UNLIKELY(g_psx_irq_front.slow)) psx_restore_state_escape();\n"),
            std::string::npos);
}

TEST(EmitHooks, ListingRefusesBadProbeAndRestoreLines) {
  for (const char *line : {"probe\n", "probe 0x80010002\n", "restore_return 1 2\n", "restore_return 0x8001000A\n"})
    EXPECT_THROW(recomp::parse_listing("bad.listing", line), recomp::InputError) << line;
  const recomp::Listing l = recomp::parse_listing("ok.listing", "probe 0x80010040\nrestore_return 0x80010008\n");
  EXPECT_EQ(l.probes, (std::set<uint32_t>{0x80010040}));
  EXPECT_EQ(l.restore_returns, (std::set<uint32_t>{0x80010008}));
}

}  // namespace
