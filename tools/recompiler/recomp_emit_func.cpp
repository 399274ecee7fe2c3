// One generated function. Guest registers live in the CPU record (every
// runtime call may leave the function non-locally); a load's result is held
// in a local for the one instruction that must still see the old value.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

#include "mips_insn.h"
#include "recomp_emit.h"
#include "recomp_text.h"

namespace recomp {

namespace {

std::string R(unsigned r) {
  return r ? fmt("ctx->gpr[%u]", r) : "0u";
}
std::string hex(uint32_t v) {
  return fmt("0x%08Xu", v);
}

bool uncached(uint32_t a) {
  return (a >> 29) == 5;
}

struct Pending {
  unsigned reg = 0;  // 0 = none
  std::string var;
};

class FunctionEmitter {
 public:
  FunctionEmitter(const UnitConfig &cfg, const Program &p, const Discovery &d, const Function &f,
                  const std::vector<uint32_t> *copies = nullptr)
      : cfg_(cfg),
        p_(p),
        d_(d),
        f_(f),
        s_(*f.space),
        copies_(copies),
        shard_(!copies && cfg.shard_funcs.count(f.entry) != 0) {}

  EmittedFunction run();

 private:
  const UnitConfig &cfg_;
  const Program &p_;
  const Discovery &d_;
  const Function &f_;
  const CodeSpace &s_;
  // Shared alias body: the entries of every copy; code addresses are then
  // written relative to the body's "entry" argument.
  const std::vector<uint32_t> *copies_;
  // Data shards may memoise its calls: the entry offers the call to them and
  // the return through ra ends a recording.
  const bool shard_;
  std::set<uint32_t> delay_slots_;
  std::set<uint32_t> local_labels_;  // goto-only labels (after a duplicated load-delay path)
  std::set<uint32_t> used_;          // labels referenced by a goto
  bool exit_used_ = false;
  bool ldv_used_[2] = {false, false};
  std::set<std::string> callees_;
  bool asks_ws_sites_ = false;
  std::map<uint32_t, uint32_t> runs_;  // first address -> instructions charged together
  std::set<uint32_t> in_run_;          // later members of a run
  // Loads that tell the run after them whether they took the plain RAM path
  // (the local "ldp"): that run then needs no test of the load's state.
  std::set<uint32_t> plain_loads_;
  bool plain_ = false;                 // emitting a private copy: single steps only
  // Cached fetch words the function keeps in its known-cached set "ic", by
  // bit; a word missing here has bit 0 (kept for no word).
  std::map<uint32_t, uint64_t> site_bit_;
  bool ic_ = false;  // the function has cached fetches and declares "ic"
  bool ldp_ = false;  // some load tells the local "ldp" whether it was plain
  // Memo blocks (core/psx_cyc_memo.h): head -> instruction count and the
  // head's known-cached bits; every member -> its head. While one is
  // emitted, memo_ev_ lists the cycle steps emitted so far in it.
  std::map<uint32_t, uint32_t> memo_len_;
  std::map<uint32_t, uint64_t> memo_sites_;
  std::map<uint32_t, uint32_t> memo_head_;
  std::set<uint32_t> memo_loop_;  // heads a branch of their own block returns to
  std::vector<uint64_t> memo_ev_;

  Insn at(uint32_t a) const { return decode(s_.word_at(a), a); }
  // A guest address inside (or relative to) this code.
  std::string pc(uint32_t a) const { return copies_ ? fmt("entry + 0x%Xu", a - f_.entry) : hex(a); }
  bool in_body(uint32_t a) const { return f_.body.count(a) != 0; }
  bool is_label(uint32_t a) const { return a == f_.entry || f_.labels.count(a) || local_labels_.count(a); }
  bool block_start(uint32_t a) const { return is_label(a); }
  // A widescreen site of the configuration (never in a shared alias body).
  bool ws_site(uint32_t a) const { return !copies_ && cfg_.ws_sites.count(a & 0x1FFFFFFFu) != 0; }
  // The site query call for an instruction: name([ctx->gpr, ]pc, word, args).
  std::string ws_call(const char *name, const Insn &in, const std::string &args, bool gpr = false) {
    asks_ws_sites_ = true;
    return fmt("%s(%s%s, %s%s%s)", name, gpr ? "ctx->gpr, " : "", pc(in.addr).c_str(), hex(in.word).c_str(),
               args.empty() ? "" : ", ", args.c_str());
  }

  // The halfword an SH at a site stores: psx_ws_site_store_half(pc, value).
  std::string ws_store_half(uint32_t a, const std::string &value) {
    asks_ws_sites_ = true;
    return fmt("psx_ws_site_store_half(%s, %s)", pc(a).c_str(), value.c_str());
  }

  std::string go(uint32_t a) {
    used_.insert(a);
    return fmt("goto L_%08X;", a);
  }
  std::string leave() {
    exit_used_ = true;
    return "goto L_exit;";
  }
  std::string leave_to(uint32_t t, bool absolute = false) {
    return fmt("ctx->pc = %s; ", absolute ? hex(t).c_str() : pc(t).c_str()) + leave();
  }
  std::string goto_or_leave(uint32_t t, bool absolute = false) { return in_body(t) ? go(t) : leave_to(t, absolute); }

  // Continuing at the next sequential address x once the current code is done.
  std::string continue_at(uint32_t x, uint32_t next_emitted) {
    if (in_body(x)) return x == next_emitted ? "" : go(x) + "\n";
    auto it = d_.functions.find(x);
    if (!cfg_.bios && it != d_.functions.end() && !it->second.stub) {
      const std::string n = function_name(cfg_, it->second);
      callees_.insert(n);
      return fmt("  if (psx_game_text_native_ok(%s)) { ctx->pc = 0u; %s(ctx); } else { ctx->pc = %s; }\n  ",
                 hex(x).c_str(), n.c_str(), hex(x).c_str()) +
             leave() + "\n";
    }
    return "  " + leave_to(x) + "\n";
  }

  // Whether the load at a keeps its old register value for the next instruction.
  bool load_needs_delay(const Insn &in) const {
    if (!in.delayed_load || in.writes == 0 || delay_slots_.count(in.addr)) return false;
    const uint32_t n = in.addr + 4;
    if (!in_body(n)) return false;
    const Insn nx = at(n);
    if (nx.flow == Flow::Trap || nx.flow == Flow::Invalid) return false;
    if ((nx.op == Op::LWL || nx.op == Op::LWR) && nx.rt == in.rt) return false;  // merges with the loaded value
    return (nx.reads & in.writes) != 0;
  }

