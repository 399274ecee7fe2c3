#include "core/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/device_events.h"
#include "core/device_services.h"
#include "core/dirty_ram.h"
#include "core/guest_tty.h"
#include "core/interrupts.h"
#include "core/memory_diag.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_cycles.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_exit_port.h"
#include "core/psx_icache.h"
#include "core/psx_kernel_bless.h"
#include "core/psx_ram_arenas.h"
#include "core/psx_store_filter.h"
#include "core/psx_zero.h"
#include "core/run_options.h"
#include "core/state.h"
#include "core/timers.h"
#include "util/psx_log.h"

/* state: main RAM in use (section 2), the scratchpad (3), memory control,
   RAM size and cache control registers (22).
   configuration: the BIOS image and its checksum, the embedded program
   (s_exe), the RAM size in use (g_psx_mem.ram_size / g_psx_mem.ram_mask), host
   bindings g_psx_cyc.sr_ptr and g_psx_mem.overlay_flush_pending_cycles, the access
   watchers s_watch.
   transient: g_psx_mem.host_store_depth (0 between guest instructions).
   diagnostics (core/memory_diag.h): g_memory_diag (its store and MMIO
   counts are also the idle skip's change detector, which saves
   differences); g_psx_mem.ram_read_watch_active, g_psx_mem.store_trace and
   g_psx_mem.mmio_trace are debug traces. */
