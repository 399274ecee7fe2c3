// Automatic UI groups: before an ordering-table list reaches the GPU, one
// walk over it collects the HUD-looking primitives of its last slot group,
// joins neighbours into groups and anchors each group at the screen edge or
// centre it belongs to. While the real walk feeds the GPU every node is
// checked against the prepass; any change discards it, so a list rewritten
// during the transfer is never squashed from stale data.
#include "gpu/ws_ui_prepass.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/memory.h"
#include "core/psx_ram_arenas.h"
#include "devices/dma_gpu_ll.h"
#include "gpu/gpu.h"
#include "gpu/gpu_internal.h"

namespace ws {
namespace {

// Walks an ordering table before its transfer, records a hash of its nodes, gathers rectangles
// that may be HUD and gives the kept ones an anchor for the squash. The stages share one static
// record and two hash indexes, so only one list is held at a time. The prepass runs first; the
// validators then compare transferred nodes with the recorded ones, and the anchor lookup compares
// the GPU's current command with the collected packet. An item count of zero turns validators and
// lookup into no-ops until the next prepass.
constexpr u32 kWalkBudget = 0x40001;
constexpr u64 kFnvStart = 0x14650FB0739D0383ull;
constexpr u64 kFnvPrime = 0x100000001B3ull;
constexpr int kPacketWords = 12;
// Twice the node cap, so free slots always remain and the unbounded probe loops end. The size must
// stay a power of two for the masks; the item index below keeps the same ratio.
constexpr u32 kNodeSlots = 16384;  // open-addressed index over the recorded nodes
constexpr u32 kItemSlots = 4096;   // and over the items' packet addresses

UiPrepass s_pp;
u16 s_node_index[kNodeSlots];  // node number + 1, 0 empty
u16 s_item_index[kItemSlots];

u32 masked(u32 address) {
  return address & g_psx_mem.ram_mask & 0x7FFFFCu;
}

u32 guest_word(u32 address) {
  return psx_read_word_raw(psx_mod_gpu_dma_resolve_address(address));
}

u32 slot_of(u32 key, u32 slots) {
  return (key * 0x9E3779B1u >> 8) & (slots - 1);
}

// Tracked apart from the item count, because a walk may gather items and be discarded before they
// are indexed.
bool s_items_indexed;

// Nothing to clear costs nothing: widescreen off keeps the tables empty.
void discard() {
  if (s_pp.node_count) std::fill(std::begin(s_node_index), std::end(s_node_index), u16(0));
  if (s_items_indexed) std::fill(std::begin(s_item_index), std::end(s_item_index), u16(0));
  s_items_indexed = false;
  s_pp.item_count = 0;
  s_pp.node_count = 0;
  s_pp.rank = kNoRank;
  s_pp.dense = 0;
}

void reset() {
  discard();
  s_pp.rejects = UiRejects{};
  s_pp.dropped_count = 0;
}

// Clearing the items also silences the checks that follow, so a list adds at most one to the stale
// count.
void stale() {
  ++s_pp.rejects.stale;
  discard();
}

const UiNode *find_node(u32 address) {
  const u32 key = masked(address);
  for (u32 s = slot_of(key, kNodeSlots);; s = (s + 1) & (kNodeSlots - 1)) {
    const u16 i = s_node_index[s];
    if (i == 0) return nullptr;
    if (s_pp.nodes[i - 1].addr == key) return &s_pp.nodes[i - 1];
  }
}

void record_node(u32 address, u32 header, u32 words, u64 hash) {
  const u32 n = s_pp.node_count++;
  s_pp.nodes[n] = UiNode{masked(address), header, words, hash};
  u32 s = slot_of(s_pp.nodes[n].addr, kNodeSlots);
  while (s_node_index[s] != 0) {
    if (s_pp.nodes[s_node_index[s] - 1].addr == s_pp.nodes[n].addr) break;  // a loop revisits a node
    s = (s + 1) & (kNodeSlots - 1);
  }
  // On a revisit this replaces the older entry, so lookups see the latest record of the node.
  s_node_index[s] = u16(n + 1);
}

const UiItem *find_item(u32 address) {
  const u32 key = masked(address);
  for (u32 s = slot_of(key, kItemSlots);; s = (s + 1) & (kItemSlots - 1)) {
    const u16 i = s_item_index[s];
    if (i == 0) return nullptr;
    if (s_pp.items[i - 1].addr == key) return &s_pp.items[i - 1];
  }
}

void index_items() {
  std::fill(std::begin(s_item_index), std::end(s_item_index), u16(0));
  s_items_indexed = true;
  for (u32 i = 0; i < s_pp.item_count; ++i) {
    u32 s = slot_of(s_pp.items[i].addr, kItemSlots);
    while (s_item_index[s] != 0 && s_pp.items[s_item_index[s] - 1].addr != s_pp.items[i].addr)
      s = (s + 1) & (kItemSlots - 1);
    if (s_item_index[s] == 0) s_item_index[s] = u16(i + 1);
  }
}

struct Screen {
  s32 left, width, height;
};

Screen screen() {
  int base = 0;
  local_viewport_margin(nullptr, &base);
  GpuDisplayInfo d{};
  gpu_get_display_info(&d);
  return Screen{base, gpu_ws_display_width(), d.height ? s32(d.height) : 240};
}

bool too_big(const Screen &s, s32 x, s32 y, s32 w, s32 h) {
  const bool full = x <= s.left && x + w >= s.left + s.width && y <= 0 && y + h >= s.height;
  // Both limits must be exceeded: on 320 by 240, a panel of 161 by 61 is rejected and one of 161
  // by 60 is kept.
  return full || (2 * w > s.width && 4 * h > s.height);
}

struct V2 {
  s32 x, y;
};

V2 vertex(u32 word) {
  return V2{gpu_sext11(word), gpu_sext11(word >> 16)};
}

// Four distinct corners of one axis-aligned rectangle, in any order.
bool axis_aligned(const s32 xs[4], const s32 ys[4]) {
  const s32 x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
  const s32 y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
  if (x0 == x1 || y0 == y1) return false;
  int seen = 0;
  for (int i = 0; i < 4; ++i) {
    if ((xs[i] != x0 && xs[i] != x1) || (ys[i] != y0 && ys[i] != y1)) return false;
    // Corners map to bits 0 to 3, bit 3 being right and bottom. A repeated corner leaves another
    // bit clear, so the final test fails even though the points lie on the bounds.
    seen |= 1 << ((xs[i] == x1) * 2 + (ys[i] == y1));
  }
  return seen == 0xF;
}

struct Box {
  s32 x, y, w, h;
};

// The HUD rectangle a packet draws, or false with its reject counted.
bool packet_box(const u32 *p, u8 op, Box &b, u32 &family_key) {
  if (op >= 0x20 && op <= 0x3F) {
    if ((op & 0x0C) != 0x0C) return ++s_pp.rejects.opcode, false;
    const bool shaded = (op & 0x10) != 0;
    // A texture word follows each vertex, and a shaded packet adds a colour word before the next
    // one, so the vertices lie at words 1, 3, 5, 7 or 1, 4, 7, 10.
    const int step = shaded ? 3 : 2;
    s32 xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
      const V2 v = vertex(p[1 + step * i]);
      xs[i] = v.x;
      ys[i] = v.y;
    }
    if (!axis_aligned(xs, ys)) return ++s_pp.rejects.not_axis, false;
    b.x = *std::min_element(xs, xs + 4);
    b.y = *std::min_element(ys, ys + 4);
    b.w = *std::max_element(xs, xs + 4) - b.x;
    b.h = *std::max_element(ys, ys + 4) - b.y;
    // The second vertex's texture word carries the texture page in its upper half. Its low nine
    // bits move to bits 11 to 19, clear of the band bits in item_key.
    family_key = (p[shaded ? 5 : 4] >> 16) << 11 & 0xFF800u;
    return true;
  }
  if (op < 0x60 || op > 0x7F) return ++s_pp.rejects.opcode, false;
  const V2 v = vertex(p[1]);
  b.x = v.x;
  b.y = v.y;
  const int size = (op >> 3) & 3;
  const bool tex = (op & 4) != 0;
  if (size == 1) {
    b.w = b.h = 1;
  } else if (size == 2) {
    b.w = b.h = 8;
  } else if (size == 3) {
    b.w = b.h = 16;
  } else if (tex) {
    b.w = s32(p[3] & 0x3FF);
    b.h = s32((p[3] >> 16) & 0x1FF);
  } else {
    b.w = std::min<s32>(s32(p[2] & 0xFFFF), 1023);
    b.h = std::min<s32>(s32(p[2] >> 16), 511);
  }
  if (b.w == 0 || b.h == 0) return ++s_pp.rejects.degenerate, false;
  family_key = 0;
  return true;
}

u32 item_key(const u32 *p, u8 op, const Box &b, u32 family_key) {
  const s32 mid = b.y + b.h / 2;
  // Items whose middle lies in the same 24-pixel row share a band: middles 96 to 119 give 32.
  // Middles above the screen count as the first row.
  const u32 band = mid < 0 ? 0 : u32(mid / 24 * 8) & 0xFF;
  u32 k = family_key ^ band;
  k ^= (p[2] >> 16) * 0x9E3779B1u;
  const u32 key = k ^ (op < 0x60 ? 1u : 2u);
  return key ? key : 1;
}

void scan_packets(u32 node, u32 count, const Screen &s) {
  u32 at = 0;
  while (at < count) {
    const u32 first = node + 4 + 4 * at;
    const u8 op = u8(guest_word(first) >> 24);
    const int len = gp0_command_word_count(op);
    // The rest of the node is given up when the packet length is unknown, when a packet runs past
    // the node, or at an image upload, whose pixel data would read as commands.
    if (len <= 0 || at + u32(len) > count || (op >= 0xA0 && op <= 0xBF)) return;
    u32 p[kPacketWords] = {};
    const u32 n = std::min<u32>(u32(len), kPacketWords);
    for (u32 i = 0; i < n; ++i) p[i] = guest_word(first + 4 * i);
    at += u32(len);
    if (s_pp.item_count >= u32(kUiItemCap)) {
      ++s_pp.rejects.cap;
      continue;
    }
    Box b{};
    u32 family_key = 0;
    if (!packet_box(p, op, b, family_key)) continue;
    if (too_big(s, b.x, b.y, b.w, b.h)) {
      ++s_pp.rejects.too_big;
      continue;
    }
    const u32 i = s_pp.item_count++;
    s_pp.items[i] = UiItem{item_key(p, op, b, family_key), b.x - s.left, b.w, b.y, b.h, 0, i, masked(first),
                           s_pp.rank, op, n, packet_hash(p, n)};
  }
}

// Keeps only the items of the last ranked slot group.
void keep_last_rank() {
  // The highest rank that still has items wins, which may be earlier than the last slot of the
  // list.
  u16 top = 0;
  for (u32 i = 0; i < s_pp.item_count; ++i) top = std::max(top, s_pp.items[i].rank);
  u32 kept = 0;
  for (u32 i = 0; i < s_pp.item_count; ++i) {
    const UiItem &it = s_pp.items[i];
    if (it.rank == top) {
      s_pp.items[kept++] = it;
      continue;
    }
    ++s_pp.rejects.rank;
    if (s_pp.dropped_count < kUiDroppedCap)
      s_pp.dropped[s_pp.dropped_count++] = UiDropped{it.x, it.y, it.w, it.h, it.rank, it.op};
  }
  s_pp.item_count = kept;
  s_pp.rank = top;
}

void assign_anchors(const Screen &s) {
  static WsUiGroupRecord records[kUiItemCap];
  const u32 n = s_pp.item_count;
  // From 32 items on, outside GTE game mode, grouping is skipped and the whole set is anchored at
  // the centre.
  s_pp.dense = n >= 32 && !config().gte_game_mode;
  for (u32 i = 0; i < n; ++i) {
    const UiItem &it = s_pp.items[i];
    records[i] = WsUiGroupRecord{s32(it.key), it.x, it.w, it.y, it.h, 0, 0};
  }
  ws_ui_group_assign(records, int(n), s.width, s_pp.dense);
  for (u32 i = 0; i < n; ++i) s_pp.items[i].anchor = s.left + records[i].anchor;
}

}  // namespace

