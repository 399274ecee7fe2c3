/*
 * Breaks chosen Vulkan calls by standing in at name lookup. entry() hands out instance_proc, which
 * asks the real loader for each name, keeps the real function in a global and returns a wrapper
 * for the names it handles; device_proc does the same at device level. A wrapper is reached only
 * through the lookup that filled its real pointer. Flags are read when a wrapper runs, a missing
 * name when it is looked up. The state is global, so one Faults record is in force at a time.
 */
#include "tests/gpu/gpu_vk_renderer/vk_fault_loader.h"

#include <cstring>

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

namespace vkfault {
namespace {

// Borrowed, not copied: lookups and wrappers read the record and create_swapchain writes to it, so
// it must outlive their use.
Faults *g_f = nullptr;
PFN_vkGetInstanceProcAddr g_gipa;
PFN_vkGetDeviceProcAddr g_gdpa;
PFN_vkCreateInstance g_create_instance;
PFN_vkEnumeratePhysicalDevices g_enumerate;
PFN_vkGetPhysicalDeviceQueueFamilyProperties g_families;
PFN_vkCreateDevice g_create_device;
PFN_vkCreateSampler g_create_sampler;
PFN_vkGetPhysicalDeviceSurfacePresentModesKHR g_modes;
PFN_vkCreateSwapchainKHR g_create_swapchain;

VKAPI_ATTR VkResult VKAPI_CALL create_instance(const VkInstanceCreateInfo *ci, const VkAllocationCallbacks *a,
                                               VkInstance *out) {
  if (g_f->no_instance) return VK_ERROR_INITIALIZATION_FAILED;
  return g_create_instance(ci, a, out);
}

VKAPI_ATTR VkResult VKAPI_CALL enumerate(VkInstance i, uint32_t *n, VkPhysicalDevice *out) {
  // Both the counting call and the filling call see zero devices with success, so the caller meets
  // an empty list, not an error code.
  if (!g_f->no_devices) return g_enumerate(i, n, out);
  *n = 0;
  return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL families(VkPhysicalDevice d, uint32_t *n, VkQueueFamilyProperties *out) {
  if (g_f->no_queues)
    *n = 0;
  else
    g_families(d, n, out);
}

VKAPI_ATTR VkResult VKAPI_CALL create_device(VkPhysicalDevice p, const VkDeviceCreateInfo *ci,
                                             const VkAllocationCallbacks *a, VkDevice *out) {
  if (g_f->device_lost) return VK_ERROR_DEVICE_LOST;
  return g_create_device(p, ci, a, out);
}

VKAPI_ATTR VkResult VKAPI_CALL create_sampler(VkDevice d, const VkSamplerCreateInfo *ci,
                                              const VkAllocationCallbacks *a, VkSampler *out) {
  // Only magFilter is looked at; a sampler with nearest magnification still reaches the driver.
  if (g_f->no_linear_sampler && ci->magFilter == VK_FILTER_LINEAR) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
  return g_create_sampler(d, ci, a, out);
}

VKAPI_ATTR VkResult VKAPI_CALL present_modes(VkPhysicalDevice d, VkSurfaceKHR s, uint32_t *n, VkPresentModeKHR *out) {
  if (g_f->modes.empty()) return g_modes(d, s, n, out);
  const uint32_t have = (uint32_t)g_f->modes.size();
  if (!out) {
    *n = have;
    return VK_SUCCESS;
  }
  // On input *n is the room in out, on output the number written. With three modes and room for
  // two, two are written and VK_INCOMPLETE returned; with room for five, *n becomes 3 with
  // VK_SUCCESS.
  const uint32_t k = *n < have ? *n : have;
  for (uint32_t i = 0; i < k; ++i) out[i] = (VkPresentModeKHR)g_f->modes[i];
  *n = k;
  return k < have ? VK_INCOMPLETE : VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL create_swapchain(VkDevice d, const VkSwapchainCreateInfoKHR *ci,
                                                const VkAllocationCallbacks *a, VkSwapchainKHR *out) {
  g_f->swapchain_mode = (int)ci->presentMode;
  return g_create_swapchain(d, ci, a, out);
}

// `real` looked up by `name` and replaced by `fake` when the name matches.
template <typename F>
PFN_vkVoidFunction swap(const char *name, const char *want, PFN_vkVoidFunction real, F *keep, F fake) {
  if (std::strcmp(name, want) != 0) return nullptr;
  *keep = reinterpret_cast<F>(real);
  // A null real function gives null here as well, so the caller falls through to returning real: a
  // wrapper never hides that the loader lacks the function.
  return real ? reinterpret_cast<PFN_vkVoidFunction>(fake) : nullptr;
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL device_proc(VkDevice d, const char *name) {
  if (g_f->missing && std::strcmp(name, g_f->missing) == 0) return nullptr;
  const PFN_vkVoidFunction real = g_gdpa(d, name);
  if (PFN_vkVoidFunction f = swap(name, "vkCreateSampler", real, &g_create_sampler, create_sampler)) return f;
  if (PFN_vkVoidFunction f = swap(name, "vkCreateSwapchainKHR", real, &g_create_swapchain, create_swapchain)) return f;
  return real;
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL instance_proc(VkInstance i, const char *name) {
  if (g_f->missing && std::strcmp(name, g_f->missing) == 0) return nullptr;
  const PFN_vkVoidFunction real = g_gipa(i, name);
  // Wrapping this lookup is what brings device functions to device_proc. vkCreateSampler or
  // vkCreateSwapchainKHR fetched through instance_proc itself comes back unwrapped.
  if (PFN_vkVoidFunction f = swap(name, "vkGetDeviceProcAddr", real, &g_gdpa, device_proc)) return f;
  if (PFN_vkVoidFunction f = swap(name, "vkCreateInstance", real, &g_create_instance, create_instance)) return f;
  if (PFN_vkVoidFunction f = swap(name, "vkEnumeratePhysicalDevices", real, &g_enumerate, enumerate)) return f;
  if (PFN_vkVoidFunction f = swap(name, "vkGetPhysicalDeviceQueueFamilyProperties", real, &g_families, families))
    return f;
  if (PFN_vkVoidFunction f = swap(name, "vkCreateDevice", real, &g_create_device, create_device)) return f;
  if (PFN_vkVoidFunction f = swap(name, "vkGetPhysicalDeviceSurfacePresentModesKHR", real, &g_modes, present_modes))
    return f;
  return real;
}

}  // namespace

// `user` must not be null. Without real_gipa the result is null, yet the new record is already in
// force.
void *entry(void *user) {
  g_f = static_cast<Faults *>(user);
  if (!g_f->real_gipa) return nullptr;
  g_gipa = reinterpret_cast<PFN_vkGetInstanceProcAddr>(g_f->real_gipa);
  return reinterpret_cast<void *>(instance_proc);
}

}  // namespace vkfault
