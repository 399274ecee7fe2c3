/*
 * Hands out zeroed blocks from two fixed arenas by moving a used mark forward, and translates
 * guest addresses back into them. The same marks bound every lookup, decide whether the state
 * section has any content, and serve as the layout that a loaded state must match. Allocations
 * therefore have to be repeated with the same resulting sizes before a state is read. The main-RAM
 * size is handled apart from this: a request is only stored, and changes the mask and size when it
 * is applied.
 */
#include "core/psx_ram_arenas.h"

#include <cstring>

#include "core/memory.h"
#include "core/state.h"

/* state: the used parts of the mod arenas mod_memory / mod_gpu_dma_memory
   (section 17; their sizes are the run's layout, named by the layout cookie).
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
  // Rounds up in 64 bits so the sum cannot wrap. With used 5, alignment 8 and size 3 the offset is
  // 8 and used becomes 11; the three skipped bytes are never handed out.
  const u64 offset = ((u64)*used + alignment - 1) & ~(u64)(alignment - 1);
  // Testing the offset first keeps the subtraction from going below zero. A refused request leaves
  // used unchanged.
  if (offset > capacity || capacity - offset < size) return 0;
  std::memset(store + offset, 0, size);
  *used = (u32)(offset + size);
  return guest_base + (u32)offset;
}

bool in_use() {
  return mod_memory_used || mod_gpu_dma_memory_used;
}

/* A header word that must hold the value this build writes. */
void expect_u32(PsxStateVisitor *v, u32 value, const char *why) {
  // When saving, x carries the value out; when loading, the word read is compared with it and a
  // difference fails the visit.
  u32 x = value;
  psx_state_u32(v, &x);
  if (v->ok && psx_state_reading(v) && psx_state_last(v) != value) psx_state_fail(v, why);
}

/* Section 17, present while an arena is in use: version, tag, the two used
   sizes (the layout of this run: a state of another layout is refused), the
   arenas' used bytes. */
void visit_mod_memory(PsxStateVisitor *v) {
  if (!in_use()) return;
  expect_u32(v, kSectionVersion, "mod memory version");
  expect_u32(v, kSectionTag, "mod memory tag");
  expect_u32(v, mod_memory_used, "mod memory layout");
  expect_u32(v, mod_gpu_dma_memory_used, "mod GPU DMA memory layout");
  psx_state_bytes(v, mod_memory, mod_memory_used);
  psx_state_bytes(v, mod_gpu_dma_memory, mod_gpu_dma_memory_used);
}

const PsxStateSection kModMemory = {PSX_STATE_ID_MOD_MEMORY, "mod_memory", 0, 0, visit_mod_memory, nullptr};
}  // namespace

extern "C" int psx_mod_set_main_ram_8mb(int on) {
  s_ram_8mb_requested = on != 0;
  return 1;
}

extern "C" void psx_ram_reset_size_request(void) {
  s_ram_8mb_requested = false;
}

extern "C" void psx_ram_apply_size_request(void) {
  g_psx_mem.ram_mask = s_ram_8mb_requested ? 0x7FFFFFu : 0x1FFFFFu;
  g_psx_mem.ram_size = s_ram_8mb_requested ? 0x800000u : 0x200000u;
  // Registered even with both arenas empty, as visit_mod_memory then writes nothing.
  psx_state_register(&kModMemory);
}

extern "C" int psx_ram_8mb_active(void) {
  return g_psx_mem.ram_size > 0x200000u ? 1 : 0;
}

extern "C" u32 psx_mod_memory_alloc(u32 size, u32 alignment) {
  return alloc(mod_memory, PSX_MOD_MEMORY_SIZE, &mod_memory_used, size, alignment, 0x9F000000u);
}

extern "C" u32 psx_mod_gpu_dma_memory_alloc(u32 size, u32 alignment) {
  return alloc(mod_gpu_dma_memory, PSX_MOD_GPU_DMA_SIZE, &mod_gpu_dma_memory_used, size, alignment, 0x80800000u);
}

// With 0x100 bytes used, 0x80800010 becomes 0x800010 and stays in the arena. 0x80800100 lies past
// the used part, so it wraps into main RAM, giving 0x100 under the 2 MiB mask.
extern "C" u32 psx_mod_gpu_dma_resolve_address(u32 address) {
  const u32 a24 = address & 0xFFFFFCu;
  if (mod_gpu_dma_memory_used <= PSX_MOD_GPU_DMA_SIZE && a24 >= PSX_MOD_GPU_DMA_BASE &&
      a24 - PSX_MOD_GPU_DMA_BASE + 4 <= mod_gpu_dma_memory_used)
    return a24;
  return a24 & g_psx_mem.ram_mask & 0x7FFFFFu;
}

// The whole access must fit: with 8 bytes used, offset 6 and width 4 leave only 2 bytes, so the
// result is null. Comparing the remainder avoids an overflow in offset plus width.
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
  return psx_state_section_size(&kModMemory);
}

extern "C" u32 psx_mod_memory_layout_cookie(void) {
  if (!mod_memory_used && !mod_gpu_dma_memory_used) return 0;
  // Only one size is multiplied, so the arenas are not interchangeable: sizes 16 and 0 give
  // 0x5D4F5D32, 0 and 16 give 0x4D4F4412.
  return (mod_memory_used * 16777619u) ^ mod_gpu_dma_memory_used ^ 0x4D4F4402u;
}

// buf must hold psx_mod_memory_snapshot_bytes() bytes, asked for after the last allocation,
// because the size grows with the arenas.
extern "C" void psx_mod_memory_snapshot_write(void *buf) {
  if (buf) psx_state_section_save(&kModMemory, buf, psx_state_section_size(&kModMemory));
}

extern "C" int psx_mod_memory_snapshot_validate(const void *buf, size_t len) {
  return in_use() && psx_state_section_validate(&kModMemory, buf, len, nullptr);
}

extern "C" int psx_mod_memory_snapshot_read(const void *buf, size_t len) {
  return in_use() && psx_state_section_apply(&kModMemory, buf, len, nullptr);
}
