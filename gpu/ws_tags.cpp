// What a packet is, learnt from the guest code that built it: sprite tags
// (HUD sprites with their anchor) and packet roles (HUD side or world), keyed
// by the packet's guest address and fresh for two frames; and the backdrop
// phase of a frame (everything before its first shaded polygon).
#include "core/memory.h"
#include "gpu/gpu_internal.h"
#include "gpu/ws_state.h"

namespace {

constexpr u32 kSlots = 4096;
constexpr int kTagProbes = 8;
constexpr int kRoleProbes = 4;
constexpr u32 kNoSource = 0xFFFFFFFFu;

struct Tag {
  u32 key, frame;
  s32 anchor;
};

struct Role {
  u32 key, frame;
  s8 hud_side;
  u8 world;
};

struct Tags {
  Tag tags[kSlots];
  Role roles[kSlots];
  u32 phase_frame;
  int phase_over;
};

Tags s_tags;

u32 key_of(u32 address) {
  return address & g_psx_mem.ram_mask & 0x7FFFFCu;
}

bool fresh(u32 frame) {
  return ws::now() - frame <= 2;
}

// The entry of key k among `probes` slots: its own or an empty one, else the
// last stale one after the first, else the first. `made` tells a new entry.
template <typename Entry>
Entry &insert(Entry *table, u32 k, int probes, bool &made) {
  const u32 slot = (k >> 2) & (kSlots - 1);
  Entry *victim = nullptr;
  for (int p = 0; p < probes; ++p) {
    Entry &e = table[(slot + u32(p)) & (kSlots - 1)];
    if (e.key == 0 || e.key == k) {
      made = e.key == 0;
      return e;
    }
    if (p > 0 && !fresh(e.frame)) victim = &e;
  }
  made = true;
  return victim ? *victim : table[slot];
}

template <typename Entry>
const Entry *find(const Entry *table, u32 k, int probes) {
  if (k == 0) return nullptr;
  const u32 slot = (k >> 2) & (kSlots - 1);
  for (int p = 0; p < probes; ++p) {
    const Entry &e = table[(slot + u32(p)) & (kSlots - 1)];
    if (e.key == k && fresh(e.frame)) return &e;
  }
  return nullptr;
}

u32 source() {
  return g_gpu.gp0_cmd_source_addr;
}

// The tag of the current command: its header word (source - 4) or itself.
const Tag *current_tag() {
  const u32 src = source();
  if (src == kNoSource) return nullptr;
  const Tag *t = find(s_tags.tags, key_of(src - 4), kTagProbes);
  return t ? t : find(s_tags.tags, key_of(src), kTagProbes);
}

Role &role_entry(u32 address) {
  const u32 k = key_of(address);
  bool made = false;
  Role &e = insert(s_tags.roles, k, kRoleProbes, made);
  const u32 t = ws::now();
  if (made) e = Role{k, t, 0, 0};
  return e;
}

}  // namespace

extern "C" {

void psx_ws_sprite_tag(CPUState *cpu) {
  const ws::Config &c = ws::config();
  if (c.mode == WS_MODE_OFF || c.anchor_addr == 0) return;
  const u32 k = key_of(cpu->gpr[4]);
  if (k == 0) return;
  const u32 word = cpu->read_word ? cpu->read_word(c.anchor_addr) : psx_read_word_raw(c.anchor_addr);
  bool made = false;
  Tag &e = insert(s_tags.tags, k, kTagProbes, made);
  e = Tag{k, ws::now(), s16(word & 0xFFFFu)};
  gpu_ws_note_sprite_tag();
}

int psx_ws_prim_is_tagged(void) {
  return ws::config().mode != WS_MODE_OFF && current_tag() != nullptr;
}

int psx_ws_tagged_anchor(s32 *anchor) {
  if (!ws::ratio_active() || gpu_ws_present_native_43()) return 0;
  const Tag *t = current_tag();
  if (!t) return 0;
  if (anchor) *anchor = t->anchor;
  return 1;
}

void gpu_ws_tag_hud_primitive(u32 address, int side) {
  Role &e = role_entry(address);
  const u32 t = ws::now();
  if (e.frame != t) e.world = 0;
  e.frame = t;
  e.hud_side = s8(side > 0 ? 1 : side < 0 ? -1 : 0);
}

void gpu_ws_tag_world_primitive(u32 address, int flag) {
  Role &e = role_entry(address);
  const u32 t = ws::now();
  if (e.frame != t) e.hud_side = 0;
  e.frame = t;
  e.world = flag ? 1 : 0;
}

int gpu_ws_prim_hud_side(void) {
  const u32 src = source();
  if (src == kNoSource) return 0;
  const Role *r = find(s_tags.roles, key_of(src - 4), kRoleProbes);
  return r ? r->hud_side : 0;
}

void ws_note_gp0_command(u32 opcode) {
  const u32 t = ws::now();
  if (s_tags.phase_frame != t) {
    s_tags.phase_frame = t;
    s_tags.phase_over = 0;
  }
  if (opcode >= 0x30 && opcode <= 0x3F) {
    s_tags.phase_over = 1;
    ws::scene().last_3d = t;
  }
}

int psx_ws_prim_in_backdrop(void) {
  const u32 src = source();
  if (src != kNoSource) ws_debug_gate_note_source(src);
  if (ws_debug_gate_on()) return ws_debug_gate_decision();
  const ws::Config &c = ws::config();
  if (src != kNoSource) {
    const Role *r = find(s_tags.roles, key_of(src - 4), kRoleProbes);
    if (r && r->world) return 0;
  }
  const u32 op = g_gpu.gp0_cmd_buf[0] >> 24;
  if (c.nw_textured_edges && op >= 0x20 && op <= 0x3F && (op & 4)) return 2;
  const u32 t = ws::now();
  if (s_tags.phase_frame != t) {
    s_tags.phase_frame = t;
    s_tags.phase_over = 0;
  } else if (s_tags.phase_over) {
    return 0;
  }
  if (c.nw_phase_backdrop) return 1;
  return psx_ws_prim_is_tagged();
}

void gpu_ws_reset_tags(void) {
  for (Tag &t : s_tags.tags) t = Tag{};
  for (Role &r : s_tags.roles) r = Role{};
  s_tags.phase_frame = 0xFFFFFFFFu;
  s_tags.phase_over = 0;
}

}  // extern "C"
