// The automatic UI groups of one ordering-table list: what the prepass over
// the list collected, shared by the squash and its JSON report.
#pragma once

#include "gpu/ws_state.h"

namespace ws {

constexpr int kUiItemCap = 2048;
constexpr int kUiNodeCap = 8192;
constexpr int kUiDroppedCap = 8;
constexpr u16 kNoRank = 0xFFFFu;
constexpr s32 kUiJoinGap = 24;

struct UiItem {
  u32 key;
  s32 x, w, y, h;  // x relative to the local viewport base
  s32 anchor;
  u32 index;  // position at collection
  u32 addr;   // masked packet address
  u16 rank;
  u8 op;
  u32 words;
  u64 hash;
};

struct UiNode {
  u32 addr, header, words;
  u64 hash;
};

struct UiRejects {
  u32 opcode, not_axis, degenerate, too_big, cap, rank, stale;
};

struct UiDropped {
  s32 x, y, w, h;
  u16 rank;
  u8 op;
};

struct UiPrepass {
  UiItem items[kUiItemCap];
  u32 item_count;
  UiNode nodes[kUiNodeCap];
  u32 node_count;
  u16 rank = kNoRank;
  int dense;
  UiRejects rejects;
  u64 candidates, transforms;
  UiDropped dropped[kUiDroppedCap];
  int dropped_count;
};

const UiPrepass &ui_prepass();
// The squash ratio widens this frame.
bool ui_squash_active();
// A full-screen picture or a panel wider than half and taller than a
// quarter of the screen: scenery, never HUD.
bool ui_too_big(s32 x, s32 y, s32 w, s32 h);
// The FNV-1a hash of a packet's words.
u64 packet_hash(const u32 *words, u32 count);

}  // namespace ws
