// Vulkan backend: the render pass over the VRAM image, descriptor sets,
// pipeline layouts, shader modules, the pack compute pipeline and the
// cache of graphics pipelines (kind x blend type x stencil mode x colour
// writes). The stencil holds each pixel's mask bit. Channels are stored as
// c << 3 plus a remainder below 8 that only halving blends leave (so c is
// always the stored value >> 3): sources are exact multiples of 8, and the
// quarter of mode 3 is taken by the programs, not by a blend constant.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "gpu/renderers/gpu_vk_renderer_internal.h"
#include "blit_frag.h"
#include "blit_vert.h"
#include "geo_frag.h"
#include "geo_vert.h"
#include "pack_comp.h"
#include "tex_dual_frag.h"
#include "tex_frag.h"
#include "tex_vert.h"

// Builds the Vulkan objects that drawing relies on and records the small commands that use them.
// vk_build_pipelines runs once the images exist: it makes the render pass and framebuffer, then
// descriptors, layouts and shader modules, and last the compute pipeline. Graphics pipelines are
// made later, on first request, by vk_get_pipeline and stay in g_vk.pipe_cache until
// vk_free_pipelines. While drawing, a pass is begun first, then the pipeline, scissor and stencil
// reference are set, since these are dynamic or reset with each pass. The handles live in g_vk, so
// what one function builds the next one reads from there.
VkShaderModule vk_make_module(const uint32_t *words, size_t bytes) {
  VkShaderModuleCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
  ci.codeSize = bytes;
  ci.pCode = words;
  VkShaderModule m = VK_NULL_HANDLE;
  if (vk.CreateShaderModule(g_vk.dev, &ci, nullptr, &m) != VK_SUCCESS) return VK_NULL_HANDLE;
  return m;
}

// The shader module is needed only while the pipeline is being created, so it is destroyed on both
// outcomes before the result is looked at. On failure *out is null, so a caller can test or free
// it without a separate flag.
bool vk_make_compute_pipeline(const uint32_t *words, size_t bytes, VkPipelineLayout layout, VkPipeline *out) {
  *out = VK_NULL_HANDLE;
  const VkShaderModule m = vk_make_module(words, bytes);
  if (!m) return false;
  VkComputePipelineCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
  ci.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  ci.stage.module = m;
  ci.stage.pName = "main";
  ci.layout = layout;
  const VkResult r = vk.CreateComputePipelines(g_vk.dev, VK_NULL_HANDLE, 1, &ci, nullptr, out);
  vk.DestroyShaderModule(g_vk.dev, m, nullptr);
  if (r == VK_SUCCESS) return true;
  *out = VK_NULL_HANDLE;
  return false;
}

// The array `b` is read during the call only, so callers may pass locals, as make_descriptors
// does. *out is null when creation fails.
bool vk_make_set_layout(const VkDescriptorSetLayoutBinding *b, uint32_t n, VkDescriptorSetLayout *out) {
  VkDescriptorSetLayoutCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
  ci.bindingCount = n;
  ci.pBindings = b;
  if (vk.CreateDescriptorSetLayout(g_vk.dev, &ci, nullptr, out) == VK_SUCCESS) return true;
  *out = VK_NULL_HANDLE;
  return false;
}

// `set` may be null for programs that use no descriptors, which gives a layout with no sets;
// otherwise exactly one set layout is used, as set 0.
bool vk_make_pipeline_layout(const VkDescriptorSetLayout *set, uint32_t push_bytes, VkShaderStageFlags stages,
                             VkPipelineLayout *out) {
  // One range from offset 0 is shared by all the given stages, so a push into it must name the
  // same stage flags. The largest size asked for in vk_build_pipelines is 60 bytes, well inside
  // the 128 that Vulkan guarantees.
  const VkPushConstantRange range{stages, 0, push_bytes};
  VkPipelineLayoutCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
  ci.setLayoutCount = set ? 1 : 0;
  ci.pSetLayouts = set;
  ci.pushConstantRangeCount = 1;
  ci.pPushConstantRanges = &range;
  if (vk.CreatePipelineLayout(g_vk.dev, &ci, nullptr, out) == VK_SUCCESS) return true;
  *out = VK_NULL_HANDLE;
  return false;
}

