/*
 * Finds functions by walking code from known entries and repeating until the set of entries stops
 * growing. Walker carries the state: a pass rebuilds the functions from the current entries, and
 * the targets it meets become entries for the next pass. discover seeds it with roots and listing
 * entries, then feeds it addresses that look like code pointers, which either become cases of a
 * function with a computed jump or start functions of their own. Once the bodies are final, finish
 * derives labels and address ranges from them, so it must run last.
 */
#include "recomp_discover.h"

#include <algorithm>

#include "mips_insn.h"

namespace recomp {

namespace {

// entries only grows, while funcs and ext_targets are rebuilt by each walk_all pass. Each entry
// must lie in a code space, because walk dereferences the space without a check; the places that
// insert one test space_of first.
struct Walker {
  const Program &p;
  std::set<uint32_t> entries;
  std::set<uint32_t> ext_targets;  // targets reached from outside the function that holds them
  std::map<uint32_t, Function> funcs;
  std::set<uint32_t> code_pointers;  // pointer targets known so far (jump tables, handlers)

  // The end marker for the last entry is the highest address, so that function is bounded only by
  // its code space.
  uint32_t next_entry(uint32_t e) const {
    auto it = entries.upper_bound(e);
    return it == entries.end() ? 0xFFFFFFFFu : *it;
  }

  Insn at(const CodeSpace &s, uint32_t a) const { return decode(s.word_at(a), a); }

  // Recursive descent from the entry, staying below the next entry.
  Function walk(uint32_t entry, std::set<uint32_t> &new_entries) {
    Function f;
    f.entry = entry;
    f.space = p.space_of(entry);
    const CodeSpace &s = *f.space;
    // A stub keeps an empty body, yet its entry still bounds the function before it.
    if (at(s, entry).flow == Flow::Invalid) {
      f.stub = true;
      return f;
    }
    const uint32_t limit = next_entry(entry);
    std::vector<uint32_t> work{entry};
    auto in_range = [&](uint32_t t) { return t >= entry && t < limit && p.space_of(t) == f.space; };
    // Sorts a target: outside the image or already an entry, nothing to do; a call starts a new
    // function; within this function's range it joins the body; otherwise walk_all decides once
    // all bodies are known.
    auto target = [&](uint32_t t, bool call) {
      if (!p.space_of(t)) return;
      if (entries.count(t)) return;
      if (call) {
        new_entries.insert(t);
      } else if (in_range(t)) {
        work.push_back(t);
      } else {
        ext_targets.insert(t);
      }
    };
    bool computed_jump = false;
    // Remembers cases already queued. One rejected by the bounds check never enters the body and
    // would otherwise be queued again without end.
    std::set<uint32_t> cases;
    for (;;) {
      while (!work.empty()) {
        uint32_t a = work.back();
        work.pop_back();
        for (;;) {
          // A path ends at the edge of the space, at an incomplete last word, or where the body
          // already holds the address.
          if (!s.contains(a) || a - s.exec_base + 4 > s.bytes.size() || f.body.count(a)) break;
          if (a != entry && entries.count(a)) {
            f.fallthrough = a;
            break;
          }
          const Insn in = at(s, a);
          // Inserted before the validity test, so an undecodable word that ends a path is still
          // part of the body.
          f.body.insert(a);
          if (in.flow == Flow::Invalid) break;
          if (in.flow == Flow::Trap) {
            // BREAK ends the path, while SYSCALL is expected to return to the next word. Neither
            // has a delay slot.
            if (in.op == Op::BREAK) break;
            a += 4;
            continue;
          }
          if (!in.has_delay_slot()) {
            a += 4;
            continue;
          }
          // The slot is added here because the walk steps over it by 8. It is not checked against
          // entries, so it may also be the start of another function.
          if (s.contains(a + 4) && a + 4 - s.exec_base + 4 <= s.bytes.size()) f.body.insert(a + 4);
          if (in.flow == Flow::Branch) {
            target(in.branch_target(), in.link);
          } else if (in.op == Op::JAL) {
            target(in.jump_target(), true);
          } else if (in.op == Op::J) {
            const uint32_t t = in.jump_target();
            if (p.space_of(t) && !entries.count(t)) {
              if (in_range(t))
                work.push_back(t);
              else
                new_entries.insert(t);  // tail call of a function not seen yet
            }
          }
          // JR through r31 is taken as a return; through any other register it may be a switch.
          if (in.op == Op::JR && in.rs != 31) computed_jump = true;
          if (in.is_unconditional()) break;
          a += 8;
        }
      }
      // A computed jump (a switch's jump table) reaches the code pointers that
      // lie between this entry and the next: they are this function's cases.
      if (computed_jump)
        for (auto it = code_pointers.lower_bound(entry); it != code_pointers.end() && *it < limit; ++it)
          if (!f.body.count(*it) && p.space_of(*it) == f.space && cases.insert(*it).second) work.push_back(*it);
      if (work.empty()) break;
    }
    return f;
  }

