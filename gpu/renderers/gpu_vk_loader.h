// The Vulkan 1.1 entry points the Vulkan backend calls, resolved by name from
// the vkGetInstanceProcAddr the host lends (the machine links no Vulkan
// library itself).
#ifndef MORV_GPU_RENDERERS_GPU_VK_LOADER_H
#define MORV_GPU_RENDERERS_GPU_VK_LOADER_H

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

// Keeps each entry point name in one X-macro list that is expanded twice: here into a typed member
// of the pointer table, and in the loaders into the lookup and null check of that member. Adding a
// name to a list is therefore enough to declare and load it. The lists are split by when their
// names can be resolved: with an instance, a device, a window surface or a swapchain. Backend code
// calls Vulkan through the shared table, so a listed member is usable only after its loader has
// returned null.
#define MORV_VK_INSTANCE_FUNCTIONS(X)      \
  X(DestroyInstance)                       \
  X(EnumeratePhysicalDevices)              \
  X(GetPhysicalDeviceProperties)           \
  X(GetPhysicalDeviceFeatures)             \
  X(GetPhysicalDeviceQueueFamilyProperties) \
  X(GetPhysicalDeviceMemoryProperties)     \
  X(GetPhysicalDeviceFormatProperties)     \
  X(EnumerateDeviceExtensionProperties)    \
  X(CreateDevice)                          \
  X(GetDeviceProcAddr)

// Resolved through vkGetDeviceProcAddr, so these pointers belong to the device given to the loader
// and must be loaded again for a new one. Each name is mandatory: a single null result makes the
// load fail.
#define MORV_VK_DEVICE_FUNCTIONS(X) \
  X(DestroyDevice)                  \
  X(GetDeviceQueue)                 \
  X(DeviceWaitIdle)                 \
  X(QueueWaitIdle)                  \
  X(QueueSubmit)                    \
  X(CreateImage)                    \
  X(DestroyImage)                   \
  X(CreateImageView)                \
  X(DestroyImageView)               \
  X(GetImageMemoryRequirements)     \
  X(BindImageMemory)                \
  X(CreateBuffer)                   \
  X(DestroyBuffer)                  \
  X(GetBufferMemoryRequirements)    \
  X(BindBufferMemory)               \
  X(AllocateMemory)                 \
  X(FreeMemory)                     \
  X(MapMemory)                      \
  X(UnmapMemory)                    \
  X(CreateCommandPool)              \
  X(DestroyCommandPool)             \
  X(ResetCommandPool)               \
  X(AllocateCommandBuffers)         \
  X(BeginCommandBuffer)             \
  X(EndCommandBuffer)               \
  X(CreateRenderPass)               \
  X(DestroyRenderPass)              \
  X(CreateFramebuffer)              \
  X(DestroyFramebuffer)             \
  X(CreateShaderModule)             \
  X(DestroyShaderModule)            \
  X(CreatePipelineLayout)           \
  X(DestroyPipelineLayout)          \
  X(CreateGraphicsPipelines)        \
  X(CreateComputePipelines)         \
  X(DestroyPipeline)                \
  X(CreateDescriptorSetLayout)      \
  X(DestroyDescriptorSetLayout)     \
  X(CreateDescriptorPool)           \
  X(DestroyDescriptorPool)          \
  X(AllocateDescriptorSets)         \
  X(UpdateDescriptorSets)           \
  X(CreateSampler)                  \
  X(DestroySampler)                 \
  X(CmdPipelineBarrier)             \
  X(CmdClearColorImage)             \
  X(CmdClearDepthStencilImage)      \
  X(CmdClearAttachments)            \
  X(CmdCopyBufferToImage)           \
  X(CmdCopyImageToBuffer)           \
  X(CmdCopyImage)                   \
  X(CmdBeginRenderPass)             \
  X(CmdEndRenderPass)               \
  X(CmdBindPipeline)                \
  X(CmdBindVertexBuffers)           \
  X(CmdBindDescriptorSets)          \
  X(CmdPushConstants)               \
  X(CmdSetViewport)                 \
  X(CmdSetScissor)                  \
  X(CmdSetStencilReference)         \
  X(CmdDispatch)                    \
  X(CmdDraw)                        \
  X(CmdBlitImage)                   \
  X(ResetCommandBuffer)             \
  X(CreateSemaphore)                \
  X(DestroySemaphore)               \
  X(CreateFence)                    \
  X(DestroyFence)                   \
  X(WaitForFences)                  \
  X(ResetFences)

// Presentation to a window surface: loaded only when the host lends one.
#define MORV_VK_SURFACE_FUNCTIONS(X)          \
  X(DestroySurfaceKHR)                        \
  X(GetPhysicalDeviceSurfaceSupportKHR)       \
  X(GetPhysicalDeviceSurfaceCapabilitiesKHR)  \
  X(GetPhysicalDeviceSurfaceFormatsKHR)       \
  X(GetPhysicalDeviceSurfacePresentModesKHR)

// Functions of the VK_KHR_swapchain device extension. The device is created with that extension
// only when a surface exists, so the lookup is made only then.
#define MORV_VK_SWAPCHAIN_FUNCTIONS(X) \
  X(CreateSwapchainKHR)                \
  X(DestroySwapchainKHR)               \
  X(GetSwapchainImagesKHR)             \
  X(AcquireNextImageKHR)               \
  X(QueuePresentKHR)

// Members carry the Vulkan name without its vk prefix: X(CmdDraw) becomes "PFN_vkCmdDraw
// CmdDraw;". The first two are written out because they are set before an instance exists and so
// fit none of the lists.
struct VkFunctions {
  PFN_vkGetInstanceProcAddr GetInstanceProcAddr;
  PFN_vkCreateInstance CreateInstance;
#define MORV_VK_MEMBER(name) PFN_vk##name name;
  MORV_VK_INSTANCE_FUNCTIONS(MORV_VK_MEMBER)
  MORV_VK_DEVICE_FUNCTIONS(MORV_VK_MEMBER)
  MORV_VK_SURFACE_FUNCTIONS(MORV_VK_MEMBER)
  MORV_VK_SWAPCHAIN_FUNCTIONS(MORV_VK_MEMBER)
#undef MORV_VK_MEMBER
};
extern VkFunctions vk;

// Each loader returns null on success, else the name of the first missing
// entry point.
const char *vk_load_global(PFN_vkGetInstanceProcAddr gipa);
// Needs vk_load_global first, since it looks names up through GetInstanceProcAddr. It also yields
// the GetDeviceProcAddr that both device-level loaders use.
const char *vk_load_instance(VkInstance instance);
const char *vk_load_device(VkDevice device);
const char *vk_load_surface(VkInstance instance);
const char *vk_load_swapchain(VkDevice device);

#endif
