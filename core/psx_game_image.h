/* Start-up's view of the game executable for the code guard: where its text
   lies (the zones of the dirty test) and the reference image of its text
   that stores into it are compared with. */
#ifndef MORV_CORE_PSX_GAME_IMAGE_H
#define MORV_CORE_PSX_GAME_IMAGE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* From the embedded PS-X EXE when the build has one, else from the game
   tables; the run options' game floor and then PSX_OVERLAY_REGION_FLOOR
   replace the overlay floor when they have a bit in 0x1FFF0000, and the
   zones are logged. Registers the embedded text image unless the host arms
   the guard itself. The run loop calls it as it starts. */
void psx_game_image_configure(void);
/* 1: the host registers the text image (from the game's executable file or
   the disc's boot file) and the embedded one is left out; 0 by default. */
void psx_game_image_set_host_guard(int on);

#ifdef __cplusplus
}
#endif

#endif
