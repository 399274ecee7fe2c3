/* Two BIOS backends (the retail one recorded first), game tables and an
   embedded program, each recorded by a static initialiser the way the
   generator and the embedding step write them. */
#include "core/psx_generated.h"

/* Both dispatchers just end the run with pc = 0; the tests compare backend addresses and do not
   execute BIOS code. */
static void dispatch(CPUState *ctx, u32 target) {
  (void)target;
  ctx->pc = 0;
}
static void dispatch_call(CPUState *ctx, u32 target, u32 return_pc) {
  (void)target;
  (void)return_pc;
  ctx->pc = 0;
}

static const PsxBiosImage k_retail_image = {0, 0, 0, 0, 0, 0x80000, 0x11111111u, 0, "", "RETAIL", 0};
/* The last field is 1 here and 0 in the retail image. It marks the bundled image, which the
   registry has to list first although it is recorded second. */
static const PsxBiosImage k_open_image = {0, 0, 0, 0, 0, 0x80000, 0x22222222u, 0, "", "OPEN", 1};
const PsxBiosBackend Retail_psx_bios_backend = {&k_retail_image, dispatch, dispatch_call, 0, 0, 0, 0};
const PsxBiosBackend Open_psx_bios_backend = {&k_open_image, dispatch, dispatch_call, 0, 0, 0, 0};

static void game_fn(CPUState *ctx) {
  ctx->pc = 0;
}
/* One slot per word from 0x80010000. Slot 0 holds 1, which names k_entries[0], so numbers count
   from one and 0 means no function starts there. */
static const u16 k_index[2] = {1, 0};
static const PsxGameCodeRange k_ranges[1] = {{0x80010000u, 8}};
static const PsxGameDispatchEntry k_entries[1] = {{0x80010000u, 0, 0, 1, game_fn}};
const PsxGameTables k_psx_game_tables = {k_index, 2, 0x80010000u, k_entries, 1, k_ranges, 1,
                                         0x10000u, 0x10008u, 0x80010000u};

static const u8 k_exe_bytes[4] = {'P', 'S', '-', 'X'};
const PsxEmbeddedExe k_psx_embedded_exe = {k_exe_bytes, 4u};

/* Zero before any constructor runs. Each one adds its return value, so 4 means that every record
   was accepted. */
int g_linked_records_taken;

__attribute__((constructor)) static void psx_unit_init_retail(void) {
  g_linked_records_taken += psx_unit_register_bios_backend(&Retail_psx_bios_backend);
}
__attribute__((constructor)) static void psx_unit_init_open(void) {
  g_linked_records_taken += psx_unit_register_bios_backend(&Open_psx_bios_backend);
}
__attribute__((constructor)) static void psx_unit_init_game(void) {
  g_linked_records_taken += psx_unit_register_game_tables(&k_psx_game_tables);
}
__attribute__((constructor)) static void psx_unit_init_exe(void) {
  g_linked_records_taken += psx_unit_register_embedded_exe(&k_psx_embedded_exe);
}
