/* The device trace: every interrupt a device raises, with its cycle and
   frame. Its ring is allocated when it is first armed. Emulation thread. */
#ifndef MORV_DEBUG_DEVICE_TRACE_H
#define MORV_DEBUG_DEVICE_TRACE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DEVICE_TRACE_RING 1048576u

/* The interrupt number of the raising device. */
typedef enum DeviceTraceSource {
  DEVICE_VBLANK = 0,
  DEVICE_GPU = 1,
  DEVICE_CDROM = 2,
  DEVICE_DMA = 3,
  DEVICE_TIMER0 = 4,
  DEVICE_TIMER1 = 5,
  DEVICE_TIMER2 = 6,
  DEVICE_SIO0 = 7,
  DEVICE_SIO1 = 8,
  DEVICE_SPU = 9,
  DEVICE_PIO = 10,
} DeviceTraceSource;

typedef struct DeviceTraceRecord {
  u64 seq, cycle;
  u32 frame, src, detail;
} DeviceTraceRecord;

const char *device_source_str(u32 source);
/* Arming allocates the ring; 0 when it cannot be had (stays disarmed). */
int device_trace_arm(int on);
void device_trace_reset(void);
int device_trace_is_armed(void);
u64 device_trace_total(void);
void device_trace_note(u32 source, u32 detail);
u32 device_trace_get(DeviceTraceRecord *out, u32 max);

#ifdef __cplusplus
}
#endif

#endif
