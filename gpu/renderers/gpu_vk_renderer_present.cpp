// Vulkan backend: the window's swapchain and the frame loop that shows a
// rectangle of the card's VRAM, a host-built picture or a black frame, and
// the per-frame timing ring with its report.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gpu/renderers/gpu_vk_choice.h"
#include "gpu/renderers/gpu_vk_renderer_internal.h"

namespace {

// Shows pictures in the window by acquiring a swapchain image, drawing or blitting into it, and
// submitting and presenting it. Each present call first flushes pending drawing, then goes through
// acquire_present and ends in finish_present, which also closes the frame's timing record. Two
// slots of command buffer, fence and semaphores alternate by frame_idx, so the CPU can prepare one
// frame while the GPU finishes the other. A swapchain that no longer fits is marked stale or
// dropped and made again at a later acquire. The state is shared through g_vk.pr, and a frame that
// can't be acquired is skipped without an error.
const VkImageSubresourceRange COLOUR{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};

// The post-processing and overlay code release what they hold per swapchain image first, as views
// and framebuffers must not outlive the images. The device has to be idle; callers that replace a
// live swapchain wait for that themselves.
void destroy_swapchain() {
  VkState &s = g_vk;
  vk_pp_release_swapchain();
  vk_overlay_release_swapchain();
  if (s.pr.swapchain) vk.DestroySwapchainKHR(s.dev, s.pr.swapchain, nullptr);
  s.pr.swapchain = VK_NULL_HANDLE;
  s.pr.count = 0;
  s.pr.stale = false;
}

VkPresentModeKHR choose_mode() {
  VkState &s = g_vk;
  uint32_t n = VK_CHOICE_MODES;
  VkPresentModeKHR modes[VK_CHOICE_MODES];
  // Only negative results are errors. VK_INCOMPLETE is positive and means the array was filled but
  // more modes exist, so the modes received are still used. After an error the choice is made from
  // an empty list.
  if (vk.GetPhysicalDeviceSurfacePresentModesKHR(s.phys, s.pr.surface, &n, modes) < 0) n = 0;
  int offered[VK_CHOICE_MODES];
  for (uint32_t i = 0; i < n; ++i) offered[i] = modes[i];
  return (VkPresentModeKHR)vk_choose_present_mode(s.pr.mode_req, offered, (int)n);
}

// A swapchain image between layouts, after the transfer writes before it.
void sc_barrier(VkCommandBuffer cb, VkImage img, VkImageLayout from, VkImageLayout to, VkAccessFlags dst_access,
                VkPipelineStageFlags dst_stage) {
  VkImageMemoryBarrier b{};
  b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
  // With an undefined old layout the previous contents are discarded, so there are no writes to
  // make available.
  b.srcAccessMask = from == VK_IMAGE_LAYOUT_UNDEFINED ? 0 : VK_ACCESS_TRANSFER_WRITE_BIT;
  b.dstAccessMask = dst_access;
  b.oldLayout = from;
  b.newLayout = to;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = img;
  b.subresourceRange = COLOUR;
  // From undefined, the transition follows the acquire semaphore's wait
  // at the transfer stage.
  vk.CmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &b);
}

// What one frame carries from acquire to present. `slot` (0 or 1) picks the command buffer and
// sync objects, while `index` is the swapchain image the system handed out; the two are unrelated
// and must not be swapped.
struct Frame {
  VkCommandBuffer cb = VK_NULL_HANDLE;
  VkImage img = VK_NULL_HANDLE;
  uint32_t index = 0;
  int slot = 0;
};

