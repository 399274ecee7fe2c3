// The system's Vulkan loader for the Vulkan backend, and the GPU switched
// between the software and Vulkan backends.
#pragma once

#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_vk_renderer.h"
#include "tests/display_required.h"

namespace vktest {

// Null text when a Vulkan context can be made, else why not (probed once
// per process).
const char *context_problem();
// The loader for VkHostContext: vkGetInstanceProcAddr, or null.
void *loader_entry(void *user);
// A powered-on GPU on the software backend (false) or the Vulkan backend at
// `scale` (true) with the whole of VRAM as drawing area and no offset.
void reset_gpu(bool vulkan, int scale = 1);

}  // namespace vktest

// Without a Vulkan device the test fails (see display_required.h).
#define VK_TEST_NEEDS_CONTEXT() MORV_NEEDS_DISPLAY(vktest::context_problem())
