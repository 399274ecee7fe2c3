// The image header: what this build and machine write, and the reader's
// identity checks with their reasons.
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/psx_bios_module.h"
#include "core/psx_ram_arenas.h"
#include "snapshots/savestate.h"
#include "snapshots/savestate_internal.h"
#include "snapshots/snap_cursor.h"

namespace {

/* The image's fixed sections in their order; the versioned ones follow in
   registration order. */
constexpr u32 kFixedOrder[] = {PSX_STATE_ID_CPU,     PSX_STATE_ID_RAM,   PSX_STATE_ID_SCRATCHPAD, PSX_STATE_ID_MOD_MEMORY,
                               PSX_STATE_ID_IRQ,     PSX_STATE_ID_TIMERS, PSX_STATE_ID_CYCLES,    PSX_STATE_ID_GPU,
                               PSX_STATE_ID_VRAM,    PSX_STATE_ID_SPU,   PSX_STATE_ID_SPU_RAM,    PSX_STATE_ID_CDROM,
                               PSX_STATE_ID_DMA,     PSX_STATE_ID_SIO,   PSX_STATE_ID_MDEC,       PSX_STATE_ID_ICACHE,
                               PSX_STATE_ID_DIRTY_RAM};
constexpr u32 kModMemoryId = PSX_STATE_ID_MOD_MEMORY;

bool in_fixed_order(u32 id) {
  for (u32 f : kFixedOrder)
    if (f == id) return true;
  return false;
}

// A second XOR with the 8 MiB mark undoes the first, which lets the reader tell an image that
// differs only in RAM size from one with another layout.
u32 layout_cookie() {
  const u32 c = psx_mod_memory_layout_cookie();
  return psx_ram_8mb_active() ? c ^ BOOT_STATE_RAM_8MB_COOKIE : c;
}

}  // namespace

int boot_state_mod_memory_present(void) {
  const PsxStateSection *s = psx_state_section_by_id(kModMemoryId);
  return s && psx_state_section_size(s) != 0;
}

// Returns how many sections were stored in `out`: a registry larger than `cap` is cut silently, so
// size `out` for all registered sections.
u32 boot_state_image_order(const PsxStateSection **out, u32 cap) {
  u32 n = 0;
  for (u32 id : kFixedOrder) {
    const PsxStateSection *s = psx_state_section_by_id(id);
    // An empty mod-memory section is left out here and stays out below, because in_fixed_order
    // still claims its id.
    if (!s || (id == kModMemoryId && !boot_state_mod_memory_present())) continue;
    if (n < cap) out[n++] = s;
  }
  for (u32 i = 0; i < psx_state_section_count(); i++) {
    const PsxStateSection *s = psx_state_section_at(i);
    if (!in_fixed_order(s->id) && n < cap) out[n++] = s;
  }
  return n;
}