namespace {
alignas(64) u8 s_ram[PSX_RAM_STORAGE];
alignas(64) u8 s_scratch[PSX_SCRATCH_SIZE];
alignas(64) u8 s_bios[PSX_BIOS_SIZE];
u32 s_mem_ctrl[16];
u32 s_ram_size_reg;
u32 s_cache_ctrl;
u32 s_bios_checksum;
const u8 *s_exe;
u32 s_exe_size;
PsxBusWatch s_watch;

constexpr u32 kCacheCtrl = 0xFFFE0130u;

/* Little-endian access of `width` bytes at off inside a region of `size`
   bytes; an access that would run past the end wraps inside the region, so a
   misaligned host access never leaves storage. */
u32 region_read(const u8 *base, u32 size, u32 off, u32 width) {
  if (off + width <= size) {
    u32 v = 0;
    std::memcpy(&v, base + off, width);
    return v;
  }
  u32 v = 0;
  for (u32 i = 0; i < width; i++) v |= (u32)base[(off + i) % size] << (8 * i);
  return v;
}

/* Inline: the RAM store slow path of every hooked page ends here. */
__attribute__((always_inline)) inline void region_write(u8 *base, u32 size, u32 off, u32 width, u32 value) {
  if (off + width <= size) {
    /* Fixed-size copies of the low bytes (little-endian host): no library call. */
    if (width == 4) {
      std::memcpy(base + off, &value, 4);
    } else if (width == 2) {
      const u16 half = (u16)value;
      std::memcpy(base + off, &half, 2);
    } else {
      base[off] = (u8)value;
    }
    return;
  }
  for (u32 i = 0; i < width; i++) base[(off + i) % size] = (u8)(value >> (8 * i));
}

u32 width_mask(u32 width) {
  return width == 4 ? 0xFFFFFFFFu : ((1u << (8 * width)) - 1);
}

/* Physical address with RAM mirrors folded. */
u32 decode(u32 a) {
  u32 p = a & 0x1FFFFFFFu;
  if ((a & 0x1F800000u) == 0) p &= g_psx_mem.ram_mask;
  return p;
}

u32 exp1_read(u32 p, u32 width) {
  if (s_exe && p >= PSX_EMBEDDED_EXE_BASE && p - PSX_EMBEDDED_EXE_BASE + width <= s_exe_size) {
    u32 v = 0;
    std::memcpy(&v, s_exe + (p - PSX_EMBEDDED_EXE_BASE), width);
    return v;
  }
  return 0xFFFFFFFFu;
}

/* ---- device window ---- */
/* The event sources a register read may move: its own device's (a read may
   pop a FIFO or end a flag), every source for the ports whose reads drive
   other devices (GPU, MDEC, memory control). */
u32 read_moves_events(u32 p) {
  /* The interrupt registers: a pending serial interrupt that counts down at
     their reads reports itself (psx_devices_events_moved). */
  if (p >= 0x1F801070u && p <= 0x1F801077u) return 0;
  if (p >= 0x1F801040u && p <= 0x1F80105Fu) return PSX_EVENTS_SIO | PSX_EVENTS_VBLANK; /* the card hold */
  if (p >= 0x1F801100u && p <= 0x1F80112Fu) return PSX_EVENTS_TIMERS;
  if (p >= 0x1F801C00u && p <= 0x1F801FFFu) return PSX_EVENTS_SPU;
  if (p >= 0x1F801080u && p <= 0x1F8010FFu) return PSX_EVENTS_DMA;
  if (p >= 0x1F801800u && p <= 0x1F801803u) return PSX_EVENTS_CDROM | PSX_EVENTS_DMA;
  return PSX_EVENTS_ALL;
}

/* Registers whose reads (value and side effects) change only at device
   events, never with the clocks between them: such a read needs the events
   due by now, not every device stepped to now. The interrupt registers, the
   DMA registers, the serial status (its transfer ends are events), the
   CD-ROM's interrupt flag while the controller says so and the GPU status
   (unless the poll shortcut counts its reads into VBlanks). */
bool read_sees_only_events(u32 p) {
  if (p >= 0x1F801070u && p <= 0x1F801077u) return true;
  if (p >= 0x1F801080u && p <= 0x1F8010FFu) return true;
  if (p >= 0x1F801044u && p <= 0x1F801047u) return true;
  if (p == 0x1F801803u) return g_psx_devices.cdrom_flag_read_sees_only_events() != 0;
  return p == 0x1F801814u && !psx_run_options()->pollhack_vblank;
}

u32 mmio_read_device(u32 p, u32 width);

u32 mmio_read(u32 p, u32 width) {
  if (!read_sees_only_events(p)) {
    psx_devices_mmio_sync();
    const u32 v = mmio_read_device(p, width);
    psx_devices_events_moved_for(read_moves_events(p));
    return v;
  }
  psx_devices_mmio_sync_events();
  if (p - 0x1F801070u < 4u) g_memory_diag.mmio_status_reads++;
  /* A serial read can count a pending interrupt down: the service point
     is then worked out again. Nothing else a read does moves it. */
  const bool counting = g_psx_devices.sio_irq_counts_reads();
  const u32 sio_before = counting ? g_psx_devices.sio_cycles_to_irq(0xFFFFFFFFu) : 0;
  const u32 v = mmio_read_device(p, width);
  if (counting && g_psx_devices.sio_cycles_to_irq(0xFFFFFFFFu) != sio_before) psx_devices_events_moved();
  psx_devices_events_moved_for(read_moves_events(p));
  return v;
}

u32 mmio_read_device(u32 p, u32 width) {
  g_memory_diag.mmio_accesses++;
  const u32 w = p & ~3u;
  const u32 k = p & 3u, h = (p >> 1) & 1u;
  auto part = [&](u32 word) -> u32 {
    if (width == 4) return word;
    if (width == 2) return (word >> (16 * h)) & 0xFFFFu;
    return (word >> (8 * k)) & 0xFFu;
  };
  if (p <= 0x1F80103Fu) return part(s_mem_ctrl[(p - 0x1F801000u) >> 2]);
  if (p >= 0x1F801040u && p <= 0x1F80104Fu)
    return width == 1 ? g_psx_devices.sio_read(w) & 0xFFu : g_psx_devices.sio_read(p);
  if (p >= 0x1F801050u && p <= 0x1F80105Fu) return width == 1 ? 0 : g_psx_devices.sio_read(p);
  if (p >= 0x1F801060u && p <= 0x1F801063u)
    return width == 4 ? (p == 0x1F801060u ? s_ram_size_reg : 0) : part(s_ram_size_reg);
  if (p >= 0x1F801070u && p <= 0x1F801073u) {
    if (width == 2 && p > 0x1F801072u) return 0;
    /* A pending serial interrupt counts down at these reads. */
    g_psx_devices.sio_tick(0);
    return part(interrupts_get_i_stat());
  }
  if (p >= 0x1F801074u && p <= 0x1F801077u) {
    if (width == 2 && p > 0x1F801076u) return 0;
    return part(interrupts_get_i_mask());
  }
  if (p >= 0x1F801080u && p <= 0x1F8010FFu) return part(g_psx_devices.dma_read(w));
  if (p >= 0x1F801100u && p <= 0x1F80112Fu) return width == 1 ? 0 : timers_read(p);
  if (p >= 0x1F801800u && p <= 0x1F801803u) return width == 2 ? 0 : g_psx_devices.cdrom_read(p);
  if (p == 0x1F801810u) return width == 4 ? g_psx_devices.gpu_read_gpuread() : 0;
  if (p == 0x1F801814u) return width == 4 ? g_psx_devices.gpu_read_gpustat() : 0;
  if (p >= 0x1F801820u && p <= 0x1F801827u) {
    if (width == 4) return (p == 0x1F801820u || p == 0x1F801824u) ? g_psx_devices.mdec_read(p) : 0;
    return part(g_psx_devices.mdec_read(w));
  }
  if (p >= 0x1F801C00u && p <= 0x1F801FFFu) return width == 1 ? 0 : g_psx_devices.spu_read(p);
  return 0;
}

void istat_ack(u32 bits, u32 mask) {
  const u32 before = interrupts_get_i_stat();
  /* Bits covered by the write and written as 0 are cleared. */
  interrupts_write_i_stat(bits | ~mask);
  if ((before & 1u) && !(interrupts_get_i_stat() & 1u)) g_memory_diag.vblank_acks++;
}

void mmio_write_device(u32 p, u32 value, u32 width);

/* The CD-ROM's index register only picks the registers its other ports
   show: no device step reads it, so its write needs no device brought up to
   date and moves no event. */
constexpr u32 kCdromIndexPort = 0x1F801800u;

void cdrom_port_write(u32 p, u32 value, u32 width) {
  if (width != 2) g_psx_devices.cdrom_write(p, width == 1 ? (value & 0xFFu) : value);
}

void mmio_write(u32 p, u32 value, u32 width) {
  if (g_psx_mem.mmio_trace) psx_debug_mmio_trace(1, p, value, width);
  /* The TTY port belongs to no device: nothing to bring up to date. */
  if (p == PSX_TTY_PORT) {
    g_memory_diag.mmio_accesses++;
    if (width == 1) psx_guest_tty_putchar((int)(value & 0xFFu));
    return;
  }
  if (p == kCdromIndexPort) {
    psx_cyc_batch_flush();
    g_memory_diag.mmio_accesses++;
    cdrom_port_write(p, value, width);
    return;
  }
  mmio_write_device(p, value, width);
  psx_devices_events_moved_for(PSX_EVENTS_ALL);
}

void mmio_write_device(u32 p, u32 value, u32 width) {
  psx_devices_mmio_sync();
  g_memory_diag.mmio_accesses++;
  const u32 w = p & ~3u;
  const u32 k = p & 3u, h = (p >> 1) & 1u;
  const u32 shift = width == 4 ? 0 : (width == 2 ? 16 * h : 8 * k);
  const u32 m = width_mask(width) << shift;
  const u32 v = (value & width_mask(width)) << shift;
  auto merge = [&](u32 old) { return (old & ~m) | v; };
  if (p <= 0x1F80103Fu) {
    u32 &reg = s_mem_ctrl[(p - 0x1F801000u) >> 2];
    reg = merge(reg);
    return;
  }
  if (p >= 0x1F801040u && p <= 0x1F80105Fu) {
    if (width == 1)
      g_psx_devices.sio_write(w, value & 0xFFu);
    else
      g_psx_devices.sio_write(p, value);
    return;
  }
  if (p >= 0x1F801060u && p <= 0x1F801063u) {
    if (width == 4) {
      if (p == 0x1F801060u) s_ram_size_reg = value;
    } else {
      s_ram_size_reg = merge(s_ram_size_reg);
    }
    return;
  }
  if (p >= 0x1F801070u && p <= 0x1F801073u) {
    if (width == 2 && p > 0x1F801072u) return;
    istat_ack(v, m);
    return;
  }
  if (p >= 0x1F801074u && p <= 0x1F801077u) {
    if (width == 2 && p > 0x1F801076u) return;
    interrupt_write_mask_masked(v, m, width * 8);
    return;
  }
  if (p >= 0x1F801080u && p <= 0x1F8010FFu) {
    if (width == 4)
      g_psx_devices.dma_write(p, value);
    else
      g_psx_devices.dma_write_masked(w, v, m);
    return;
  }
  if (p >= 0x1F801100u && p <= 0x1F80112Fu) {
    if (width == 1)
      timers_write(w, merge(timers_read(w)));
    else
      timers_write(p, value);
    return;
  }
  if (p >= 0x1F801800u && p <= 0x1F801803u) {
    cdrom_port_write(p, value, width);
    return;
  }
  if (p == 0x1F801810u) {
    if (width == 4) {
      g_psx_devices.gpu_set_gp0_source(psx_store_filter_gp0_source());
      g_psx_devices.gpu_write_gp0(value);
    }
    return;
  }
  if (p == 0x1F801814u) {
    if (width == 4) g_psx_devices.gpu_write_gp1(value);
    return;
  }
  if (p >= 0x1F801820u && p <= 0x1F801827u) {
    if (width == 4) {
      if (p == 0x1F801820u || p == 0x1F801824u) g_psx_devices.mdec_write(p, value);
    } else {
      g_psx_devices.mdec_write(w, merge(g_psx_devices.mdec_read(w)));
    }
    return;
  }
  if (p >= 0x1F801C00u && p <= 0x1F801FFFu) {
    if (width != 1) g_psx_devices.spu_write(p, value);
    return;
  }
  if (p == PSX_EXIT_PORT) psx_exit_port_store(value);
}


/* Data-cache mode: cache control with DS (bit 7) on and the scratchpad
   (RAM, bit 3) off. The scratchpad then serves as the data cache: a load
   through a cached segment never hits and writes its word into slot
   (address >> 2) & FFh. */
bool dcache_mode() {
  return (s_cache_ctrl & 0x88u) == 0x80u;
}

void dcache_fill(u32 a, u32 p) {
  const u32 word = region_read(s_ram, PSX_RAM_STORAGE, p & ~3u, 4);
  std::memcpy(s_scratch + ((a >> 2) & 0xFFu) * 4u, &word, 4);
}

u32 raw_read(u32 a, u32 width) {
  if (a >= 0xC0000000u) return (a == kCacheCtrl && width == 4) ? s_cache_ctrl : 0;
  const u32 p = decode(a);
  if (p < g_psx_mem.ram_size) {
    if (__builtin_expect(dcache_mode(), 0) && a < 0xA0000000u) dcache_fill(a, p);
    return region_read(s_ram, PSX_RAM_STORAGE, p, width);
  }
  /* The mod arenas lie below scratchpad, BIOS and the device window, so
     device polls are told apart before the arenas are looked at. */
  static_assert(PSX_MOD_MEMORY_BASE + PSX_MOD_MEMORY_SIZE <= 0x1F800000u &&
                    PSX_MOD_GPU_DMA_BASE + PSX_MOD_GPU_DMA_SIZE <= 0x1F800000u,
                "mod arenas overlap the windows read before them");
  if (p >= 0x1F800000u && p <= 0x1F8003FFu) return region_read(s_scratch, PSX_SCRATCH_SIZE, p - 0x1F800000u, width);
  if (p >= 0x1FC00000u && p <= 0x1FC7FFFFu) return region_read(s_bios, PSX_BIOS_SIZE, p - 0x1FC00000u, width);
  if (psx_bus_device_address(a)) {
    const u32 v = mmio_read(p, width);
    if (g_psx_mem.mmio_trace) psx_debug_mmio_trace(0, p, v, width);
    return v;
  }
  if (const u8 *arena = psx_mod_arena_ptr(p, width)) {
    u32 v = 0;
    std::memcpy(&v, arena, width);
    return v;
  }
  if (p >= 0x1F000000u && p <= 0x1F7FFFFFu) return exp1_read(p, width);
  return 0;
}

void raw_write(u32 a, u32 value, u32 width) {
  g_memory_diag.guest_stores++;
  if (g_psx_cyc.sr_ptr && (*g_psx_cyc.sr_ptr & 0x10000u) && g_psx_mem.host_store_depth == 0 && g_dma_cur.exec_depth <= 0) {
    /* Cache isolated: the store only reaches the cache. */
    psx_icache_isc_store(s_cache_ctrl, a, value);
    if ((s_cache_ctrl & 0x81u) == 0x80u)
      for (u32 i = 0; i < width; i++) s_scratch[(a + i) & 0x3FFu] = (u8)(value >> (8 * i));
    return;
  }
  if (a >= 0xC0000000u) {
    if (a == kCacheCtrl && width == 4) {
      s_cache_ctrl = value;
      psx_cyc_set_dcache_mode(dcache_mode()); /* data-cache mode sends loads the slow way */
    }
    return;
  }
  const u32 p = decode(a);
  if (p < g_psx_mem.ram_size) {
    psx_ram_store(p, value, width);
    return;
  }
  if (u8 *arena = psx_mod_arena_ptr(p, width)) {
    std::memcpy(arena, &value, width);
    return;
  }
  if (p >= 0x1F800000u && p <= 0x1F8003FFu) {
    region_write(s_scratch, PSX_SCRATCH_SIZE, p - 0x1F800000u, width, value);
    return;
  }
  if (psx_bus_device_address(a)) mmio_write(p, value, width);
}

PsxPassStoreFn s_pass_store;

/* A store while a render pass runs: an isolated cache takes it as the raw
   store would, and the pass decides the rest. */
void pass_store(u32 a, u32 value, u32 width) {
  const bool isolated =
      g_psx_cyc.sr_ptr && (*g_psx_cyc.sr_ptr & 0x10000u) && g_psx_mem.host_store_depth == 0 && g_dma_cur.exec_depth <= 0;
  if (isolated) {
    psx_icache_isc_store(s_cache_ctrl, a, value);
    if ((s_cache_ctrl & 0x81u) == 0x80u)
      for (u32 i = 0; i < width; i++) s_scratch[(a + i) & 0x3FFu] = (u8)(value >> (8 * i));
  }
  s_pass_store(a, value, (int)width, isolated ? 1 : 0);
}

void guest_store(u32 a, u32 value, u32 width) {
  if (g_psx_mem.overlay_flush_pending_cycles) g_psx_mem.overlay_flush_pending_cycles();
  if (g_psx_cyc.render_pass_active && s_pass_store) {
    pass_store(a, value, width);
    return;
  }
  raw_write(a, value, width);
}

void host_store(u32 a, u32 value, u32 width) {
  g_psx_mem.host_store_depth++;
  guest_store(a, value, width);
  g_psx_mem.host_store_depth--;
}
}  // namespace

