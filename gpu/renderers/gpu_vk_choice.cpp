// The Vulkan backend's device and present-mode choices.
#include "gpu/renderers/gpu_vk_choice.h"

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

namespace {

// One family must have both queue bits and present; bits spread over two families do not count.
// The count is capped to the size of the trait arrays.
int device_family(const VkDeviceTraits &d) {
  const unsigned need = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
  if (!d.usable) return -1;
  const int n = d.family_count < VK_CHOICE_FAMILIES ? d.family_count : VK_CHOICE_FAMILIES;
  for (int i = 0; i < n; ++i)
    if ((d.family_flags[i] & need) == need && d.family_presents[i]) return i;
  return -1;
}

}  // namespace

extern "C" {

int vk_choose_device(const VkDeviceTraits *devs, int n, int *family) {
  int best = -1, best_score = 0;
  for (int d = 0; devs && d < n; ++d) {
    const int f = device_family(devs[d]);
    const int score = f < 0 ? 0 : devs[d].discrete ? 2 : 1;
    // The strict comparison keeps the earlier device on a tie: scores 1, 2, 2 pick index 1. Score
    // 0 never wins, so without a match family is left untouched.
    if (score > best_score) {
      best = d;
      best_score = score;
      if (family) *family = f;
    }
  }
  return best;
}

int vk_choose_present_mode(int vsync, const int *modes, int n) {
  const int want = vsync ? VK_PRESENT_MODE_MAILBOX_KHR : VK_PRESENT_MODE_IMMEDIATE_KHR;
  // A null or empty list skips the loop and falls through to FIFO.
  for (int i = 0; modes && i < n; ++i)
    if (modes[i] == want) return want;
  return VK_PRESENT_MODE_FIFO_KHR;
}

}  // extern "C"
