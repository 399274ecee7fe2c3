// Entry-point loading of the Vulkan backend.
#include "gpu/renderers/gpu_vk_loader.h"

// Fills the one global table of Vulkan function pointers in stages, each needing what an earlier
// one found: the global step gives vkCreateInstance, the instance step gives vkGetDeviceProcAddr,
// and the device steps resolve through that. A step stops at its first unresolved name and returns
// it.
VkFunctions vk;

const char *vk_load_global(PFN_vkGetInstanceProcAddr gipa) {
  // Wiping the table drops the pointers of an earlier instance or device, so a reload can't mix
  // them.
  vk = VkFunctions{};
  vk.GetInstanceProcAddr = gipa;
  if (!gipa) return "vkGetInstanceProcAddr";
  vk.CreateInstance = reinterpret_cast<PFN_vkCreateInstance>(gipa(VK_NULL_HANDLE, "vkCreateInstance"));
  return vk.CreateInstance ? nullptr : "vkCreateInstance";
}

#define MORV_VK_LOAD_INSTANCE(name)                                                       \
  vk.name = reinterpret_cast<PFN_vk##name>(vk.GetInstanceProcAddr(instance, "vk" #name)); \
  if (!vk.name) return "vk" #name;
#define MORV_VK_LOAD_DEVICE(name)                                                     \
  vk.name = reinterpret_cast<PFN_vk##name>(vk.GetDeviceProcAddr(device, "vk" #name)); \
  if (!vk.name) return "vk" #name;

const char *vk_load_instance(VkInstance instance) {
  MORV_VK_INSTANCE_FUNCTIONS(MORV_VK_LOAD_INSTANCE)
  return nullptr;
}

const char *vk_load_device(VkDevice device) {
  MORV_VK_DEVICE_FUNCTIONS(MORV_VK_LOAD_DEVICE)
  return nullptr;
}

const char *vk_load_surface(VkInstance instance) {
  MORV_VK_SURFACE_FUNCTIONS(MORV_VK_LOAD_INSTANCE)
  return nullptr;
}

const char *vk_load_swapchain(VkDevice device) {
  MORV_VK_SWAPCHAIN_FUNCTIONS(MORV_VK_LOAD_DEVICE)
  return nullptr;
}
