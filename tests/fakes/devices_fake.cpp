// The devices without their hardware, for tests of the execution core that
// link it without the devices library: DMA, MDEC, SIO and SPU registers read
// 0 and raise nothing, the GTE is a plain register file whose commands only
// occupy it for their latency. The SIO's card activity and sequence and the
// SPU's control word are what the test sets (devices_fake.h).
#include "tests/fakes/devices_fake.h"

#include "core/psx_generated.h"
#include "core/psx_pipeline.h"
#include "devices/dma.h"
#include "devices/mdec.h"
#include "devices/sio.h"
#include "devices/spu.h"

int g_fake_sio_card_active;
u32 g_fake_sio_seq;
u32 g_fake_spu_ctrl;

extern "C" {

u32 g_dma_initiator_pc = 0;
u32 dma_read(u32) {
  return 0;
}
void dma_write(u32, u32) {}
void dma_write_masked(u32, u32, u32) {}
void dma_advance(u32) {}
int dma_cdrom_transfer_active(void) {
  return 0;
}
u32 dma_cycles_to_irq(u32) {
  return 0xFFFFFFFFu;
}
u32 dma_cycles_to_deliverable_irq(u32) {
  return 0xFFFFFFFFu;
}
u32 dma_cycles_to_internal_event(void) {
  return 0xFFFFFFFFu;
}

void gte_execute(CPUState *ctx, u32 command) {
  psx_gte_set(ctx, psx_gte_cmd_latency(command));
}
u32 gte_read_data(CPUState *ctx, u32 reg) {
  return reg < 32 ? ctx->gte_data[reg] : 0;
}
u32 gte_read_ctrl(CPUState *ctx, u32 reg) {
  return reg < 32 ? ctx->gte_ctrl[reg] : 0;
}
void gte_write_data(CPUState *ctx, u32 reg, u32 value) {
  if (reg < 32) ctx->gte_data[reg] = value;
}
void gte_write_ctrl(CPUState *ctx, u32 reg, u32 value) {
  if (reg < 32) ctx->gte_ctrl[reg] = value;
}
void gte_precision_store_word(u32, u32) {}

u32 mdec_read(u32) {
  return 0;
}
void mdec_write(u32, u32) {}

u32 sio_read(u32) {
  return 0;
}
void sio_write(u32, u32) {}
void sio_tick(u32) {}
void sio_advance(u32) {}
u32 sio_cycles_to_irq(u32) {
  return 0xFFFFFFFFu;
}
int sio_irq_counts_reads(void) {
  return 0;
}
int sio_stat_read_changes_nothing(void) {
  return 1;
}
int sio_card_protocol_active(void) {
  return g_fake_sio_card_active;
}
void sio_card_handoff_on_imask(u32, u32) {}
u32 sio_get_seq(void) {
  return g_fake_sio_seq;
}
void sio_get_freeze_diag(u32 *irq_pending, u32 *irq_countdown, u16 *stat, u16 *ctrl, u32 *card_active) {
  if (irq_pending) *irq_pending = 0;
  if (irq_countdown) *irq_countdown = 0;
  if (stat) *stat = 0;
  if (ctrl) *ctrl = 0;
  if (card_active) *card_active = 0;
}
u32 sio_get_tx_writes(void) {
  return 0;
}
u32 sio_get_mc_max_state(void) {
  return 0;
}

u32 spu_read(u32) {
  return 0;
}
void spu_write(u32, u32) {}
u32 spu_ctrl_read(void) {
  return g_fake_spu_ctrl;
}

}  // extern "C"