// Waits for the slot's last frame and acquires an image; an out-of-date
// swapchain is made again and this frame is skipped.
bool acquire_present(Frame *f) {
  VkState &s = g_vk;
  VkPresentState &p = s.pr;
  // The device must be idle before the swapchain goes, since the other slot's frame may still be
  // drawing into one of its images.
  if (p.stale) {
    vk.DeviceWaitIdle(s.dev);
    destroy_swapchain();
  }
  // Also covers a swapchain that could not be made earlier, for example while the window was
  // minimised: each frame tries again until it works.
  if (!p.swapchain && !vk_create_swapchain()) return false;
  f->slot = (int)(p.frame_idx & 1);
  // The slot's command buffer and semaphores may be reused only after its last submission has
  // finished. The fences are created signalled, so the first use of each slot passes straight
  // through.
  vk.WaitForFences(s.dev, 1, &p.fence[f->slot], VK_TRUE, UINT64_MAX);
  const uint64_t t0 = vk_now_us();
  const VkResult r =
      vk.AcquireNextImageKHR(s.dev, p.swapchain, UINT64_MAX, p.sem_acquire[f->slot], VK_NULL_HANDLE, &f->index);
  // Added rather than assigned: if this frame is skipped below, its waiting time stays in perf_cur
  // and counts towards the next frame that is shown.
  p.perf_cur.acquire_us += (uint32_t)(vk_now_us() - t0);
  // No image was acquired and the semaphore was not signalled, so the same slot can be used for
  // the next attempt. frame_idx does not advance for a skipped frame.
  if (r == VK_ERROR_OUT_OF_DATE_KHR) {
    vk.DeviceWaitIdle(s.dev);
    destroy_swapchain();
    vk_create_swapchain();
    return false;
  }
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) return false;
  p.stale = r == VK_SUBOPTIMAL_KHR;  // drawn now, made again before the next frame
  // Only images fetched from the swapchain are drawn into: the swapchain
  // is made again, and so is the semaphore left signalled.
  if (f->index >= p.count) {
    vk.DeviceWaitIdle(s.dev);
    destroy_swapchain();
    vk.DestroySemaphore(s.dev, p.sem_acquire[f->slot], nullptr);
    VkSemaphoreCreateInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    if (vk.CreateSemaphore(s.dev, &si, nullptr, &p.sem_acquire[f->slot]) != VK_SUCCESS)
      p.sem_acquire[f->slot] = VK_NULL_HANDLE;
    return false;
  }
  f->img = p.images[f->index];
  f->cb = p.cmd[f->slot];
  // The fence is reset only once nothing can skip the frame any more. Were it reset earlier, an
  // early return would leave it unsignalled with no submission to signal it, and the next wait on
  // this slot would never end.
  vk.ResetFences(s.dev, 1, &p.fence[f->slot]);
  vk.ResetCommandBuffer(f->cb, 0);
  VkCommandBufferBeginInfo bi{};
  bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vk.BeginCommandBuffer(f->cb, &bi);
  return true;
}

