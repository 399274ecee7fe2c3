// Vulkan backend: the presenter's own pass. A full-screen triangle samples
// a rectangle of the source image, nearest or linear, into the fitted part
// of a swapchain image that the pass clears to black first; the swapchain
// image ends ready for transfers (overlays) and presentation. Built on first
// use; what depends on the swapchain (render pass, pipeline, per-image views
// and framebuffers) is made again after the swapchain changes. When it cannot
// be built the presenter blits instead, from then on.
#include <cstdio>

#include "gpu/renderers/gpu_vk_renderer_internal.h"
#include "present_frag.h"
#include "present_vert.h"

namespace {

// The last handle made in each half, pl for the fixed part and pipe for the swapchain part, stands
// for the whole half, so a null handle tells ready() what is left to build.
struct PresentPass {
  VkShaderModule vs = VK_NULL_HANDLE, fs = VK_NULL_HANDLE;
  VkSampler near = VK_NULL_HANDLE, lin = VK_NULL_HANDLE;
  VkDescriptorSetLayout dsl = VK_NULL_HANDLE;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  // They belong to the pool and are never freed one by one.
  VkDescriptorSet ds[2] = {};  // one per frame in flight
  VkPipelineLayout pl = VK_NULL_HANDLE;
  // Made for the swapchain's format and images.
  VkRenderPass rp = VK_NULL_HANDLE;
  VkPipeline pipe = VK_NULL_HANDLE;
  VkImageView views[VK_SC_IMAGES] = {};
  VkFramebuffer fbs[VK_SC_IMAGES] = {};
  // Sticky: releasing the swapchain objects leaves it set, and only the reset in vk_pp_free clears
  // it.
  bool failed = false;
};
PresentPass g_pp;

bool make_sampler(VkFilter filter, VkSampler *out) {
  VkSamplerCreateInfo si{};
  si.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
  si.magFilter = si.minFilter = filter;
  si.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  // Clamping keeps the linear filter from mixing in texels of the opposite edge when it samples at
  // the image border.
  si.addressModeU = si.addressModeV = si.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  if (vk.CreateSampler(g_vk.dev, &si, nullptr, out) == VK_SUCCESS) return true;
  *out = VK_NULL_HANDLE;
  return false;
}

// Shader modules, samplers, the set layout, pool and sets, the layout.
bool build_fixed() {
  PresentPass &p = g_pp;
  const VkDevice dev = g_vk.dev;
  p.vs = vk_make_module(vk_spv_present_vert, sizeof vk_spv_present_vert);
  p.fs = vk_make_module(vk_spv_present_frag, sizeof vk_spv_present_frag);
  // The chain stops at the first failure. Handles made before it stay in g_pp until vk_pp_free
  // destroys them.
  if (!p.vs || !p.fs || !make_sampler(VK_FILTER_NEAREST, &p.near) || !make_sampler(VK_FILTER_LINEAR, &p.lin))
    return false;
  const VkDescriptorSetLayoutBinding b{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                       nullptr};
  VkDescriptorSetLayoutCreateInfo li{};
  li.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
  li.bindingCount = 1;
  li.pBindings = &b;
  if (vk.CreateDescriptorSetLayout(dev, &li, nullptr, &p.dsl) != VK_SUCCESS) {
    p.dsl = VK_NULL_HANDLE;
    return false;
  }
  // Two sets with one sampler binding each need two descriptors.
  const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2};
  VkDescriptorPoolCreateInfo pi{};
  pi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  pi.maxSets = 2;
  pi.poolSizeCount = 1;
  pi.pPoolSizes = &size;
  if (vk.CreateDescriptorPool(dev, &pi, nullptr, &p.pool) != VK_SUCCESS) {
    p.pool = VK_NULL_HANDLE;
    return false;
  }
  // The allocation reads one layout per set, so the same layout is listed twice.
  const VkDescriptorSetLayout layouts[2] = {p.dsl, p.dsl};
  VkDescriptorSetAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  ai.descriptorPool = p.pool;
  ai.descriptorSetCount = 2;
  ai.pSetLayouts = layouts;
  if (vk.AllocateDescriptorSets(dev, &ai, p.ds) != VK_SUCCESS) return false;
  // The four floats of uv, 4 x 4 = 16 bytes. The size and the stage here must agree with the
  // vk.CmdPushConstants call in vk_pp_draw.
  const VkPushConstantRange range{VK_SHADER_STAGE_FRAGMENT_BIT, 0, 16};
  VkPipelineLayoutCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
  ci.setLayoutCount = 1;
  ci.pSetLayouts = &p.dsl;
  ci.pushConstantRangeCount = 1;
  ci.pPushConstantRanges = &range;
  if (vk.CreatePipelineLayout(dev, &ci, nullptr, &p.pl) != VK_SUCCESS) {
    p.pl = VK_NULL_HANDLE;
    return false;
  }
  return true;
}