const UiPrepass &ui_prepass() {
  return s_pp;
}

bool ui_too_big(s32 x, s32 y, s32 w, s32 h) {
  return too_big(screen(), x, y, w, h);
}

bool ui_squash_active() {
  return ratio_active() && !gpu_ws_present_native_43();
}

u64 packet_hash(const u32 *words, u32 count) {
  u64 h = kFnvStart;
  for (u32 i = 0; i < count; ++i)
    for (int b = 0; b < 4; ++b) h = (h ^ ((words[i] >> (8 * b)) & 0xFF)) * kFnvPrime;
  return (h ^ count) * kFnvPrime;
}

}  // namespace ws

namespace {

s32 gap(s32 a0, s32 a1, s32 b0, s32 b1) {
  return std::max(b0 - a1, a0 - b1);
}

s32 anchor_of(s32 left, s32 right, s32 w) {
  return ws_ui_anchor_for_bounds(left, right - left, w);
}

u32 root(u32 *up, u32 i) {
  while (up[i] != i) i = up[i] = up[up[i]];
  return i;
}

// Horizontally overlapping boxes join with less than 5 pixels between them vertically or with
// equal keys. Side by side, equal keys join up to 24 pixels apart at any height, and unequal keys
// only if adjacent in the list and within 4 pixels vertically.
bool joined(const WsUiGroupRecord &a, const WsUiGroupRecord &b, bool neighbours) {
  const s32 hgap = gap(a.x, a.x + a.width, b.x, b.x + b.width);
  const s32 vgap = gap(a.y, a.y + a.height, b.y, b.y + b.height);
  if (hgap < 0) return vgap < 5 || a.key == b.key;
  if (a.key == b.key && hgap <= ws::kUiJoinGap) return true;
  return neighbours && hgap <= ws::kUiJoinGap && vgap <= 4;
}

}  // namespace