// The acquired image cleared to opaque black, ready for blits into it.
void clear_frame(const Frame &f) {
  sc_barrier(f.cb, f.img, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
             VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
  const VkClearColorValue black{{0.0f, 0.0f, 0.0f, 1.0f}};
  vk.CmdClearColorImage(f.cb, f.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1, &COLOUR);
  // The layout stays the same; this barrier only orders the clear before the blits, which write to
  // the same pixels.
  sc_barrier(f.cb, f.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
             VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
}

// Scales the source rectangle, in texels, into `dst`, given as left, top, right, bottom in window
// pixels. The source must be in the transfer-source layout and the frame in transfer-destination,
// as clear_frame leaves it. A nonzero filter means linear.
void blit_to_frame(const Frame &f, VkImage src, int sx0, int sy0, int sx1, int sy1, const int dst[4], int filter) {
  VkImageBlit b{};
  b.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  b.srcOffsets[0] = {sx0, sy0, 0};
  b.srcOffsets[1] = {sx1, sy1, 1};
  b.dstSubresource = b.srcSubresource;
  b.dstOffsets[0] = {dst[0], dst[1], 0};
  b.dstOffsets[1] = {dst[2], dst[3], 1};
  vk.CmdBlitImage(f.cb, src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, f.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &b,
                  filter ? VK_FILTER_LINEAR : VK_FILTER_NEAREST);
}

// Stamps the current record, stores it in the ring and starts an empty one. perf_head counts all
// records ever pushed and is reduced only when indexing, so vk_perf_json can tell how many are
// valid.
void push_timing() {
  VkPresentState &p = g_vk.pr;
  p.perf_cur.f = p.present_idx++;
  p.perf_cur.qpc = vk_now_us();
  p.perf_ring[p.perf_head % VK_PERF_RING] = p.perf_cur;
  ++p.perf_head;
  p.perf_cur = VkPerfRecord{};
}

void finish_present(const Frame &f) {
  VkState &s = g_vk;
  VkPresentState &p = s.pr;
  // The overlay is recorded last, on top of the picture, and returns the layout it left the image
  // in. The barrier to the present layout has to start from exactly that one.
  const VkImageLayout composed = vk_overlay_record(f.cb, f.img, f.index);
  sc_barrier(f.cb, f.img, composed, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, 0, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
  vk.EndCommandBuffer(f.cb);
  // The acquire semaphore holds back both stages that may touch the image first: transfer for a
  // clear or blit, colour output for a picture drawn by a render pass.
  const VkPipelineStageFlags wait = VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  VkSubmitInfo si{};
  si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  si.waitSemaphoreCount = 1;
  si.pWaitSemaphores = &p.sem_acquire[f.slot];
  si.pWaitDstStageMask = &wait;
  si.commandBufferCount = 1;
  si.pCommandBuffers = &f.cb;
  si.signalSemaphoreCount = 1;
  si.pSignalSemaphores = &p.sem_render[f.slot];
  // Signals the slot's fence, which acquire_present waits on when this slot comes round again two
  // frames later.
  vk.QueueSubmit(s.queue, 1, &si, p.fence[f.slot]);
  VkPresentInfoKHR pi{};
  pi.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
  pi.waitSemaphoreCount = 1;
  pi.pWaitSemaphores = &p.sem_render[f.slot];
  pi.swapchainCount = 1;
  pi.pSwapchains = &p.swapchain;
  pi.pImageIndices = &f.index;
  const uint64_t t0 = vk_now_us();
  const VkResult r = vk.QueuePresentKHR(s.queue, &pi);
  // The frame has been submitted either way, so it is only noted that the swapchain no longer
  // fits; acquire_present replaces it before the next frame.
  if (r == VK_SUBOPTIMAL_KHR || r == VK_ERROR_OUT_OF_DATE_KHR) p.stale = true;
  p.perf_cur.present_us += (uint32_t)(vk_now_us() - t0);
  vk_overlay_submitted(p.fence[f.slot]);
  // Moves to the other slot even if presenting failed, because this slot's fence and command
  // buffer are now in use.
  ++p.frame_idx;
  push_timing();
}

// Works out the picture's rectangle in the window, at 4:3 when forced and otherwise at the aspect
// chosen through vk_renderer_set_display_aspect.
void fit(bool force43, int out[4]) {
  const VkPresentState &p = g_vk.pr;
  vk_renderer_fit_aspect(force43 ? 4 : p.aspect_num, force43 ? 3 : p.aspect_den, (int)p.extent.width,
                         (int)p.extent.height, out);
}

bool presenting() {
  return g_vk.ctx_ok && g_vk.pr.surface;
}

// Leaves the size at 0 x 0, which no valid picture has, so the next cpres_ready builds everything
// again. It does not wait for the GPU.
void cpres_free() {
  VkPresentState &p = g_vk.pr;
  vk_free_image(p.cpres);
  if (p.cpres_staging.buf) vk_staging_destroy(p.cpres_staging);
  p.cpres_staging = VkStaging{};
  p.cpres_w = p.cpres_h = 0;
}

// The picture's image and staging buffer, kept while its size holds.
bool cpres_ready(int w, int h) {
  VkState &s = g_vk;
  VkPresentState &p = s.pr;
  if (p.cpres.img && p.cpres_w == w && p.cpres_h == h) return true;
  // A frame already submitted may still be copying from the old buffer or image, so the queue is
  // drained before they are freed.
  vk.QueueWaitIdle(s.queue);
  cpres_free();
  // The cast comes first so that w * h * 4 is computed in 64 bits. If either object fails, both
  // are released, so the image and its staging buffer exist together or not at all.
  if (!vk_make_staging((VkDeviceSize)w * h * 4, &p.cpres_staging) ||
      !vk_make_image(VK_FORMAT_B8G8R8A8_UNORM, w, h,
                     VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                     VK_IMAGE_ASPECT_COLOR_BIT, &p.cpres)) {
    cpres_free();
    return false;
  }
  p.cpres_w = w;
  p.cpres_h = h;
  return true;
}

}  // namespace

// Chooses format, size, image count and present mode from what the surface offers, then fetches
// the images. Expects no live swapchain, as it overwrites the handle. Returns false with no
// swapchain if any step before the image fetch fails.
bool vk_create_swapchain() {
  VkState &s = g_vk;
  VkPresentState &p = s.pr;
  VkSurfaceCapabilitiesKHR caps;
  if (vk.GetPhysicalDeviceSurfaceCapabilitiesKHR(s.phys, p.surface, &caps) != VK_SUCCESS)
    return vk_fail("surface capabilities unavailable");
  uint32_t nf = 16;
  VkSurfaceFormatKHR formats[16];
  if (vk.GetPhysicalDeviceSurfaceFormatsKHR(s.phys, p.surface, &nf, formats) < 0 || nf == 0)
    return vk_fail("the surface offers no formats");
  // The first format offered is the fallback; 8-bit BGRA with the sRGB colour space replaces it
  // wherever it stands in the list. Later code reads the choice from p.format.
  VkSurfaceFormatKHR fmt = formats[0];
  for (uint32_t i = 0; i < nf; ++i)
    if (formats[i].format == VK_FORMAT_B8G8R8A8_UNORM && formats[i].colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
      fmt = formats[i];
  VkExtent2D ext = caps.currentExtent;
  // This special width means that the surface takes its size from the swapchain, so the host is
  // asked for the drawable size. The values are raised to at least 1 before the unsigned cast,
  // since a negative size would turn into a huge one, and then kept within the surface's limits.
  if (ext.width == 0xFFFFFFFFu) {
    int w = 0, h = 0;
    if (s.host.drawable_size) s.host.drawable_size(s.host.user, &w, &h);
    ext.width = std::clamp((uint32_t)std::max(w, 1), caps.minImageExtent.width, caps.maxImageExtent.width);
    ext.height = std::clamp((uint32_t)std::max(h, 1), caps.minImageExtent.height, caps.maxImageExtent.height);
  }
  if (ext.width == 0 || ext.height == 0) return false;  // a minimised window: nothing to show
  // One image above the minimum lets the next frame be acquired without waiting on the ones the
  // display holds. A maxImageCount of 0 means no limit: min 2 with max 0 gives 3, min 2 with max 2
  // gives 2.
  uint32_t images = caps.minImageCount + 1;
  if (caps.maxImageCount && images > caps.maxImageCount) images = caps.maxImageCount;
  VkSwapchainCreateInfoKHR ci{};
  ci.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
  ci.surface = p.surface;
  ci.minImageCount = images;
  ci.imageFormat = fmt.format;
  ci.imageColorSpace = fmt.colorSpace;
  ci.imageExtent = ext;
  ci.imageArrayLayers = 1;
  // A transfer source too when it can be, for reading the composed window.
  p.readable = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0;
  ci.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                  (p.readable ? VK_IMAGE_USAGE_TRANSFER_SRC_BIT : 0);
  ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  ci.preTransform = caps.currentTransform;
  // Opaque is preferred, as the window should not blend with the desktop. Failing that, x & -x
  // keeps the lowest supported bit, for example 1100 becomes 0100, because exactly one mode may be
  // passed.
  ci.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                          ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                          : (VkCompositeAlphaFlagBitsKHR)(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
  ci.presentMode = choose_mode();
  ci.clipped = VK_TRUE;
  if (vk.CreateSwapchainKHR(s.dev, &ci, nullptr, &p.swapchain) != VK_SUCCESS) {
    p.swapchain = VK_NULL_HANDLE;
    return vk_fail("vkCreateSwapchainKHR failed");
  }
  // The count goes in as the array's capacity and comes back as the number of handles written. The
  // driver may have made more images than fit; acquire_present handles an index beyond p.count.
  p.count = VK_SC_IMAGES;
  if (vk.GetSwapchainImagesKHR(s.dev, p.swapchain, &p.count, p.images) < 0) p.count = 0;
  p.format = fmt.format;
  p.extent = ext;
  return true;
}

// Builds the command pool, swapchain and both slots' command buffers and sync objects. On failure
// it returns at once and leaves the finished parts for vk_present_free. A window without area also
// counts as failure, since no swapchain can be made for it.
bool vk_present_setup() {
  VkState &s = g_vk;
  VkPresentState &p = s.pr;
  // A new window context starts a new timing report.
  p.perf_head = 0;
  p.present_idx = 0;
  VkCommandPoolCreateInfo pi{};
  pi.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  // Needed because acquire_present resets and records each command buffer on its own, while the
  // other slot's buffer may still be running.
  pi.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pi.queueFamilyIndex = s.qfam;
  if (vk.CreateCommandPool(s.dev, &pi, nullptr, &p.cmd_pool) != VK_SUCCESS) {
    p.cmd_pool = VK_NULL_HANDLE;
    return vk_fail("vkCreateCommandPool failed");
  }
  if (!vk_create_swapchain()) return false;
  VkCommandBufferAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  ai.commandPool = p.cmd_pool;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 2;
  if (vk.AllocateCommandBuffers(s.dev, &ai, p.cmd) != VK_SUCCESS) return vk_fail("vkAllocateCommandBuffers failed");
  VkSemaphoreCreateInfo si{};
  si.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  VkFenceCreateInfo fi{};
  fi.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
  // Created signalled, as the first wait on each slot comes before anything was submitted with its
  // fence.
  fi.flags = VK_FENCE_CREATE_SIGNALED_BIT;
  for (int i = 0; i < 2; ++i)
    if (vk.CreateSemaphore(s.dev, &si, nullptr, &p.sem_acquire[i]) != VK_SUCCESS ||
        vk.CreateSemaphore(s.dev, &si, nullptr, &p.sem_render[i]) != VK_SUCCESS ||
        vk.CreateFence(s.dev, &fi, nullptr, &p.fence[i]) != VK_SUCCESS)
      return vk_fail("sync object creation failed");
  return true;
}

// Every presentation object; the surface, the present mode and the
// display aspect stay.
void vk_present_free() {
  // Waits for nothing itself, so the GPU must be done with these objects. Null checks and resets
  // allow a call after a setup that failed halfway.
  VkState &s = g_vk;
  VkPresentState &p = s.pr;
  cpres_free();
  vk_overlay_free();
  for (int i = 0; i < 2; ++i) {
    if (p.sem_acquire[i]) vk.DestroySemaphore(s.dev, p.sem_acquire[i], nullptr);
    if (p.sem_render[i]) vk.DestroySemaphore(s.dev, p.sem_render[i], nullptr);
    if (p.fence[i]) vk.DestroyFence(s.dev, p.fence[i], nullptr);
    p.sem_acquire[i] = p.sem_render[i] = VK_NULL_HANDLE;
    p.fence[i] = VK_NULL_HANDLE;
    p.cmd[i] = VK_NULL_HANDLE;
  }
  destroy_swapchain();
  // Frees both command buffers too, which is why the loop above only nulls their handles.
  if (p.cmd_pool) vk.DestroyCommandPool(s.dev, p.cmd_pool, nullptr);
  p.cmd_pool = VK_NULL_HANDLE;
  p.frame_idx = 0;
}

extern "C" {

// Returns 0 only when there is no Vulkan context. With no window, or when the frame had to be
// skipped, it still returns 1, so the result does not say that something was shown.
int vk_renderer_present_vram(int x, int y, int w, int h, int filter, int force43) {
  VkState &s = g_vk;
  if (!s.ctx_ok) return 0;
  if (!s.pr.surface) return 1;
  // Pending uploads and batched draws go ahead of the frame, so that the picture read below
  // contains them.
  vk_flush_cpu_upload();
  vk_flush_batches();
  vk_gpu_sync();
  Frame f;
  if (!acquire_present(&f)) return 1;
  int dst[4];
  fit(force43 != 0, dst);
  const int S = s.scale;
  int x0, y0, x1, y1;
  vk_clamp_area(x, y, w, h, &x0, &y0, &x1, &y1);
  // The same rectangle in two forms: normalised for the post-processing draw and in scaled texels
  // for the blit. A 320 x 240 area at 0,0 with scale 2 gives uv 0, 0, 0.3125, 0.46875 and texels
  // 0, 0, 640, 480.
  float uv[4] = {x0 / 1024.0f, y0 / 512.0f, x1 / 1024.0f, y1 / 512.0f};
  int texels[4] = {x0 * S, y0 * S, x1 * S, y1 * S};
  VkImageSet *src = &s.vram_img;
  VkImageLayout rest = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  // When the guard pass returns an image, that image holds just the requested rectangle from its
  // own corner, so both sets of coordinates are rebased to start at 0. `rest` changes with it to
  // the layout this image is to be left in.
  if (VkImageSet *eased = vk_guard_pass(f.cb, f.slot, x0, y0, x1 - x0, y1 - y0)) {
    src = eased;
    rest = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    uv[0] = uv[1] = 0.0f;
    uv[2] = uv[3] = 1.0f;
    texels[0] = texels[1] = 0;
    texels[2] = (x1 - x0) * S;
    texels[3] = (y1 - y0) * S;
  }
  // The post-processing path draws the whole frame itself. When it declines, the picture is shown
  // by a plain clear and blit instead.
  if (!vk_pp_draw(f.cb, f.index, f.slot, *src, rest, filter, dst, uv)) {
    clear_frame(f);
    vk_img_to(f.cb, *src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    // An area clamped to nothing is not blitted, so the frame stays black.
    if (x1 > x0 && y1 > y0) blit_to_frame(f, src->img, texels[0], texels[1], texels[2], texels[3], dst, filter);
  }
  finish_present(f);
  return 1;
}

// Shows w x h 32-bit pixels in the B8G8R8A8 byte order, packed without row padding. Bad arguments,
// or a picture image that can't be made, give a black frame; that function in turn does nothing
// without a window.
void vk_renderer_present_cpu(const unsigned *pixels, int w, int h, int filter, int force43) {
  VkState &s = g_vk;
  if (!presenting() || !pixels || w < 1 || h < 1) return vk_renderer_present_blank();
  // Unlike the VRAM paths, this one leaves pending CPU uploads alone, as the picture does not come
  // from the VRAM image.
  vk_flush_batches();
  vk_gpu_sync();
  if (!cpres_ready(w, h)) return vk_renderer_present_blank();
  VkPresentState &p = s.pr;
  // Writing here can't disturb an earlier frame, because this function drains the queue after each
  // submission and cpres_ready does so before replacing the buffer.
  std::memcpy(p.cpres_staging.map, pixels, (size_t)w * h * 4);
  Frame f;
  if (!acquire_present(&f)) return;
  vk_img_to(f.cb, p.cpres, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  // Row length and image height stay 0, which tells Vulkan that the rows are tightly packed, just
  // as the memcpy laid them out.
  VkBufferImageCopy r{};
  r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  r.imageExtent = {(uint32_t)w, (uint32_t)h, 1};
  vk.CmdCopyBufferToImage(f.cb, p.cpres_staging.buf, p.cpres.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &r);
  vk_img_to(f.cb, p.cpres, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  clear_frame(f);
  int dst[4];
  fit(force43 != 0, dst);
  // Pictures below 240 lines keep their share of a 240-line screen and are centred, instead of
  // being stretched to full height. With h = 120 in a rectangle 1080 high, part is 540 and the top
  // moves down by 270. At least one row remains.
  if (h < 240) {
    const int full = dst[3] - dst[1], part = std::max(1, h * full / 240);
    dst[1] += (full - part) / 2;
    dst[3] = dst[1] + part;
  }
  blit_to_frame(f, p.cpres.img, 0, 0, w, h, dst, filter);
  finish_present(f);
  vk.QueueWaitIdle(s.queue);  // the staging buffer is written again next frame
}

// Shows lines y to y + h of the wide image whose base is fx. Returns 0 if there is no such image
// or no window, so the caller can show something else; a skipped frame still returns 1.
int vk_renderer_present_wide(int fx, int y, int h, int filter) {
  VkState &s = g_vk;
  const VkWideState &w = s.wide;
  int slot = -1;
  // A slot counts only if its image exists, since `base` alone may be left from earlier use. If
  // several match, the last one wins.
  for (int i = 0; i < VK_WIDE_SLOTS; ++i)
    if (w.slot[i].img.img && w.slot[i].base == fx) slot = i;
  if (!presenting() || w.w < 1 || slot < 0) return 0;
  vk_flush_cpu_upload();
  vk_flush_batches();
  vk_gpu_sync();
  Frame f;
  if (!acquire_present(&f)) return 1;
  // The native 4:3 core keeps its shape; the margins widen the picture.
  const int core = w.w - 2 * w.offset < 1 ? w.w : w.w - 2 * w.offset;
  int dst[4];
  // Equals 4:3 times the ratio of full width to core. A width of 480 with offset 80 has a core of
  // 320, which gives 1920:960, or 2:1; the 320 in the middle then still shows at 4:3.
  vk_renderer_fit_aspect(4 * w.w, 3 * core, (int)s.pr.extent.width, (int)s.pr.extent.height, dst);
  VkImageSet &img = s.wide.slot[slot].img;
  // Limits the lines to the image's 512 rows times the scale. The range may end up empty or
  // reversed, so uv takes the larger of the two ends and the blit is skipped.
  const int S = s.scale, y0 = std::max(y * S, 0), y1 = std::min((y + h) * S, 512 * S);
  const float uv[4] = {0.0f, y0 / (512.0f * S), 1.0f, std::max(y1, y0) / (512.0f * S)};
  if (!vk_pp_draw(f.cb, f.index, f.slot, img, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, filter, dst, uv)) {
    clear_frame(f);
    vk_img_to(f.cb, img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    if (y1 > y0) blit_to_frame(f, img.img, 0, y0, w.w * S, y1, dst, filter);
    // Returns the image to the attachment layout, the same resting layout that the post-processing
    // path is given, so both ways leave it alike.
    vk_img_to(f.cb, img, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  }
  finish_present(f);
  return 1;
}

void vk_renderer_present_blank(void) {
  if (!presenting()) return;
  vk_flush_batches();
  vk_gpu_sync();
  Frame f;
  if (!acquire_present(&f)) return;
  clear_frame(f);
  finish_present(f);
}

// Only stores the request. choose_mode reads it when a swapchain is made, so the change takes
// effect with the next one.
void vk_renderer_set_present_mode(int mode) {
  g_vk.pr.mode_req = mode;
}

void vk_renderer_set_display_aspect(int num, int den) {
  // Both numbers must be positive or the pair is replaced by 4:3 as a whole, so 16:0 becomes 4:3
  // and not 16:3. This keeps zero divisors out of vk_renderer_fit_aspect.
  const bool ok = num >= 1 && den >= 1;
  g_vk.pr.aspect_num = ok ? num : 4;
  g_vk.pr.aspect_den = ok ? den : 3;
}

// Each output pointer may be null. Returns 0 and writes nothing while there is no swapchain, as
// with a minimised window.
int vk_renderer_swapchain_info(int *w, int *h, int *images) {
  const VkPresentState &p = g_vk.pr;
  if (!g_vk.ctx_ok || !p.swapchain) return 0;
  if (w) *w = (int)p.extent.width;
  if (h) *h = (int)p.extent.height;
  if (images) *images = (int)p.count;
  return 1;
}

// Finds the largest centred num:den rectangle in sw x sh, written as left, top, right, bottom. num
// and den must be above zero.
void vk_renderer_fit_aspect(int num, int den, int sw, int sh, int out[4]) {
  // Height needed at full window width, in 64 bits so that large sizes don't overflow. For 4:3 in
  // 1920 x 1080 it is 1440, too tall, so the height is kept: width 1440 from x = 240 to 1680. In
  // 1080 x 1920 it is 810, placed from y = 555 to 1365.
  const long long hh = (long long)den * sw / num;
  if (sh < hh) {
    const int width = (int)((long long)num * sh / den), x0 = (sw - width) / 2;
    out[0] = x0;
    out[1] = 0;
    out[2] = x0 + width;
    out[3] = sh;
  } else {
    const int y0 = (int)((sh - hh) / 2);
    out[0] = 0;
    out[1] = y0;
    out[2] = sw;
    out[3] = y0 + (int)hh;
  }
}

// Writes up to n of the newest timing records, oldest first, as a JSON array and returns the text
// length without the terminator.
int vk_perf_json(char *buf, unsigned long size, int n) {
  if (!buf || size == 0) return 0;
  const VkPresentState &p = g_vk.pr;
  size_t len = 0;
  // Appends what fits; the text stays terminated.
  auto put = [&](const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int r = std::vsnprintf(buf + len, size - len, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the text would have had, which may exceed the space left.
    // Capping at size - 1 keeps size - len at 1 or more, so it never wraps round in the next call.
    if (r > 0) len = std::min(len + (size_t)r, (size_t)size - 1);
  };
  put("[");
  // Limited by what was recorded, what was asked for and what the ring still holds; a negative n
  // counts as 0.
  const uint64_t count = std::min<uint64_t>({p.perf_head, (uint64_t)std::max(n, 0), (uint64_t)VK_PERF_RING});
  for (uint64_t i = 0; i < count; ++i) {
    // With perf_head 10 and count 3 this reads records 7, 8 and 9, each reduced to its place in
    // the ring.
    const VkPerfRecord &r = p.perf_ring[(p.perf_head - count + i) % VK_PERF_RING];
    put("%s{\"f\":%u,\"qpc\":%llu,\"wait_us\":%u,\"acquire_us\":%u,\"present_us\":%u,\"alloc\":%u,\"alloc_kb\":%u,"
        "\"oneshot\":%u,\"submit\":%u,\"sync\":%u,\"pack\":%u,\"blit\":%u,\"upload\":%u,\"copy\":%u,\"geo\":%u,"
        "\"tex\":%u,\"wide\":%u,\"wclr\":%u}",
        i ? "," : "", r.f, r.qpc, r.wait_us, r.acquire_us, r.present_us, r.alloc, r.alloc_kb, r.oneshot, r.submit,
        r.sync, r.pack, r.blit, r.upload, r.copy, r.geo, r.tex, r.wide, r.wclr);
    // Ends the list early when 256 bytes or fewer are left. As the loop runs from old to new, it
    // is the newest records that are left out.
    if (len + 256 >= size) break;
  }
  put("]");
  return (int)len;
}

}  // extern "C"

// The framebuffer of `pass` over swapchain image `index`, its view and
// framebuffer kept in `views` / `fbs` (VK_SC_IMAGES each) from the first use.
VkFramebuffer vk_swapchain_framebuffer(VkRenderPass pass, uint32_t index, VkImageView *views, VkFramebuffer *fbs) {
  VkState &s = g_vk;
  const VkPresentState &p = s.pr;
  // An index past the fetched images has no handle to make a view from.
  if (index >= VK_SC_IMAGES || index >= p.count) return VK_NULL_HANDLE;
  // Entries stay valid only as long as the swapchain. The owner of the arrays must destroy and
  // null them when it is released, or this would return a framebuffer over images that are gone.
  if (fbs[index]) return fbs[index];
  VkImageViewCreateInfo vi{};
  vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  vi.image = p.images[index];
  vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vi.format = p.format;
  vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  // A view left from an earlier call whose framebuffer failed is used again rather than made
  // twice.
  if (!views[index] && vk.CreateImageView(s.dev, &vi, nullptr, &views[index]) != VK_SUCCESS) {
    views[index] = VK_NULL_HANDLE;
    return VK_NULL_HANDLE;
  }
  VkFramebufferCreateInfo fi{};
  fi.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
  fi.renderPass = pass;
  fi.attachmentCount = 1;
  fi.pAttachments = &views[index];
  fi.width = p.extent.width;
  fi.height = p.extent.height;
  fi.layers = 1;
  if (vk.CreateFramebuffer(s.dev, &fi, nullptr, &fbs[index]) != VK_SUCCESS) fbs[index] = VK_NULL_HANDLE;
  return fbs[index];
}

// A triangle list without vertex input, one colour attachment blended by
// `att`, viewport and scissor set per frame: false (and *out null) on failure.
bool vk_make_screen_pipeline(VkShaderModule vs, VkShaderModule fs, VkPipelineLayout layout, VkRenderPass pass,
                             const VkPipelineColorBlendAttachmentState &att, VkPipeline *out) {
  // The two stages are built in one loop, with i = 0 for the vertex stage and i = 1 for the
  // fragment stage. Both modules stay the caller's property.
  VkPipelineShaderStageCreateInfo st[2] = {};
  for (int i = 0; i < 2; ++i) {
    st[i].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    st[i].stage = i ? VK_SHADER_STAGE_FRAGMENT_BIT : VK_SHADER_STAGE_VERTEX_BIT;
    st[i].module = i ? fs : vs;
    st[i].pName = "main";
  }
  VkPipelineVertexInputStateCreateInfo vi{};
  vi.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
  const VkFixedStates fx = vk_fixed_states();
  VkPipelineColorBlendStateCreateInfo cb{};
  cb.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
  cb.attachmentCount = 1;
  cb.pAttachments = &att;
  const VkDynamicState dyn[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dy{};
  dy.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
  dy.dynamicStateCount = 2;
  dy.pDynamicStates = dyn;
  VkGraphicsPipelineCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
  ci.stageCount = 2;
  ci.pStages = st;
  ci.pVertexInputState = &vi;
  ci.pInputAssemblyState = &fx.ia;
  ci.pViewportState = &fx.vp;
  ci.pRasterizationState = &fx.rs;
  ci.pMultisampleState = &fx.ms;
  // No depth/stencil state is given, which Vulkan allows only if the subpass of `pass` has no such
  // attachment. A pass like g_vk.rpass would not do here.
  ci.pColorBlendState = &cb;
  ci.pDynamicState = &dy;
  ci.layout = layout;
  ci.renderPass = pass;
  if (vk.CreateGraphicsPipelines(g_vk.dev, VK_NULL_HANDLE, 1, &ci, nullptr, out) == VK_SUCCESS) return true;
  *out = VK_NULL_HANDLE;
  return false;
}
