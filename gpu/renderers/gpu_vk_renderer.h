/* The Vulkan 1.1 backend: draws the GPU's primitives on the graphics card at
   an internal scale into an off-screen VRAM image, while the GPU's VRAM
   array stays the CPU copy that guest reads, transfers out, save states and
   presenters use (what was drawn is read back whole when one of them needs
   it). The host lends the Vulkan loader through VkHostContext; until a
   context is set up every operation draws with the software rasteriser
   alone. Main thread only. */
#ifndef MORV_GPU_RENDERERS_GPU_VK_RENDERER_H
#define MORV_GPU_RENDERERS_GPU_VK_RENDERER_H

#include <stddef.h>

#include "core/psx_error.h"
#include "gpu/gpu_overlay.h"
#include "gpu/gpu_render.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The host's Vulkan loader: `get_instance_proc_addr` returns the loader's
   vkGetInstanceProcAddr, or NULL when no loader could be opened. A host
   with a window also lends its surface: `surface_extensions` writes the
   instance extensions the surface needs (at most `cap` names) and returns
   their count, or -1 when it cannot tell; `create_surface` makes the
   surface on `instance` (a VkInstance), writes it (a VkSurfaceKHR) and
   returns 1; `drawable_size` gives the window's size in pixels. Without
   them the backend draws off screen only and presents nothing. */
typedef struct VkHostContext {
  void *user;
  void *(*get_instance_proc_addr)(void *user);
  int (*surface_extensions)(void *user, const char **names, int cap);
  int (*create_surface)(void *user, void *instance, unsigned long long *surface);
  void (*drawable_size)(void *user, int *w, int *h);
} VkHostContext;

/* The Vulkan instance of the backend table ("vulkan"). */
const GpuRenderBackend *vk_backend_get(void);

/* Creates instance, device and every image, pipeline and buffer at the
   scale set through the table; the whole CPU copy is then uploaded. 1 when
   the graphics card draws from now on; 0 (with one "morvathen: vulkan: ..."
   line saying why) when the software rasteriser keeps drawing. */
int vk_renderer_init_context(const VkHostContext *host);
/* Whether the backend could start here without a window: a loader at
   `get_instance_proc_addr` (vkGetInstanceProcAddr), an instance and a device
   it can draw with. 0 with the reason in `why` otherwise. Nothing is kept;
   1 at once while the backend runs. */
int vk_renderer_probe(void *get_instance_proc_addr, PsxError *why);
/* Reads back what the card drew and releases every Vulkan object. */
void vk_renderer_shutdown(void);
/* 1 while the card draws (a context is set up). */
int vk_renderer_active(void);
/* 1 when the device blends with a second fragment output: opaque texels and
   those blended by modes 0, 1 and 3 are then drawn together in one draw. */
int vk_renderer_dual_source(void);

/* Makes the CPU copy current: pending draws and uploads are done and, when
   the card drew since the last read-back, the whole VRAM is read back. */
void vk_renderer_sync_cpu(void);
/* After the CPU copy was replaced whole (a state load): uploads all of it. */
void vk_renderer_restage_vram_after_savestate(void);

/* Presentation to the host's window (each returns at once without a
   window surface). Pending work is done first. The picture is fitted into
   the window in the display aspect, or 4:3 when `force43` is set, with
   black bars; `filter` smooths it when scaled. */
/* The display area x, y, w, h of VRAM (native pixels) from the card's
   copy; 0 without a context, else 1 (also when the frame was skipped
   because the window changed). */
int vk_renderer_present_vram(int x, int y, int w, int h, int filter, int force43);
/* The flash guard on the card, its verdict the caller's: the sample
   averages (blue, green, red, 0..255 over every fourth pixel of every
   second row) of the display area as the card holds it now into `avg`;
   0 without a context or when the guard's passes cannot be built. */
int vk_renderer_guard_measure(int x, int y, int w, int h, int avg[3]);
/* The next present_vram shows the area eased: each colour byte a k/256
   step from the picture the guard showed last towards the card's (k
   1..255), or as it is (0), and keeps what it shows as the next step's
   start; -1 (the default after each present) takes no step. */
void vk_renderer_guard_step(int k);
/* The sample averages of the picture the last step showed; 0 when it was
   not eased. */
int vk_renderer_guard_shown(int avg[3]);
/* The next step starts from the card's picture again. */
void vk_renderer_guard_reset(void);
/* A host-built picture of 0xAARRGGBB pixels, rows tightly packed; pictures
   of 1 to 239 lines keep their share of a 240-line frame's height. */
void vk_renderer_present_cpu(const unsigned *pixels, int w, int h, int filter, int force43);
/* Rows y..y+h of the native-wide surface of frame buffer fx, its 4:3 core
   keeping its shape; 0 without a window, a native-wide width or a surface
   for fx (the caller then presents the VRAM display area), else 1. */
int vk_renderer_present_wide(int fx, int y, int h, int filter);
void vk_renderer_present_blank(void);
/* 1 after the presenter's own pass could not be built: frames are then
   blitted into the window until the next context. */
int vk_renderer_present_pass_failed(void);
/* The composition every present draws over its picture before it is shown
   (NULL: none); the caller keeps it alive until it sets another. */
void vk_renderer_set_compose(GpuCompose *compose);
/* The host's swap interval for later swapchains: 0 no vsync (immediate),
   non-zero vsync (mailbox); FIFO when the wanted mode is not offered. */
void vk_renderer_set_present_mode(int mode);
/* The display aspect; 4:3 when either part is below 1. */
void vk_renderer_set_display_aspect(int num, int den);
/* The swapchain's size and image count; 0 without a swapchain. */
int vk_renderer_swapchain_info(int *w, int *h, int *images);
/* The part of a `sw` x `sh` window that shows a num:den picture, centred
   with bars left and right or above and below: out = x0, y0, x1, y1. */
void vk_renderer_fit_aspect(int num, int den, int sw, int sh, int out[4]);
/* The last min(n, frames presented, 256) frame timing records, oldest
   first, as a JSON array in `buf` (cut to fit `size`, always terminated
   when size > 0); returns the length written. */
int vk_perf_json(char *buf, unsigned long size, int n);

/* Work counters since the last reset: draw calls, pipeline binds, upload
   flushes, pack passes, whole-VRAM read-backs and queue waits. */
typedef struct VkRendererCounters {
  unsigned long long draw_calls, pipeline_binds, uploads, packs, readbacks, syncs;
} VkRendererCounters;
void vk_renderer_counters(VkRendererCounters *out);
void vk_renderer_reset_counters(void);

#ifdef __cplusplus
}
#endif

#endif