namespace {

// One subpass with two attachments, colour at 0 and depth/stencil at 1. vk_make_framebuffer lists
// its views in the same order, so the two must change together.
bool make_render_pass() {
  VkState &s = g_vk;
  VkAttachmentDescription a[2] = {};
  a[0].format = VK_FORMAT_R8G8B8A8_UNORM;
  a[0].samples = VK_SAMPLE_COUNT_1_BIT;
  // Loading keeps what earlier passes drew: a pass usually covers only part of the image, and
  // clearing or discarding here would lose the rest of VRAM.
  a[0].loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  a[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  a[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  a[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // Initial and final layouts are equal, so the pass itself changes no layout. Both images must
  // already be in these layouts when the pass begins.
  a[0].initialLayout = a[0].finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  a[1].format = s.ds_format;
  a[1].samples = VK_SAMPLE_COUNT_1_BIT;
  // Depth values are never tested or written by the pipelines here, so their contents may be
  // dropped. The stencil aspect of the same image is loaded and stored, because the mask bits have
  // to survive from pass to pass.
  a[1].loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  a[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  a[1].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  a[1].stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
  a[1].initialLayout = a[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  const VkAttachmentReference colour{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  const VkAttachmentReference ds{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sub{};
  sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sub.colorAttachmentCount = 1;
  sub.pColorAttachments = &colour;
  sub.pDepthStencilAttachment = &ds;
  VkRenderPassCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
  ci.attachmentCount = 2;
  ci.pAttachments = a;
  ci.subpassCount = 1;
  ci.pSubpasses = &sub;
  if (vk.CreateRenderPass(s.dev, &ci, nullptr, &s.rpass) != VK_SUCCESS) return vk_fail("render pass failed");
  // The framebuffer is created against s.rpass, so it can only follow the render pass. Its size is
  // the 1024 x 512 VRAM times the scale: at scale 2 it is 2048 x 1024.
  if (!vk_make_framebuffer(s.vram_img, s.ds_img, 1024u * (uint32_t)s.scale, 512u * (uint32_t)s.scale, &s.fbo))
    return vk_fail("framebuffer failed");
  return true;
}

// The descriptor promises the shader-read-only layout; it does not move the image there. Whoever
// records a draw or dispatch with this set must have put the image in that layout first.
void write_sampled(VkDescriptorSet set, uint32_t binding, VkImageView view) {
  VkDescriptorImageInfo ii{g_vk.samp, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkWriteDescriptorSet w{};
  w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  w.dstSet = set;
  w.dstBinding = binding;
  w.descriptorCount = 1;
  w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  w.pImageInfo = &ii;
  vk.UpdateDescriptorSets(g_vk.dev, 1, &w, 0, nullptr);
}

// Creates the sampler first, because write_sampled puts it into each set. The image views must
// exist already, and if those images are ever made again the sets have to be written again too.
bool make_descriptors() {
  VkState &s = g_vk;
  VkSamplerCreateInfo si{};
  si.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
  // Nearest filtering returns stored texels unchanged. Linear filtering would blend neighbouring
  // values and break the exact channel arithmetic that the programs depend on.
  si.magFilter = si.minFilter = VK_FILTER_NEAREST;
  si.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  si.addressModeU = si.addressModeV = si.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  if (vk.CreateSampler(s.dev, &si, nullptr, &s.samp) != VK_SUCCESS) return vk_fail("sampler failed");
  const VkDescriptorSetLayoutBinding frag{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                          nullptr};
  const VkDescriptorSetLayoutBinding pack[2] = {
      {0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
      {1, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr}};
  if (!vk_make_set_layout(&frag, 1, &s.dsl_tex)) return vk_fail("dsl tex");
  if (!vk_make_set_layout(&frag, 1, &s.dsl_blit)) return vk_fail("dsl blit");
  if (!vk_make_set_layout(pack, 2, &s.dsl_pack)) return vk_fail("dsl pack");
  // The pool is sized exactly for the four sets below: one sampled image each for the tex and pack
  // sets and for the two blit sets, plus the pack set's storage image. Another set or binding
  // needs larger numbers here and in maxSets.
  const VkDescriptorPoolSize sizes[2] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 4},
                                         {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1}};
  VkDescriptorPoolCreateInfo pi{};
  pi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  pi.maxSets = 4;
  pi.poolSizeCount = 2;
  pi.pPoolSizes = sizes;
  if (vk.CreateDescriptorPool(s.dev, &pi, nullptr, &s.dpool) != VK_SUCCESS) return vk_fail("desc pool");
  // The order here fixes which handle comes back in which element of `sets`. The blit layout
  // appears twice, since the up and scratch images are read by the same program through separate
  // sets.
  const VkDescriptorSetLayout layouts[4] = {s.dsl_tex, s.dsl_pack, s.dsl_blit, s.dsl_blit};
  VkDescriptorSet sets[4];
  VkDescriptorSetAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  ai.descriptorPool = s.dpool;
  ai.descriptorSetCount = 4;
  ai.pSetLayouts = layouts;
  if (vk.AllocateDescriptorSets(s.dev, &ai, sets) != VK_SUCCESS) return vk_fail("desc set alloc");
  s.ds_tex = sets[0];
  s.ds_pack = sets[1];
  s.ds_up = sets[2];
  s.ds_scratch = sets[3];
  write_sampled(s.ds_tex, 0, s.raw_img.view);
  write_sampled(s.ds_pack, 0, s.vram_img.view);
  write_sampled(s.ds_up, 0, s.up_img.view);
  write_sampled(s.ds_scratch, 0, s.scratch_img.view);
  // The raw image is written by the pack program in the general layout but sampled through ds_tex
  // as shader-read-only, so it has to change layout between packing and texturing.
  VkDescriptorImageInfo storage{VK_NULL_HANDLE, s.raw_img.view, VK_IMAGE_LAYOUT_GENERAL};
  VkWriteDescriptorSet w{};
  w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  w.dstSet = s.ds_pack;
  w.dstBinding = 1;
  w.descriptorCount = 1;
  w.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
  w.pImageInfo = &storage;
  vk.UpdateDescriptorSets(s.dev, 1, &w, 0, nullptr);
  return true;
}

bool make_pack_pipeline() {
  VkState &s = g_vk;
  if (!vk_make_compute_pipeline(vk_spv_pack_comp, sizeof vk_spv_pack_comp, s.pl_pack, &s.pipe_pack))
    return vk_fail("pack pipeline failed");
  return true;
}

// Fills in one face's stencil operations on bit 0 alone, as both masks are 1. The reference value
// is not set here: it is dynamic and comes from vk_stencil_for.
void stencil_state(int mode, VkStencilOpState *op) {
  *op = VkStencilOpState{};
  // A pixel that fails the test leaves the stencil as it was, so a protected mask bit is never
  // altered by a rejected draw.
  op->failOp = op->depthFailOp = VK_STENCIL_OP_KEEP;
  op->compareMask = op->writeMask = 1;
  switch (mode) {
    case VK_STENCIL_REPLACE:
      op->compareOp = VK_COMPARE_OP_ALWAYS;
      op->passOp = VK_STENCIL_OP_REPLACE;
      break;
    case VK_STENCIL_TEST:
      op->compareOp = VK_COMPARE_OP_EQUAL;
      op->passOp = VK_STENCIL_OP_KEEP;
      break;
    default:
      // Tests for a clear bit and then sets it. The reference must be 0 for the test, so a replace
      // would write 0 back; inverting under the one-bit write mask turns the 0 that passed into 1.
      op->compareOp = VK_COMPARE_OP_EQUAL;
      op->passOp = VK_STENCIL_OP_INVERT;
      break;
  }
}

// Blend type 0 opaque, 1..4 the console's semi-transparency modes 0..3.
void blend_state(int blend, VkPipelineColorBlendAttachmentState *a, float *constant) {
  *a = VkPipelineColorBlendAttachmentState{};
  *constant = 1.0f;
  // Alpha is never blended: with factors one and zero the program's alpha replaces the stored one
  // in each blend type.
  a->srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
  a->dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
  a->alphaBlendOp = VK_BLEND_OP_ADD;
  a->colorBlendOp = VK_BLEND_OP_ADD;
  a->srcColorBlendFactor = a->dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
  a->blendEnable = blend != 0;
  switch (blend) {
    // With the constant at 0.5 both sides are halved. A stored 248 (31 << 3) under a source of 0
    // becomes 124, which is 15 << 3 plus a remainder of 4, and 124 >> 3 still gives 15, the same
    // as 31 / 2 in integers.
    case 1:  // B / 2 + F / 2
      *constant = 0.5f;
      a->srcColorBlendFactor = a->dstColorBlendFactor = VK_BLEND_FACTOR_CONSTANT_COLOR;
      break;
    // Reverse subtract computes destination minus source, and the UNORM target clamps the result
    // at 0: 80 - 120 is stored as 0.
    case 3:  // B - F
      a->colorBlendOp = VK_BLEND_OP_REVERSE_SUBTRACT;
      break;
    // The second output of the program holds the factors: its colour scales the source per channel
    // and its alpha scales the destination. One draw can therefore mix blended and opaque texels,
    // but the device must support dual-source blending.
    case VK_BLEND_DUAL:  // F * factor + B * factor, both from the program
      a->srcColorBlendFactor = VK_BLEND_FACTOR_SRC1_COLOR;
      a->dstColorBlendFactor = VK_BLEND_FACTOR_SRC1_ALPHA;
      break;
    default:  // opaque, B + F, and B + F / 4 (the program divides F)
      break;
  }
}

}  // namespace

// Stops at the first failure and leaves what was already built in g_vk, where vk_free_pipelines
// can release it. Set layouts must exist before the pipeline layouts that use them, and pl_pack
// before the pack pipeline.
bool vk_build_pipelines() {
  VkState &s = g_vk;
  if (!make_render_pass() || !make_descriptors()) return false;
  const VkShaderStageFlags vf = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
  if (!vk_make_pipeline_layout(nullptr, 28, vf, &s.pl_geo)) return vk_fail("pl geo");
  if (!vk_make_pipeline_layout(&s.dsl_tex, 60, vf, &s.pl_tex)) return vk_fail("pl tex");
  if (!vk_make_pipeline_layout(&s.dsl_blit, 48, vf, &s.pl_blit)) return vk_fail("pl blit");
  if (!vk_make_pipeline_layout(&s.dsl_pack, 12, VK_SHADER_STAGE_COMPUTE_BIT, &s.pl_pack)) return vk_fail("pl pack");
  // The modules lie in vertex/fragment pairs, so vk_get_pipeline finds them as mod[2 * kind] and
  // mod[2 * kind + 1]. The kind constants must number geo, tex and blit in this order, from 0.
  s.mod[0] = vk_make_module(vk_spv_geo_vert, sizeof vk_spv_geo_vert);
  s.mod[1] = vk_make_module(vk_spv_geo_frag, sizeof vk_spv_geo_frag);
  s.mod[2] = vk_make_module(vk_spv_tex_vert, sizeof vk_spv_tex_vert);
  s.mod[3] = vk_make_module(vk_spv_tex_frag, sizeof vk_spv_tex_frag);
  s.mod[4] = vk_make_module(vk_spv_blit_vert, sizeof vk_spv_blit_vert);
  s.mod[5] = vk_make_module(vk_spv_blit_frag, sizeof vk_spv_blit_frag);
  // Slot 6 is filled only where dual-source blending is available, and the check below looks at it
  // only then. Asking for VK_BLEND_DUAL without that support would find a null module.
  if (s.dual_src) s.mod[6] = vk_make_module(vk_spv_tex_dual_frag, sizeof vk_spv_tex_dual_frag);
  for (int i = 0; i < 6 + (s.dual_src ? 1 : 0); ++i)
    if (!s.mod[i]) return vk_fail("shader module failed");
  return make_pack_pipeline();
}

// Triangle lists, one viewport and scissor (set per draw), filled without
// culling, one sample: what every pipeline here shares.
VkFixedStates vk_fixed_states() {
  // The viewport and scissor counts are given without arrays, because both are dynamic states in
  // the pipelines built from this. No member points at another, so the struct can be returned by
  // value; callers must keep their copy alive until the pipeline is created.
  VkFixedStates fx{};
  fx.ia.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
  fx.ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  fx.vp.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
  fx.vp.viewportCount = fx.vp.scissorCount = 1;
  fx.rs.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
  fx.rs.polygonMode = VK_POLYGON_MODE_FILL;
  fx.rs.cullMode = VK_CULL_MODE_NONE;
  fx.rs.lineWidth = 1.0f;
  fx.ms.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
  fx.ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  return fx;
}

// Does not wait for the device, so no submitted work may still use these objects. Null handles are
// skipped and every handle is nulled afterwards, which allows a partly finished build or a second
// call.
void vk_free_pipelines() {
  VkState &s = g_vk;
  for (VkPipeline &p : s.pipe_cache) {
    if (p) vk.DestroyPipeline(s.dev, p, nullptr);
    p = VK_NULL_HANDLE;
  }
  if (s.pipe_pack) vk.DestroyPipeline(s.dev, s.pipe_pack, nullptr);
  for (VkShaderModule &m : s.mod) {
    if (m) vk.DestroyShaderModule(s.dev, m, nullptr);
    m = VK_NULL_HANDLE;
  }
  for (VkPipelineLayout *l : {&s.pl_geo, &s.pl_tex, &s.pl_blit, &s.pl_pack}) {
    if (*l) vk.DestroyPipelineLayout(s.dev, *l, nullptr);
    *l = VK_NULL_HANDLE;
  }
  // Destroying the pool frees the four descriptor sets as well, which is why they are only nulled
  // further down and never freed one by one.
  if (s.dpool) vk.DestroyDescriptorPool(s.dev, s.dpool, nullptr);
  for (VkDescriptorSetLayout *l : {&s.dsl_tex, &s.dsl_blit, &s.dsl_pack}) {
    if (*l) vk.DestroyDescriptorSetLayout(s.dev, *l, nullptr);
    *l = VK_NULL_HANDLE;
  }
  if (s.samp) vk.DestroySampler(s.dev, s.samp, nullptr);
  if (s.fbo) vk.DestroyFramebuffer(s.dev, s.fbo, nullptr);
  if (s.rpass) vk.DestroyRenderPass(s.dev, s.rpass, nullptr);
  s.pipe_pack = VK_NULL_HANDLE;
  s.dpool = VK_NULL_HANDLE;
  s.samp = VK_NULL_HANDLE;
  s.fbo = VK_NULL_HANDLE;
  s.rpass = VK_NULL_HANDLE;
  s.ds_tex = s.ds_pack = s.ds_up = s.ds_scratch = VK_NULL_HANDLE;
}

// Creates a pipeline the first time a combination is asked for and returns the cached one
// afterwards. A failed creation returns null and is not cached, so the next request tries again.
VkPipeline vk_get_pipeline(int kind, int blend, int stencil, int nocolour) {
  VkState &s = g_vk;
  // Mixed-radix index: 2 colour-write values, 3 stencil modes, 10 places for blend types, then the
  // kind. For nocolour 1, stencil 2, blend 3 and kind 1 it is 1 + 4 + 18 + 60 = 83. An argument
  // outside its range would land on another combination's entry, and nocolour must be exactly 0 or
  // 1.
  const int index = nocolour + 2 * stencil + 6 * blend + 60 * kind;
  if (s.pipe_cache[index]) return s.pipe_cache[index];
  VkPipelineShaderStageCreateInfo stages[2] = {};
  stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = s.mod[2 * kind];
  stages[0].pName = "main";
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  // Only the fragment stage differs for dual-source blending; the vertex module still follows the
  // kind. The dual program is built to go with the tex vertex program.
  stages[1].module = blend == VK_BLEND_DUAL ? s.mod[6] : s.mod[2 * kind + 1];
  stages[1].pName = "main";
  const VkVertexInputBindingDescription geo_bind{0, VK_GEO_VERTEX_BYTES, VK_VERTEX_INPUT_RATE_VERTEX};
  const VkVertexInputAttributeDescription geo_attr[2] = {{0, 0, VK_FORMAT_R32G32_SFLOAT, 0},
                                                         {1, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 8}};
  const VkVertexInputBindingDescription tex_bind{0, VK_TEX_VERTEX_BYTES, VK_VERTEX_INPUT_RATE_VERTEX};
  // Offsets are in bytes and follow on without gaps: the last float starts at 76, so the vertex
  // takes 80 bytes. They must match both the code that writes the vertices and the locations in
  // the vertex program.
  const VkVertexInputAttributeDescription tex_attr[10] = {
      {0, 0, VK_FORMAT_R32G32_SFLOAT, 0},        {1, 0, VK_FORMAT_R32G32_SFLOAT, 8},
      {2, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 16}, {3, 0, VK_FORMAT_R32G32_SFLOAT, 32},
      {4, 0, VK_FORMAT_R32G32_SFLOAT, 40},       {5, 0, VK_FORMAT_R32_SFLOAT, 48},
      {6, 0, VK_FORMAT_R32_SFLOAT, 52},          {7, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 56},
      {8, 0, VK_FORMAT_R32_SFLOAT, 72},          {9, 0, VK_FORMAT_R32_SFLOAT, 76}};
  VkPipelineVertexInputStateCreateInfo vi{};
  vi.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
  // Any other kind leaves the vertex input empty, so the blit program runs without a vertex
  // buffer.
  if (kind == VK_KIND_GEO) {
    vi.vertexBindingDescriptionCount = 1;
    vi.pVertexBindingDescriptions = &geo_bind;
    vi.vertexAttributeDescriptionCount = 2;
    vi.pVertexAttributeDescriptions = geo_attr;
  } else if (kind == VK_KIND_TEX) {
    vi.vertexBindingDescriptionCount = 1;
    vi.pVertexBindingDescriptions = &tex_bind;
    vi.vertexAttributeDescriptionCount = 10;
    vi.pVertexAttributeDescriptions = tex_attr;
  }
  const VkFixedStates fx = vk_fixed_states();
  VkPipelineDepthStencilStateCreateInfo ds{};
  ds.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
  ds.stencilTestEnable = VK_TRUE;
  stencil_state(stencil, &ds.front);
  // Nothing is culled, so triangles of either winding reach the stencil test and both faces need
  // the same state.
  ds.back = ds.front;
  VkPipelineColorBlendAttachmentState att;
  float constant = 1.0f;
  blend_state(blend, &att, &constant);
  // A zero mask stops the colour writes while the stencil operation still takes place, which lets
  // a draw update the mask bits alone.
  att.colorWriteMask = nocolour ? 0
                                : VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                                      VK_COLOR_COMPONENT_A_BIT;
  VkPipelineColorBlendStateCreateInfo cb{};
  cb.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
  cb.attachmentCount = 1;
  cb.pAttachments = &att;
  for (float &c : cb.blendConstants) c = constant;
  // These three must be set in the command buffer before drawing. Keeping the stencil reference
  // dynamic lets one replace pipeline write either 0 or 1, instead of doubling the cache.
  const VkDynamicState dyn[3] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                 VK_DYNAMIC_STATE_STENCIL_REFERENCE};
  VkPipelineDynamicStateCreateInfo dy{};
  dy.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
  dy.dynamicStateCount = 3;
  dy.pDynamicStates = dyn;
  VkGraphicsPipelineCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
  ci.stageCount = 2;
  ci.pStages = stages;
  ci.pVertexInputState = &vi;
  ci.pInputAssemblyState = &fx.ia;
  ci.pViewportState = &fx.vp;
  ci.pRasterizationState = &fx.rs;
  ci.pMultisampleState = &fx.ms;
  ci.pDepthStencilState = &ds;
  ci.pColorBlendState = &cb;
  ci.pDynamicState = &dy;
  ci.layout = kind == VK_KIND_GEO ? s.pl_geo : kind == VK_KIND_TEX ? s.pl_tex : s.pl_blit;
  ci.renderPass = s.rpass;
  VkPipeline p = VK_NULL_HANDLE;
  if (vk.CreateGraphicsPipelines(s.dev, VK_NULL_HANDLE, 1, &ci, nullptr, &p) != VK_SUCCESS) {
    vk_fail("graphics pipeline create failed");
    return VK_NULL_HANDLE;
  }
  s.pipe_cache[index] = p;
  return p;
}

// Skips the bind when this pipeline is already current. bound_pipe must therefore describe the
// command buffer being recorded, which vk_begin_pass ensures by clearing it.
void vk_bind_pipeline(VkCommandBuffer cb, VkPipeline p) {
  if (g_vk.bound_pipe == p) return;
  vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
  g_vk.bound_pipe = p;
  ++g_vk.counters.pipeline_binds;
}

// Each pass sees the colour and stencil of the one before it.
bool vk_make_framebuffer(const VkImageSet &colour, const VkImageSet &ds, uint32_t w, uint32_t h, VkFramebuffer *out) {
  // The framebuffer can hold any colour image that matches the render pass, not just the VRAM
  // image, as long as both views are at least w x h.
  const VkImageView views[2] = {colour.view, ds.view};
  VkFramebufferCreateInfo fi{};
  fi.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
  fi.renderPass = g_vk.rpass;
  fi.attachmentCount = 2;
  fi.pAttachments = views;
  fi.width = w;
  fi.height = h;
  fi.layers = 1;
  if (vk.CreateFramebuffer(g_vk.dev, &fi, nullptr, out) == VK_SUCCESS) return true;
  *out = VK_NULL_HANDLE;
  return false;
}

void vk_begin_vram_pass(VkCommandBuffer cb) {
  const uint32_t S = (uint32_t)g_vk.scale;
  vk_begin_pass(cb, g_vk.vram_img, g_vk.fbo, 1024u * S, 512u * S);
}

// Begins the render pass on any colour image and framebuffer made for s.rpass. Only the colour
// image is moved to its layout here; the stencil image must already be in the attachment layout.
void vk_begin_pass(VkCommandBuffer cb, VkImageSet &colour, VkFramebuffer fb, uint32_t w, uint32_t h) {
  VkState &s = g_vk;
  vk_img_to(cb, colour, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  // Makes the attachment writes of earlier passes visible to this one's loads, blending and
  // stencil tests. Without it, a pass that follows another directly could read old colour or mask
  // bits.
  VkMemoryBarrier mb{};
  mb.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
  mb.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  mb.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
                     VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  const VkPipelineStageFlags st = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                                  VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                  VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
  vk.CmdPipelineBarrier(cb, st, st, 0, 1, &mb, 0, nullptr, 0, nullptr);
  VkRenderPassBeginInfo bi{};
  bi.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
  bi.renderPass = s.rpass;
  bi.framebuffer = fb;
  bi.renderArea = {{0, 0}, {w, h}};
  vk.CmdBeginRenderPass(cb, &bi, VK_SUBPASS_CONTENTS_INLINE);
  // The new pass may be in a fresh command buffer, which inherits no bound pipeline, so the next
  // vk_bind_pipeline must not be skipped.
  s.bound_pipe = VK_NULL_HANDLE;
  const VkViewport v{0.0f, 0.0f, (float)w, (float)h, 0.0f, 1.0f};
  vk.CmdSetViewport(cb, 0, 1, &v);
}

// Takes VRAM units and scales them. A negative width or height becomes an empty scissor rather
// than a huge unsigned one; x and y are not clamped, and Vulkan requires them to be zero or more.
void vk_set_scissor(VkCommandBuffer cb, int x, int y, int w, int h) {
  const int S = g_vk.scale;
  const VkRect2D r{{x * S, y * S}, {(uint32_t)std::max(0, w * S), (uint32_t)std::max(0, h * S)}};
  vk.CmdSetScissor(cb, 0, 1, &r);
}

void vk_set_area_scissor(VkCommandBuffer cb) {
  const VkState &s = g_vk;
  // The drawing area's corners are inclusive, hence the + 1: x1 = 0 and x2 = 319 give a width of
  // 320. If x2 lies before x1, the width is 0 or less and nothing is drawn.
  vk_set_scissor(cb, s.area_x1, s.area_y1, s.area_x2 - s.area_x1 + 1, s.area_y2 - s.area_y1 + 1);
}

void vk_draw(VkCommandBuffer cb, uint32_t count, uint32_t first) {
  vk.CmdDraw(cb, count, 1, first, 0);
  ++g_vk.counters.draw_calls;
}

// `set` asks for the mask bit to be written as 1, `check` for pixels whose bit is already set to
// be left alone. With check the reference has to be 0, so setting the bit is left to the inverting
// mode; without it, the reference is simply the bit to store.
void vk_stencil_for(int set, int check, int *mode, uint32_t *ref) {
  if (check) {
    *mode = set ? VK_STENCIL_TEST_SET : VK_STENCIL_TEST;
    *ref = 0;
  } else {
    *mode = VK_STENCIL_REPLACE;
    *ref = set ? 1u : 0u;
  }
}
