// Translation in the running game: dispatched message pointers redirected to
// translated copies below the stack, periodic in-place patches of labels,
// messages and separators, and font pixels replaced after VRAM uploads.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "config/host_options.h"
#include "core/dirty_ram.h"
#include "gpu/gpu_render.h"
#include "mods/text_xlate.h"
#include "mods/text_xlate_sjis.h"
#include "mods/text_xlate_state.h"

using namespace text_xlate;

namespace {

// The last 32 places where translated copies were written; 0 is an unused slot. Dispatch hashes
// the record behind an argument register, looks it up in a published table, writes the copy and
// then changes the register. The ring lets it recognise its own copies when the game passes them
// on. The table is replaced as a whole under g_mtx, while the dispatching thread reads it without
// the lock, so an old table must live until that thread has moved to a newer one.
uint32_t g_scratch_ring[32];
std::atomic<uint32_t> g_scratch_pos{0};
// Lowest and highest non-zero ring entry: most pointers miss the ring at once.
uint32_t g_scratch_lo = 0xFFFFFFFFu, g_scratch_hi = 0;

// The message table as the dispatch hook reads it, without the lock: open
// addressing on the message hash, every entry's guest forms made at load.
// Built whole, then published; never changed after.
struct DispatchEntry {
  int term = TEXT_XLATE_TERM_NUL;
  // The guest bytes for a record ending other than in FF FF, and in FF FF.
  std::vector<uint8_t> forms[2];
};
struct DispatchSlot {
  uint64_t hash = 0;
  uint32_t entry = 0;  // index + 1; 0 is an empty slot
};
struct DispatchTable {
  std::vector<DispatchSlot> slots;  // a power of two, at most a quarter used
  std::vector<DispatchEntry> entries;
  // Equals 64 minus the base-2 logarithm of the slot count: 60 for 16 slots, 59 for 32. It must
  // change together with the size of slots.
  unsigned shift = 60;
  // Folds the high half into the low half, multiplies, and keeps the top bits, so a shift of 60
  // gives an index from 0 to 15.
  size_t slot_of(uint64_t hash) const { return size_t((hash ^ hash >> 32) * 0x9E3779B97F4A7C15ull >> shift); }
  const DispatchEntry *find(uint64_t hash) const {
    // Linear probing ends at the first empty slot, which exists because the table is at most a
    // quarter full. The mask wraps the index and needs a power-of-two size.
    for (size_t i = slot_of(hash);; i = (i + 1) & (slots.size() - 1)) {
      const DispatchSlot &slot = slots[i];
      if (!slot.entry) return nullptr;
      if (slot.hash == hash) return &entries[slot.entry - 1];
    }
  }
};
std::atomic<const DispatchTable *> g_dispatch{nullptr};
std::unique_ptr<DispatchTable> g_dispatch_owned;             // g_mtx
std::vector<std::unique_ptr<DispatchTable>> g_dispatch_old;  // replaced tables; g_mtx
// The table the dispatching thread last read: one it read before is no
// longer in use once a newer one is seen.
const DispatchTable *g_dispatch_seen = nullptr;

void release_replaced_tables(const DispatchTable *in_use) {
  std::lock_guard<std::mutex> lock(g_mtx);
  // The table in use may itself have been replaced since it was loaded, so it is spared by
  // address; if so, it goes at the next switch.
  std::erase_if(g_dispatch_old, [in_use](const std::unique_ptr<DispatchTable> &t) { return t.get() != in_use; });
  g_dispatch_seen = in_use;
}

// The option is read on the first call and kept for the rest of the run, as is the one below.
bool allow_nul() {
  static const bool on = psx_host_options()->xlate_allow_nul != 0;
  return on;
}
bool little_endian_codes() {
  static const bool on = psx_host_options()->xlate_le != 0;
  return on;
}

bool range_in_ram(uint32_t addr, uint32_t length) {
  // Each byte is tested, so a range that starts in RAM and runs past its end is refused. A length
  // of zero passes.
  for (uint32_t i = 0; i < length; ++i)
    if (!GuestRam::holds(addr + i)) return false;
  return true;
}
bool ram_holds_bytes(const GuestRam &ram, uint32_t addr, const std::vector<uint8_t> &bytes) {
  if (!range_in_ram(addr, uint32_t(bytes.size()))) return false;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (ram.read(addr + uint32_t(i)) != bytes[i]) return false;
  return true;
}
void write_and_bless(const GuestRam &ram, uint32_t addr, const std::vector<uint8_t> &bytes, uint32_t bless_length) {
  for (size_t i = 0; i < bytes.size(); ++i) ram.write(addr + uint32_t(i), bytes[i]);
  // Drops the segment bits, so both calls get the physical address: with a mask of 0x1FFFFF,
  // 0x80012345 becomes 0x12345. They come after the writes because the second is handed the RAM
  // holding the new bytes.
  const uint32_t physical = addr & ram.mask & 0x1FFFFFFFu;
  dirty_ram_note_host_write(physical, bless_length);
  dirty_ram_text_bless(physical, ram.base + physical, bless_length);
}

// Needs g_mtx held, like the two patchers after it. Each recounts what is still waiting, so a
// count of zero ends its periodic work.
void patch_glyph_labels(const GuestRam &ram) {
  int32_t pending = 0;
  for (GlyphLabel &g : g_glyph_labels) {
    if (g.patched || g.text.empty() || g.width == 0) continue;
    // The label may be wider than its source, so the full width must lie in RAM. A source that
    // does not match means the text is not loaded there at present, and the label waits for a
    // later pass.
    if (!range_in_ram(g.addr, g.width) || !ram_holds_bytes(ram, g.addr, g.src)) {
      ++pending;
      continue;
    }
    // Codes take two bytes, so an odd last byte is left alone: a width of 7 gives room for 6.
    const uint32_t room = g.width & ~1u;
    std::vector<uint8_t> bytes;
    // Codes are stored low byte first and cut at the room: 8 bytes hold four codes, a fifth is
    // dropped. A short label is filled with 0x8140, the Shift-JIS full-width space, to cover what
    // remains of the old text.
    for (uint16_t code : sj_label_codes(g.text)) {
      if (bytes.size() + 2 > room) break;
      bytes.push_back(uint8_t(code));
      bytes.push_back(uint8_t(code >> 8));
    }
    if (bytes.empty()) {
      ++pending;
      continue;
    }
    while (bytes.size() + 2 <= room) bytes.insert(bytes.end(), {0x40, 0x81});
    write_and_bless(ram, g.addr, bytes, uint32_t(bytes.size()));
    // A patched label is not looked at again until the tables are reloaded.
    g.patched = true;
  }
  g_glyph_pending = pending;
}

void patch_inplace_messages(const GuestRam &ram) {
  int32_t pending = 0;
  for (MsgInplace &m : g_msg_inplace) {
    if (m.patched || m.text.empty() || m.src.empty()) continue;
    if (!ram_holds_bytes(ram, m.addr, m.src)) {
      ++pending;
      continue;
    }
    // A longer translation is cut to the source length two bytes at a time, which keeps pairs
    // whole: 14 bytes over a 10-byte source become 12, then 10.
    std::vector<uint8_t> bytes = sj_inplace_bytes(m.text);
    while (bytes.size() > m.src.size()) bytes.resize(bytes.size() >= 2 ? bytes.size() - 2 : 0);
    // Nothing fits in the source, so the message is marked done instead of being tried on each
    // pass.
    if (bytes.empty()) {
      m.patched = true;
      continue;
    }
    // With no terminator the rest of the source stays as it was. Otherwise spaces fill the gap
    // first and the terminator follows: 6 bytes over a 10-byte source are padded to 10, then FF FF
    // makes 12.
    if (m.term != TEXT_XLATE_TERM_NONE) {
      while (bytes.size() + 2 <= m.src.size()) bytes.insert(bytes.end(), {0x40, 0x81});
      if (m.term == TEXT_XLATE_TERM_FFFF)
        bytes.insert(bytes.end(), {0xFF, 0xFF});
      else
        bytes.push_back(0);
    }
    // The length without the terminator. Two bytes are added for the report whichever terminator
    // was used: 10 text bytes give 12 for FF FF and for a single zero.
    const uint32_t text_length = m.term == TEXT_XLATE_TERM_NONE ? uint32_t(bytes.size())
                                 : m.term == TEXT_XLATE_TERM_FFFF ? uint32_t(bytes.size() - 2)
                                                                  : uint32_t(bytes.size() - 1);
    write_and_bless(ram, m.addr, bytes, text_length + 2);
    m.patched = true;
  }
  g_msg_inplace_pending = pending;
}

void patch_separators(const GuestRam &ram) {
  int32_t pending = 0;
  for (NulSep &s : g_msg_seps) {
    if (s.done) continue;
    // Only a full-width space, still in place, is turned into the FF FF end mark.
    if (!range_in_ram(s.addr, 2) || ram.read(s.addr) != 0x40 || ram.read(s.addr + 1) != 0x81) {
      ++pending;
      continue;
    }
    write_and_bless(ram, s.addr, {0xFF, 0xFF}, 2);
    s.done = true;
  }
  g_msg_sep_pending = pending;
}

// A count of zero skips both the lock and the list. Separators come last: if one lies inside a
// message, writing its FF FF first would stop that message from matching its source.
void periodic_patches(const GuestRam &ram) {
  if (g_glyph_pending > 0) {
    std::lock_guard<std::mutex> lock(g_mtx);
    patch_glyph_labels(ram);
  }
  if (g_msg_inplace_pending > 0) {
    std::lock_guard<std::mutex> lock(g_mtx);
    patch_inplace_messages(ram);
  }
  if (g_msg_sep_pending > 0) {
    std::lock_guard<std::mutex> lock(g_mtx);
    patch_separators(ram);
  }
}

bool in_recent_scratch(uint32_t v) {
  // A copy spans at most 512 bytes plus a two-byte terminator, which 0x204 covers. While the ring
  // is empty the low bound is the highest address, so nearly every pointer leaves here.
  if (v < g_scratch_lo || v >= g_scratch_hi + 0x204u) return false;
  for (uint32_t e : g_scratch_ring)
    if (e && e <= v && v < e + 0x204) return true;
  return false;
}

// Control bytes other than LF and 0x10 mark data, not a message.
bool plain_message(const uint8_t *bytes, uint32_t len) {
  for (uint32_t i = 0; i < len; ++i) {
    // A two-byte character is stepped over whole, so its second byte is not judged as a control
    // code.
    if (i + 1 < len && sj_lead(bytes[i]) && sj_trail(bytes[i + 1])) {
      ++i;
      continue;
    }
    if (bytes[i] < 0x20 && bytes[i] != 0x0A && bytes[i] != 0x10) return false;
  }
  return true;
}

// Expands the control bytes of the converted text into the game's two-byte codes. A line feed
// exists only in the FF FF form: 41 0A 42 becomes 41 FE FF 42 there and 41 42 in the other.
std::vector<uint8_t> guest_bytes(const std::vector<uint8_t> &converted, int kind) {
  std::vector<uint8_t> out;
  for (uint8_t b : converted) {
    if (b == 0x0A) {
      if (kind == TEXT_XLATE_TERM_FFFF) out.insert(out.end(), {0xFE, 0xFF});
    } else if (b == 0x0C) {
      out.insert(out.end(), {0x30, 0xFC});
    } else if (b == 0x0D) {
      out.insert(out.end(), {0x10, 0xFC});
    } else {
      out.push_back(b);
    }
  }
  return out;
}

// Kernel routines (RAM below 0x10000, the BIOS ROM) are left alone: their
// pointers walk the kernel's own buffers, and 0x900 below their small stack
// lies kernel data.
bool game_routine(uint32_t pc) { return GuestRam::holds(pc) && (pc & 0x1FFFFFFFu) >= 0x10000u; }

// Points register `reg` at a translated copy of the message at its value v,
// a textish first byte in RAM.
__attribute__((noinline)) void redirect(CPUState *ctx, const GuestRam &ram, const DispatchTable *table, int reg,
                                        uint32_t pc, uint32_t sp, bool capture, bool apply) {
  const uint32_t v = ctx->gpr[reg];
  // The register already points into a translated copy; reading it again would capture our own
  // text as a new message.
  if (in_recent_scratch(v)) return;
  uint8_t record[512];
  uint32_t len = 0;
  int kind = 0;
  if (!sj_read_record(ram, v, record, &len, &kind)) return;
  const uint64_t hash = text_xlate_message_hash(record, len);
  // Captures come before the checks on applying, so messages are also recorded when translation is
  // off or the routine belongs to the kernel. Register 31 holds the return address.
  if (capture) capture_record(record, len, kind, hash, v, pc, ctx->gpr[31]);
  if (!apply || !game_routine(pc) || !table) return;
  const DispatchEntry *entry = table->find(hash);
  if (!entry) return;
  // A zero byte ends much ordinary data too, so such records must also look like text unless the
  // option allows them. FF FF records skip this test.
  if (kind != TEXT_XLATE_TERM_FFFF && !allow_nul() && !plain_message(record, len)) return;
  // The NUL kind in the table means no special wish, so the ending of the record found is kept;
  // the other kinds override it.
  const int effective = entry->term == TEXT_XLATE_TERM_NUL ? kind : entry->term;
  const std::vector<uint8_t> &bytes = entry->forms[effective == TEXT_XLATE_TERM_FFFF];
  const uint32_t n = uint32_t(bytes.size());
  // Rounded down to a multiple of 8: sp 0x801FFF14 gives 0x801FF614, then 0x801FF610.
  const uint32_t dest = (sp - 0x900u) & ~7u;
  // The limit of 512 bytes must agree with the 0x204 span in in_recent_scratch. Both ends of the
  // copy are tested before the first byte is written.
  if (n < 1 || n > 512 || sp < 0x80001000u || !GuestRam::holds(sp - 0x900u) || !GuestRam::holds(dest + n + 2)) return;
  for (uint32_t i = 0; i < n; ++i) ram.write(dest + i, bytes[i]);
  if (effective == TEXT_XLATE_TERM_FFFF) {
    ram.write(dest + n, 0xFF);
    ram.write(dest + n + 1, 0xFF);
  } else {
    ram.write(dest + n, 0);
  }
  g_scratch_ring[g_scratch_pos.fetch_add(1) % 32] = dest;
  // The bounds are rebuilt from the whole ring because the slot just overwritten may have held the
  // lowest or highest entry.
  g_scratch_lo = 0xFFFFFFFFu;
  g_scratch_hi = 0;
  for (uint32_t e : g_scratch_ring)
    if (e) {
      g_scratch_lo = std::min(g_scratch_lo, e);
      g_scratch_hi = std::max(g_scratch_hi, e);
    }
  // Only the register changes, after the copy is complete; the game's own message stays untouched
  // in RAM.
  ctx->gpr[reg] = dest;
  g_hits.store(g_hits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

}  // namespace

void text_xlate::publish_dispatch_table_locked() {
  auto table = std::make_unique<DispatchTable>();
  size_t capacity = 16;
  // Doubles until at least four slots exist per entry: 10 entries need 40, so capacity goes 16,
  // 32, 64 and shift ends at 58.
  for (table->shift = 60; capacity < 4 * g_table.size(); capacity *= 2) --table->shift;
  table->slots.resize(capacity);
  table->entries.reserve(g_table.size());
  for (const auto &[hash, source] : g_table) {
    std::vector<uint8_t> converted;
    sj_transcode(source.text, converted, little_endian_codes());
    DispatchEntry &entry = table->entries.emplace_back();
    entry.term = source.term;
    // Both forms are made now, since the ending of the record is known only at dispatch, and
    // conversion there would slow each hit.
    entry.forms[0] = guest_bytes(converted, TEXT_XLATE_TERM_NUL);
    entry.forms[1] = guest_bytes(converted, TEXT_XLATE_TERM_FFFF);
    size_t i = table->slot_of(hash);
    while (table->slots[i].entry) i = (i + 1) & (capacity - 1);
    // The entry was just appended, so the size is its index plus one, as the slot format wants.
    table->slots[i] = {hash, uint32_t(table->entries.size())};
  }
  // The dispatching thread may still be reading the old table, so it is set aside;
  // release_replaced_tables frees it later.
  if (g_dispatch_owned) g_dispatch_old.push_back(std::move(g_dispatch_owned));
  g_dispatch_owned = std::move(table);
  // The release store pairs with the acquire load in the dispatch hook, so a reader that sees the
  // pointer also sees the finished slots and entries.
  g_dispatch.store(g_dispatch_owned.get(), std::memory_order_release);
}

int text_xlate::vram_patches_apply_locked(int x, int y, int w, int h, bool all) {
  int written = 0;
  for (VramPatch &p : g_vram_patches) {
    // A patch must lie wholly inside the upload: for x 640 and w 64, a patch at 700 with w 8 ends
    // at 708, past 704, and is skipped.
    if (!all && (p.x < x || p.y < y || p.x + p.w > x + w || p.y + p.h > y + h)) continue;
    bool match = true;
    // All pixels are compared before any is written, so a mismatch leaves VRAM unchanged. Patches
    // are not marked done, because the game may upload the original font again.
    for (int r = 0; r < p.h && match; ++r)
      for (int c = 0; c < p.w && match; ++c) match = gr_vram_read(p.x + c, p.y + r) == p.src[size_t(r) * p.w + c];
    if (!match) continue;
    for (int r = 0; r < p.h; ++r)
      for (int c = 0; c < p.w; ++c) gr_vram_write(p.x + c, p.y + r, p.repl[size_t(r) * p.w + c]);
    ++p.applied;
    ++written;
  }
  return written;
}

extern "C" int text_xlate_active(void) { return g_apply_armed || g_capture_on; }

extern "C" void text_xlate_on_dispatch(CPUState *ctx, uint32_t pc) {
  // Both flags are read once, so a change from another thread cannot split one call.
  const bool capture = g_capture_on, apply = g_apply_armed;
  if (!capture && !apply) return;
  const GuestRam ram{memory_get_ram_ptr(), g_psx_mem.ram_mask};
  if (!ram.base) return;
  // One thread dispatches: the counters need no atomic increment.
  const uint64_t call = g_calls.load(std::memory_order_relaxed);
  g_calls.store(call + 1, std::memory_order_relaxed);
  // The count starts at 0, so the first dispatch already tries the patches.
  if (apply && call % 512 == 0) periodic_patches(ram);
  const DispatchTable *table = g_dispatch.load(std::memory_order_acquire);
  // The lock is taken only when the table has changed, not on each dispatch.
  if (table != g_dispatch_seen) release_replaced_tables(table);
  const uint32_t sp = ctx->gpr[29];
  // Registers 4 to 7 are the MIPS argument registers a0 to a3. Looking at one byte first turns
  // away most values before the costlier work in redirect.
  for (int reg = 4; reg <= 7; ++reg) {
    const uint32_t v = ctx->gpr[reg];
    if (GuestRam::holds(v) && sj_first_byte_textish(ram.read(v))) redirect(ctx, ram, table, reg, pc, sp, capture, apply);
  }
}

extern "C" void text_xlate_vram_upload(int x, int y, int w, int h) {
  // Uploads with nothing to replace return before the lock.
  if (g_vram_patch_n <= 0 || !g_apply_armed) return;
  std::lock_guard<std::mutex> lock(g_mtx);
  vram_patches_apply_locked(x, y, w, h, false);
}