// One attachment of the swapchain's format, cleared, ending in the
// transfer-destination layout for the overlays and the present barrier.
bool build_render_pass() {
  PresentPass &p = g_pp;
  VkAttachmentDescription a{};
  a.format = g_vk.pr.format;
  a.samples = VK_SAMPLE_COUNT_1_BIT;
  a.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // The old contents may be thrown away because the clear writes every pixel, so it does not
  // matter which layout the image was in.
  a.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  a.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  const VkAttachmentReference colour{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sub{};
  sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sub.colorAttachmentCount = 1;
  sub.pColorAttachments = &colour;
  VkSubpassDependency dep[2]{};
  // The layout change at the start of the pass waits for earlier colour output. No source access
  // is named, since nothing written before is kept.
  dep[0].srcSubpass = VK_SUBPASS_EXTERNAL;
  dep[0].dstSubpass = 0;
  dep[0].srcStageMask = dep[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dep[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  // Makes the pass's colour writes and the final layout change complete before later transfer
  // commands touch the image.
  dep[1].srcSubpass = 0;
  dep[1].dstSubpass = VK_SUBPASS_EXTERNAL;
  dep[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dep[1].dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
  dep[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  dep[1].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
  VkRenderPassCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
  ci.attachmentCount = 1;
  ci.pAttachments = &a;
  ci.subpassCount = 1;
  ci.pSubpasses = &sub;
  ci.dependencyCount = 2;
  ci.pDependencies = dep;
  if (vk.CreateRenderPass(g_vk.dev, &ci, nullptr, &p.rp) == VK_SUCCESS) return true;
  p.rp = VK_NULL_HANDLE;
  return false;
}

// Opaque, over the whole swapchain image.
bool build_pipeline() {
  PresentPass &p = g_pp;
  // Zeroed, so blending is off. The write mask has to be set, as a zero mask would write no
  // channel.
  VkPipelineColorBlendAttachmentState att{};
  att.colorWriteMask =
      VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  return vk_make_screen_pipeline(p.vs, p.fs, p.pl, p.rp, att, &p.pipe);
}

// Builds only what is missing. After a swapchain change pl is still there while rp and pipe are
// null, so the shaders, samplers and sets are kept and just the render pass and pipeline are made.
bool ready() {
  PresentPass &p = g_pp;
  if (p.failed) return false;
  if (p.pipe) return true;
  if ((p.pl || build_fixed()) && (p.rp || build_render_pass()) && build_pipeline()) return true;
  // Stops later frames from running the build again, which would overwrite handles already held
  // and print the message each time.
  p.failed = true;
  std::printf("morvathen: vulkan: present pass unavailable, using blit\n");
  std::fflush(stdout);
  return false;
}

}  // namespace

// Must be called outside a render pass. Each false return comes before the first command is
// recorded here, so the caller can still blit into the same command buffer. rect holds left, top,
// right and bottom in swapchain pixels, the last two exclusive.
bool vk_pp_draw(VkCommandBuffer cb, uint32_t index, int slot, VkImageSet &src, VkImageLayout rest, int filter,
                const int rect[4], const float uv[4]) {
  PresentPass &p = g_pp;
  if (!ready()) return false;
  // A failure here does not set failed, so the next frame tries the pass again.
  const VkFramebuffer fb = vk_swapchain_framebuffer(g_pp.rp, index, g_pp.views, g_pp.fbs);
  if (!fb) return false;
  // A set may not be rewritten while the card still reads it, so the slot must belong to a frame
  // whose work has finished.
  const VkDescriptorSet set = p.ds[slot & 1];
  // This names the layout at the time of the draw; the transition is recorded below.
  const VkDescriptorImageInfo ii{filter ? p.lin : p.near, src.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkWriteDescriptorSet w{};
  w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  w.dstSet = set;
  w.dstBinding = 0;
  w.descriptorCount = 1;
  w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  w.pImageInfo = &ii;
  vk.UpdateDescriptorSets(g_vk.dev, 1, &w, 0, nullptr);
  // Recorded before the pass begins, because its subpass declares no dependency on itself for a
  // barrier inside.
  vk_img_to(cb, src, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  const VkExtent2D ext = g_vk.pr.extent;
  VkClearValue black{};
  black.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
  VkRenderPassBeginInfo bi{};
  bi.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
  bi.renderPass = p.rp;
  bi.framebuffer = fb;
  // The clear covers the render area, so the whole extent is given to blacken the borders too.
  bi.renderArea = {{0, 0}, ext};
  bi.clearValueCount = 1;
  bi.pClearValues = &black;
  vk.CmdBeginRenderPass(cb, &bi, VK_SUBPASS_CONTENTS_INLINE);
  // A rectangle without area (a window a pixel wide) leaves the frame black.
  if (rect[2] > rect[0] && rect[3] > rect[1]) {
    // The viewport places the picture: rect {0, 60, 640, 420} gives 640 x 360 pixels from row 60,
    // and the rows above and below keep the clear colour.
    const VkViewport v{(float)rect[0], (float)rect[1], (float)(rect[2] - rect[0]), (float)(rect[3] - rect[1]), 0.0f,
                       1.0f};
    const VkRect2D sc{{rect[0], rect[1]}, {(uint32_t)(rect[2] - rect[0]), (uint32_t)(rect[3] - rect[1])}};
    vk.CmdSetViewport(cb, 0, 1, &v);
    vk.CmdSetScissor(cb, 0, 1, &sc);
    vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, p.pipe);
    vk.CmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, p.pl, 0, 1, &set, 0, nullptr);
    vk.CmdPushConstants(cb, p.pl, VK_SHADER_STAGE_FRAGMENT_BIT, 0, 16, uv);
    vk.CmdDraw(cb, 3, 1, 0, 0);
  }
  vk.CmdEndRenderPass(cb);
  vk_img_to(cb, src, rest);
  return true;
}

// The card must have finished with these objects. Null handles are skipped, so it may run before
// anything was built or twice in a row.
void vk_pp_release_swapchain() {
  PresentPass &p = g_pp;
  const VkDevice dev = g_vk.dev;
  for (int i = 0; i < VK_SC_IMAGES; ++i) {
    // The framebuffer refers to the view, so it goes first.
    if (p.fbs[i]) vk.DestroyFramebuffer(dev, p.fbs[i], nullptr);
    if (p.views[i]) vk.DestroyImageView(dev, p.views[i], nullptr);
    p.fbs[i] = VK_NULL_HANDLE;
    p.views[i] = VK_NULL_HANDLE;
  }
  if (p.pipe) vk.DestroyPipeline(dev, p.pipe, nullptr);
  if (p.rp) vk.DestroyRenderPass(dev, p.rp, nullptr);
  p.pipe = VK_NULL_HANDLE;
  p.rp = VK_NULL_HANDLE;
}

void vk_pp_free() {
  PresentPass &p = g_pp;
  const VkDevice dev = g_vk.dev;
  vk_pp_release_swapchain();
  // Frees both descriptor sets as well.
  if (p.pool) vk.DestroyDescriptorPool(dev, p.pool, nullptr);
  if (p.pl) vk.DestroyPipelineLayout(dev, p.pl, nullptr);
  if (p.dsl) vk.DestroyDescriptorSetLayout(dev, p.dsl, nullptr);
  for (VkShaderModule m : {p.vs, p.fs})
    if (m) vk.DestroyShaderModule(dev, m, nullptr);
  for (VkSampler sm : {p.near, p.lin})
    if (sm) vk.DestroySampler(dev, sm, nullptr);
  // Clears the dangling handles and the failed flag, so a later draw builds everything from the
  // start.
  p = PresentPass{};
}

// Also 0 before the first draw, when nothing has been tried yet.
extern "C" int vk_renderer_present_pass_failed(void) {
  return g_pp.failed ? 1 : 0;
}
