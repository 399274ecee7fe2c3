/* The Vulkan backend's choices among what the driver offers, as pure
   functions over plain records: which physical device and queue family it
   draws with, and which present mode its swapchains use. */
#ifndef MORV_GPU_RENDERERS_GPU_VK_CHOICE_H
#define MORV_GPU_RENDERERS_GPU_VK_CHOICE_H

#ifdef __cplusplus
extern "C" {
#endif

enum { VK_CHOICE_FAMILIES = 16, VK_CHOICE_DEVICES = 8, VK_CHOICE_MODES = 8 };

/* One physical device as the choice sees it. */
typedef struct VkDeviceTraits {
  int discrete; /* a discrete graphics card */
  int usable;   /* has what the backend needs: 16-bit unsigned storage
                   images and, with a window, the swapchain extension */
  int family_count;                           /* at most VK_CHOICE_FAMILIES */
  unsigned family_flags[VK_CHOICE_FAMILIES];  /* VkQueueFlags */
  int family_presents[VK_CHOICE_FAMILIES];    /* presents to the window (1 without one) */
} VkDeviceTraits;

/* The device to draw with, an index into `devs` (n of them), and in
   `*family` its queue family: the first family with graphics and compute
   that presents. A usable discrete card with such a family wins over any
   other device, earlier devices over later ones; -1 when no device has one. */
int vk_choose_device(const VkDeviceTraits *devs, int n, int *family);

/* The present mode (a VkPresentModeKHR value) for the host's swap interval
   `vsync`: mailbox when non-zero, immediate when 0, each only when among the
   n `modes` offered; FIFO, which every driver offers, otherwise. */
int vk_choose_present_mode(int vsync, const int *modes, int n);

#ifdef __cplusplus
}
#endif

#endif
