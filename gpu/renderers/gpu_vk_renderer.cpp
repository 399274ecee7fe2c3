// Vulkan backend: instance, device, images, buffers, the one-shot work
// buffer with its GPU sync, staging buffers, the render state setters and
// the backend table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gpu/renderers/gpu_sw_renderer.h"
#include "gpu/renderers/gpu_vk_choice.h"
#include "gpu/renderers/gpu_vk_renderer_internal.h"

// Sets up and tears down the Vulkan context and offers the backend as a table of calls. Init runs
// a chain from entry points to instance, device, images, vertex rings and pipelines; a failure at
// any step goes through one teardown and reports the software fallback. GPU work is recorded into
// one lazily opened command buffer, which vk_gpu_sync submits and waits for before staging buffers
// and vertex space are reused. The state setters also pass their values to the software renderer.
// All of this shares g_vk, with no locking here.
VkState g_vk;

// Returns false so that a failing bool function can log and leave in one statement. The flush gets
// the line out even if the process dies soon after.
bool vk_fail(const char *why) {
  std::printf("morvathen: vulkan: %s\n", why);
  std::fflush(stdout);
  return false;
}

namespace {

bool fail_missing(const char *name) {
  char text[128];
  std::snprintf(text, sizeof text, "missing %s", name);
  return vk_fail(text);
}

// The first memory type allowed by `bits` that has every flag wanted.
bool memory_type(uint32_t bits, VkMemoryPropertyFlags want, uint32_t *out) {
  const VkPhysicalDeviceMemoryProperties &m = g_vk.memprops;
  // Bit i of `bits` stands for memory type i: bits = 0b0110 lets only types 1 and 2 through, and
  // type 1 is still skipped if it lacks one of the wanted flags. Vulkan lists preferred types
  // earlier, so the first match is the one to take.
  for (uint32_t i = 0; i < m.memoryTypeCount; ++i)
    if ((bits & (1u << i)) && (m.memoryTypes[i].propertyFlags & want) == want) {
      *out = i;
      return true;
    }
  return false;
}

}  // namespace

// Creates the image, its device-local memory and its view in that order. After a failure the parts
// already made stay in `out`; the teardown frees them through vk_free_image. `out` must not hold a
// live image on entry, because its handles are overwritten.
bool vk_make_image(VkFormat format, int w, int h, VkImageUsageFlags usage, VkImageAspectFlags aspect, VkImageSet *out) {
  VkState &s = g_vk;
  VkImageCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  ci.imageType = VK_IMAGE_TYPE_2D;
  ci.format = format;
  ci.extent = {(uint32_t)w, (uint32_t)h, 1};
  ci.mipLevels = 1;
  ci.arrayLayers = 1;
  ci.samples = VK_SAMPLE_COUNT_1_BIT;
  ci.tiling = VK_IMAGE_TILING_OPTIMAL;
  ci.usage = usage;
  ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (vk.CreateImage(s.dev, &ci, nullptr, &out->img) != VK_SUCCESS) return vk_fail("image create failed");
  // The tracked layout must mirror the real one: vk_img_to uses it as the old layout and skips the
  // barrier when it already equals the target.
  out->layout = VK_IMAGE_LAYOUT_UNDEFINED;
  // Tells vk_img_to which aspects its barriers have to name.
  out->depth = (aspect & VK_IMAGE_ASPECT_DEPTH_BIT) != 0;
  VkMemoryRequirements req;
  vk.GetImageMemoryRequirements(s.dev, out->img, &req);
  VkMemoryAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  ai.allocationSize = req.size;
  if (!memory_type(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, &ai.memoryTypeIndex) ||
      vk.AllocateMemory(s.dev, &ai, nullptr, &out->mem) != VK_SUCCESS)
    return vk_fail("image memory alloc failed");
  vk.BindImageMemory(s.dev, out->img, out->mem, 0);
  VkImageViewCreateInfo vi{};
  vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  vi.image = out->img;
  vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vi.format = format;
  vi.subresourceRange = {aspect, 0, 1, 0, 1};
  if (vk.CreateImageView(s.dev, &vi, nullptr, &out->view) != VK_SUCCESS) return vk_fail("image view failed");
  return true;
}

// The view goes before the image it refers to, and the memory after the image bound to it. Null
// handles are skipped, so a half-built set can be passed, and the final reset turns a second call
// into a no-op.
void vk_free_image(VkImageSet &i) {
  VkState &s = g_vk;
  if (i.view) vk.DestroyImageView(s.dev, i.view, nullptr);
  if (i.img) vk.DestroyImage(s.dev, i.img, nullptr);
  if (i.mem) vk.FreeMemory(s.dev, i.mem, nullptr);
  i = VkImageSet{};
}

