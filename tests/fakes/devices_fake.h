// Knobs of the fake devices (devices_fake.cpp) a test turns.
#pragma once

#include "core/cpu_state.h"

extern int g_fake_sio_card_active; /* sio_card_protocol_active's answer */
extern u32 g_fake_sio_seq;         /* sio_get_seq's answer */
extern u32 g_fake_spu_ctrl;        /* SPUCNT as spu_ctrl_read answers it */
