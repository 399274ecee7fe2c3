// A BIOS backend whose "generated code" is a handful of test functions keyed
// by guest address; its dispatcher follows pc until it is 0.
#pragma once
#include <string>
#include <vector>

#include "core/fntrace.h"
#include "core/psx_bios_backend.h"
#include "core/psx_generated.h"
#include "core/traps.h"

namespace fake {

struct Fn {
  u32 addr;
  void (*fn)(CPUState *);
};

// An inline function's local static is one object across the program, so a test and dispatch see
// the same list.
inline std::vector<Fn> &fns() {
  static std::vector<Fn> v;
  return v;
}

inline std::string &trace() {
  static std::string t;
  return t;
}

inline void note(const char *what) {
  if (!trace().empty()) trace() += ' ';
  trace() += what;
}

inline void dispatch(CPUState *ctx, u32 t) {
  g_psx_dispatch.depth++;
  for (;;) {
    fntrace_record(ctx, t);
    // Cleared before the call, so a function that leaves pc alone ends the dispatch; one that sets
    // it is followed by another lookup.
    ctx->pc = 0;
    const u32 phys = t & 0x1FFFFFFFu;
    void (*f)(CPUState *) = nullptr;
    // Both sides are folded to physical addresses, so 0x80000500 and 0xA0000500 match 0x500. With
    // duplicates the last entry wins.
    for (const Fn &e : fns())
      if ((e.addr & 0x1FFFFFFFu) == phys) f = e.fn;
    if (f)
      f(ctx);
    else
      psx_unknown_dispatch(ctx, t, phys);
    psx_rfe_escape_check(ctx);
    if (!ctx->pc) break;
    t = ctx->pc;
  }
  g_psx_dispatch.depth--;
}

inline void dispatch_call(CPUState *ctx, u32 t, u32) {
  dispatch(ctx, t);
}

inline const PsxBiosBackend *backend() {
  static const PsxBiosImage image = {0x500, 0x1000, 0, 0, 0, 0x80000, 0xFA4EFA4E, 0, "", "FAKE", 1};
  static const PsxBiosBackend b = {&image, dispatch, dispatch_call, nullptr, 0, nullptr, 0};
  return &b;
}

}  // namespace fake