extern "C" {
PsxMemoryState g_psx_mem = {s_ram, 0x1FFFFFu, 0x200000u, 0, 0, 0, 0, nullptr};
PsxMemoryDiag g_memory_diag;
}

namespace {
void visit_ram(PsxStateVisitor *v) {
  psx_state_bytes(v, s_ram, memory_get_ram_bytes());
}

void visit_scratchpad(PsxStateVisitor *v) {
  psx_state_bytes(v, s_scratch, sizeof s_scratch);
}

void visit_control(PsxStateVisitor *v) {
  psx_state_u32_array(v, s_mem_ctrl, 16);
  psx_state_u32(v, &s_ram_size_reg);
  psx_state_u32(v, &s_cache_ctrl);
  if (psx_state_loading(v)) psx_cyc_set_dcache_mode(dcache_mode());
}

/* Code under restored RAM: native verdicts, text guards and page
   generations start over. */
void after_ram() {
  psx_kernel_bless_note_range(0, memory_get_ram_bytes());
  overlay_watch_invalidate_after_ram_restore();
}

const PsxStateSection kRam = {PSX_STATE_ID_RAM, "ram", 0, 0, visit_ram, after_ram};
const PsxStateSection kScratchpad = {PSX_STATE_ID_SCRATCHPAD, "scratchpad", 0, 0, visit_scratchpad, nullptr};
const PsxStateSection kControl = {PSX_STATE_ID_MEMORY_CONTROL, "memory_control", 1, 1, visit_control, nullptr};
}  // namespace