  // The debug server's probe log before the instruction at a probe point.
  std::string probe(uint32_t a) const {
    if (!p_.listing.probes.count(a)) return "";
    return fmt("  if (PSX_UNLIKELY(g_psx_debug_armed.probe)) debug_server_log_probe(%s, ctx);\n", pc(a).c_str());
  }
  bool fetch_site(uint32_t a) const { return uncached(a) || block_start(a) || (a & 15) == 0; }
  std::string known(uint32_t a) const {
    auto b = site_bit_.find(a);
    return fmt("%s, &ic, 0x%llXull", pc(a).c_str(), (unsigned long long)(b == site_bit_.end() ? 0 : b->second));
  }
  std::string fetch(const Insn &in) const {
    if (!fetch_site(in.addr)) return "";
    if (uncached(in.addr)) return fmt("  psx_icache_fetch(ctx, %s);\n", pc(in.addr).c_str());
    return fmt("  psx_icache_fetch_known(ctx, %s);\n", known(in.addr).c_str());
  }
  // Whether the fetch at a costs nothing (an uncached fetch never does).
  std::string fetch_hits(uint32_t a) const {
    if (uncached(a)) return fmt("psx_cyc_fetch_hits(%s)", pc(a).c_str());
    return fmt("psx_icache_hits_known(%s)", known(a).c_str());
  }
  // After a call that may change the cache's tags or run other guest code.
  std::string forget() const { return ic_ ? "ic = 0u; " : ""; }
  std::string forget_line(const char *indent) const { return ic_ ? std::string(indent) + "ic = 0u;\n" : ""; }
  std::string irq_check(const std::string &next) const {
    if (!ic_) return fmt("psx_check_interrupts_at(ctx, %s);", next.c_str());
    return fmt("psx_check_interrupts_known(ctx, %s, &ic);", next.c_str());
  }
  std::string prologue(const Insn &in) const {
    if (!plain_ && in_run_.count(in.addr)) return "";
    // A fetch that misses between a plain load and its run changes the state the run relies on.
    if (!plain_ && plain_loads_.count(in.addr - 4) && !fetch(in).empty())
      return fmt("  if (PSX_UNLIKELY(!%s)) {\n    ldp = 0;\n", fetch_hits(in.addr).c_str()) + fetch(in) + "  }\n";
    return fetch(in);
  }
  void assign_site_bits();

  // The cycle step; a run start charges its whole run. An instruction fetch
  // inside a run that misses the cache charges between its neighbours' steps
  // (and ends the load shadow), so such a run is charged whole only while
  // all its fetches hit; otherwise in parts around the fetches.
  std::string step(const Insn &in) {
    if (plain_) return fmt("  psx_cyc_step(ctx, 0x%Xu);\n", in.step_mask);
    if (in_run_.count(in.addr)) return "";
    auto r = runs_.find(in.addr);
    if (r == runs_.end()) {
      memo_note(in.addr, in.step_mask);
      return memo_guard(in.addr, fmt("  psx_cyc_step(ctx, 0x%Xu);\n", in.step_mask));
    }
    std::string parts, hits;
    std::vector<uint32_t> all, part;
    bool first = true;
    const int rt = loaded_before(in.addr);
    const bool known = plain_loads_.count(in.addr - 4) != 0;
    auto flush = [&]() {
      parts += run_part(part, first, rt, known);
      first = false;
      part.clear();
    };
    for (uint32_t k = 0; k < r->second; ++k) {
      const Insn x = at(in.addr + 4 * k);
      if (k && !fetch(x).empty()) {
        flush();
        parts += fetch(x);
        hits += fmt("%s%s", hits.empty() ? "" : " && ", fetch_hits(x.addr).c_str());
      }
      part.push_back(x.step_mask);
      all.push_back(x.step_mask);
      memo_note(in.addr, x.step_mask);
    }
    flush();
    if (hits.empty()) return memo_guard(in.addr, parts);
    return memo_guard(in.addr, "  if (PSX_LIKELY(" + hits + ")) {\n" + run_part(all, true, rt, known) + "  } else {\n" +
                                   parts + "  }\n");
  }
  // ---- memo blocks ----
  bool memo_member(uint32_t a) const { return !plain_ && memo_head_.count(a) != 0; }
  void memo_note(uint32_t a, uint32_t mask, unsigned loaded = 0) {
    if (memo_member(a)) memo_ev_.push_back(uint64_t(loaded) << 32 | mask);
  }
  // Cycle steps in a memo block run unless the block hit.
  std::string memo_guard(uint32_t a, const std::string &code) const {
    if (code.empty() || !memo_member(a)) return code;
    return "  if (cm != 1u) {\n" + code + "  }\n";
  }
  std::string memo_open(uint32_t a) {
    if (plain_ || !memo_len_.count(a)) return "";
    memo_ev_.clear();
    std::string c = fmt("  cm = psx_cyc_memo_open(ctx, &cm_%08X, ic, 0x%llXull, &cmh, &cmr);\n", a,
                        (unsigned long long)memo_sites_.at(a));
    if (memo_loop_.count(a)) c += fmt("L_%08X_again:;\n", a);
    return c;
  }
  // A short loop back to head over loads with no store or call in it: the
  // runtime watches its passes for the poll-loop skip.
  bool poll_loop(const Insn &br, uint32_t head) const {
    if (br.flow != Flow::Branch || br.link || head >= br.addr || br.addr - head >= 32) return false;
    bool load = false;
    for (uint32_t x = head; x <= br.addr + 4; x += 4) {
      if (!in_body(x)) return false;
      const Insn in = at(x);
      if (in.is_store() || in.flow == Flow::Jump || in.flow == Flow::JumpReg || in.flow == Flow::Trap ||
          in.flow == Flow::Invalid || in.link)
        return false;
      load = load || in.is_load();
    }
    return load;
  }
  // The back edge of a memo block to its own head: straight past the head
  // when the same entry hits again.
  std::string memo_back_edge(uint32_t from, uint32_t target) const {
    auto h = memo_head_.find(from);
    if (plain_ || h == memo_head_.end() || h->second != target || !memo_loop_.count(target)) return "";
    return fmt("if (psx_cyc_memo_again(cm, cmh, ic, 0x%llXull)) goto L_%08X_again; ",
               (unsigned long long)memo_sites_.at(target), target);
  }
  // Leaving the block's usual path at a (when cond holds): a hit first
  // replays the steps it skipped; a recording stops.
  std::string memo_leave(uint32_t a, const std::string &cond = "") const {
    if (!memo_member(a)) return "";
    std::string c = "if (PSX_UNLIKELY(cm)" + (cond.empty() ? "" : " && " + cond) + ") { ";
    if (!memo_ev_.empty()) {
      std::string ev;
      for (size_t i = 0; i < memo_ev_.size(); ++i)
        ev += fmt("%s0x%llXull", i ? ", " : "", (unsigned long long)memo_ev_[i]);
      c += fmt("if (cm == 1u) { static const u64 k_rp[%zu] = {%s}; psx_cyc_memo_replay(ctx, k_rp, %zuu); } ",
               memo_ev_.size(), ev.c_str(), memo_ev_.size());
    }
    return c + "cm = 0u; }\n";
  }
  // At the end of a memo block, before its batch is committed.
  std::string memo_close(uint32_t a) const {
    auto h = memo_head_.find(a);
    if (plain_ || h == memo_head_.end()) return "";
    return fmt("  if (cm) psx_cyc_memo_close(ctx, &cm_%08X, cm, cmh, &cmr);\n", h->second);
  }
  bool memo_last(uint32_t a) const {
    auto h = memo_head_.find(a);
    return !plain_ && h != memo_head_.end() && a == h->second + 4 * (memo_len_.at(h->second) - 1);
  }
  void find_memo_blocks();
  // The register loaded by the instruction executed just before a (only the
  // previous word leads to a that is no label), or -1.
  int loaded_before(uint32_t a) const {
    if (is_label(a) || !in_body(a - 4)) return -1;
    const Insn p = at(a - 4);
    switch (p.op) {
      case Op::LB:
      case Op::LBU:
      case Op::LH:
      case Op::LHU:
      case Op::LW:
      case Op::LWL:
      case Op::LWR:
        return int(p.rt);
      default:
        return -1;
    }
  }
  // Whether no load is pending when the (non-delay-slot) instruction at a
  // issues: only the previous word leads to it and that instruction's step,
  // which retires any load, was the last thing to touch the load state.
  bool retired_before(uint32_t a) const {
    if (is_label(a) || !in_body(a - 4)) return false;
    const Insn p = at(a - 4);
    switch (p.op) {
      case Op::SLL: case Op::SRL: case Op::SRA: case Op::SLLV: case Op::SRLV: case Op::SRAV:
      case Op::ADDU: case Op::SUBU: case Op::AND: case Op::OR: case Op::XOR: case Op::NOR:
      case Op::SLT: case Op::SLTU: case Op::ADDIU: case Op::SLTI: case Op::SLTIU: case Op::ANDI:
      case Op::ORI: case Op::XORI: case Op::LUI: case Op::ADD: case Op::ADDI: case Op::SUB:
      case Op::MTHI: case Op::MTLO: case Op::MFHI: case Op::MFLO:
      case Op::MULT: case Op::MULTU: case Op::DIV: case Op::DIVU:
      case Op::SB: case Op::SH: case Op::SW:
        return true;
      default:
        return false;
    }
  }
  // One part of a run as its constants: the masks, the registers its
  // counted-in-closed-form instructions name, and per register how many of
  // them pass until the first that names it. A first part right after a load
  // of rt also gets the share of that load's 5-cycle shadow it hides, and
  // whether that load was plain when the load tells (known).
  static std::string run_part(const std::vector<uint32_t> &masks, bool first, int rt, bool known) {
    if (first && masks.size() == 1) return fmt("  psx_cyc_step(ctx, 0x%Xu);\n", masks[0]);
    const size_t skip = first ? 1 : 0, n = masks.size() - skip;
    uint32_t named = 0;
    uint8_t ends[32];
    std::fill(ends, ends + 32, uint8_t(n));
    for (size_t i = n; i-- > 0;)
      for (unsigned b = 1; b < 32; ++b)
        if (masks[skip + i] & (1u << b)) ends[b] = uint8_t(i + 1);
    for (size_t i = 0; i < n; ++i) named |= masks[skip + i] & ~1u;
    std::string m, e;
    for (size_t i = 0; i < masks.size(); ++i) m += fmt("%s0x%Xu", i ? ", " : "", masks[i]);
    for (unsigned b = 0; b < 32; ++b) e += fmt("%s%u", b ? ", " : "", ends[b]);
    const bool loaded = first && rt >= 0;
    const char *fn = !first    ? "psx_cyc_run_rest"
                     : !loaded ? "psx_cyc_run"
                     : known   ? "psx_cyc_run_loaded_known"
                               : "psx_cyc_run_loaded";
    std::string shadow = loaded ? fmt(", %du, %uu", rt, std::min(5u, unsigned(ends[rt]))) : "";
    if (loaded && known) shadow += ", ldp";
    return fmt(
        "  { static const u32 k_run[%zu] = {%s};\n    static const u8 k_end[32] = {%s};\n"
        "    %s(ctx, %zuu, k_run, 0x%Xu, k_end%s); }\n",
        masks.size(), m.c_str(), e.c_str(), fn, masks.size(), named, shadow.c_str());
  }
  void find_runs();

