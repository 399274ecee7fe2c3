/* What the command families share with the server frame (emulation thread). */
#ifndef MORV_DEBUG_DEBUG_SERVER_INTERNAL_H
#define MORV_DEBUG_DEBUG_SERVER_INTERNAL_H

#include "debug/debug_server.h"

/* The host record (never null; members may be). */
const DebugServerHost &debug_host();
/* After this reply is sent the process ends through the host. */
void debug_server_quit_after_reply();

#endif