  // Starts over each time because a new entry can cut short a function walked earlier. New entries
  // are held in found until the pass ends, so that all functions in it are bounded by the same
  // set.
  bool walk_all() {
    std::set<uint32_t> found;
    funcs.clear();
    ext_targets.clear();
    for (uint32_t e : entries) funcs.emplace(e, walk(e, found));
    bool changed = false;
    for (uint32_t e : found) changed |= entries.insert(e).second;
    // A target inside some body needs no function of its own; finish makes it a label there.
    for (uint32_t t : ext_targets)
      if (!owner(t)) changed |= entries.insert(t).second;
    return changed;
  }

  // Bodies never reach below their entry, so only entries at or below the address matter. The
  // nearest one may not hold it: stepping from a branch to a + 8 can pass over an entry in the
  // delay slot. The search gives up after testing a function more than 1 MiB below.
  const Function *owner(uint32_t a) const {
    auto it = funcs.upper_bound(a);
    while (it != funcs.begin()) {
      --it;
      if (it->second.body.count(a)) return &it->second;
      if (a - it->first > 0x100000u) break;
    }
    return nullptr;
  }

  // The pass that reports no change leaves funcs in step with entries, which callers rely on.
  void settle() {
    for (int guard = 0; guard < 10000 && walk_all(); ++guard) {
    }
  }

  // Code pointers: LUI/ADDIU or LUI/ORI pairs inside function bodies and data
  // words anywhere in the image that point at aligned code.
  std::set<uint32_t> pointer_candidates() const {
    std::set<uint32_t> out;
    auto consider = [&](uint32_t v) {
      if ((v & 3) == 0 && p.space_of(v)) out.insert(v);
    };
    for (const auto &s : p.spaces)
      for (uint32_t o = 0; o + 4 <= s.bytes.size(); o += 4) consider(s.word_at(s.exec_base + o));
    if (p.is_rom) {
      for (size_t o = 0; o + 4 <= p.file.size(); o += 4)
        consider(uint32_t(p.file[o]) | uint32_t(p.file[o + 1]) << 8 | uint32_t(p.file[o + 2]) << 16 |
                 uint32_t(p.file[o + 3]) << 24);
    }
    for (const auto &[e, f] : funcs) {
      if (f.stub) continue;
      for (uint32_t a : f.body) {
        const Insn lui = at(*f.space, a);
        if (lui.op != Op::LUI || lui.rt == 0) continue;
        uint32_t b = a + 4;
        // Looks at up to eight words after the LUI in address order, not along branches, and stops
        // where the body has a gap.
        for (int k = 0; k < 8 && f.body.count(b); ++k, b += 4) {
          const Insn in = at(*f.space, b);
          if ((in.op == Op::ADDIU || in.op == Op::ORI) && in.rs == lui.rt) {
            const uint32_t hi = uint32_t(lui.imm) << 16;
            // ADDIU sign-extends its half and ORI does not: after LUI 0x8002, an immediate of
            // 0xFFF0 gives 0x8001FFF0 with ADDIU and 0x8002FFF0 with ORI.
            consider(in.op == Op::ADDIU ? hi + uint32_t(in.simm()) : hi | in.imm);
          }
          // Tested after the pair check, so an ADDIU that overwrites its own base still counts.
          if (in.writes & (1u << lui.rt)) break;
        }
      }
    }
    return out;
  }