  std::string commit(const Pending &pend, uint32_t writes) const {
    if (!pend.reg || (writes & (1u << pend.reg))) return "";
    return fmt("  ctx->gpr[%u] = %s;\n", pend.reg, pend.var.c_str());
  }

  std::string op_code(const Insn &in, const std::string &dest, bool delay_slot);
  std::string emit_at(uint32_t a, const Pending &in_pend, uint32_t next_emitted, Pending *out_pend);
  std::string transfer(const Insn &br, const Pending &in_pend, uint32_t next_emitted);
  uint32_t block_length(uint32_t a) const;
};

std::string FunctionEmitter::op_code(const Insn &in, const std::string &dest_override, bool delay_slot) {
  const unsigned rs = in.rs, rt = in.rt, rd = in.rd;
  const uint32_t A = in.addr;
  // Writes to r0 keep only the side effects of the value (loads, coprocessor reads).
  auto set = [&](unsigned r, const std::string &e) -> std::string {
    if (!dest_override.empty()) return fmt("  %s = %s;\n", dest_override.c_str(), e.c_str());
    if (r) return fmt("  ctx->gpr[%u] = %s;\n", r, e.c_str());
    return e.find('(') != std::string::npos && e.find("ctx, ") != std::string::npos ? fmt("  (void)%s;\n", e.c_str())
                                                                                    : "";
  };
  const std::string S = R(rs), T = R(rt);
  const uint32_t sext = uint32_t(in.simm());
  const std::string ea = fmt("%s + %s", S.c_str(), hex(sext).c_str());
  const std::string mask_rs = fmt("0x%Xu", 1u << rs);
  const bool site = ws_site(A);
  auto misaligned = [&](uint32_t m) {
    return fmt("  if (PSX_UNLIKELY(ea & %uu)) { %spsx_unaligned_access(ctx, ea, %s); ", m, memo_leave(A).c_str(),
               pc(A).c_str()) +
           leave() + " }\n";
  };
  switch (in.op) {
    case Op::SLL:
      return step(in) + set(rd, in.sa ? fmt("%s << %u", T.c_str(), in.sa) : T);
    case Op::SRL:
      return step(in) + set(rd, in.sa ? fmt("%s >> %u", T.c_str(), in.sa) : T);
    case Op::SRA:
      return step(in) + set(rd, fmt("(u32)((s32)%s >> %u)", T.c_str(), in.sa));
    case Op::SLLV:
      return step(in) + set(rd, fmt("%s << (%s & 31u)", T.c_str(), S.c_str()));
    case Op::SRLV:
      return step(in) + set(rd, fmt("%s >> (%s & 31u)", T.c_str(), S.c_str()));
    case Op::SRAV:
      return step(in) + set(rd, fmt("(u32)((s32)%s >> (%s & 31u))", T.c_str(), S.c_str()));
    case Op::ADDU:
      return step(in) + set(rd, fmt("%s + %s", S.c_str(), T.c_str()));
    case Op::SUBU:
      if (site) return step(in) + set(rd, ws_call("psx_ws_site_sub", in, S + ", " + T));
      return step(in) + set(rd, fmt("%s - %s", S.c_str(), T.c_str()));
    case Op::AND:
      return step(in) + set(rd, fmt("%s & %s", S.c_str(), T.c_str()));
    case Op::OR:
      return step(in) + set(rd, fmt("%s | %s", S.c_str(), T.c_str()));
    case Op::XOR:
      return step(in) + set(rd, fmt("%s ^ %s", S.c_str(), T.c_str()));
    case Op::NOR:
      return step(in) + set(rd, fmt("~(%s | %s)", S.c_str(), T.c_str()));
    case Op::SLT:
      if (site) return step(in) + set(rd, ws_call("psx_ws_site_slt", in, S + ", " + T, true));
      return step(in) + set(rd, fmt("(u32)((s32)%s < (s32)%s)", S.c_str(), T.c_str()));
    case Op::SLTU:
      if (site) return step(in) + set(rd, ws_call("psx_ws_site_sltu", in, S + ", " + T));
      return step(in) + set(rd, fmt("(u32)(%s < %s)", S.c_str(), T.c_str()));
    case Op::ADDIU:
      if (site) return step(in) + set(rt, ws_call("psx_ws_site_addi", in, S));
      return step(in) + set(rt, fmt("%s + %s", S.c_str(), hex(sext).c_str()));
    case Op::SLTI:
      if (site) return step(in) + set(rt, ws_call("psx_ws_site_slti", in, S, true));
      return step(in) + set(rt, fmt("(u32)((s32)%s < (s32)%s)", S.c_str(), hex(sext).c_str()));
    case Op::SLTIU:
      if (site) return step(in) + set(rt, ws_call("psx_ws_site_sltiu", in, S));
      return step(in) + set(rt, fmt("(u32)(%s < %s)", S.c_str(), hex(sext).c_str()));
    case Op::ANDI:
      return step(in) + set(rt, fmt("%s & 0x%Xu", S.c_str(), in.imm));
    case Op::ORI:
      if (site) return step(in) + set(rt, ws_call("psx_ws_site_ori", in, S));
      return step(in) + set(rt, fmt("%s | 0x%Xu", S.c_str(), in.imm));
    case Op::XORI:
      return step(in) + set(rt, fmt("%s ^ 0x%Xu", S.c_str(), in.imm));
    case Op::LUI:
      if (site) return step(in) + set(rt, ws_call("psx_ws_site_lui", in, ""));
      return step(in) + set(rt, hex(uint32_t(in.imm) << 16));
    case Op::ADD:
    case Op::ADDI:
    case Op::SUB: {
      const bool sub = in.op == Op::SUB;
      const std::string b = in.op == Op::ADDI ? hex(sext) : T;
      const unsigned dst = in.op == Op::ADDI ? rt : rd;
      std::string c = step(in);
      c += fmt("  { const u32 oa = %s, ob = %s, r = oa %c ob;\n", S.c_str(), b.c_str(), sub ? '-' : '+');
      c += sub ? "    if (PSX_UNLIKELY(((oa ^ ob) & (oa ^ r)) >> 31)) {"
               : "    if (PSX_UNLIKELY(((oa ^ r) & (ob ^ r)) >> 31)) {";
      c += fmt(" %sctx->pc = %s; psx_arith_overflow(ctx); }\n", memo_leave(A).c_str(), pc(A).c_str());
      std::string r = "r";
      if (site) r = in.op == Op::ADDI ? ws_call("psx_ws_site_addi", in, "oa") : ws_call("psx_ws_site_sub", in, "oa, ob");
      c += "  " + set(dst, r) + "  }\n";
      return c;
    }
    case Op::MFHI:
      return step(in) + "  psx_cyc_muldiv_stall(ctx);\n" + set(rd, "ctx->hi");
    case Op::MFLO:
      return step(in) + "  psx_cyc_muldiv_stall(ctx);\n" + set(rd, "ctx->lo");
    case Op::MTHI:
      return step(in) + fmt("  ctx->hi = %s;\n", S.c_str());
    case Op::MTLO:
      return step(in) + fmt("  ctx->lo = %s;\n", S.c_str());
    case Op::MULT:
      return step(in) + fmt("  { const s32 ma = (s32)%s; const s64 p = (s64)ma * (s64)(s32)%s;\n"
                            "    ctx->hi = (u32)((u64)p >> 32); ctx->lo = (u32)(u64)p;\n"
                            "    psx_cyc_muldiv_set(ctx, psx_cyc_mult_latency_s(ma)); }\n",
                            S.c_str(), T.c_str());
    case Op::MULTU:
      return step(in) + fmt("  { const u32 ma = %s; const u64 p = (u64)ma * (u64)%s;\n"
                            "    ctx->hi = (u32)(p >> 32); ctx->lo = (u32)p;\n"
                            "    psx_cyc_muldiv_set(ctx, psx_cyc_mult_latency(ma)); }\n",
                            S.c_str(), T.c_str());
    case Op::DIV:
      return step(in) + fmt("  { const u32 n = %s, q = %s;\n"
                            "    if (q == 0u) { ctx->hi = n; ctx->lo = (n & 0x80000000u) ? 1u : 0xFFFFFFFFu; }\n"
                            "    else if (n == 0x80000000u && q == 0xFFFFFFFFu) { ctx->hi = 0u; ctx->lo = n; }\n"
                            "    else { ctx->lo = (u32)((s32)n / (s32)q); ctx->hi = (u32)((s32)n %% (s32)q); }\n"
                            "    psx_cyc_muldiv_set(ctx, 37u); }\n",
                            S.c_str(), T.c_str());
    case Op::DIVU:
      return step(in) + fmt("  { const u32 n = %s, q = %s;\n"
                            "    if (q == 0u) { ctx->hi = n; ctx->lo = 0xFFFFFFFFu; }\n"
                            "    else { ctx->lo = n / q; ctx->hi = n %% q; }\n"
                            "    psx_cyc_muldiv_set(ctx, 37u); }\n",
                            S.c_str(), T.c_str());
    case Op::LB:
    case Op::LBU:
    case Op::LH:
    case Op::LHU:
    case Op::LW:
    case Op::LWL:
    case Op::LWR: {
      std::string c = fmt("  { const u32 ea = %s;\n", ea.c_str());
      if (in.op == Op::LWL || in.op == Op::LWR) {
        c += "  " + set(rt, fmt("psx_%s(ctx, ea, %s, %uu, %s)", in.op == Op::LWL ? "lwl" : "lwr", T.c_str(), rt,
                                mask_rs.c_str()));
        return c + "  }\n";
      }
      const bool byte = in.op == Op::LB || in.op == Op::LBU, word = in.op == Op::LW;
      const char *width = byte ? "byte" : word ? "word" : "half";
      const char *extend = in.op == Op::LB ? "(u32)(s32)(s8)" : in.op == Op::LH ? "(u32)(s32)(s16)" : "";
      if (!byte) c += misaligned(word ? 3 : 1);
      // A site's loaded value passes through its query.
      auto site_value = [&](const std::string &e) {
        return site && !byte ? ws_call("psx_ws_site_load", in, e) : e;
      };
      auto load = [&](const char *variant) {
        return site_value(fmt("%spsx_cyc_load_%s%s(ctx, ea, %uu, %s)", extend, width, variant, rt, mask_rs.c_str()));
      };
      const bool tells = !plain_ && plain_loads_.count(A);  // the run after it reads "ldp"
      if (!plain_ && (tells || memo_member(A))) {
        ldp_ = ldp_ || tells;
        c += fmt("  if (PSX_LIKELY(psx_cyc_load_%splain_ok(ea))) {\n", byte ? "byte_" : "");
        if (tells) c += "    ldp = 1;\n";
        std::string plain = load(retired_before(A) ? "_plain_idle" : "_plain");
        if (memo_member(A))
          plain = fmt("(cm == 1u ? %s : %s)",
                      site_value(fmt("%spsx_cyc_ram_read%s(ea)", extend, byte ? "8" : word ? "32" : "16")).c_str(),
                      plain.c_str());
        c += "  " + set(rt, plain) + "  } else {\n";
        if (tells) c += "    ldp = 0;\n";
        if (memo_member(A)) c += "    " + memo_leave(A);
        c += "  " + set(rt, load("")) + "  }\n";
        memo_note(A, 1u << rs, rt + 1);
      } else {
        c += "  " + set(rt, load(""));
      }
      return c + "  }\n";
    }
    case Op::SB:
    case Op::SH:
    case Op::SW:
    case Op::SWL:
    case Op::SWR: {
      std::string c = step(in) + fmt("  { const u32 ea = %s;\n", ea.c_str());
      if (in.op == Op::SH) c += misaligned(1);
      if (in.op == Op::SW) c += misaligned(3);
      c += fmt("    g_cpu_where.last_store_pc = %s;\n", pc(A).c_str());
      if (in.op == Op::SWL || in.op == Op::SWR) {
        c += fmt("    psx_%s(ctx, ea, %s);\n", in.op == Op::SWL ? "swl" : "swr", T.c_str()) + forget_line("    ");
      } else {
        // The inline store reports when it took the bus callback.
        const char *w = in.op == Op::SB ? "byte" : in.op == Op::SH ? "half" : "word";
        const std::string value = site && in.op == Op::SH ? ws_store_half(A, T) : T;
        const std::string store = fmt("psx_cyc_store_%s(ctx, ea, %s)", w, value.c_str());
        if (memo_member(A))
          c += "    " + memo_leave(A, fmt("!psx_cyc_store_direct(ctx->write_%s, psx_write_%s, ea)", w, w));
        // At a cached line's last word the next instruction's fetch may come first.
        if (!uncached(A) && (A & 15) == 12 && !delay_slots_.count(A))
          c += fmt("    psx_cyc_fetch_before_store(ctx, ea, %s);\n", pc(A + 4).c_str());
        c += ic_ ? "    if (PSX_UNLIKELY(" + store + ")) ic = 0u;\n" : "    " + store + ";\n";
      }
      return c + "  }\n";
    }
    case Op::LWC2:
      return step(in) +
             fmt("  { const u32 ea = %s; psx_gte_stall(ctx); gte_write_data(ctx, %uu, psx_cyc_lwc2_read(ctx, ea)); }\n",
                 ea.c_str(), rt);
    case Op::SWC2:
      return step(in) +
             fmt("  { const u32 ea = %s; psx_gte_stall(ctx); g_cpu_where.last_store_pc = %s;\n"
                 "    ctx->write_word(ea, gte_read_data(ctx, %uu)); gte_precision_store_word(ea, %uu); %s}\n",
                 ea.c_str(), pc(A).c_str(), rt, rt, forget().c_str());
    case Op::MFC2:
      return step(in) + fmt("  psx_gte_read(ctx, %uu);\n", rt) + set(rt, fmt("gte_read_data(ctx, %uu)", rd));
    case Op::CFC2:
      return step(in) + fmt("  psx_gte_read(ctx, %uu);\n", rt) + set(rt, fmt("gte_read_ctrl(ctx, %uu)", rd));
    case Op::MTC2:
      return step(in) + fmt("  psx_gte_stall(ctx); gte_write_data(ctx, %uu, %s);\n", rd, T.c_str());
    case Op::CTC2:
      return step(in) + fmt("  psx_gte_stall(ctx); gte_write_ctrl(ctx, %uu, %s);\n", rd, T.c_str());
    case Op::COP2:
      return step(in) + fmt("  gte_execute(ctx, 0x%07Xu);\n", in.word & 0x1FFFFFFu);
    case Op::MFC0:
      // Charged like a load that nothing can absorb.
      return step(in) + set(rt, fmt("ctx->cop0[%u]", rd)) + fmt("  ctx->ld_which = %uu; ctx->ld_absorb = 0u;\n", rt);
    case Op::MTC0: {
      std::string c = step(in);
      if (rd == 13)
        c += fmt("  ctx->cop0[13] = (ctx->cop0[13] & ~0x300u) | (%s & 0x300u);\n", T.c_str());
      else
        c += fmt("  ctx->cop0[%u] = %s;\n", rd, T.c_str());
      if ((rd == 12 || rd == 13) && !delay_slot)
        c +=
            fmt("  if ((ctx->cop0[13] & ctx->cop0[12] & 0x300u) && (ctx->cop0[12] & 1u)) {\n"
                "    psx_cyc_batch_flush(); %s%s }\n",
                forget().c_str(), irq_check(pc(A + 4)).c_str());
      return c;
    }
    case Op::RFE:
      return step(in) +
             "  ctx->cop0[12] = (ctx->cop0[12] & ~0xFu) | ((ctx->cop0[12] >> 2) & 0xFu);\n"
             "  psx_rfe_mark_escape();\n";
    case Op::SYSCALL:
      return step(in) +
             fmt("  ctx->pc = %s;\n  if (psx_syscall(ctx, 0x%05Xu)) ", pc(A).c_str(), (in.word >> 6) & 0xFFFFF) +
             leave() + "\n  ctx->pc = 0u;\n" + forget_line("  ");
    case Op::BREAK:
      return step(in) + fmt("  psx_break(ctx, 0x%05Xu, %s);\n", (in.word >> 6) & 0xFFFFF, pc(A).c_str());
    default: {
      // Not an instruction: reserved-instruction exception through the guest's handler.
      std::string c = step(in);
      c += fmt("  ctx->cop0[14] = %s;\n", pc(A).c_str());
      c += "  ctx->cop0[13] = (ctx->cop0[13] & 0x7FFFFF83u) | 0x28u;\n"
           "  ctx->cop0[12] = ((ctx->cop0[12] << 2) & 0x3Cu) | (ctx->cop0[12] & ~0x3Fu);\n"
           "  ctx->pc = (ctx->cop0[12] & 0x400000u) ? 0xBFC00180u : 0x80000080u;\n  ";
      return c + leave() + "\n";
    }
  }
}

// Straight runs of instructions that make no runtime call and leave the load
// shadow alone (ALU operations, HI/LO moves, the issue of a transfer and its
// delay slot): their cycle steps are charged by one psx_cyc_run. A run may
// end with an instruction that calls the runtime only after its own step
// (stores, multiply and divide, HI/LO reads, coprocessor moves, overflow
// checks): every step of the run still comes before that call. A run never
// holds a label past its first instruction, nor a delay slot's start, and
// at most 256 instructions (its per-register counts are bytes).
void FunctionEmitter::find_runs() {
  constexpr uint32_t kMaxRun = 255;
  auto quiet = [](const Insn &in) {
    switch (in.op) {
      case Op::SLL:
      case Op::SRL:
      case Op::SRA:
      case Op::SLLV:
      case Op::SRLV:
      case Op::SRAV:
      case Op::ADDU:
      case Op::SUBU:
      case Op::AND:
      case Op::OR:
      case Op::XOR:
      case Op::NOR:
      case Op::SLT:
      case Op::SLTU:
      case Op::ADDIU:
      case Op::SLTI:
      case Op::SLTIU:
      case Op::ANDI:
      case Op::ORI:
      case Op::XORI:
      case Op::LUI:
      case Op::MTHI:
      case Op::MTLO:
        return true;
      default:
        return in.has_delay_slot();
    }
  };
  auto calls_after_step = [](const Insn &in) {
    switch (in.op) {
      case Op::SB:
      case Op::SH:
      case Op::SW:
      case Op::SWL:
      case Op::SWR:
      case Op::MULT:
      case Op::MULTU:
      case Op::DIV:
      case Op::DIVU:
      case Op::MFHI:
      case Op::MFLO:
      case Op::ADD:
      case Op::ADDI:
      case Op::SUB:
      case Op::MFC2:
      case Op::CFC2:
      case Op::MTC2:
      case Op::CTC2:
      case Op::COP2:
      case Op::LWC2:
      case Op::SWC2:
        return true;
      default:
        return false;
    }
  };
  for (uint32_t a : f_.body) {
    if (in_run_.count(a) || delay_slots_.count(a) || !quiet(at(a))) continue;
    uint32_t n = 0;
    for (uint32_t x = a;; x += 4) {
      if (!in_body(x) || (x != a && is_label(x))) break;
      const Insn in = at(x);
      const bool last = !quiet(in);
      if (last && !calls_after_step(in)) break;
      if (x != a && delay_slots_.count(x) && !at(x - 4).has_delay_slot()) break;
      if (delay_slots_.count(x) && in.has_delay_slot()) break;  // a transfer in a delay slot
      ++n;
      if (last || delay_slots_.count(x)) break;  // the run ends with the call or the transfer's slot
      if (in.has_delay_slot() && !in_body(x + 4)) break;
      if (n == kMaxRun && !in.has_delay_slot()) break;
    }
    if (n < 2) continue;
    runs_[a] = n;
    for (uint32_t k = 1; k < n; ++k) in_run_.insert(a + 4 * k);
  }
}

// The known-cached set keeps up to 64 cached fetch words, leaving out words
// whose cache line shares its slot with another line of the function (a
// refill of one ends the other). Copies of an alias body sit alike in the
// lines, so the first copy's addresses tell for all.
void FunctionEmitter::assign_site_bits() {
  std::map<uint32_t, std::set<uint32_t>> lines_by_slot;
  std::vector<uint32_t> sites;
  for (uint32_t a : f_.body) {
    if (uncached(a) || !fetch_site(a)) continue;
    sites.push_back(a);
    lines_by_slot[(a >> 4) & 255u].insert((a & 0x1FFFFFFFu) >> 4);
  }
  ic_ = !sites.empty();
  unsigned next = 0;
  for (uint32_t a : sites) {
    if (next == 64) break;
    if (lines_by_slot[(a >> 4) & 255u].size() == 1) site_bit_[a] = 1ull << next++;
  }
}

uint32_t FunctionEmitter::block_length(uint32_t a) const {
  uint32_t n = 0;
  for (uint32_t x = a; in_body(x); x += 4) {
    if (x != a && is_label(x)) break;
    ++n;
    const Insn in = at(x);
    if (in.has_delay_slot()) return n + (in_body(x + 4) ? 1 : 0);
    if (in.flow != Flow::None) break;
  }
  return n;
}

// Host instructions (tuned on the CPU benchmark): the memo's own look-up and
// apply, and what it saves per plain load, per closed-form run and per single
// step.
constexpr unsigned kMemoCost = 36, kMemoLoadWork = 22, kMemoRunWork = 14, kMemoStepWork = 8;

// Blocks worth memoising their cycle charges: every instruction one whose
// usual path charges nothing but its steps and plain RAM loads (ALU
// operations, loads and stores of bytes, halves and words, transfers), every
// fetch kept in the known-cached set, no pending load handed to the next
// block, and more model work than the memo's own.
void FunctionEmitter::find_memo_blocks() {
  auto memo_op = [](const Insn &in) {
    switch (in.op) {
      case Op::SLL: case Op::SRL: case Op::SRA: case Op::SLLV: case Op::SRLV: case Op::SRAV:
      case Op::ADDU: case Op::SUBU: case Op::AND: case Op::OR: case Op::XOR: case Op::NOR:
      case Op::SLT: case Op::SLTU: case Op::ADDIU: case Op::SLTI: case Op::SLTIU: case Op::ANDI:
      case Op::ORI: case Op::XORI: case Op::LUI: case Op::ADD: case Op::ADDI: case Op::SUB:
      case Op::MTHI: case Op::MTLO:
      case Op::LB: case Op::LBU: case Op::LH: case Op::LHU: case Op::LW:
      case Op::SB: case Op::SH: case Op::SW:
      case Op::BEQ: case Op::BNE: case Op::BLEZ: case Op::BGTZ: case Op::BLTZ: case Op::BGEZ:
      case Op::BLTZAL: case Op::BGEZAL: case Op::J: case Op::JAL: case Op::JR: case Op::JALR:
        return true;
      default:
        return false;
    }
  };
  if (!ic_ || shard_) return;  // a shard's return commits the batch inside its block
  for (uint32_t a : f_.body) {
    if (a != f_.entry && !f_.labels.count(a)) continue;
    const uint32_t n = block_length(a);
    if (n == 0) continue;
    uint64_t sites = 0;
    unsigned work = 0;  // rough host instructions of the model the memo saves
    bool ok = true;
    for (uint32_t k = 0; k < n && ok; ++k) {
      const uint32_t x = a + 4 * k;
      const Insn in = at(x);
      ok = memo_op(in) && !(k && delay_slots_.count(x) && in.has_delay_slot());
      if (fetch_site(x)) {
        auto b = site_bit_.find(x);
        if (b == site_bit_.end() || uncached(x)) ok = false;
        else sites |= b->second;
      }
      const bool load = in.op == Op::LB || in.op == Op::LBU || in.op == Op::LH || in.op == Op::LHU || in.op == Op::LW;
      work += load ? kMemoLoadWork : runs_.count(x) ? kMemoRunWork : in_run_.count(x) ? 0 : kMemoStepWork;
    }
    const Insn last = at(a + 4 * (n - 1));
    if (!last.has_delay_slot() && load_needs_delay(last)) ok = false;
    if (last.has_delay_slot() && in_body(last.addr + 4)) ok = false;  // the slot is a block of its own
    if (!ok || work < kMemoCost) continue;
    memo_len_[a] = n;
    memo_sites_[a] = sites;
    for (uint32_t k = 0; k < n; ++k) memo_head_[a + 4 * k] = a;
    const Insn br = at(a + 4 * (n - (last.has_delay_slot() ? 1 : 2)));
    if (br.flow == Flow::Branch && !br.link && br.branch_target() == a) memo_loop_.insert(a);
  }
}

// A control transfer with its delay slot.
std::string FunctionEmitter::transfer(const Insn &br, const Pending &pend, uint32_t next_emitted) {
  const uint32_t A = br.addr, D = A + 4, N = A + 8;
  std::string c = probe(A) + prologue(br) + memo_open(A);
  c += step(br) + "  {\n";
  const std::string S = R(br.rs), T = R(br.rt);
  std::string cond;
  switch (br.op) {
    case Op::BEQ:
      cond = br.rs == br.rt ? "1" : fmt("%s == %s", S.c_str(), T.c_str());
      break;
    case Op::BNE:
      cond = fmt("%s != %s", S.c_str(), T.c_str());
      break;
    case Op::BLEZ:
      cond = fmt("(s32)%s <= 0", S.c_str());
      break;
    case Op::BGTZ:
      cond = fmt("(s32)%s > 0", S.c_str());
      break;
    case Op::BLTZ:
    case Op::BLTZAL:
      cond = fmt("(s32)%s < 0", S.c_str());
      break;
    case Op::BGEZ:
    case Op::BGEZAL:
      cond = br.rs == 0 ? "1" : fmt("(s32)%s >= 0", S.c_str());
      break;
    default:
      break;
  }
  if (br.flow == Flow::Branch && ws_site(A)) cond = ws_call("psx_ws_site_branch", br, S + ", " + cond);
  if (br.flow == Flow::Branch) c += fmt("  const int take = %s;\n", cond.c_str());
  if (br.flow == Flow::JumpReg) c += fmt("  const u32 target = %s;\n", S.c_str());
  uint32_t link_writes = 0;
  if (br.link) {
    const unsigned lr = br.op == Op::JALR ? br.rd : 31;
    if (lr) {
      c += fmt("  ctx->gpr[%u] = %s;\n", lr, pc(N).c_str());
      link_writes = 1u << lr;
    }
  }
  c += commit(pend, link_writes);
  if (in_body(D)) {
    const Insn ds = at(D);
    if (ds.has_delay_slot() || ds.flow == Flow::Trap || ds.flow == Flow::Invalid) {
      // A transfer or trap in a delay slot is left out; only its issue is charged.
      c += probe(D) + prologue(ds) + step(ds);
    } else {
      c += probe(D) + prologue(ds) + op_code(ds, "", true);
    }
  }
  // The recorded call returns: its cycles are committed before the shard takes them.
  if (shard_ && br.op == Op::JR && br.rs == 31)
    c += "  if (PSX_UNLIKELY(g_ds.recording)) { psx_cyc_batch_flush(); psx_datashard_ret(ctx); }\n";
  c += memo_close(A) + "  psx_cyc_block_edge();\n";
  switch (br.op) {
    case Op::J:
      c += "  " + irq_check(hex(br.jump_target())) + "\n  " + goto_or_leave(br.jump_target(), true) + "\n";
      break;
    case Op::JAL:
      c += "  " + irq_check(hex(br.jump_target())) + "\n  " + leave_to(br.jump_target(), true) + "\n";
      break;
    case Op::JR:
    case Op::JALR:
      c += "  " + irq_check("target") + "\n";
      if (br.op == Op::JR && br.rs != 31 && !f_.jump_table.empty()) {
        c += copies_ ? "  switch (target - entry) {\n" : "  switch (target) {\n";
        for (uint32_t t : f_.jump_table)
          c += fmt("    case %s: ", copies_ ? fmt("0x%Xu", t - f_.entry).c_str() : hex(t).c_str()) + go(t) + "\n";
        c += "    default: break;\n  }\n";
      }
      c += "  ctx->pc = target; " + leave() + "\n";
      break;
    default: {
      const uint32_t t = br.branch_target();
      const bool call = br.op == Op::BLTZAL || br.op == Op::BGEZAL;
      const std::string poll =
          poll_loop(br, t) ? fmt("psx_poll_skip_note(ctx, %s, %s); ", pc(A).c_str(), pc(t).c_str()) : "";
      c += "  if (take) { " + poll + irq_check(pc(t)) + " " + (call ? "" : memo_back_edge(A, t)) +
           (call ? leave_to(t) : goto_or_leave(t)) + " }\n";
      if (!br.is_unconditional()) {
        c += "  " + irq_check(pc(N)) + "\n";
        c += continue_at(N, next_emitted);
      }
      break;
    }
  }
  return c + "  }\n";
}

// Code for the instruction at a (with its delay slot when it is a transfer).
std::string FunctionEmitter::emit_at(uint32_t a, const Pending &pend, uint32_t next_emitted, Pending *out) {
  const Insn in = at(a);
  *out = Pending{};
  if (in.has_delay_slot()) return transfer(in, pend, next_emitted);
  std::string c = probe(a) + prologue(in) + memo_open(a);
  std::string dest;
  if (load_needs_delay(in)) {
    const int v = (a >> 2) & 1;
    ldv_used_[v] = true;
    out->reg = in.rt;
    out->var = fmt("ldv%d", v);
    dest = out->var;
  }
  if (pend.reg && (in.flow == Flow::Trap || in.flow == Flow::Invalid)) c += commit(pend, 0);
  c += op_code(in, dest, false);
  if (in.flow != Flow::Trap && in.flow != Flow::Invalid) c += commit(pend, in.writes);
  if (memo_last(a)) c += memo_close(a);
  if (in.flow == Flow::Invalid || in.op == Op::BREAK) return c;
  if (out->reg && !in_body(a + 4)) {
    c += commit(*out, 0);
    *out = Pending{};
  }
  if (!out->reg) c += continue_at(a + 4, next_emitted);
  return c;
}

EmittedFunction FunctionEmitter::run() {
  EmittedFunction ef;
  const std::string name = function_name(cfg_, f_);
  if (f_.stub) {
    const uint32_t n = s_.name_of(f_.entry);
    ef.code = fmt("void %s(CPUState *ctx) { psx_unknown_dispatch(ctx, %s, %s); }\n\n", name.c_str(), hex(n).c_str(),
                  hex(n & 0x1FFFFFFFu).c_str());
    return ef;
  }
  for (uint32_t a : f_.body) {
    if (delay_slots_.count(a)) continue;
    if (at(a).has_delay_slot()) delay_slots_.insert(a + 4);
  }
  // A load whose next instruction is also reached from elsewhere gets a private
  // copy of that instruction; the copy continues at a goto-only label.
  for (uint32_t a : f_.body) {
    const Insn in = at(a);
    if (!load_needs_delay(in) || !is_label(a + 4)) continue;
    const Insn nx = at(a + 4);
    if (!nx.has_delay_slot() && in_body(a + 8)) local_labels_.insert(a + 8);
  }
  find_runs();
  assign_site_bits();
  for (uint32_t a : f_.body) {
    const Op op = at(a).op;
    const bool plain_load = op == Op::LB || op == Op::LBU || op == Op::LH || op == Op::LHU || op == Op::LW;
    if (plain_load && !delay_slots_.count(a) && runs_.count(a + 4) && loaded_before(a + 4) >= 0)
      plain_loads_.insert(a);
  }
  find_memo_blocks();
  // Emission order: every body address except delay slots that nothing else enters.
  std::vector<uint32_t> order;
  for (uint32_t a : f_.body)
    if (!delay_slots_.count(a) || is_label(a)) order.push_back(a);
  std::vector<std::string> chunks(order.size());
  Pending pend;
  for (size_t i = 0; i < order.size(); ++i) {
    const uint32_t a = order[i];
    const uint32_t next = i + 1 < order.size() ? order[i + 1] : 0;
    Pending incoming;
    if (pend.reg && a == order[i - 1] + 4) {
      incoming = pend;
    } else if (pend.reg) {
      chunks[i - 1] += commit(pend, 0) + continue_at(order[i - 1] + 4, 0);
    }
    if (is_label(a) && incoming.reg) {
      // The fall-through path runs a copy of this instruction with the pending value.
      Pending dup;
      plain_ = true;
      std::string copy = emit_at(a, incoming, 0, &dup);
      plain_ = false;
      if (dup.reg) copy += commit(dup, 0) + continue_at(a + 4, 0);
      chunks[i - 1] += copy;
      incoming = Pending{};
    }
    std::string c;
    // Resumed here after a machine state was loaded while a handler ran.
    if (p_.listing.restore_returns.count(a) && f_.labels.count(a))
      c += "  if (PSX_UNLIKELY(g_psx_irq_front.slow)) psx_restore_state_escape();\n";
    if (a == f_.entry || f_.labels.count(a)) {
      if (!cfg_.bios)
        c += fmt(ic_ ? "  if (PSX_UNLIKELY(g_psx_dispatch.precise_slice) && psx_slice_block_known(ctx, %s, %uu, &ic)) "
                     : "  if (PSX_UNLIKELY(g_psx_dispatch.precise_slice) && psx_slice_block_impl(ctx, %s, %uu, 0u)) ",
                 pc(a).c_str(), block_length(a)) +
             leave() + "\n";
    }
    c += emit_at(a, incoming, next, &pend);
    chunks[i] = c;
  }
  std::string body;
  for (size_t i = 0; i < order.size(); ++i) {
    if (used_.count(order[i]) || f_.labels.count(order[i])) body += fmt("L_%08X:;\n", order[i]);
    body += chunks[i];
  }
  for (uint32_t a : used_) {
    auto h = memo_head_.find(a);
    if (h != memo_head_.end() && h->second != a)
      throw std::runtime_error(fmt("recompiler: a jump enters the memo block at 0x%08X midway (0x%08X)", h->second, a));
  }
  std::string head;
  if (copies_) {
    head = fmt("static void psx_alias_body_%08X(CPUState *ctx, u32 entry) {\n  if (", f_.entry);
    for (size_t i = 0; i < copies_->size(); ++i)
      head += fmt("%sentry != %s", i ? " && " : "", hex((*copies_)[i]).c_str());
    head += ") return;\n";
  } else {
    head = fmt("void %s(CPUState *ctx) {\n", name.c_str());
  }
  if (ldv_used_[0]) head += "  u32 ldv0 = 0u;\n";
  if (ldv_used_[1]) head += "  u32 ldv1 = 0u;\n";
  if (ldp_) head += "  int ldp = 0;\n";
  if (ic_) head += "  u64 ic = 0u;\n";
  if (!memo_len_.empty()) {
    head += "  u32 cm = 0u;\n  const PsxCycMemoEntry *cmh = 0;\n  PsxCycMemoRec cmr = {{0}, 0u};\n";
    for (const auto &[a, n] : memo_len_) head += fmt("  static PsxCycMemo cm_%08X = PSX_CYC_MEMO_INIT;\n", a);
  }
  head += "  psx_cyc_bb_defer_begin();\n";
  if (!f_.labels.empty()) {
    head += fmt("  if (ctx->pc != 0u) {\n    const u32 resume = ctx->pc;\n    ctx->pc = 0u;\n    switch (resume%s) {\n",
                copies_ ? " - entry" : "");
    for (uint32_t l : f_.labels)
      head += fmt("      case %s: goto L_%08X;\n",
                  copies_ ? fmt("0x%Xu", l - f_.entry).c_str() : hex(s_.label_of(l)).c_str(), l);
    head += cfg_.overlay ? "      default: psx_ovl_bad_entry(ctx, resume); goto L_exit;\n    }\n  }\n"
                         : "      default: break;\n    }\n  }\n";
    exit_used_ = exit_used_ || cfg_.overlay;
  } else if (cfg_.overlay) {
    head += "  if (ctx->pc != 0u) { psx_ovl_bad_entry(ctx, ctx->pc); goto L_exit; }\n";
    exit_used_ = true;
  } else {
    head += "  ctx->pc = 0u;\n";
  }
  head += fmt("  g_psx_dispatch.last_fn_entry = %s;\n", copies_ ? "entry" : hex(f_.entry).c_str());
  if (shard_) {
    exit_used_ = true;
    head +=
        fmt("  if (PSX_UNLIKELY(g_ds.enabled)) {\n    psx_cyc_batch_flush();\n"
            "    if (psx_datashard_enter(ctx, %s)) goto L_exit;\n  }\n",
            hex(f_.entry).c_str());
  }
  ef.code = head + body;
  if (exit_used_) ef.code += "L_exit:\n";
  ef.code += "  psx_cyc_bb_defer_end();\n}\n\n";
  ef.callees = callees_;
  ef.asks_ws_sites = asks_ws_sites_;
  return ef;
}

}  // namespace

std::string function_name(const UnitConfig &cfg, const Function &f) {
  const uint32_t n = f.space->name_of(f.entry);
  return cfg.bios ? fmt("%s_func_%08X", cfg.unit.c_str(), n) : fmt("func_%08X", n);
}

std::string continuation_name(const UnitConfig &cfg, const Function &f, uint32_t label_addr) {
  return function_name(cfg, f) + fmt("_cont_%08X", f.space->label_of(label_addr));
}

EmittedFunction emit_function(const UnitConfig &cfg, const Program &p, const Discovery &d, const Function &f) {
  return FunctionEmitter(cfg, p, d, f).run();
}

EmittedFunction emit_alias_group(const UnitConfig &cfg, const Program &p, const Discovery &d, const Function &first,
                                 const std::vector<uint32_t> &copies) {
  EmittedFunction ef = FunctionEmitter(cfg, p, d, first, &copies).run();
  for (uint32_t e : copies) {
    const std::string n = function_name(cfg, d.functions.at(e));
    ef.code +=
        fmt("void %s(CPUState *ctx) { psx_alias_body_%08X(ctx, %s); }\n", n.c_str(), first.entry, hex(e).c_str());
    ef.callees.insert(n);
  }
  ef.code += "\n";
  return ef;
}

// Copies of one function's code that can share a body: same words, one
// contiguous range, same label and pointer-target offsets, no fall-through
// into a neighbour and no absolute jump inside the body, and the same place
// in the instruction cache's lines and segment (the body's fetches are those
// of the first copy).
std::vector<std::vector<uint32_t>> alias_groups(const Discovery &d, const std::set<uint32_t> &keep_apart) {
  std::map<std::vector<uint32_t>, std::vector<uint32_t>> by_shape;
  for (const auto &[e, f] : d.functions) {
    if (f.stub || f.fallthrough || f.ranges.size() != 1 || f.body.size() < 2 || keep_apart.count(e)) continue;
    std::vector<uint32_t> key;
    bool ok = true;
    for (uint32_t a : f.body) {
      const Insn in = decode(f.space->word_at(a), a);
      if (in.op == Op::J && f.body.count(in.jump_target())) ok = false;
      key.push_back(in.word);
    }
    if (!ok) continue;
    key.push_back(0xFFFFFFFFu);
    key.push_back((e & 15u) | (e & 0xE0000000u));
    for (uint32_t l : f.labels) key.push_back(l - e);
    key.push_back(0xFFFFFFFFu);
    for (uint32_t l : f.jump_table) key.push_back(l - e);
    by_shape[key].push_back(e);
  }
  std::vector<std::vector<uint32_t>> out;
  for (auto &[k, v] : by_shape)
    if (v.size() > 1) out.push_back(v);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace recomp