extern "C" void memory_reset(void) {
  psx_ram_apply_size_request();
  psx_zero_fill(s_ram, sizeof s_ram);
  std::memset(s_scratch, 0, sizeof s_scratch);
  std::memset(s_mem_ctrl, 0, sizeof s_mem_ctrl);
  s_ram_size_reg = 0;
  s_cache_ctrl = 0; /* as at power-on: no scratchpad, no data-cache mode */
  psx_cyc_set_dcache_mode(false);
  interrupts_write_i_stat(0);
  interrupts_write_i_mask(0);
  dirty_ram_reset_for_boot();
  psx_kernel_bless_reset_for_boot();
  psx_state_register(&kRam);
  psx_state_register(&kScratchpad);
  psx_state_register(&kControl);
}

extern "C" int memory_load_bios(const char *path, PsxError *err) {
  std::FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    psx_error_set(err, "FATAL: cannot open BIOS file: %s\n", path ? path : "(null)");
    return 0;
  }
  size_t got = std::fread(s_bios, 1, PSX_BIOS_SIZE, f);
  std::fclose(f);
  if (got < PSX_BIOS_SIZE) {
    psx_error_set(err, "FATAL: BIOS file %s is %zu bytes (expected %d)\n", path, got, (int)PSX_BIOS_SIZE);
    return 0;
  }
  u32 sum = 0;
  for (u32 i = 0; i < PSX_BIOS_SIZE; i += 4) sum += region_read(s_bios, PSX_BIOS_SIZE, i, 4);
  s_bios_checksum = sum;
  return 1;
}

