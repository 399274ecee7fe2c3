/* The machine's only way out to its host. The program's front end, the
   headless runner and tests fill one record; nothing machine-side includes
   frontend/. Every member may be NULL (that door is closed). */
#ifndef MORV_MACHINE_HOST_H
#define MORV_MACHINE_HOST_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { PSX_RENDERER_SOFTWARE = 0, PSX_RENDERER_OPENGL = 1, PSX_RENDERER_VULKAN = 2 };

typedef struct PsxHost {
  void *user;
  /* Renderer backend requested (PSX_RENDERER_*); the machine falls back to
     software when the backend is not built. */
  int renderer;
  /* Once per VBlank, after the machine's frame counter moved. */
  void (*frame)(void *user);
  /* Audio: the SPU's clock fills the machine's audio ring whether or not a
     host listens; this is called after new frames arrived (at VBlank and at
     sample events) so the host can drain the ring. */
  void (*audio_ready)(void *user);
  /* Samples host input into the pads (once per VBlank, before frame). */
  void (*input_poll)(void *user);
  /* A problem the user must act on: title and text. Headless hosts print it. */
  void (*message)(void *user, const char *title, const char *text);
} PsxHost;

/* The host of the running machine (an all-NULL record before init). */
const PsxHost *psx_host(void);
/* Reports a user-facing problem through the host (standard error when the
   host has no message door). */
void psx_host_message(const char *title, const char *text);

#ifdef __cplusplus
}
#endif

#endif
