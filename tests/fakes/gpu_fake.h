// Knobs of the fake GPU (gpu_fake.cpp) a test reads.
#pragma once

extern int g_fake_gpu_vblank_ticks; /* gpu_vblank_tick calls so far */