extern "C" void memory_init(const char *bios_path) {
  memory_reset();
  PsxError err;
  if (!memory_load_bios(bios_path, &err)) {
    psx_log(PSX_LOG_ERROR, "%s", err.text);
    std::exit(1);
  }
}

extern "C" u32 psx_read_word_raw(u32 a) {
  return raw_read(a, 4);
}
extern "C" u32 psx_read_half_raw(u32 a) {
  return raw_read(a, 2);
}
extern "C" u32 psx_read_byte_raw(u32 a) {
  return raw_read(a, 1);
}
/* A CPU read while a shard or the lockstep shadow records (or a replay
   answers from its trace instead of memory). */
static u32 guest_read_hooked(u32 a, u32 size) {
  if (g_ds.recording) s_watch.shard_read(a, size);
  if (g_psx_cyc.ls_mode == 2) return s_watch.lockstep_read(a, size, 0);
  const u32 v = raw_read(a, size);
  if (g_psx_mem.ram_read_watch_active && size == 4 && a < 0xC0000000u && decode(a) < g_psx_mem.ram_size)
    psx_debug_ram_read_watch(decode(a), v);
  return g_psx_cyc.ls_mode ? s_watch.lockstep_read(a, size, v) : v;
}
extern "C" u32 psx_read_word(u32 a) {
  if (__builtin_expect(g_ds.recording | g_psx_cyc.ls_mode | g_psx_mem.ram_read_watch_active, 0)) return guest_read_hooked(a, 4);
  if (__builtin_expect((a & 0x1F800000u) == 0 && a < 0xC0000000u && !dcache_mode(), 1))
    return region_read(s_ram, PSX_RAM_STORAGE, a & g_psx_mem.ram_mask, 4);
  return raw_read(a, 4);
}
extern "C" u32 psx_read_half(u32 a) {
  if (__builtin_expect(g_ds.recording | g_psx_cyc.ls_mode, 0)) return guest_read_hooked(a, 2);
  return raw_read(a, 2);
}
extern "C" u32 psx_read_byte(u32 a) {
  if (__builtin_expect(g_ds.recording | g_psx_cyc.ls_mode, 0)) return guest_read_hooked(a, 1);
  return raw_read(a, 1);
}
extern "C" u32 psx_guest_read_word(u32 a) {
  return psx_read_word(a);
}
extern "C" u32 psx_guest_read_half(u32 a) {
  return psx_read_half(a);
}
extern "C" u32 psx_guest_read_byte(u32 a) {
  return psx_read_byte(a);
}

