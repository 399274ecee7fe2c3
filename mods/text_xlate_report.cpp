// Captured messages and the translation report of the debug server.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "machine/machine.h"
#include "mods/mod_runtime_hooks.h"
#include "mods/text_xlate.h"
#include "mods/text_xlate_sjis.h"
#include "mods/text_xlate_state.h"

using namespace text_xlate;

namespace {

// Appends to a fixed buffer, keeping a terminating zero; the length never
// passes size - 1.
struct Out {
  char *buf;
  int size;
  int len = 0;
  // vsnprintf returns the length it wanted, not what it wrote. With size 10 and len 4, a result of
  // 5 moves len to 9, and a result of 8 was cut, so len is set to 9 as well. Once full, later
  // calls do nothing.
  void put(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (len >= size - 1) return;
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf + len, size_t(size - len), fmt, ap);
    va_end(ap);
    if (n > 0) len = n < size - len ? len + n : size - 1;
  }
};

const char *yes_no(bool v) { return v ? "true" : "false"; }

// The helpers from here to captures walk the shared lists and need g_mtx held by the caller.
void stats(Out &o) {
  size_t glyph_patched = 0, inplace_patched = 0;
  unsigned long long vram_applied = 0;
  for (const GlyphLabel &g : g_glyph_labels) glyph_patched += g.patched;
  for (const MsgInplace &m : g_msg_inplace) inplace_patched += m.patched;
  for (const VramPatch &p : g_vram_patches) vram_applied += p.applied;
  o.put("{\"lang\":\"%s\",\"apply\":%s,\"capture\":%s,\"table_entries\":%zu,\"distinct_captured\":%zu,"
        "\"calls\":%llu,\"hits\":%llu,\"glyph_labels\":%zu,\"glyph_patched\":%zu,\"glyph_pending\":%d,"
        "\"vram_patches\":%zu,\"vram_applied\":%llu,\"msg_inplace\":%zu,\"msg_inplace_patched\":%zu,"
        "\"msg_inplace_pending\":%d}",
        g_lang.c_str(), yes_no(g_apply_armed), yes_no(g_capture_on), g_table.size(), g_inv.size(),
        (unsigned long long)g_calls.load(), (unsigned long long)g_hits.load(), g_glyph_labels.size(), glyph_patched,
        g_glyph_pending, g_vram_patches.size(), vram_applied, g_msg_inplace.size(), inplace_patched,
        g_msg_inplace_pending);
}

void vpatch(Out &o) {
  // This report also acts: while translation is armed it tries every patch against the present
  // VRAM, ignoring the rectangle, and counts those whose source pixels matched.
  const int now = g_apply_armed ? vram_patches_apply_locked(0, 0, 0, 0, true) : 0;
  o.put("{\"applied_now\":%d,\"patches\":[", now);
  bool first = true;
  for (const VramPatch &p : g_vram_patches) {
    // Stopping early leaves room for one more element and the closing brackets, so a long list is
    // shortened between elements.
    if (o.len >= o.size - 159) break;
    o.put("%s{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"applied\":%llu}", first ? "" : ",", p.x, p.y, p.w, p.h,
          (unsigned long long)p.applied);
    first = false;
  }
  o.put("]}");
}

void glyphs(Out &o) {
  o.put("[");
  bool first = true;
  for (const GlyphLabel &g : g_glyph_labels) {
    // Keeps 255 bytes free for the label text and the closing bracket: with size 1000 no label
    // starts once len has reached 745. Below 257 bytes no label is listed.
    if (o.size < 257 || o.len >= o.size - 255) break;
    o.put("%s{\"addr\":\"%08x\",\"width\":%u,\"patched\":%s,\"en\":\"%s\"}", first ? "" : ",", g.addr, g.width,
          yes_no(g.patched), g.text.c_str());
    first = false;
  }
  o.put("]");
}

