/* Per-frame hooks that mods register: each runs once per presented frame,
   in registration order; headless frames and frames that fast forward, load
   acceleration or movie skipping do not present run none. Hooks cannot be
   removed. Main thread only. */
#ifndef MORV_FRONTEND_MOD_FRAME_HOOKS_H
#define MORV_FRONTEND_MOD_FRAME_HOOKS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*ModFrameHook)(void);

/* Appends the hook (a null one is ignored; the same one twice runs twice). */
void mod_register_frame_hook(ModFrameHook hook);
/* Runs the hooks registered so far; one registered meanwhile first runs on
   the next frame. */
void mod_frame_hooks_run(void);

#ifdef __cplusplus
}
#endif

#endif