/* The store filters and the code-write bookkeeping of a hooked page first
   (a dropped store has no effect at all), then the bytes (data beside the
   text image is stored inline by psx_ram_store). */
extern "C" void psx_ram_store_slow(u32 p, u32 value, u32 width) {
  if (dirty_ram_store_hooked(p)) {
    if (width == 4 && psx_store_filter_wants(p) && psx_store_filter_ram_word(p, value)) return;
    dirty_ram_note_write_slow(p, width, value);
  }
  region_write(s_ram, PSX_RAM_STORAGE, p, width, value);
}

extern "C" void psx_write_word_raw(u32 a, u32 v) {
  raw_write(a, v, 4);
}
extern "C" void psx_write_half_raw(u32 a, u32 v) {
  raw_write(a, v & 0xFFFFu, 2);
}
extern "C" void psx_write_byte_raw(u32 a, u32 v) {
  raw_write(a, v & 0xFFu, 1);
}
/* The value a store replaces, read without touching a device. */
static u32 value_before_store(u32 a, u32 width) {
  if (a >= 0xC0000000u) return 0;
  const u32 p = decode(a);
  if (p < g_psx_mem.ram_size) return region_read(s_ram, PSX_RAM_STORAGE, p, width);
  if (p >= 0x1F800000u && p <= 0x1F8003FFu) return region_read(s_scratch, PSX_SCRATCH_SIZE, p - 0x1F800000u, width);
  return 0;
}
template <u32 W>
static inline void guest_store_fast(u32 a, u32 v) {
  if (__builtin_expect(g_ds.recording | g_psx_cyc.ls_mode | g_psx_mem.store_trace, 0)) {
    if (g_ds.recording) s_watch.shard_write(a, W);
    if (g_psx_cyc.ls_mode && s_watch.lockstep_write(a, W, v)) return;
    if (g_psx_mem.store_trace) psx_debug_store_trace(a, value_before_store(a, W), v, W);
  }
  if (__builtin_expect(psx_bus_store_to_ram(a), 1)) {
    g_memory_diag.guest_stores++;
    psx_ram_store(a & g_psx_mem.ram_mask, v, W);
    return;
  }
  guest_store(a, v, W);
}

