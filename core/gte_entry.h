/* The geometry coprocessor (COP2) as generated code and the interpreter call
   it by name: register moves and commands on CPUState's gte_data/gte_ctrl
   words, and the precision hook after SWC2. The coprocessor (devices/gte)
   defines them. */
#ifndef MORV_CORE_GTE_ENTRY_H
#define MORV_CORE_GTE_ENTRY_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* MFC2 / SWC2 read half; pure. 0 for a register above 31. */
u32 gte_read_data(CPUState *ctx, u32 reg);
/* CFC2; pure. 0 for a register above 31. */
u32 gte_read_ctrl(CPUState *ctx, u32 reg);
/* MTC2 / LWC2 and CTC2 with every register's write rule; above 31 ignored. */
void gte_write_data(CPUState *ctx, u32 reg, u32 value);
void gte_write_ctrl(CPUState *ctx, u32 reg, u32 value);
/* Runs one command (COP2 instruction AND 0x1FFFFFF), then reports its busy time. */
void gte_execute(CPUState *ctx, u32 command);
/* After every SWC2, with the stored word's address and register. */
void gte_precision_store_word(u32 address, u32 reg);

#ifdef __cplusplus
}
#endif

#endif
