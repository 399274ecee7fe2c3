#include <cstring>

#include "core/psx_bios_backend.h"
#include "core/psx_bios_image.h"

/* configuration: the active BIOS backend (its image record in
   core/psx_bios_image), the registered backends, g_psx_bios_hle_hook.
   The backends of the linked BIOS units are recorded by the units' static
   initialisers before main and seed the registry. */
extern "C" {
const PsxBiosBackend *psx_bios_active;
PsxBiosHleHook g_psx_bios_hle_hook;
}

namespace {
/* Constant-initialised, so units may record themselves before any dynamic
   initialiser of the runtime has run. */
const PsxBiosBackend *s_linked[PSX_BIOS_REGISTRY_MAX];
u32 s_linked_count;
const PsxBiosBackend *s_registry[PSX_BIOS_REGISTRY_MAX];
u32 s_count;
u32 s_seeded_linked; /* linked backends the registry has taken in */

int append(const PsxBiosBackend *b) {
  if (!b || !b->image) return 0;
  for (u32 i = 0; i < s_count; i++)
    if (s_registry[i] == b) return 1;
  if (s_count >= PSX_BIOS_REGISTRY_MAX) return 0;
  s_registry[s_count++] = b;
  return 1;
}

/* The linked units, bundled images (the open BIOS) first. */
void seed() {
  if (s_seeded_linked == s_linked_count) return;
  for (u32 i = 0; i < s_linked_count; i++) append(s_linked[i]);
  s_seeded_linked = s_linked_count;
}
}  // namespace

extern "C" int psx_unit_register_bios_backend(const PsxBiosBackend *b) {
  if (!b || !b->image) return 0;
  for (u32 i = 0; i < s_linked_count; i++)
    if (s_linked[i] == b) return 1;
  if (s_linked_count >= PSX_BIOS_REGISTRY_MAX) return 0;
  u32 at = s_linked_count;
  while (at > 0 && b->image->bundled && !s_linked[at - 1]->image->bundled) {
    s_linked[at] = s_linked[at - 1];
    at--;
  }
  s_linked[at] = b;
  s_linked_count++;
  return 1;
}

extern "C" void psx_bios_registry_reset(void) {
  s_count = 0;
  s_seeded_linked = 0;
  seed();
  psx_bios_active = nullptr;
  psx_bios_image_set(nullptr);
}

extern "C" int psx_bios_register(const PsxBiosBackend *b) {
  seed();
  return append(b);
}

extern "C" u32 psx_bios_registry_seeded_count(void) {
  seed();
  return s_count;
}

extern "C" const PsxBiosBackend *psx_bios_registry_at(u32 index) {
  seed();
  return index < s_count ? s_registry[index] : nullptr;
}

extern "C" const PsxBiosBackend *psx_bios_find(const char *image_id) {
  seed();
  if (!image_id) return nullptr;
  for (u32 i = 0; i < s_count; i++)
    if (s_registry[i]->image->image_id && std::strcmp(s_registry[i]->image->image_id, image_id) == 0)
      return s_registry[i];
  return nullptr;
}

extern "C" const PsxBiosBackend *psx_bios_find_crc(u32 crc32) {
  seed();
  for (u32 i = 0; i < s_count; i++)
    if (s_registry[i]->image->crc32 == crc32) return s_registry[i];
  return nullptr;
}

extern "C" const PsxBiosBackend *psx_bios_bundled(void) {
  seed();
  for (u32 i = 0; i < s_count; i++)
    if (s_registry[i]->image->bundled) return s_registry[i];
  return nullptr;
}

extern "C" int psx_bios_has_selectable(void) {
  seed();
  for (u32 i = 0; i < s_count; i++)
    if (!s_registry[i]->image->bundled) return 1;
  return 0;
}

extern "C" int psx_bios_activate(const PsxBiosBackend *b) {
  seed();
  if (!b || !b->image) return 0;
  psx_bios_active = b;
  psx_bios_image_set(b);
  psx_bios_hle_configure(0, 0);
  return 1;
}

extern "C" void psx_dispatch(CPUState *ctx, u32 target) {
  if (psx_bios_active) psx_bios_active->dispatch(ctx, target);
}

extern "C" void psx_dispatch_call(CPUState *ctx, u32 target, u32 return_pc) {
  if (psx_bios_active) psx_bios_active->dispatch_call(ctx, target, return_pc);
}