void captures(Out &o, bool todo_only) {
  o.put("[");
  bool first = true;
  for (const auto &[hash, r] : g_inv) {
    if (todo_only && r.in_table) continue;
    // The margin covers the fixed fields plus the hex of a capture, at most 96 bytes or 192
    // digits.
    if (o.len >= o.size - 511) break;
    o.put("%s{\"hash\":\"%016llx\",\"addr\":\"%08x\",\"pc\":\"%08x\",\"ra\":\"%08x\",\"len\":%u,\"count\":%llu,"
          "\"term\":\"%s\",\"xl\":%s,\"hex\":\"",
          first ? "" : ",", (unsigned long long)hash, r.addr, r.pc, r.ra, unsigned(r.len),
          (unsigned long long)r.count, r.term == 2 ? "ffff" : "nul", yes_no(r.in_table));
    // Only the stored bytes are printed, so the hex can be shorter than "len", which gives the
    // full length of the message.
    for (unsigned i = 0; i < r.stored && o.len < o.size - 4; ++i) o.put("%02x", r.bytes[i]);
    o.put("\"}");
    first = false;
  }
  o.put("]");
}

}  // namespace

void text_xlate::capture_record(const uint8_t *bytes, uint32_t len, int term, uint64_t hash, uint32_t v, uint32_t pc,
                                uint32_t ra) {
  const GuestRam ram{memory_get_ram_ptr(), g_psx_mem.ram_mask};
  // Keeps only pointers to the start of a message: the byte before must be zero or the end of an
  // FF FF pair, otherwise v points into the middle of something. When v is the first byte of RAM
  // there is nothing to check.
  if (GuestRam::holds(v - 1)) {
    const uint8_t before = ram.read(v - 1);
    const bool after_ffff = before == 0xFF && GuestRam::holds(v - 2) && ram.read(v - 2) == 0xFF;
    if (before != 0 && !after_ffff) return;
  }
  // Runs before the lock is taken, so rejected data costs the other users of the tables nothing.
  if (!sj_capture_worthy(bytes, len)) return;
  std::lock_guard<std::mutex> lock(g_mtx);
  const auto it = g_inv.find(hash);
  // A repeat updates where the message was last seen and its count; the bytes and the frame stay
  // those of the first sighting.
  if (it != g_inv.end()) {
    it->second.addr = v;
    it->second.pc = pc;
    it->second.ra = ra;
    ++it->second.count;
    return;
  }
  // Tested after the lookup, so a full inventory still counts the messages it knows and refuses
  // only new ones.
  if (g_inv.size() >= kMaxCaptured) return;
  CapRec r;
  // The cap of 96 matches the copy below and fits the 8-bit field. The hash was made from the
  // whole record, so two long messages with the same first 96 bytes remain separate.
  r.stored = uint8_t(len < 96 ? len : 96);
  std::memcpy(r.bytes, bytes, r.stored);
  r.len = uint16_t(len);
  r.addr = v;
  r.pc = pc;
  r.ra = ra;
  r.frame = uint32_t(psx_machine_frame_count());
  r.count = 1;
  r.term = uint32_t(term);
  r.in_table = g_table.count(hash) != 0;
  g_inv.emplace(hash, r);
}

// The lock is held for the whole report, so lists cannot be reloaded while they are printed. A
// null sub means "stats", and the result leaves out the terminating zero.
extern "C" int text_xlate_debug_json(const char *sub, char *buf, int size) {
  if (!buf || size < 1) return 0;
  Out o{buf, size};
  buf[0] = 0;
  const std::string what = sub ? sub : "stats";
  std::lock_guard<std::mutex> lock(g_mtx);
  if (what == "reload") {
    // Reads the folder again with the language unchanged; the captures are kept and the patch
    // lists start over as pending.
    load_tables_locked();
    MorvathenV4::mods_runtime_register_hooks();
    o.put("{\"reloaded\":true,\"entries\":%zu}", g_table.size());
  } else if (what == "stats") {
    stats(o);
  } else if (what == "vpatch") {
    vpatch(o);
  } else if (what == "glyph") {
    glyphs(o);
  } else {
    captures(o, what == "todo");
  }
  return o.len;
}
