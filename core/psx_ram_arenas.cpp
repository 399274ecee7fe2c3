#include "core/psx_ram_arenas.h"

#include <cstring>

#include "core/memory.h"

/* state: the mod arenas mod_memory / mod_gpu_dma_memory and their use
   counts (the mod-memory section, written by psx_mod_memory_snapshot_*).
   configuration: s_ram_8mb_requested. */
extern "C" {
u8 mod_memory[PSX_MOD_MEMORY_SIZE];
u32 mod_memory_used;
u8 mod_gpu_dma_memory[PSX_MOD_GPU_DMA_SIZE];
u32 mod_gpu_dma_memory_used;
}

namespace {
bool s_ram_8mb_requested;

constexpr u32 kSectionVersion = 1;
constexpr u32 kSectionTag = 0x00800000u;

/* Appends a zeroed block of size bytes; 0 when it does not fit. */
u32 alloc(u8 *store, u32 capacity, u32 *used, u32 size, u32 alignment, u32 guest_base) {
  if (alignment == 0) alignment = 1;
  if (size == 0 || (alignment & (alignment - 1)) != 0 || alignment > 4096) return 0;
  const u64 offset = ((u64)*used + alignment - 1) & ~(u64)(alignment - 1);
  if (offset > capacity || capacity - offset < size) return 0;
  std::memset(store + offset, 0, size);
  *used = (u32)(offset + size);
  return guest_base + (u32)offset;
}

u32 rd32(const u8 *p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}
void wr32(u8 *p, u32 v) {
  std::memcpy(p, &v, 4);
}
}  // namespace

extern "C" int psx_mod_set_main_ram_8mb(int on) {
  s_ram_8mb_requested = on != 0;
  return 1;
}

extern "C" void psx_ram_reset_size_request(void) {
  s_ram_8mb_requested = false;
}

extern "C" void psx_ram_apply_size_request(void) {
  g_psx_ram_mask = s_ram_8mb_requested ? 0x7FFFFFu : 0x1FFFFFu;
  g_psx_ram_size = s_ram_8mb_requested ? 0x800000u : 0x200000u;
}

extern "C" int psx_ram_8mb_active(void) {
  return g_psx_ram_size > 0x200000u ? 1 : 0;
}

extern "C" u32 psx_mod_memory_alloc(u32 size, u32 alignment) {
  return alloc(mod_memory, PSX_MOD_MEMORY_SIZE, &mod_memory_used, size, alignment, 0x9F000000u);
}

extern "C" u32 psx_mod_gpu_dma_memory_alloc(u32 size, u32 alignment) {
  return alloc(mod_gpu_dma_memory, PSX_MOD_GPU_DMA_SIZE, &mod_gpu_dma_memory_used, size, alignment, 0x80800000u);
}

extern "C" u32 psx_mod_gpu_dma_resolve_address(u32 address) {
  const u32 a24 = address & 0xFFFFFCu;
  if (mod_gpu_dma_memory_used <= PSX_MOD_GPU_DMA_SIZE && a24 >= PSX_MOD_GPU_DMA_BASE &&
      a24 - PSX_MOD_GPU_DMA_BASE + 4 <= mod_gpu_dma_memory_used)
    return a24;
  return a24 & g_psx_ram_mask & 0x7FFFFFu;
}

extern "C" u8 *psx_mod_arena_ptr(u32 p, u32 width) {
  if (p >= PSX_MOD_MEMORY_BASE && p - PSX_MOD_MEMORY_BASE < mod_memory_used &&
      mod_memory_used - (p - PSX_MOD_MEMORY_BASE) >= width)
    return mod_memory + (p - PSX_MOD_MEMORY_BASE);
  if (p >= PSX_MOD_GPU_DMA_BASE && p - PSX_MOD_GPU_DMA_BASE < mod_gpu_dma_memory_used &&
      mod_gpu_dma_memory_used - (p - PSX_MOD_GPU_DMA_BASE) >= width)
    return mod_gpu_dma_memory + (p - PSX_MOD_GPU_DMA_BASE);
  return nullptr;
}

extern "C" size_t psx_mod_memory_snapshot_bytes(void) {
  if (!mod_memory_used && !mod_gpu_dma_memory_used) return 0;
  return 16u + (size_t)mod_memory_used + mod_gpu_dma_memory_used;
}

extern "C" u32 psx_mod_memory_layout_cookie(void) {
  if (!mod_memory_used && !mod_gpu_dma_memory_used) return 0;
  return (mod_memory_used * 16777619u) ^ mod_gpu_dma_memory_used ^ 0x4D4F4402u;
}

extern "C" void psx_mod_memory_snapshot_write(void *buf) {
  if (!buf || (!mod_memory_used && !mod_gpu_dma_memory_used)) return;
  u8 *b = static_cast<u8 *>(buf);
  wr32(b, kSectionVersion);
  wr32(b + 4, kSectionTag);
  wr32(b + 8, mod_memory_used);
  wr32(b + 12, mod_gpu_dma_memory_used);
  std::memcpy(b + 16, mod_memory, mod_memory_used);
  std::memcpy(b + 16 + mod_memory_used, mod_gpu_dma_memory, mod_gpu_dma_memory_used);
}

extern "C" int psx_mod_memory_snapshot_validate(const void *buf, size_t len) {
  if (!buf || len < 16 || (!mod_memory_used && !mod_gpu_dma_memory_used)) return 0;
  const u8 *b = static_cast<const u8 *>(buf);
  return len == psx_mod_memory_snapshot_bytes() && rd32(b) == kSectionVersion && rd32(b + 4) == kSectionTag &&
         rd32(b + 8) == mod_memory_used && rd32(b + 12) == mod_gpu_dma_memory_used;
}

extern "C" int psx_mod_memory_snapshot_read(const void *buf, size_t len) {
  if (!psx_mod_memory_snapshot_validate(buf, len)) return 0;
  const u8 *b = static_cast<const u8 *>(buf);
  std::memcpy(mod_memory, b + 16, mod_memory_used);
  std::memcpy(mod_gpu_dma_memory, b + 16 + mod_memory_used, mod_gpu_dma_memory_used);
  return 1;
}
