// Capture files, format version 3: a JSON array of RAM windows with their
// bytes (Base64), executed words, dispatch entries and their segments.
#include <openssl/evp.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/dirty_ram.h"
#include "core/memory.h"
#include "overlays/overlay_capture_internal.h"

namespace {

// Atomic because snapshots may be numbered on different threads.
std::atomic<u32> s_snapshot_seq{0};

// One bit stands for one 4-byte word, so a u32 of the map covers 128 bytes. Offset 0x1084 is bit 1
// of map[33].
bool bit(const u32 *map, u32 off) {
  return (map[off >> 7] >> ((off >> 2) & 31u)) & 1u;
}

// A 4096-byte page holds 1024 words, which is 32 consecutive u32 of the map.
bool page_executed(const u32 *exec, u32 page) {
  for (u32 i = 0; i < 32; i++)
    if (exec[page * 32u + i]) return true;
  return false;
}

// Lists the marked offsets in [start, end) as hex addresses. A non-null seg is a second filter:
// both bits must be set. The base is ORed in, so offset 0x10000 with base 0x80000000 gives
// "0x80010000".
void append_list(std::string &out, const u32 *map, const u32 *seg, u32 start, u32 end, u32 base) {
  out += '[';
  bool first = true;
  char item[16];
  for (u32 off = start; off < end; off += 4) {
    if (!bit(map, off) || (seg && !bit(seg, off))) continue;
    std::snprintf(item, sizeof item, "\"0x%08X\"", off | base);
    if (!first) out += ", ";
    out += item;
    first = false;
  }
  out += ']';
}

void append_window(std::string &out, const CaptureView &v, u32 start, u32 end) {
  // One extra word after the window is stored when RAM still holds it, and the address lists below
  // cover it too. A single page thus has size 4100 with guard_bytes 4, while a window ending at
  // the end of RAM has no guard.
  const u32 guard = end + 4 <= v.ram_size ? 4u : 0u;
  const u32 stop = end + guard, size = stop - start;
  // EVP_EncodeBlock also writes a terminating NUL, hence the extra byte; the resize drops it
  // again. 4100 bytes need 5468 characters plus that one.
  std::string b64(4 * ((size + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(b64.data()), v.ram + start, (int)size);
  b64.resize(n > 0 ? (size_t)n : 0);
  char head[160];
  std::snprintf(head, sizeof head,
                "  {\n    \"schema\": \"morvathen overlay capture v3\",\n    \"load_addr\": \"0x%08X\",\n"
                "    \"size\": %u,\n    \"guard_bytes\": %u,\n    \"bytes_b64\": \"",
                0x80000000u | (start & g_psx_mem.ram_mask & 0x7FFFFFu), size, guard);
  out += head;
  out += b64;
  out += "\",\n    \"executed_pcs\": ";
  append_list(out, v.exec, nullptr, start, stop, 0x80000000u);
  out += ",\n    \"dispatch_entry_pcs\": ";
  append_list(out, v.dispatch, nullptr, start, stop, 0x80000000u);
  // The same dispatch offsets are split by the segment they were marked under, each list with its
  // own base. An offset marked in several segments appears in several lists.
  out += ",\n    \"dispatch_entry_segments\": {\"kuseg\": ";
  append_list(out, v.dispatch, v.segments[0], start, stop, 0);
  out += ", \"kseg0\": ";
  append_list(out, v.dispatch, v.segments[1], start, stop, 0x80000000u);
  out += ", \"kseg1\": ";
  append_list(out, v.dispatch, v.segments[2], start, stop, 0xA0000000u);
  out += "},\n    \"function_entry_pcs\": [],\n    \"seeds\": ";
  append_list(out, v.dispatch, nullptr, start, stop, 0x80000000u);
  out += "\n  }";
}

// Tests the range with the guard word included, so it looks at the same words append_window will
// list.
bool window_has_evidence(const CaptureView &v, u32 start, u32 stop) {
  for (u32 off = start; off < stop; off += 4)
    if (bit(v.exec, off) || bit(v.dispatch, off)) return true;
  return false;
}

/* Each maximal run of page bits inside [p0, p1) is one candidate window. */
void append_range(std::string &out, const CaptureView &v, u32 p0, u32 p1, bool &first) {
  const u32 pages = v.word_count * 32u;
  if (p1 > pages) p1 = pages;
  for (u32 p = p0; p < p1;) {
    if (!((v.pages[p >> 5] >> (p & 31u)) & 1u)) {
      p++;
      continue;
    }
    u32 q = p;
    while (q < p1 && ((v.pages[q >> 5] >> (q & 31u)) & 1u)) q++;
    // q is one past the last page of the run, so pages 16 and 17 give 0x10000 to 0x12000.
    u32 start = p * 4096u, end = q * 4096u;
    if (end > v.ram_size) end = v.ram_size;
    const u32 stop = end + (end + 4 <= v.ram_size ? 4u : 0u);
    if (start < end && window_has_evidence(v, start, stop)) {
      if (!first) out += ",\n";
      append_window(out, v, start, end);
      first = false;
    }
    // Page q is either clear or the end of the range, so the scan can go on from there.
    p = q;
  }
}

}  // namespace

// Rounds up to whole u32: 2 MiB of RAM is 512 pages and needs 16 words.
u32 capture_page_words(void) {
  return (memory_get_ram_bytes() / 4096u + 31u) / 32u;
}

/* widen grows the range by one page at its end (inside RAM) and, when odd,
   by one page at its start (not below page 0). */
void capture_executed_pages(u32 *out, u32 word_count, const u32 *exec, u32 ram_size, u32 lo, u32 hi, int widen) {
  // Cleared before the range check, so an empty range yields an empty bitmap and not the caller's
  // old contents.
  std::memset(out, 0, word_count * sizeof(u32));
  if (hi > ram_size) hi = ram_size;
  if (lo >= hi) return;
  // hi is exclusive, hence the minus one: [0x10000, 0x11000) is page 16 alone, and widen 1 makes
  // it 15 to 17. Pages the widening adds still need an execution bit of their own to be set.
  u32 first = lo >> 12, last = (hi - 1) >> 12;
  const u32 ram_pages = ram_size / 4096u;
  if (widen) {
    if (last + 1 < ram_pages) last++;
    if ((widen & 1) && first > 0) first--;
  }
  for (u32 p = first; p <= last && p < word_count * 32u; p++)
    if (page_executed(exec, p)) out[p >> 5] |= 1u << (p & 31u);
}

// Copies all of RAM and all the bitmaps, so a writer thread can work while the game goes on
// changing them. lo and hi only choose which pages are marked for output.
CaptureSnapshot *capture_snapshot_create(u32 lo, u32 hi) {
  CaptureSnapshot *s = new (std::nothrow) CaptureSnapshot;
  if (!s) return nullptr;
  try {
    const u8 *ram = memory_get_ram_ptr();
    s->ram.assign(ram, ram + memory_get_ram_bytes());
    s->dispatch.assign(g_dirty_ram_marks.dispatch_pc_bitmap, g_dirty_ram_marks.dispatch_pc_bitmap + PSX_EXEC_WORDS);
    // The three segment maps lie back to back; capture_snapshot_view relies on this spacing.
    s->segments.resize(3 * PSX_EXEC_WORDS);
    for (int k = 0; k < 3; k++)
      std::memcpy(s->segments.data() + k * PSX_EXEC_WORDS, g_dirty_ram_marks.dispatch_seg_bitmap[k],
                  PSX_EXEC_WORDS * 4);
    s->exec.assign(g_dirty_ram_marks.exec_pc_bitmap, g_dirty_ram_marks.exec_pc_bitmap + PSX_EXEC_WORDS);
    s->word_count = capture_page_words();
    s->pages.resize(s->word_count);
  } catch (const std::bad_alloc &) {
    delete s;
    return nullptr;
  }
  capture_executed_pages(s->pages.data(), s->word_count, s->exec.data(), memory_get_ram_bytes(), lo, hi, 1);
  s->seq = capture_next_seq();
  return s;
}

// Numbers start at 1, so the first snapshot is already newer than a store whose latest sequence is
// 0.
u64 capture_next_seq(void) {
  return (u64)s_snapshot_seq.fetch_add(1) + 1;
}

// The view only borrows the vectors' memory, so the snapshot must outlive it.
CaptureView capture_snapshot_view(const CaptureSnapshot &s) {
  CaptureView v{};
  v.ram = s.ram.data();
  v.ram_size = (u32)s.ram.size();
  v.exec = s.exec.data();
  v.dispatch = s.dispatch.data();
  for (int k = 0; k < 3; k++) v.segments[k] = s.segments.data() + k * PSX_EXEC_WORDS;
  v.pages = s.pages.data();
  v.word_count = s.word_count;
  return v;
}

// Nothing is copied here: RAM and bitmaps must stay unchanged until the caller has finished with
// the view.
CaptureView capture_live_view(const u32 *pages, u32 word_count) {
  CaptureView v{};
  v.ram = memory_get_ram_ptr();
  v.ram_size = memory_get_ram_bytes();
  v.exec = g_dirty_ram_marks.exec_pc_bitmap;
  v.dispatch = g_dirty_ram_marks.dispatch_pc_bitmap;
  for (int k = 0; k < 3; k++) v.segments[k] = g_dirty_ram_marks.dispatch_seg_bitmap[k];
  v.pages = pages;
  v.word_count = word_count;
  return v;
}

/* The first 64 KiB, up to the overlay region floor, and above it: a window
   never crosses those boundaries. */
int write_json_snapshot(const char *path, const CaptureView &v) {
  std::string out = "[\n";
  bool first = true;
  const u32 floor_page = g_dirty_ram.overlay_region_floor >> 12, all = v.word_count * 32u;
  append_range(out, v, 0, 16, first);
  append_range(out, v, 16, floor_page, first);
  // With a floor below page 16 the middle range is empty and this one starts at 16, so no page is
  // written twice.
  append_range(out, v, floor_page < 16 ? 16 : floor_page, all, first);
  out += "\n]\n";
  FILE *f = std::fopen(path, "wb");
  if (!f) return 0;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // The call stands before "&& ok" so that each step, above all the fclose, still runs after an
  // earlier failure.
  ok = std::fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok ? 1 : 0;
}

u64 capture_file_sig(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return 0;
  u64 h = 0x14650fb0739d0383ull;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    for (size_t i = 0; i < n; i++) h = (h ^ buf[i]) * 0x100000001b3ull;
  // Read before fclose, while the stream is still valid. A partial hash must not pass for a
  // signature, so an error gives 0.
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  return bad ? 0 : h;
}

// last is inclusive. The word maps and the page summary are cleared together so that they keep
// agreeing.
void capture_clear_evidence_pages(u32 first, u32 last) {
  for (u32 p = first; p <= last && p < PSX_RAM_PAGES; p++) {
    const size_t at = p * 32u;
    std::memset(g_dirty_ram_marks.exec_pc_bitmap + at, 0, 32 * 4);
    std::memset(g_dirty_ram_marks.dispatch_pc_bitmap + at, 0, 32 * 4);
    for (int k = 0; k < 3; k++) std::memset(g_dirty_ram_marks.dispatch_seg_bitmap[k] + at, 0, 32 * 4);
    g_dirty_ram_marks.exec_page_bitmap[p >> 5] &= ~(1u << (p & 31u));
  }
}

void capture_clear_all_evidence(void) {
  std::memset(g_dirty_ram_marks.exec_pc_bitmap, 0, sizeof g_dirty_ram_marks.exec_pc_bitmap);
  std::memset(g_dirty_ram_marks.dispatch_pc_bitmap, 0, sizeof g_dirty_ram_marks.dispatch_pc_bitmap);
  std::memset(g_dirty_ram_marks.dispatch_seg_bitmap, 0, sizeof g_dirty_ram_marks.dispatch_seg_bitmap);
  std::memset(g_dirty_ram_marks.exec_page_bitmap, 0, sizeof g_dirty_ram_marks.exec_page_bitmap);
}