extern "C" {

void ws_ui_group_assign(WsUiGroupRecord *records, int count, s32 width, int flat) {
  if (count <= 0) return;
  const u32 n = u32(count);
  // A flat call and a failed allocation both leave this null. The records then become groups of
  // one, centred when flat and otherwise anchored by their own bounds.
  std::unique_ptr<u32[]> up(flat ? nullptr : new (std::nothrow) u32[n]);
  if (!up) {
    for (u32 i = 0; i < n; ++i) {
      records[i].group = s32(i);
      records[i].anchor = flat ? width / 2 : anchor_of(records[i].x, records[i].x + records[i].width, width);
    }
    return;
  }
  for (u32 i = 0; i < n; ++i) up[i] = i;
  for (u32 i = 0; i < n; ++i)
    for (u32 j = i + 1; j < n; ++j) {
      if (!joined(records[i], records[j], j == i + 1)) continue;
      const u32 a = root(up.get(), i), b = root(up.get(), j);
      // The lower index becomes the root, so a parent never has a higher number than its child and
      // a group is numbered by its first member.
      if (a != b) up[std::max(a, b)] = std::min(a, b);
    }
  for (u32 i = 0; i < n; ++i) records[i].group = s32(root(up.get(), i));
  std::unique_ptr<s32[]> lo(new (std::nothrow) s32[2 * n]);
  if (!lo) {
    for (u32 i = 0; i < n; ++i) records[i].anchor = anchor_of(records[i].x, records[i].x + records[i].width, width);
    return;
  }
  s32 *hi = lo.get() + n;
  for (u32 i = 0; i < n; ++i) {
    lo[i] = records[i].x;
    hi[i] = records[i].x + records[i].width;
  }
  for (u32 i = 0; i < n; ++i) {
    const u32 g = u32(records[i].group);
    lo[g] = std::min(lo[g], records[i].x);
    hi[g] = std::max(hi[g], records[i].x + records[i].width);
  }
  for (u32 i = 0; i < n; ++i) {
    const u32 g = u32(records[i].group);
    records[i].anchor = anchor_of(lo[g], hi[g], width);
  }
}

s32 ws_ui_anchor_for_bounds(s32 x, s32 width, s32 w) {
  // e is six times the centre, so the thirds are compared without division. With w 320, x 10 and
  // width 16 give 108, below 640, and anchor at 0; x 150 and width 20 give 960 and anchor at 160.
  const s32 e = 6 * x + 3 * width;
  if (e < 2 * w) return 0;
  if (e > 4 * w) return w;
  return w / 2;
}

int ws_axis_aligned_quad(const s32 xs[4], const s32 ys[4]) {
  return ws::axis_aligned(xs, ys) ? 1 : 0;
}

void ws_ui_prepass_linked_list(u32 start) {
  using namespace ws;
  // Runs before the settings are checked, so switching the feature off leaves no groups from an
  // earlier list.
  reset();
  if (!config().auto_ui_squash || !ui_squash_active()) return;
  const Screen s = screen();
  u32 node = start & 0xFFFFFFu;
  for (u32 budget = kWalkBudget;; --budget) {
    if (budget == 0) return discard();
    // One node is recorded per pass, so a list that loops also stops here. A partial walk cannot
    // tell the last slot group, so nothing is kept.
    if (s_pp.node_count >= u32(kUiNodeCap)) {
      ++s_pp.rejects.cap;
      return discard();
    }
    const u32 header = guest_word(node);
    const u32 n = header >> 24;
    if (n == 0) {
      record_node(node, header, 0, packet_hash(nullptr, 0));
      // An empty node opens a new slot group. Packets before the first one are not scanned, though
      // their nodes are recorded for validation. The node cap keeps the rank far below kNoRank.
      s_pp.rank = s_pp.rank == kNoRank ? 0 : u16(s_pp.rank + 1);
    } else {
      u32 words[255];
      for (u32 i = 0; i < n; ++i) words[i] = guest_word(node + 4 + 4 * i);
      record_node(node, header, n, packet_hash(words, n));
      if (s_pp.rank != kNoRank) scan_packets(node, n, s);
    }
    node = header & 0xFFFFFFu;
    if (dma_gpu_ll_is_end(node, psx_mod_gpu_dma_resolve_address(node))) break;
  }
  if (s_pp.item_count == 0) return;
  // The order matters: only kept items may be grouped, and the index stores positions that the
  // compaction would shift.
  keep_last_rank();
  assign_anchors(s);
  index_items();
}

void ws_ui_validate_linked_list_header(u32 node, u32 header) {
  using namespace ws;
  if (s_pp.item_count == 0) return;
  const UiNode *r = find_node(node);
  if (!r || r->header != header) stale();
}

void ws_ui_validate_linked_list_node(u32 node, u32 count) {
  using namespace ws;
  if (s_pp.item_count == 0) return;
  const UiNode *r = find_node(node);
  if (!r || r->words != count) return stale();
  u32 words[255];
  for (u32 i = 0; i < count && i < 255; ++i) words[i] = guest_word(node + 4 + 4 * i);
  if (packet_hash(words, std::min<u32>(count, 255)) != r->hash) stale();
}

int ws_ui_anchor(s32 *anchor) {
  using namespace ws;
  if (s_pp.item_count == 0 || g_gpu.gp0_cmd_source_addr == 0xFFFFFFFFu) return 0;
  const UiItem *it = find_item(g_gpu.gp0_cmd_source_addr);
  if (!it) return 0;
  // The same 12-word limit as in the scan; without it, longer packets would never match.
  const u32 n = std::min<u32>(g_gpu.gp0_words_needed, kPacketWords);
  if (it->words != n || it->hash != packet_hash(g_gpu.gp0_cmd_buf, n)) {
    stale();
    return 0;
  }
  ++s_pp.candidates;
  *anchor = it->anchor;
  return 1;
}

void ws_ui_prepass_discard(void) {
  ws::discard();
}

void ws_ui_note_transform(void) {
  ++ws::s_pp.transforms;
}

}  // extern "C"
