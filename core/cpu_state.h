/* The guest CPU record every generated function receives. Field order is part
   of the contract with the generated code and of the machine-state format: the
   first 131 words (gpr .. gte_ctrl) are the CPU section of a machine state. */
#ifndef MORV_CORE_CPU_STATE_H
#define MORV_CORE_CPU_STATE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;

enum { PSX_COP0_SR = 12, PSX_COP0_CAUSE = 13, PSX_COP0_EPC = 14, PSX_LD_NONE = 32 };

typedef struct CPUState {
  u32 gpr[32];
  u32 pc; /* entry: 0 = function start, else a resume label; exit: next guest address or 0 */
  u32 hi, lo;
  u32 cop0[32];
  u32 gte_data[32];
  u32 gte_ctrl[32];
  u32 (*read_word)(u32 address);
  void (*write_word)(u32 address, u32 value);
  u32 (*read_half)(u32 address);
  void (*write_half)(u32 address, u32 value);
  u32 (*read_byte)(u32 address);
  void (*write_byte)(u32 address, u32 value);
  u64 muldiv_ready;   /* cycle at which a running multiply/divide has written hi/lo */
  u64 gte_ready;      /* cycle at which the GTE finishes its running command */
  u8 read_absorb[33]; /* per register: load-shadow cycles left; index 32 = no register */
  u8 read_absorb_which;
  u8 read_fudge;
  u8 ld_which; /* register loaded by the previous instruction, 32 = none */
  u32 ld_absorb;
} CPUState;

#define PSX_CPU_SECTION_WORDS 131

/* Where the guest is: the function the dispatchers entered last and the PC
   of the latest store (generated code sets it before each store), for
   diagnostics; and what the emulation thread is executing: 0 nothing
   special, 1 interpreter loop, 2 native overlay code, 3 generated code
   entered through a call-style dispatch, 4 GPU command processing (every
   writer restores the old value; psx_exec_phase reads it). */
typedef struct PsxCpuWhere {
  u32 func_addr;
  u32 last_store_pc;
  int exec_phase;
} PsxCpuWhere;
extern PsxCpuWhere g_cpu_where;

#ifdef __cplusplus
}
static_assert(offsetof(CPUState, gte_ctrl) + sizeof(u32[32]) == PSX_CPU_SECTION_WORDS * 4,
              "CPU section is the first 131 words");
#endif

#endif