extern "C" void psx_write_word(u32 a, u32 v) {
  guest_store_fast<4>(a, v);
}
extern "C" void psx_write_half(u32 a, u32 v) {
  guest_store_fast<2>(a, v & 0xFFFFu);
}
extern "C" void psx_write_byte(u32 a, u32 v) {
  guest_store_fast<1>(a, v & 0xFFu);
}
extern "C" void psx_host_write_word(u32 a, u32 v) {
  host_store(a, v, 4);
}
extern "C" void psx_host_write_half(u32 a, u32 v) {
  host_store(a, v & 0xFFFFu, 2);
}
extern "C" void psx_host_write_byte(u32 a, u32 v) {
  host_store(a, v & 0xFFu, 1);
}

extern "C" void memory_set_pass_store(PsxPassStoreFn fn) {
  s_pass_store = fn;
}

extern "C" void memory_device_write(u32 physical, u32 value, int width) {
  const u32 w = width == 4 ? 4u : (width == 2 ? 2u : 1u);
  mmio_write(physical, w == 4 ? value : value & width_mask(w), w);
}

extern "C" void mmio_write32(u32 a, u32 v) {
  mmio_write(a & 0x1FFFFFFFu, v, 4);
}
extern "C" void mmio_write16(u32 a, u32 v) {
  mmio_write(a & 0x1FFFFFFFu, v & 0xFFFFu, 2);
}

