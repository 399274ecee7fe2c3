/* What the execution core calls outside itself: the hook tables of the
   devices, the debug server, netplay, native overlays, mods and
   machine-state capture. */
#ifndef MORV_CORE_DEVICE_SERVICES_H
#define MORV_CORE_DEVICE_SERVICES_H

#include "core/cpu_state.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_device_hooks.h"
#include "core/psx_mod_hooks.h"
#include "core/psx_netplay_hooks.h"
#include "core/psx_overlay_hooks.h"
#include "core/psx_snapshot_hooks.h"

#endif