namespace {

// A host-visible, host-coherent buffer mapped whole.
bool make_buffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer *buf, VkDeviceMemory *mem, void **map) {
  VkState &s = g_vk;
  VkBufferCreateInfo bi{};
  bi.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  bi.size = size;
  bi.usage = usage;
  bi.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  *buf = VK_NULL_HANDLE;
  *mem = VK_NULL_HANDLE;
  *map = nullptr;
  if (vk.CreateBuffer(s.dev, &bi, nullptr, buf) != VK_SUCCESS) return false;
  VkMemoryRequirements req;
  vk.GetBufferMemoryRequirements(s.dev, *buf, &req);
  VkMemoryAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  ai.allocationSize = req.size;
  // Coherent memory makes CPU writes through the mapping visible without explicit flushes. The
  // conditions run left to right and stop at the first failure, so memory is bound only after it
  // was allocated and mapped only after it was bound.
  if (!memory_type(req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                   &ai.memoryTypeIndex) ||
      vk.AllocateMemory(s.dev, &ai, nullptr, mem) != VK_SUCCESS || vk.BindBufferMemory(s.dev, *buf, *mem, 0) != VK_SUCCESS ||
      vk.MapMemory(s.dev, *mem, 0, VK_WHOLE_SIZE, 0, map) != VK_SUCCESS) {
    // One cleanup serves each failure of the chain above: the buffer exists at this point, while
    // `*mem`, nulled at the start, tells whether there is memory to free.
    if (*mem) vk.FreeMemory(s.dev, *mem, nullptr);
    vk.DestroyBuffer(s.dev, *buf, nullptr);
    *buf = VK_NULL_HANDLE;
    *mem = VK_NULL_HANDLE;
    *map = nullptr;
    return false;
  }
  return true;
}

// Takes the handles by reference to null them, so a second call does nothing. The caller must
// clear its own mapped pointer, which dies with the memory.
void free_buffer(VkBuffer &buf, VkDeviceMemory &mem) {
  VkState &s = g_vk;
  if (mem) vk.FreeMemory(s.dev, mem, nullptr);  // unmaps implicitly
  if (buf) vk.DestroyBuffer(s.dev, buf, nullptr);
  buf = VK_NULL_HANDLE;
  mem = VK_NULL_HANDLE;
}

