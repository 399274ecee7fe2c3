/* A tiny BIOS unit written the way the generator writes one: native
   functions, a sorted dispatch table, the dispatcher template and the backend
   record. Compiled as C, as generated units are. */
#include "core/psx_generated.h"

int g_test_hits[8];

static void t_f500(CPUState *ctx) {
  g_test_hits[0]++;
  ctx->pc = ctx->gpr[31];
}

static void t_f5c4(CPUState *ctx) {
  g_test_hits[1]++;
  ctx->pc = 0;
}

/* Returns to its caller with the stack moved from the scratchpad into RAM. */
static void t_f600(CPUState *ctx) {
  g_test_hits[2]++;
  ctx->gpr[29] = 0x801FFF00u;
  ctx->pc = ctx->gpr[31];
}

/* Continues its caller, which then returns to the original call site. */
static void t_f700(CPUState *ctx) {
  g_test_hits[4]++;
  ctx->gpr[31] = 0x80001234u;
  ctx->pc = 0x80001234u;
}

static void t_reset(CPUState *ctx) {
  g_test_hits[3]++;
  ctx->pc = 0;
}

const PsxDispatchRow TestBIOS_psx_dispatch_table[] = {
    {0x00000500u, t_f500}, {0x000005C4u, t_f5c4}, {0x00000600u, t_f600}, {0x00000700u, t_f700}, {0x1FC00000u, t_reset},
};

#define PSX_UNIT TestBIOS
#define PSX_UNIT_TABLE TestBIOS_psx_dispatch_table
#define PSX_UNIT_TABLE_COUNT 5
#define PSX_UNIT_APP_LO 1
#define PSX_UNIT_APP_HI 0
#define PSX_UNIT_APP_ROM_LO 1
#define PSX_UNIT_APP_ROM_HI 0
#define PSX_UNIT_KROM_LO 0x1FC10000u
#define PSX_UNIT_KROM_HI 0x1FC10FFFu
#define PSX_UNIT_KRAM_LO 0x500u
#define PSX_UNIT_KRAM_HI 0x14FFu
#include "core/psx_bios_dispatch_impl.h"

static const PsxBiosImage k_image = {
    0x500,       0x1500, 0x10000,
    0x30000,     0,      0x80000,
    0x12345678u, 0,      "0000000000000000000000000000000000000000000000000000000000000000",
    "TEST",      0};
/* Every kernel function is a body, so each is checked against the ROM copy
   (both zero after a memory reset) before its native code runs. */
static const PsxKernelBody k_bodies[4] = {
    {0x500, 0x500, 0x5C4}, {0x5C4, 0x5C4, 0x600}, {0x600, 0x600, 0x700}, {0x700, 0x700, 0x800}};
static const PsxKernelPatchRange k_ranges[1] = {{0, 0}};

const PsxBiosBackend TestBIOS_psx_bios_backend = {
    &k_image, TestBIOS_psx_dispatch, TestBIOS_psx_dispatch_call, k_bodies, 4, k_ranges, 0};
