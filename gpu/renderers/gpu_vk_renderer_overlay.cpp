// Vulkan backend: the images a presenter composes over the swapchain image
// before it is presented (alpha blended in order by a small pass of their
// own, one texture per slot uploaded again only when its pixels change) and
// the read-back of the composed image.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gpu/renderers/gpu_vk_renderer_internal.h"
#include "overlay_frag.h"
#include "overlay_vert.h"

namespace {

// Draws the presenter's overlays onto the acquired swapchain image and copies the result back to
// the CPU on request. vk_overlay_record runs while the frame is being recorded: it uploads changed
// pictures, blends them in one render pass, then may record a copy into a staging buffer.
// vk_overlay_submitted must follow with that frame's fence, because it turns the copied pixels
// into the caller's format. All of it shares s_ov, whose objects are built on first use and have
// three lifetimes: per swapchain, per surface format and per device.
struct SlotTexture {
  VkImageSet img;
  VkStaging staging;
  VkDescriptorSet set = VK_NULL_HANDLE;
  int w = 0, h = 0;
  std::vector<u32> pixels;  // what the image holds
};

// The handles double as progress flags: a set layout means make_fixed finished, a set pipe means
// the pass and pipeline exist, and a set readback.buf means a copy awaits vk_overlay_submitted.
// Code that frees one of them must null it too.
struct OverlayState {
  GpuCompose *compose = nullptr;
  VkFormat format = VK_FORMAT_UNDEFINED;  // of the pass below
  VkRenderPass pass = VK_NULL_HANDLE;
  VkPipeline pipe = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  VkDescriptorSetLayout dsl = VK_NULL_HANDLE;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkSampler sampler = VK_NULL_HANDLE;
  // Indexed by swapchain image, like fbs. Both refer to the current swapchain's images, so they go
  // before the swapchain or the pass does.
  VkImageView views[VK_SC_IMAGES] = {};
  VkFramebuffer fbs[VK_SC_IMAGES] = {};
  bool failed = false;  // the pass could not be built: no overlays
  SlotTexture slot[GPU_OVERLAY_SLOTS];
  VkStaging readback;  // the frame being read back, when one is
};
OverlayState s_ov;

// Returns false so that callers can return its result directly. The flag it sets makes pass_ready
// refuse every later frame, so the message is printed once, until vk_overlay_free clears it.
bool fail_once(const char *why) {
  if (!s_ov.failed) std::printf("morvathen: vulkan: overlays unavailable (%s)\n", why);
  s_ov.failed = true;
  return false;
}

bool make_pass(VkFormat format) {
  VkState &s = g_vk;
  VkAttachmentDescription a{};
  a.format = format;
  a.samples = VK_SAMPLE_COUNT_1_BIT;
  // LOAD keeps the picture already copied into the image, since the overlays are blended over it.
  a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // The pass takes and leaves the image in the transfer-destination layout, so record_readback and
  // the caller find the same layout whether or not any overlay was drawn.
  a.initialLayout = a.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  const VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sp{};
  sp.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sp.colorAttachmentCount = 1;
  sp.pColorAttachments = &ref;
  VkSubpassDependency dep[2] = {};
  // The first dependency makes the transfer that filled the image finish before blending reads it.
  // The second makes the blended result visible to later transfers, such as the read-back copy.
  dep[0].srcSubpass = VK_SUBPASS_EXTERNAL;
  dep[0].dstSubpass = 0;
  dep[0].srcStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
  dep[0].srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  dep[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dep[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  dep[1].srcSubpass = 0;
  dep[1].dstSubpass = VK_SUBPASS_EXTERNAL;
  dep[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dep[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  dep[1].dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
  dep[1].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
  VkRenderPassCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
  ci.attachmentCount = 1;
  ci.pAttachments = &a;
  ci.subpassCount = 1;
  ci.pSubpasses = &sp;
  ci.dependencyCount = 2;
  ci.pDependencies = dep;
  // A failed creation nulls the handle, so that free_pass does not destroy an undefined value.
  return vk.CreateRenderPass(s.dev, &ci, nullptr, &s_ov.pass) == VK_SUCCESS || (s_ov.pass = VK_NULL_HANDLE, false);
}

bool make_pipeline() {
  VkState &s = g_vk;
  const VkShaderModule vs = vk_make_module(vk_spv_overlay_vert, sizeof vk_spv_overlay_vert);
  const VkShaderModule fs = vk_make_module(vk_spv_overlay_frag, sizeof vk_spv_overlay_frag);
  VkPipelineColorBlendAttachmentState att{};
  att.blendEnable = VK_TRUE;
  // Straight alpha: the colour is not premultiplied, so white at alpha 0x80 over black gives about
  // 128. The alpha factors ZERO and ONE leave the image's own alpha as it was.
  att.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
  att.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  att.colorBlendOp = VK_BLEND_OP_ADD;
  att.srcAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
  att.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
  att.alphaBlendOp = VK_BLEND_OP_ADD;
  att.colorWriteMask =
      VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  const bool ok = vs && fs && vk_make_screen_pipeline(vs, fs, s_ov.layout, s_ov.pass, att, &s_ov.pipe);
  if (!ok) s_ov.pipe = VK_NULL_HANDLE;
  // A pipeline does not need its shader modules once it is created, so they go here on success and
  // failure alike. Each is tested because one may exist without the other.
  if (vs) vk.DestroyShaderModule(s.dev, vs, nullptr);
  if (fs) vk.DestroyShaderModule(s.dev, fs, nullptr);
  return ok;
}

// What stays while the device lives: sampler, set layout, pool, sets and
// the pipeline layout.
bool make_fixed() {
  VkState &s = g_vk;
  // The pipeline layout is made last, so its presence proves that everything before it exists too.
  // New objects belong above it to keep that true.
  if (s_ov.layout) return true;
  VkSamplerCreateInfo si{};
  si.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
  si.magFilter = si.minFilter = VK_FILTER_LINEAR;
  si.addressModeU = si.addressModeV = si.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  if (vk.CreateSampler(s.dev, &si, nullptr, &s_ov.sampler) != VK_SUCCESS) return fail_once("sampler");
  VkDescriptorSetLayoutBinding b{};
  b.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  b.descriptorCount = 1;
  b.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
  VkDescriptorSetLayoutCreateInfo li{};
  li.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
  li.bindingCount = 1;
  li.pBindings = &b;
  if (vk.CreateDescriptorSetLayout(s.dev, &li, nullptr, &s_ov.dsl) != VK_SUCCESS) return fail_once("set layout");
  const VkDescriptorPoolSize ps{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, GPU_OVERLAY_SLOTS};
  VkDescriptorPoolCreateInfo pi{};
  pi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  pi.maxSets = GPU_OVERLAY_SLOTS;
  pi.poolSizeCount = 1;
  pi.pPoolSizes = &ps;
  if (vk.CreateDescriptorPool(s.dev, &pi, nullptr, &s_ov.pool) != VK_SUCCESS) return fail_once("descriptor pool");
  VkDescriptorSetLayout layouts[GPU_OVERLAY_SLOTS];
  std::fill(layouts, layouts + GPU_OVERLAY_SLOTS, s_ov.dsl);
  VkDescriptorSet sets[GPU_OVERLAY_SLOTS];
  VkDescriptorSetAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  ai.descriptorPool = s_ov.pool;
  ai.descriptorSetCount = GPU_OVERLAY_SLOTS;
  ai.pSetLayouts = layouts;
  if (vk.AllocateDescriptorSets(s.dev, &ai, sets) != VK_SUCCESS) return fail_once("descriptor sets");
  // One set per slot, kept until the pool is destroyed. slot_ready points it at a new image
  // whenever the slot's picture changes size.
  for (int i = 0; i < GPU_OVERLAY_SLOTS; ++i) s_ov.slot[i].set = sets[i];
  VkPipelineLayoutCreateInfo pl{};
  pl.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
  pl.setLayoutCount = 1;
  pl.pSetLayouts = &s_ov.dsl;
  if (vk.CreatePipelineLayout(s.dev, &pl, nullptr, &s_ov.layout) != VK_SUCCESS) {
    s_ov.layout = VK_NULL_HANDLE;
    return fail_once("pipeline layout");
  }
  return true;
}

void free_pass() {
  VkState &s = g_vk;
  if (s_ov.pipe) vk.DestroyPipeline(s.dev, s_ov.pipe, nullptr);
  if (s_ov.pass) vk.DestroyRenderPass(s.dev, s_ov.pass, nullptr);
  s_ov.pipe = VK_NULL_HANDLE;
  s_ov.pass = VK_NULL_HANDLE;
  s_ov.format = VK_FORMAT_UNDEFINED;
}

// The pass and pipeline for the swapchain's format.
bool pass_ready() {
  const VkPresentState &p = g_vk.pr;
  if (s_ov.failed || !make_fixed()) return false;
  // The format is recorded after both the pass and the pipeline succeed, so a match means the pair
  // can be used. A new swapchain of the same format keeps them.
  if (s_ov.pipe && s_ov.format == p.format) return true;
  // The framebuffers were made for the old pass, so they are dropped along with it and made again
  // on demand.
  vk_overlay_release_swapchain();
  free_pass();
  if (!make_pass(p.format) || !make_pipeline()) {
    free_pass();
    return fail_once("pipeline");
  }
  s_ov.format = p.format;
  return true;
}

// Leaves t.set alone, since the set belongs to the pool and is reused by the slot's next image.
// Clearing img and the size makes the next slot_ready build everything again.
void free_slot(SlotTexture &t) {
  vk_free_image(t.img);
  if (t.staging.buf) vk_staging_destroy(t.staging);
  t.staging = VkStaging{};
  t.w = t.h = 0;
  t.pixels.clear();
}

// The slot's image holding the picture; a changed picture is copied in
// (after the frames that still sample the old one).
bool slot_ready(VkCommandBuffer cb, const GpuOverlay &o) {
  VkState &s = g_vk;
  SlotTexture &t = s_ov.slot[o.slot];
  const size_t n = (size_t)o.w * (size_t)o.h;
  // The sizes are compared first, so pixels holds exactly n entries when memcmp reads n * 4 bytes.
  // An unchanged picture costs this comparison and no upload.
  if (t.img.img && t.w == o.w && t.h == o.h && std::memcmp(t.pixels.data(), o.pixels, n * 4) == 0) return true;
  // A submitted frame may still sample this image or copy from its staging buffer, and Vulkan
  // forbids updating a descriptor set that pending commands use. The wait therefore comes before
  // the free, the set update and the memcpy below.
  vk.QueueWaitIdle(s.queue);
  // A picture of the same size reuses the image, staging buffer and descriptor set, and just its
  // contents are replaced.
  if (!t.img.img || t.w != o.w || t.h != o.h) {
    free_slot(t);
    if (!vk_make_staging((VkDeviceSize)n * 4, &t.staging) ||
        !vk_make_image(VK_FORMAT_B8G8R8A8_UNORM, o.w, o.h, VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                       VK_IMAGE_ASPECT_COLOR_BIT, &t.img)) {
      free_slot(t);
      return false;
    }
    t.w = o.w, t.h = o.h;
    const VkDescriptorImageInfo ii{s_ov.sampler, t.img.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet w{};
    w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w.dstSet = t.set;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    w.pImageInfo = &ii;
    vk.UpdateDescriptorSets(s.dev, 1, &w, 0, nullptr);
  }
  // Kept as the reference for the next frame's comparison. A 200 x 100 picture has n = 20000
  // entries here and takes 80000 bytes of staging.
  t.pixels.assign(o.pixels, o.pixels + n);
  std::memcpy(t.staging.map, o.pixels, n * 4);
  vk_img_to(cb, t.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkBufferImageCopy r{};
  r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  r.imageExtent = {(uint32_t)o.w, (uint32_t)o.h, 1};
  vk.CmdCopyBufferToImage(cb, t.staging.buf, t.img.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &r);
  // Must match the layout written into the descriptor set above, which is the one the fragment
  // shader samples in.
  vk_img_to(cb, t.img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  return true;
}

bool usable(const GpuOverlay &o) {
  return o.slot >= 0 && o.slot < GPU_OVERLAY_SLOTS && o.pixels && o.w >= 1 && o.h >= 1;
}

void draw_overlays(VkCommandBuffer cb, uint32_t index) {
  const GpuCompose &c = *s_ov.compose;
  const VkPresentState &p = g_vk.pr;
  bool any = false;
  for (int i = 0; i < c.count; ++i) any = any || usable(c.overlays[i]);
  // With nothing usable to draw, the pass is not even built, so a frame without overlays cannot
  // trigger a build failure.
  if (!any || !pass_ready()) return;
  bool ready[GPU_OVERLAY_SLOTS * 4] = {};
  const int n = std::min(c.count, GPU_OVERLAY_SLOTS * 4);
  // Uploads are recorded before the render pass begins, because Vulkan does not allow
  // buffer-to-image copies inside one. An overlay whose upload fails is skipped without stopping
  // the others. Entries past GPU_OVERLAY_SLOTS * 4 are ignored.
  for (int i = 0; i < n; ++i) ready[i] = usable(c.overlays[i]) && slot_ready(cb, c.overlays[i]);
  const VkFramebuffer fb = vk_swapchain_framebuffer(s_ov.pass, index, s_ov.views, s_ov.fbs);
  if (!fb) return;
  VkRenderPassBeginInfo bi{};
  bi.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
  bi.renderPass = s_ov.pass;
  bi.framebuffer = fb;
  bi.renderArea.extent = p.extent;
  vk.CmdBeginRenderPass(cb, &bi, VK_SUBPASS_CONTENTS_INLINE);
  vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, s_ov.pipe);
  const int W = (int)p.extent.width, H = (int)p.extent.height;
  // List order is paint order: a later overlay blends over an earlier one.
  for (int i = 0; i < n; ++i) {
    if (!ready[i]) continue;
    const GpuOverlay &o = c.overlays[i];
    // A destination size of zero or less means the picture's own size in that direction.
    const int dw = o.dst_w > 0 ? o.dst_w : o.w, dh = o.dst_h > 0 ? o.dst_h : o.h;
    // The scissor keeps to the window; the viewport may reach past it.
    const int x0 = std::clamp(o.x, 0, W), y0 = std::clamp(o.y, 0, H);
    // In a window 640 wide, an overlay at x = -20 with dw = 100 gets x0 = 0 and x1 = 80. The
    // viewport still starts at -20, so the picture loses its left 20 columns instead of being
    // squeezed.
    const int x1 = std::clamp(o.x + dw, 0, W), y1 = std::clamp(o.y + dh, 0, H);
    // An overlay wholly outside the window has an empty rectangle and is not drawn.
    if (x1 <= x0 || y1 <= y0) continue;
    const VkViewport vp{(float)o.x, (float)o.y, (float)dw, (float)dh, 0.0f, 1.0f};
    const VkRect2D sc{{x0, y0}, {(uint32_t)(x1 - x0), (uint32_t)(y1 - y0)}};
    vk.CmdSetViewport(cb, 0, 1, &vp);
    vk.CmdSetScissor(cb, 0, 1, &sc);
    vk.CmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, s_ov.layout, 0, 1, &s_ov.slot[o.slot].set, 0,
                             nullptr);
    vk.CmdDraw(cb, 3, 1, 0, 0);
  }
  vk.CmdEndRenderPass(cb);
}

// The composed image into a staging buffer; the image is left a transfer source.
bool record_readback(VkCommandBuffer cb, VkImage img) {
  VkPresentState &p = g_vk.pr;
  GpuCompose &c = *s_ov.compose;
  const size_t W = p.extent.width, H = p.extent.height;
  // readback_cap counts pixels, not bytes. Every refusal here comes before anything is recorded,
  // so the image is still in the transfer-destination layout when false is returned.
  if (!c.readback || !p.readable || W * H > c.readback_cap || W * H == 0) return false;
  // vk_overlay_submitted converts just these four-byte formats with 8-bit channels.
  if (p.format != VK_FORMAT_B8G8R8A8_UNORM && p.format != VK_FORMAT_B8G8R8A8_SRGB &&
      p.format != VK_FORMAT_R8G8B8A8_UNORM && p.format != VK_FORMAT_R8G8B8A8_SRGB)
    return false;
  if (!vk_make_staging((VkDeviceSize)(W * H * 4), &s_ov.readback)) return false;
  VkImageMemoryBarrier b{};
  b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
  // Covers both ways the image was last written: by a transfer when no overlay was drawn, or by
  // the overlay pass.
  b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
  b.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = img;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vk.CmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                        VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1, &b);
  VkBufferImageCopy r{};
  r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  r.imageExtent = {(uint32_t)W, (uint32_t)H, 1};
  vk.CmdCopyImageToBuffer(cb, img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, s_ov.readback.buf, 1, &r);
  return true;
}

}  // namespace

VkImageLayout vk_overlay_record(VkCommandBuffer cb, VkImage img, uint32_t index) {
  if (!s_ov.compose) return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  // Zero tells the presenter that no read-back has arrived. The real size is set in
  // vk_overlay_submitted, after the pixels are in place.
  s_ov.compose->read_w = s_ov.compose->read_h = 0;
  if (s_ov.compose->count > 0 && s_ov.compose->overlays) draw_overlays(cb, index);
  return record_readback(cb, img) ? VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL : VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
}

void vk_overlay_submitted(VkFence fence) {
  VkState &s = g_vk;
  // No copy was recorded for this frame, so it goes on without waiting for the GPU.
  if (!s_ov.readback.buf) return;
  // The staging memory holds the picture only once the GPU has run the copy, so the fence must be
  // that of the submission containing it.
  vk.WaitForFences(s.dev, 1, &fence, VK_TRUE, UINT64_MAX);
  GpuCompose &c = *s_ov.compose;
  const VkPresentState &p = s.pr;
  const int W = (int)p.extent.width, H = (int)p.extent.height;
  const u32 *src = (const u32 *)s_ov.readback.map;
  const bool rgba = p.format == VK_FORMAT_R8G8B8A8_UNORM || p.format == VK_FORMAT_R8G8B8A8_SRGB;
  for (size_t i = 0, n = (size_t)W * H; i < n; ++i) {
    const u32 v = src[i];
    // The result is 0xFFRRGGBB with alpha forced opaque. For RGBA, bytes 11 22 33 44 read as
    // 0x44332211, and swapping the outer colour bytes gives 0xFF112233. BGRA words already have
    // that order and need just the alpha.
    c.readback[i] = 0xFF000000u | (rgba ? ((v & 0xFFu) << 16 | (v & 0xFF00u) | ((v >> 16) & 0xFFu)) : v);
  }
  c.read_w = W, c.read_h = H;
  vk_staging_release(s_ov.readback);
  // Emptied so that the next frame does not take this buffer for its own read-back.
  s_ov.readback = VkStaging{};
}

void vk_overlay_release_swapchain() {
  VkState &s = g_vk;
  for (int i = 0; i < VK_SC_IMAGES; ++i) {
    // The framebuffer goes before the view it refers to. Nulling both makes a second call
    // harmless, which matters because pass_ready and vk_overlay_free call this as well.
    if (s_ov.fbs[i]) vk.DestroyFramebuffer(s.dev, s_ov.fbs[i], nullptr);
    if (s_ov.views[i]) vk.DestroyImageView(s.dev, s_ov.views[i], nullptr);
    s_ov.fbs[i] = VK_NULL_HANDLE;
    s_ov.views[i] = VK_NULL_HANDLE;
  }
}

void vk_overlay_free() {
  VkState &s = g_vk;
  vk_overlay_release_swapchain();
  free_pass();
  for (SlotTexture &t : s_ov.slot) {
    free_slot(t);
    // The set is not freed singly: destroying the pool below releases it.
    t.set = VK_NULL_HANDLE;
  }
  if (s_ov.layout) vk.DestroyPipelineLayout(s.dev, s_ov.layout, nullptr);
  if (s_ov.pool) vk.DestroyDescriptorPool(s.dev, s_ov.pool, nullptr);
  if (s_ov.dsl) vk.DestroyDescriptorSetLayout(s.dev, s_ov.dsl, nullptr);
  if (s_ov.sampler) vk.DestroySampler(s.dev, s_ov.sampler, nullptr);
  s_ov.layout = VK_NULL_HANDLE;
  s_ov.pool = VK_NULL_HANDLE;
  s_ov.dsl = VK_NULL_HANDLE;
  s_ov.sampler = VK_NULL_HANDLE;
  // Lets overlays be tried again after an earlier failure. The compose pointer is kept, so the
  // presenter's request outlives the device objects.
  s_ov.failed = false;
}

// Keeps the pointer itself, so the structure must stay alive until another call replaces it. Null
// turns off both overlays and read-back.
extern "C" void vk_renderer_set_compose(GpuCompose *compose) {
  s_ov.compose = compose;
  if (compose) compose->read_w = compose->read_h = 0;
}
