/* The Vulkan 1.1 backend: draws the GPU's primitives on the graphics card at
   an internal scale into an off-screen VRAM image, while the GPU's VRAM
   array stays the CPU copy that guest reads, transfers out, save states and
   presenters use (what was drawn is read back whole when one of them needs
   it). The host lends the Vulkan loader through VkHostContext; until a
   context is set up every operation draws with the software rasteriser
   alone. Main thread only. */
#ifndef MORV_GPU_RENDERERS_GPU_VK_RENDERER_H
#define MORV_GPU_RENDERERS_GPU_VK_RENDERER_H

#include "gpu/gpu_render.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The host's Vulkan loader: `get_instance_proc_addr` returns the loader's
   vkGetInstanceProcAddr, or NULL when no loader could be opened. */
typedef struct VkHostContext {
  void *user;
  void *(*get_instance_proc_addr)(void *user);
} VkHostContext;

/* The Vulkan instance of the backend table ("vulkan"). */
const GpuRenderBackend *vk_backend_get(void);

/* Creates instance, device and every image, pipeline and buffer at the
   scale set through the table; the whole CPU copy is then uploaded. 1 when
   the graphics card draws from now on; 0 (with one "morvathen: vulkan: ..."
   line saying why) when the software rasteriser keeps drawing. */
int vk_renderer_init_context(const VkHostContext *host);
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