// What the device choice needs to know of device `d`.
void device_traits(VkPhysicalDevice d, VkDeviceTraits *t) {
  const VkState &s = g_vk;
  *t = VkDeviceTraits{};
  VkPhysicalDeviceProperties p;
  vk.GetPhysicalDeviceProperties(d, &p);
  t->discrete = p.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
  // The raw mirror is written as a 16-bit unsigned storage image; a window
  // needs swapchains.
  VkPhysicalDeviceFeatures f;
  vk.GetPhysicalDeviceFeatures(d, &f);
  VkFormatProperties fp;
  vk.GetPhysicalDeviceFormatProperties(d, VK_FORMAT_R16_UINT, &fp);
  t->usable = f.shaderStorageImageExtendedFormats && (fp.optimalTilingFeatures & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT);
  // The extension list is fetched only for a device that passed the format test and only when
  // there is a surface; a context without a window needs no swapchain.
  if (t->usable && s.pr.surface) {
    uint32_t n = 0;
    std::vector<VkExtensionProperties> ext;
    // The usual pair of calls: the first gets the count, the second the data. Only negative
    // results are errors; VK_INCOMPLETE is positive and leaves the entries it returned valid.
    if (vk.EnumerateDeviceExtensionProperties(d, nullptr, &n, nullptr) >= 0) ext.resize(n);
    if (n && vk.EnumerateDeviceExtensionProperties(d, nullptr, &n, ext.data()) < 0) n = 0;
    bool swapchain = false;
    for (uint32_t i = 0; i < n && i < ext.size(); ++i)
      swapchain = swapchain || std::strcmp(ext[i].extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0;
    t->usable = swapchain;
  }
  // Goes in as the array capacity and comes back as the number written, so a device with more
  // families than VK_CHOICE_FAMILIES is judged by the first ones alone.
  uint32_t nq = VK_CHOICE_FAMILIES;
  VkQueueFamilyProperties q[VK_CHOICE_FAMILIES];
  vk.GetPhysicalDeviceQueueFamilyProperties(d, &nq, q);
  t->family_count = (int)nq;
  for (uint32_t i = 0; i < nq; ++i) {
    t->family_flags[i] = q[i].queueFlags;
    // Without a surface each family is recorded as able to present, so the lack of a window rules
    // none out. With one, a failed query counts as "cannot present".
    VkBool32 present = VK_TRUE;
    if (s.pr.surface && vk.GetPhysicalDeviceSurfaceSupportKHR(d, i, s.pr.surface, &present) != VK_SUCCESS)
      present = VK_FALSE;
    t->family_presents[i] = present == VK_TRUE;
  }
}

// Gathers the traits of up to VK_CHOICE_DEVICES devices, lets vk_choose_device pick one with a
// queue family, and stores both along with the memory properties memory_type reads. It must run
// after the surface is created, because the traits ask whether a family can present to it.
bool pick_device() {
  VkState &s = g_vk;
  uint32_t n = VK_CHOICE_DEVICES;
  VkPhysicalDevice devs[VK_CHOICE_DEVICES];
  // VK_INCOMPLETE, the result when there are more devices than the array holds, is positive and so
  // passes: the first n are then considered.
  if (vk.EnumeratePhysicalDevices(s.instance, &n, devs) < 0 || n == 0) return vk_fail("no Vulkan physical devices");
  VkDeviceTraits traits[VK_CHOICE_DEVICES];
  for (uint32_t d = 0; d < n; ++d) device_traits(devs[d], &traits[d]);
  int family = 0;
  const int best = vk_choose_device(traits, (int)n, &family);
  if (best < 0) return vk_fail(s.pr.surface ? "no graphics+present queue family" : "no graphics+compute queue family");
  s.phys = devs[best];
  s.qfam = (uint32_t)family;
  VkPhysicalDeviceProperties p;
  vk.GetPhysicalDeviceProperties(s.phys, &p);
  vk.GetPhysicalDeviceMemoryProperties(s.phys, &s.memprops);
  std::printf("morvathen: vulkan: device = %s\n", p.deviceName);
  return true;
}

// Creates the logical device with a single queue of the chosen family, then resolves the device
// functions, which must happen before the first device-level call. The swapchain extension and its
// functions are added only when a surface exists.
bool create_device() {
  VkState &s = g_vk;
  const float prio = 1.0f;
  VkDeviceQueueCreateInfo qi{};
  qi.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  qi.queueFamilyIndex = s.qfam;
  qi.queueCount = 1;
  qi.pQueuePriorities = &prio;
  // The raw mirror is written as a 16-bit unsigned storage image; a second
  // fragment output lets one draw blend each texel by its own mode.
  VkPhysicalDeviceFeatures have;
  vk.GetPhysicalDeviceFeatures(s.phys, &have);
  VkPhysicalDeviceFeatures feat{};
  feat.shaderStorageImageExtendedFormats = VK_TRUE;
  // Copied from what the device reports, because asking for a missing feature makes vkCreateDevice
  // fail. The storage format feature above can be demanded outright: device_traits marks a device
  // without it unusable.
  feat.dualSrcBlend = have.dualSrcBlend;
  s.dual_src = have.dualSrcBlend == VK_TRUE;
  VkDeviceCreateInfo di{};
  di.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  di.queueCreateInfoCount = 1;
  di.pQueueCreateInfos = &qi;
  di.pEnabledFeatures = &feat;
  const char *swapchain_ext = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
  if (s.pr.surface) {
    di.enabledExtensionCount = 1;
    di.ppEnabledExtensionNames = &swapchain_ext;
  }
  if (vk.CreateDevice(s.phys, &di, nullptr, &s.dev) != VK_SUCCESS) {
    // A null device makes destroy_all skip its device-level part, whose function pointers have not
    // been loaded at this point.
    s.dev = VK_NULL_HANDLE;
    return vk_fail("vkCreateDevice failed");
  }
  if (const char *missing = vk_load_device(s.dev)) return fail_missing(missing);
  if (s.pr.surface)
    if (const char *missing = vk_load_swapchain(s.dev)) return fail_missing(missing);
  vk.GetDeviceQueue(s.dev, s.qfam, 0, &s.queue);
  VkCommandPoolCreateInfo pi{};
  pi.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  // Command buffers here live for one submit. Their memory is taken back by resetting the whole
  // pool in vk_gpu_sync, so the flag for resetting them one by one isn't needed.
  pi.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  pi.queueFamilyIndex = s.qfam;
  if (vk.CreateCommandPool(s.dev, &pi, nullptr, &s.work_pool) != VK_SUCCESS)
    return vk_fail("vkCreateCommandPool(work) failed");
  return true;
}

// Tries 24-bit depth before 32-bit float, both with 8 bits of stencil. Vulkan requires at least
// one of the two to work as an optimal-tiling attachment, so the last return is a formality.
VkFormat depth_stencil_format() {
  for (VkFormat f : {VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT}) {
    VkFormatProperties p;
    vk.GetPhysicalDeviceFormatProperties(g_vk.phys, f, &p);
    if (p.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) return f;
  }
  return VK_FORMAT_D24_UNORM_S8_UINT;
}

bool create_images() {
  VkState &s = g_vk;
  // With a scale of 2 the colour, depth and scratch images are 2048x1024, while the raw mirror and
  // the upload image stay at 1024x512.
  const int S = s.scale, W = 1024 * S, H = 512 * S;
  const VkImageUsageFlags xfer = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  s.ds_format = depth_stencil_format();
  if (!vk_make_image(VK_FORMAT_R8G8B8A8_UNORM, W, H,
                  xfer | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, VK_IMAGE_ASPECT_COLOR_BIT,
                  &s.vram_img) ||
      !vk_make_image(VK_FORMAT_R16_UINT, 1024, 512, xfer | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT,
                  VK_IMAGE_ASPECT_COLOR_BIT, &s.raw_img) ||
      !vk_make_image(s.ds_format, W, H, VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                  VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT, &s.ds_img) ||
      !vk_make_image(VK_FORMAT_R8G8B8A8_UNORM, W, H, VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                  VK_IMAGE_ASPECT_COLOR_BIT, &s.scratch_img) ||
      !vk_make_image(VK_FORMAT_R8G8B8A8_UNORM, 1024, 512, VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                  VK_IMAGE_ASPECT_COLOR_BIT, &s.up_img))
    return false;
  VkCommandBuffer cb = vk_work();
  if (!cb) return vk_fail("vkAllocateCommandBuffers failed");
  const VkClearColorValue black{};
  const VkImageSubresourceRange colour{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  // These two images start black. The scratch and upload images only get a layout below, so their
  // texels are undefined until something is copied into them.
  for (VkImageSet *i : {&s.vram_img, &s.raw_img}) {
    vk_img_to(cb, *i, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    vk.CmdClearColorImage(cb, i->img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1, &colour);
  }
  // Each of these barriers also waits for the clear recorded before it, so a later reader can't
  // overtake the clear.
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  vk_img_to(cb, s.raw_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_img_to(cb, s.scratch_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_img_to(cb, s.up_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_img_to(cb, s.ds_img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  const VkClearDepthStencilValue zero{0.0f, 0};
  const VkImageSubresourceRange ds{VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT, 0, 1, 0, 1};
  // Stencil starts at zero along with the black VRAM image, and reset_coherence then marks it
  // valid.
  vk.CmdClearDepthStencilImage(cb, s.ds_img.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &ds);
  vk_img_to(cb, s.ds_img, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
  s.work_pending = true;
  return true;
}

bool create_rings() {
  VkState &s = g_vk;
  void *vm = nullptr, *tm = nullptr;
  if (!make_buffer((VkDeviceSize)VK_GEO_RING * VK_GEO_VERTEX_BYTES, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, &s.vbuf,
                   &s.vbuf_mem, &vm) ||
      !make_buffer((VkDeviceSize)VK_TEX_RING * VK_TEX_VERTEX_BYTES, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, &s.tbuf,
                   &s.tbuf_mem, &tm))
    return vk_fail("vertex buffer failed");
  s.vmap = static_cast<unsigned char *>(vm);
  s.tmap = static_cast<unsigned char *>(tm);
  // Bases and counts are in vertices, not bytes. The queued vertices of a ring lie from its base
  // up to base + count.
  s.vbase = s.vcount = s.tbase = s.tcount = 0;
  return true;
}

// Puts the tracking state in line with freshly made images: nothing dirty, nothing deferred, no
// pipeline bound. The pending count is zeroed without releasing its entries, so on shutdown
// destroy_all has to run first, as it does the releasing.
void reset_coherence() {
  VkState &s = g_vk;
  s.geo_semi = s.tb_semi = -2;
  s.tb_alone = false;
  s.pack_dirty = HwRect{};
  s.gpu_dirty = false;
  s.stencil_valid = true;
  s.up_n = 0;
  s.d24 = HwDepth24{};
  s.pending_n = 0;
  s.bound_pipe = VK_NULL_HANDLE;
}

// Every object there is, in reverse order of creation.
void destroy_all() {
  VkState &s = g_vk;
  // Reached from a failed init as well as from shutdown, so the handles below may be null or the
  // device may not exist at all.
  if (s.dev) {
    // No object may be destroyed while submitted work can still use it.
    vk.DeviceWaitIdle(s.dev);
    vk_present_free();
    vk_pp_free();
    vk_guard_free();
    vk_wide_free_all();
    // Deferred buffers that found no room in the cache are known only to this list, and releasing
    // them frees them. Cached ones are merely marked free here and destroyed by the next loop.
    for (int i = 0; i < s.pending_n; ++i) vk_staging_release(s.pending[i]);
    s.pending_n = 0;
    for (VkStaging &st : s.staging) {
      free_buffer(st.buf, st.mem);
      st = VkStaging{};
    }
    vk_free_pipelines();
    free_buffer(s.vbuf, s.vbuf_mem);
    free_buffer(s.tbuf, s.tbuf_mem);
    s.vmap = s.tmap = nullptr;
    for (VkImageSet *i : {&s.up_img, &s.scratch_img, &s.ds_img, &s.raw_img, &s.vram_img}) vk_free_image(*i);
    if (s.work_pool) vk.DestroyCommandPool(s.dev, s.work_pool, nullptr);
    s.work_pool = VK_NULL_HANDLE;
    // Destroying the pool also frees its command buffers, so this handle only has to be forgotten.
    s.work_cb = VK_NULL_HANDLE;
    s.work_pending = false;
    vk.DestroyDevice(s.dev, nullptr);
    s.dev = VK_NULL_HANDLE;
  }
  // The surface belongs to the instance, so it must go before it, and after the device because a
  // swapchain depends on it.
  if (s.pr.surface) vk.DestroySurfaceKHR(s.instance, s.pr.surface, nullptr);
  s.pr.surface = VK_NULL_HANDLE;
  // DestroyInstance is the first name the instance loader looks up; if that lookup failed, the
  // pointer is null and must not be called.
  if (s.instance && vk.DestroyInstance) vk.DestroyInstance(s.instance, nullptr);
  s.instance = VK_NULL_HANDLE;
  s.phys = VK_NULL_HANDLE;
  s.ctx_ok = false;
}

/* An instance of this program with the `n` instance extensions `ext`;
   false (and *out null) when the loader refuses it. */
bool create_instance(const char *const *ext, int n, VkInstance *out) {
  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "morvathen";
  app.apiVersion = VK_API_VERSION_1_1;
  VkInstanceCreateInfo ii{};
  ii.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  ii.pApplicationInfo = &app;
  ii.enabledExtensionCount = (uint32_t)n;
  ii.ppEnabledExtensionNames = n > 0 ? ext : nullptr;
  if (vk.CreateInstance(&ii, nullptr, out) == VK_SUCCESS) return true;
  *out = VK_NULL_HANDLE;
  return false;
}

// The order is forced: the surface precedes the device choice, which tests presentation to it, and
// the images, rings and pipelines need the device. On false, whatever was already built stays in
// g_vk and the caller must run destroy_all.
bool init_context(const VkHostContext *host) {
  VkState &s = g_vk;
  void *gipa = host && host->get_instance_proc_addr ? host->get_instance_proc_addr(host->user) : nullptr;
  if (!gipa) return vk_fail("no vkGetInstanceProcAddr (no Vulkan loader?)");
  if (const char *missing = vk_load_global(reinterpret_cast<PFN_vkGetInstanceProcAddr>(gipa)))
    return fail_missing(missing);
  // A window takes both callbacks; if either is missing, the context is built without surface and
  // swapchain.
  const bool window = host->surface_extensions && host->create_surface;
  const char *ext[16];
  int ext_n = 0;
  if (window) {
    ext_n = host->surface_extensions(host->user, ext, 16);
    if (ext_n < 0) return vk_fail("SDL_Vulkan_GetInstanceExtensions failed");
  }
  // The clamp keeps the count within the 16 pointers of `ext`, whatever number the host reports.
  if (!create_instance(ext, std::min(ext_n, 16), &s.instance)) return vk_fail("vkCreateInstance failed");
  if (const char *missing = vk_load_instance(s.instance)) return fail_missing(missing);
  if (window) {
    if (const char *missing = vk_load_surface(s.instance)) return fail_missing(missing);
    unsigned long long surface = 0;
    if (!host->create_surface(host->user, (void *)s.instance, &surface) || !surface)
      return vk_fail("SDL_Vulkan_CreateSurface failed");
    s.pr.surface = (VkSurfaceKHR)surface;
  }
  if (!pick_device() || !create_device() || (window && !vk_present_setup()) || !create_images() || !create_rings() ||
      !vk_build_pipelines())
    return false;
  reset_coherence();
  s.ctx_ok = true;
  // Submits the clears recorded by create_images and waits for them, so the context starts with no
  // work outstanding.
  vk_gpu_sync();
  return true;
}

}  // namespace

bool vk_ready() {
  return g_vk.ctx_ok;
}

// Returns the open command buffer, or begins a new one on the first use after a sync. It returns
// null when allocation fails, so callers must check. Don't keep the handle across vk_gpu_sync,
// which submits the buffer.
VkCommandBuffer vk_work() {
  VkState &s = g_vk;
  if (s.work_cb) return s.work_cb;
  VkCommandBufferAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  ai.commandPool = s.work_pool;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkCommandBuffer cb = VK_NULL_HANDLE;
  if (vk.AllocateCommandBuffers(s.dev, &ai, &cb) != VK_SUCCESS) return VK_NULL_HANDLE;
  VkCommandBufferBeginInfo bi{};
  bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vk.BeginCommandBuffer(cb, &bi);
  ++s.pr.perf_cur.oneshot;
  s.work_cb = cb;
  // Bindings don't carry over into a new command buffer; the old value would name a pipeline that
  // isn't bound in this one.
  s.bound_pipe = VK_NULL_HANDLE;
  return cb;
}

// Layout changes wait for every earlier command and make every write
// visible: the work buffer is short and simple, so one broad barrier form
// serves every transition.
void vk_img_to(VkCommandBuffer cb, VkImageSet &img, VkImageLayout to) {
  // An image already in the wanted layout gets no barrier, so this call orders nothing between two
  // uses in the same layout.
  if (img.layout == to) return;
  VkImageMemoryBarrier b{};
  b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
  b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  b.oldLayout = img.layout;
  b.newLayout = to;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = img.img;
  // A combined depth/stencil image has to change layout with both aspects at once.
  b.subresourceRange = {img.depth ? (VkImageAspectFlags)(VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT)
                           : (VkImageAspectFlags)VK_IMAGE_ASPECT_COLOR_BIT,
                        0, 1, 0, 1};
  vk.CmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                        nullptr, 1, &b);
  // Updated when the barrier is recorded, not when it executes, so transitions must be recorded in
  // the order in which they will run.
  img.layout = to;
}

// The smallest free cached buffer that is large enough, else a new one
// (cached while the cache has room).
bool vk_make_staging(VkDeviceSize size, VkStaging *out) {
  VkState &s = g_vk;
  VkStaging *best = nullptr;
  // With free buffers of 64 KB, 256 KB and 1 MB, a request for 100 KB takes the 256 KB one,
  // leaving the largest for bigger requests.
  for (VkStaging &st : s.staging)
    if (st.buf && !st.in_use && st.size >= size && (!best || st.size < best->size)) best = &st;
  if (best) {
    best->in_use = true;
    *out = *best;
    return true;
  }
  VkStaging n;
  void *map = nullptr;
  if (!make_buffer(size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT, &n.buf, &n.mem, &map))
    return false;
  n.size = size;
  n.map = map;
  n.in_use = true;
  ++s.pr.perf_cur.alloc;
  // Whole kilobytes, rounded down: 1500 bytes add 1, and anything under 1024 adds 0.
  s.pr.perf_cur.alloc_kb += (uint32_t)(size / 1024);
  // If no slot is empty, the buffer still goes to the caller but stays out of the cache;
  // vk_staging_release then finds no match and destroys it.
  for (VkStaging &st : s.staging)
    if (!st.buf) {
      st = n;
      break;
    }
  *out = n;
  return true;
}

// Matches by buffer handle, because callers hold copies of the cache entry. A cached buffer stays
// allocated and mapped and may be handed out by the next vk_make_staging, so the GPU must be done
// with it before this call.
void vk_staging_release(const VkStaging &st) {
  VkState &s = g_vk;
  for (VkStaging &c : s.staging)
    if (c.buf == st.buf) {
      c.in_use = false;
      return;
    }
  VkStaging gone = st;
  free_buffer(gone.buf, gone.mem);
}

// Unlike a release, this gives the memory back at once. The cache slot is emptied first, or a
// later request could receive the destroyed buffer.
void vk_staging_destroy(const VkStaging &st) {
  VkState &s = g_vk;
  for (VkStaging &c : s.staging)
    if (c.buf == st.buf) c = VkStaging{};
  VkStaging gone = st;
  free_buffer(gone.buf, gone.mem);
}

// For buffers that recorded commands still use: they are released only after the wait in
// vk_gpu_sync.
void vk_defer_release(const VkStaging &st) {
  VkState &s = g_vk;
  // The sync empties the list, so there is room for the new entry. It also submits the open
  // command buffer, so a caller that goes on recording must call vk_work again.
  if (s.pending_n == VK_PENDING_MAX) vk_gpu_sync();
  s.pending[s.pending_n++] = st;
}

// Submits the recorded work, waits for it and recycles what it used.
void vk_gpu_sync() {
  VkState &s = g_vk;
  ++s.counters.syncs;
  ++s.pr.perf_cur.sync;
  if (s.work_cb) {
    ++s.pr.perf_cur.submit;
    vk.EndCommandBuffer(s.work_cb);
    VkSubmitInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &s.work_cb;
    vk.QueueSubmit(s.queue, 1, &si, VK_NULL_HANDLE);
    // A submitted buffer takes no more commands; clearing the handle makes vk_work start a new
    // one.
    s.work_cb = VK_NULL_HANDLE;
    s.work_pending = true;
  }
  // With nothing recorded or submitted there is no wait and no pool reset, but the releases and
  // ring moves below still run.
  if (s.work_pending) {
    const uint64_t t0 = vk_now_us();
    vk.QueueWaitIdle(s.queue);
    s.pr.perf_cur.wait_us += (uint32_t)(vk_now_us() - t0);
    // A pool may be reset only when none of its command buffers is executing, hence after the idle
    // wait.
    vk.ResetCommandPool(s.dev, s.work_pool, VK_COMMAND_POOL_RESET_RELEASE_RESOURCES_BIT);
    s.work_pending = false;
  }
  // The queue has finished its work, so the staging buffers it used can be handed out again.
  for (int i = 0; i < s.pending_n; ++i) vk_staging_release(s.pending[i]);
  s.pending_n = 0;
  // Vertices still queued move to the start of their ring.
  if (s.vcount && s.vbase)
    std::memmove(s.vmap, s.vmap + (size_t)s.vbase * VK_GEO_VERTEX_BYTES, (size_t)s.vcount * VK_GEO_VERTEX_BYTES);
  // With tbase = 300 and tcount = 12, vertices 300 to 311 move to 0 to 11. It has to be memmove,
  // because the two ranges overlap when the count exceeds the base.
  if (s.tcount && s.tbase)
    std::memmove(s.tmap, s.tmap + (size_t)s.tbase * VK_TEX_VERTEX_BYTES, (size_t)s.tcount * VK_TEX_VERTEX_BYTES);
  s.vbase = s.tbase = 0;
}

extern "C" {

// Checks on a throw-away instance, without creating a device or window, whether a suitable device
// exists; on 0 the reason is in `why`. It loads into the same global table as the renderer, so it
// returns early when a context is live rather than overwrite the pointers in use.
int vk_renderer_probe(void *gipa, PsxError *why) {
  VkState &s = g_vk;
  if (s.ctx_ok) return 1;
  const auto say = [why](const char *text) {
    psx_error_set(why, "%s", text);
    return 0;
  };
  if (!gipa) return say("no Vulkan loader");
  if (vk_load_global(reinterpret_cast<PFN_vkGetInstanceProcAddr>(gipa))) return say("the Vulkan loader is incomplete");
  VkInstance instance = VK_NULL_HANDLE;
  if (!create_instance(nullptr, 0, &instance)) return say("vkCreateInstance failed: no Vulkan driver");
  int ok = 0;
  if (vk_load_instance(instance)) {
    say("the Vulkan instance is incomplete");
  } else {
    uint32_t n = VK_CHOICE_DEVICES;
    VkPhysicalDevice devs[VK_CHOICE_DEVICES];
    VkDeviceTraits traits[VK_CHOICE_DEVICES];
    if (vk.EnumeratePhysicalDevices(instance, &n, devs) < 0 || n == 0) {
      say("no Vulkan physical devices");
    } else {
      // No surface exists here, so device_traits tests neither swapchain support nor presentation.
      // A device that passes can still be turned down later for a window.
      for (uint32_t d = 0; d < n; ++d) device_traits(devs[d], &traits[d]);
      int family = 0;
      ok = vk_choose_device(traits, (int)n, &family) >= 0 ? 1 : say("no device with a graphics+compute queue");
    }
  }
  vk.DestroyInstance(instance, nullptr);
  return ok;
}

// Returns 1 with a running context, or 0 after tearing down what was built. A live context is shut
// down first, including its read-back, so this also serves to rebuild the context, for instance
// after a scale change.
int vk_renderer_init_context(const VkHostContext *host) {
  VkState &s = g_vk;
  if (s.ctx_ok) vk_renderer_shutdown();
  s.host = host ? *host : VkHostContext{};
  if (!init_context(host)) {
    destroy_all();
    std::printf("morvathen: vulkan: falling back to the software renderer\n");
    std::fflush(stdout);
    return 0;
  }
  std::printf("morvathen: vulkan: %s\n", s.pr.surface ? "instance/device/swapchain/VRAM + raw mirror/pipelines ready"
                                                       : "instance/device/VRAM + raw mirror/pipelines ready");
  std::fflush(stdout);
  // The corners are inclusive and cover the whole 1024x512 VRAM. The new images are still black,
  // so they need the CPU copy before anything is drawn or shown.
  vk_up_add(0, 0, 1023, 511);
  vk_flush_cpu_upload();
  return 1;
}

// The read-back and sync need the images and the queue, so they come before destroy_all. Scale,
// texture filter and drawing state are not reset here and carry over to a next context.
void vk_renderer_shutdown(void) {
  VkState &s = g_vk;
  if (s.ctx_ok) {
    vk_read_back();
    vk_gpu_sync();
  }
  destroy_all();
  reset_coherence();
  s.host = VkHostContext{};
}

int vk_renderer_active(void) {
  return g_vk.ctx_ok ? 1 : 0;
}

// Tests the context too, since dual_src keeps the value of the last device after a shutdown.
int vk_renderer_dual_source(void) {
  return g_vk.ctx_ok && g_vk.dual_src ? 1 : 0;
}

void vk_renderer_counters(VkRendererCounters *out) {
  if (out) *out = g_vk.counters;
}
void vk_renderer_reset_counters(void) {
  g_vk.counters = VkRendererCounters{};
}

// Both renderers get the same `vram` array and so work on one CPU copy. The pointer must be stored
// before the restage at the end.
static void vkb_init(u16 *vram) {
  VkState &s = g_vk;
  s.vram = vram;
  sw_renderer_init(vram);
  hw_state_reset(s);
  // A power-on reset rewrote the CPU copy: the card's copies follow it.
  vk_renderer_restage_vram_after_savestate();
}

// The images are sized when the context is made: a new scale applies to
// the next context.
static void vkb_set_scale(int scale) {
  // A scale outside 1 to 4, or one that arrives while a context is live, is ignored without
  // notice; vkb_scale shows what is in force. The software renderer is held at 1 in each case.
  if (scale >= 1 && scale <= 4 && !g_vk.ctx_ok) g_vk.scale = scale;
  sw_renderer_set_scale(1);
}
static int vkb_scale(void) {
  return g_vk.scale;
}
static void vkb_set_texture_filter(int filter) {
  g_vk.tex_filter = filter != 0;
  sw_set_texture_filter(filter);
}
static int vkb_texture_filter(void) {
  return g_vk.tex_filter;
}
static void vkb_set_semi_transparency(int enabled, int mode) {
  hw_set_semi_transparency(g_vk, enabled, mode);
  sw_set_semi_transparency(enabled, mode);
}
static void vkb_set_mask_bits(int set, int check) {
  g_vk.mask_set = set ? 1 : 0;
  g_vk.mask_check = check ? 1 : 0;
  sw_set_mask_bits(set, check);
}
static void vkb_set_texture_window(u32 word) {
  hw_texture_window(word, g_vk.tw);
  sw_set_texture_window(word);
}
static void vkb_set_color_modulation(int r, int g, int b, int raw) {
  hw_set_color_modulation(g_vk, r, g, b, raw);
  sw_set_color_modulation(r, g, b, raw);
}
static void vkb_set_precise_triangle(int enabled, int x0, int y0, int x1, int y1, int x2, int y2) {
  hw_set_precise_triangle(g_vk, enabled, x0, y0, x1, y1, x2, y2);
  sw_set_precise_triangle(enabled, x0, y0, x1, y1, x2, y2);
}
static void vkb_set_perspective_triangle(int enabled, float q0, float q1, float q2) {
  hw_set_perspective_triangle(g_vk, enabled, q0, q1, q2);
  sw_set_perspective_triangle(enabled, q0, q1, q2);
}
static void vkb_set_draw_area(int left, int top, int right, int bottom) {
  VkState &s = g_vk;
  // Limits the area to VRAM: left = -5 becomes 0 and right = 1100 becomes 1023. The software
  // renderer receives the unclamped values.
  const int x1 = std::clamp(left, 0, 1023), y1 = std::clamp(top, 0, 511), x2 = std::clamp(right, 0, 1023),
            y2 = std::clamp(bottom, 0, 511);
  // Queued primitives belong to the old area, so they must be flushed before it changes. Comparing
  // clamped values saves a flush when nothing really moves, such as a right edge of 1100 following
  // 1023.
  if (s.ctx_ok && (x1 != s.area_x1 || y1 != s.area_y1 || x2 != s.area_x2 || y2 != s.area_y2)) vk_flush_batches();
  s.area_x1 = x1;
  s.area_y1 = y1;
  s.area_x2 = x2;
  s.area_y2 = y2;
  sw_set_draw_area(left, top, right, bottom);
}

}  // extern "C"

// gpu_vk_renderer_draw.cpp and gpu_vk_renderer_vram.cpp
extern "C" {
// C linkage leaves parameter types out of the symbol name, so a declaration here that differs from
// its definition would still link.
void vkb_fill_rect(int x, int y, int w, int h, u16 colour);
void vkb_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
void vkb_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 colour);
void vkb_draw_gouraud_triangle(int x0, int y0, u32 c0, int x1, int y1, u32 c1, int x2, int y2, u32 c2);
void vkb_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2, int u2,
                                int v2, u16 clut_x, u16 clut_y, u16 texpage);
void vkb_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, u32 c0, int x1, int y1, int u1, int v1, u32 c1,
                                       int x2, int y2, int u2, int v2, u32 c2, u16 clut_x, u16 clut_y, u16 texpage,
                                       int raw);
void vkb_draw_flat_rect(int x, int y, int w, int h, u16 colour);
void vkb_draw_textured_rect(int x, int y, int w, int h, int u, int v, u16 clut_x, u16 clut_y, u16 texpage);
void vkb_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, u16 clut_x, u16 clut_y,
                                   u16 texpage);
void vkb_draw_line(int x0, int y0, int x1, int y1, u32 colour);
void vkb_draw_shaded_line(int x0, int y0, u32 c0, int x1, int y1, u32 c1);
int vkb_render_display(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h);
int vkb_render_display_hires(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h);
void vkb_vram_write(int x, int y, u16 value);
u16 vkb_vram_read(int x, int y);
void vkb_vram_transfer_in(int x, int y, int w, int h, const u16 *src);
void vkb_vram_transfer_out(int x, int y, int w, int h, u16 *dst);
void vkb_wide_configure(int width, int margin);
void vkb_wide_set_view(int enabled, int shift, int pad_left, int pad_right);
void vkb_wide_set_target(int fx);
void vkb_wide_disable_target(void);
void vkb_wide_clear(int fx, int y, int h, u16 colour);
void vkb_wide_clear_margins(int fx, int y, int h, u16 colour, int flags);
int vkb_render_wide_display(u32 *dst, int stride_bytes, int fx, int y, int h);
int vkb_wide_dump_full(u32 *dst, int capacity, int *w_out, int *h_out, int fx);
}

namespace {
// The entries are positional and must follow the member order of GpuRenderBackend; two swapped
// entries of the same signature would compile without complaint. Dithering, the draw offset and
// reading the draw area go straight to the software renderer's functions.
const GpuRenderBackend VK_BACKEND = {
    "vulkan",
    vkb_init,
    vkb_set_scale,
    vkb_scale,
    vkb_set_texture_filter,
    vkb_texture_filter,
    vkb_set_semi_transparency,
    vkb_set_mask_bits,
    vkb_set_texture_window,
    vkb_set_color_modulation,
    sw_set_dither,
    vkb_set_precise_triangle,
    vkb_set_perspective_triangle,
    vkb_fill_rect,
    vkb_copy_rect,
    vkb_draw_flat_triangle,
    vkb_draw_gouraud_triangle,
    vkb_draw_textured_triangle,
    vkb_draw_shaded_textured_triangle,
    vkb_draw_flat_rect,
    vkb_draw_textured_rect,
    vkb_draw_textured_rect_scaled,
    vkb_draw_line,
    vkb_draw_shaded_line,
    vkb_render_display,
    vkb_render_display_hires,
    vkb_vram_write,
    vkb_vram_read,
    vkb_vram_transfer_in,
    vkb_vram_transfer_out,
    vkb_set_draw_area,
    sw_get_draw_area,
    sw_set_draw_offset,
    vkb_wide_configure,
    vkb_wide_set_view,
    vkb_wide_set_target,
    vkb_wide_disable_target,
    vkb_wide_clear,
    vkb_wide_clear_margins,
    vkb_render_wide_display,
    vkb_wide_dump_full,
};
}  // namespace

// The table is constant and has static lifetime, so the pointer can be fetched before a context
// exists and stays valid after shutdown.
extern "C" const GpuRenderBackend *vk_backend_get(void) {
  return &VK_BACKEND;
}
