/* What the execution core calls outside itself: the devices, the GPU and the
   CD-ROM controller (through their own headers), and the hook tables of the
   debug server, netplay, native overlays, mods and machine-state capture. */
#ifndef MORV_CORE_DEVICE_SERVICES_H
#define MORV_CORE_DEVICE_SERVICES_H

#include "core/cpu_state.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_mod_hooks.h"
#include "core/psx_netplay_hooks.h"
#include "core/psx_overlay_hooks.h"
#include "core/psx_snapshot_hooks.h"
#include "devices/dma.h"
#include "devices/mdec.h"
#include "devices/sio.h"
#include "devices/spu.h"
#include "gpu/gpu.h"
#include "media/cdrom.h"

#endif