  // A pointer target that lies in no function starts one only when it looks like code.
  bool plausible_code(uint32_t a) const {
    const CodeSpace *s = p.space_of(a);
    // Four decodable words are enough, or fewer if an unconditional transfer comes first, as in a
    // short function that returns at once.
    for (int k = 0; k < 4; ++k, a += 4) {
      if (!s->contains(a) || a - s->exec_base + 4 > s->bytes.size()) return false;
      const Insn in = at(*s, a);
      if (in.flow == Flow::Invalid) return false;
      if (in.is_unconditional()) return true;
    }
    return true;
  }
};

void finish(Function &f, const Program &p, const std::set<uint32_t> &ext, const std::set<uint32_t> &ptrs) {
  if (f.stub) return;
  const CodeSpace &s = *f.space;
  // Addresses come in ascending order, so a branch is seen before its slot. An instruction in a
  // slot adds no labels of its own.
  std::set<uint32_t> delay_slots;
  for (uint32_t a : f.body) {
    const Insn in = decode(s.word_at(a), a);
    if (delay_slots.count(a)) continue;
    if (in.has_delay_slot()) delay_slots.insert(a + 4);
    auto add = [&](uint32_t t) {
      if (t != f.entry && f.body.count(t)) f.labels.insert(t);
    };
    if (in.flow == Flow::Branch) {
      add(in.branch_target());
      // Both outcomes of a branch get a label; for a linking branch this is also the return
      // address.
      add(a + 8);
    } else if (in.op == Op::J) {
      add(in.jump_target());
    } else if (in.op == Op::JAL || in.op == Op::JALR) {
      add(a + 8);
    } else if (in.op == Op::SYSCALL || (in.op == Op::MTC0 && (in.rd == 12 || in.rd == 13))) {
      // A system call, or a write to COP0 register 12 (Status) or 13 (Cause) that lets an
      // interrupt in, can leave the function here, so the next word must be resumable.
      add(a + 4);
    }
  }
  for (uint32_t t : ext)
    if (t != f.entry && f.body.count(t)) f.labels.insert(t);
  for (uint32_t t : ptrs)
    if (t != f.entry && f.body.count(t)) {
      f.labels.insert(t);
      f.jump_table.insert(t);
    }
  for (uint32_t t : p.listing.restore_returns)
    if (t != f.entry && f.body.count(t)) f.labels.insert(t);
  // Joins addresses 4 apart into half-open runs: 0x100, 0x104, 0x10C become [0x100, 0x108) and
  // [0x10C, 0x110).
  uint32_t start = 0, prev = 0;
  bool open = false;
  for (uint32_t a : f.body) {
    if (open && a == prev + 4) {
      prev = a;
      continue;
    }
    if (open) f.ranges.emplace_back(start, prev + 4);
    start = prev = a;
    open = true;
  }
  if (open) f.ranges.emplace_back(start, prev + 4);
}

}  // namespace

const Function *Discovery::owner_of(uint32_t addr) const {
  auto it = functions.upper_bound(addr);
  while (it != functions.begin()) {
    --it;
    if (it->second.body.count(addr)) return &it->second;
    if (addr - it->first > 0x100000u) break;
  }
  return nullptr;
}

Discovery discover(const Program &p) {
  Walker w{p, {}, {}, {}, {}};
  for (uint32_t r : p.roots)
    if (p.space_of(r)) w.entries.insert(r);
  for (uint32_t e : p.listing.entries)
    if (p.space_of(e)) w.entries.insert(e);
  w.settle();
  std::set<uint32_t> ptrs;
  // Each round collects pointers again, since functions found in the last one may hold new LUI
  // pairs. Unclaimed targets become entries only after settle has let computed jumps take theirs.
  for (int round = 0; round < 4; ++round) {
    bool added = false;
    ptrs = w.pointer_candidates();
    // Functions with computed jumps first take the pointer targets in their range.
    w.code_pointers = ptrs;
    w.settle();
    for (uint32_t c : ptrs)
      if (!w.entries.count(c) && !w.owner(c) && w.plausible_code(c)) added |= w.entries.insert(c).second;
    if (!added) break;
    w.settle();
  }
  // Targets reached from other functions, recomputed against the final bodies.
  std::set<uint32_t> ext = w.ext_targets;
  for (const auto &[e, f] : w.funcs) {
    if (f.stub) continue;
    for (uint32_t a : f.body) {
      const Insn in = decode(f.space->word_at(a), a);
      uint32_t t = 0;
      if (in.flow == Flow::Branch) t = in.branch_target();
      else if (in.flow == Flow::Jump) t = in.jump_target();
      else continue;
      // Targets no body holds may enter ext too; finish drops them by testing membership.
      if (!f.body.count(t) && !w.entries.count(t)) ext.insert(t);
    }
  }
  Discovery d;
  d.functions = std::move(w.funcs);
  for (auto &[e, f] : d.functions) finish(f, p, ext, ptrs);
  return d;
}

}  // namespace recomp