extern "C" void interrupt_write_mask_masked(u32 bits, u32 mask, u32 width) {
  const u32 old = interrupts_get_i_mask();
  const u32 now = ((old & ~mask) | (bits & mask)) & 0x7FFu;
  interrupts_write_i_mask(now);
  psx_store_filter_note_imask(old, now, width);
  g_psx_devices.sio_card_handoff_on_imask(old, now);
}

extern "C" u8 *memory_get_ram_ptr(void) {
  return s_ram;
}
extern "C" u8 *memory_get_scratchpad_ptr(void) {
  return s_scratch;
}
extern "C" const u8 *memory_get_bios_ptr(void) {
  return s_bios;
}
extern "C" u32 memory_get_ram_bytes(void) {
  return g_psx_mem.ram_size;
}
extern "C" void memory_clear_low_boot_scratch(void) {
  std::memset(s_ram, 0, 16);
}
extern "C" void memory_set_sr_ptr(u32 *sr) {
  g_psx_cyc.sr_ptr = sr;
}
extern "C" u32 memory_get_sr(void) {
  return g_psx_cyc.sr_ptr ? *g_psx_cyc.sr_ptr : 0;
}
extern "C" u32 memory_get_bios_checksum(void) {
  return s_bios_checksum;
}
extern "C" u32 memory_get_cache_ctrl(void) {
  return s_cache_ctrl;
}

extern "C" void memory_set_embedded_exe(const u8 *data, u32 size) {
  s_exe = data;
  s_exe_size = data ? (size < PSX_EMBEDDED_EXE_MAX ? size : PSX_EMBEDDED_EXE_MAX) : 0;
}

extern "C" void memory_watch_shards(void (*read)(u32, u32), void (*write)(u32, u32)) {
  s_watch.shard_read = read;
  s_watch.shard_write = write;
}

extern "C" void memory_watch_lockstep(u32 (*read)(u32, u32, u32), int (*write)(u32, u32, u32)) {
  s_watch.lockstep_read = read;
  s_watch.lockstep_write = write;
}

extern "C" void memory_bind_cpu(CPUState *ctx) {
  ctx->read_word = psx_read_word;
  ctx->write_word = psx_write_word;
  ctx->read_half = psx_read_half;
  ctx->write_half = psx_write_half;
  ctx->read_byte = psx_read_byte;
  ctx->write_byte = psx_write_byte;
}