extern "C" {

// section_count stays 0 because it belongs to a particular image; boot_state_check_buffer does not
// compare it.
BootStateHeader boot_state_header_for(u32 bios_checksum, u32 entry_pc) {
  BootStateHeader h{};
  const bool mod = boot_state_mod_memory_present() != 0;
  h.magic = BOOT_STATE_MAGIC;
  h.version = mod ? BOOT_STATE_VERSION_MOD_MEMORY : BOOT_STATE_VERSION;
  h.bios_checksum = bios_checksum;
  h.entry_pc = entry_pc;
  h.codegen_hash = PSX_BIOS_MODULE_CODEGEN_HASH;
  h.abi_tag = BOOT_STATE_ABI_TAG;
  h.codegen_version = BOOT_STATE_CODEGEN_VERSION;
  h.layout_cookie = layout_cookie();
  return h;
}

int boot_state_parse_header(const void *buf, size_t len, BootStateHeader *out) {
  if (!buf || len < BOOT_STATE_HEADER_BYTES || len > BOOT_STATE_MAX_BYTES || !out) return 0;
  SnapReader r = snap_reader(buf, BOOT_STATE_HEADER_BYTES);
  // These pointers follow the order of the words in the image, nine times 4 bytes making the 36 of
  // the header; reordering them changes which field a word lands in.
  u32 *words[] = {&out->magic,   &out->version,         &out->bios_checksum, &out->entry_pc,     &out->codegen_hash,
                  &out->abi_tag, &out->codegen_version, &out->section_count, &out->layout_cookie};
  for (u32 *w : words) *w = snap_get_u32(&r);
  return snap_reader_done(&r);
}

void boot_state_append_reason(char *text, size_t cap, const char *reason) {
  if (!text || !cap || !reason || !*reason) return;
  size_t n = std::strlen(text);
  // Without room for one more character the text stays as it is. With just one free, say 94
  // characters in a 96-byte text, the comma fits and snprintf then writes only the terminator.
  if (n >= cap - 1) return;
  if (n) {
    text[n++] = ',';
    text[n] = '\0';
  }
  std::snprintf(text + n, cap - n, "%s", reason);
}

// Collects the reasons instead of stopping at the first mismatch; it returns early only where the
// length, the parse or the memory layout already fails. `bad` is set even when `reason` is null,
// so the result does not depend on whether the caller wants the text.
int boot_state_check_buffer(const void *buf, size_t len, u32 bios_checksum, u32 entry_pc, PsxError *reason) {
  if (reason) reason->text[0] = '\0';
  char why[96];
  bool bad = false;
  auto add = [&](const char *text) {
    if (reason) boot_state_append_reason(reason->text, sizeof reason->text, text);
    bad = true;
  };
  if (!buf || len < BOOT_STATE_HEADER_BYTES) {
    add("missing_or_truncated");
    return 0;
  }
  if (len > BOOT_STATE_MAX_BYTES) {
    add("too_large");
    return 0;
  }
  BootStateHeader h{};
  if (!boot_state_parse_header(buf, len, &h)) {
    add("header_parse");
    return 0;
  }
  const BootStateHeader want = boot_state_header_for(bios_checksum, entry_pc);
  if (h.magic != want.magic) {
    std::snprintf(why, sizeof why, "magic=%08X(want %08X)", h.magic, want.magic);
    add(why);
  }
  if (h.layout_cookie != want.layout_cookie) {
    // An image with cookie 384D4252 on a machine that wants 0 gives 0 after the XOR: only the RAM
    // size differs, and the text reads main_ram=8MiB(want 2MiB).
    if ((h.layout_cookie ^ BOOT_STATE_RAM_8MB_COOKIE) == want.layout_cookie) {
      const unsigned here = psx_ram_8mb_active() ? 8 : 2;
      std::snprintf(why, sizeof why, "main_ram=%uMiB(want %uMiB)", here == 8 ? 2u : 8u, here);
      add(why);
    } else {
      add("enhancement_memory_layout");
    }
    // A magic mismatch noted above stays in the text; the checks below are skipped, so they can
    // rely on the cookie being the expected one.
    return 0;
  }
  // Either version passes here. Whether it suits this machine follows from the next test, since
  // the cookie already equals the expected one and must agree with the version.
  if (h.version != BOOT_STATE_VERSION && h.version != BOOT_STATE_VERSION_MOD_MEMORY) {
    std::snprintf(why, sizeof why, "version=%u(want %u..%u)", h.version, BOOT_STATE_VERSION,
                  BOOT_STATE_VERSION_MOD_MEMORY);
    add(why);
  }
  // The cookie is 0, or the 8 MiB mark alone, exactly when no mod arena is
  // in use, and only then is the image written without the mod-memory
  // section (version 7): a cookie that contradicts the version was altered.
  const bool mod_cookie = h.layout_cookie != 0 && h.layout_cookie != BOOT_STATE_RAM_8MB_COOKIE;
  // An unknown version is left out because it was reported just above. Cookie 0 with version 8 is
  // refused, and so is a mod arena's cookie with version 7.
  if ((h.version == BOOT_STATE_VERSION || h.version == BOOT_STATE_VERSION_MOD_MEMORY) &&
      mod_cookie != (h.version == BOOT_STATE_VERSION_MOD_MEMORY)) {
    std::snprintf(why, sizeof why, "layout_cookie=%08X(version %u %s mod memory)", h.layout_cookie, h.version,
                  mod_cookie ? "holds no" : "holds");
    add(why);
  }
  if (h.bios_checksum != want.bios_checksum) {
    std::snprintf(why, sizeof why, "bios=%08X(want %08X)", h.bios_checksum, want.bios_checksum);
    add(why);
  }
  if (h.entry_pc != want.entry_pc) {
    std::snprintf(why, sizeof why, "entry=%08X(want %08X)", h.entry_pc, want.entry_pc);
    add(why);
  }
  if (h.codegen_hash != want.codegen_hash) {
    std::snprintf(why, sizeof why, "codegen_hash=%08X(want %08X)", h.codegen_hash, want.codegen_hash);
    add(why);
  }
  if (h.abi_tag != want.abi_tag) {
    std::snprintf(why, sizeof why, "abi_tag=%d(want %d)", (int)h.abi_tag, (int)want.abi_tag);
    add(why);
  }
  if (h.codegen_version != want.codegen_version) {
    std::snprintf(why, sizeof why, "codegen_ver=%u(want %u)", h.codegen_version, want.codegen_version);
    add(why);
  }
  return bad ? 0 : 1;
}

}  // extern "C"
