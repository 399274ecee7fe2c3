/*
 * Opens the system's Vulkan loader once and puts the GPU into a known state for each run. The
 * first use of loader() fills s_gipa and tries a full backend start, whose outcome is kept as text
 * for later queries. loader_entry goes through loader() too, so it needs no earlier call.
 */
#include "tests/gpu/gpu_vk_renderer/vk_test_context.h"

#include <dlfcn.h>

#include <string>

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "tests/gpu/gpu_fixture.h"

namespace vktest {
namespace {

void *s_gipa = nullptr;

// For the probe inside Loader's constructor: loader_entry would re-enter loader() while its static
// is still being initialised, which is undefined.
void *opened_entry(void *) {
  return s_gipa;
}

// The loader stays open to the end of the process, and so does the driver,
// held by an instance of its own: leak checking can then tell the driver's
// allocations by their module.
struct Loader {
  void *lib = nullptr;
  std::string problem;
  Loader() {
    lib = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    s_gipa = lib ? dlsym(lib, "vkGetInstanceProcAddr") : nullptr;
    if (!s_gipa) {
      problem = "no Vulkan loader (libvulkan.so.1)";
      return;
    }
    auto gipa = reinterpret_cast<PFN_vkGetInstanceProcAddr>(s_gipa);
    auto create = reinterpret_cast<PFN_vkCreateInstance>(gipa(VK_NULL_HANDLE, "vkCreateInstance"));
    VkInstanceCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    VkInstance keep = VK_NULL_HANDLE;
    if (create) create(&ci, nullptr, &keep);
    const VkHostContext host{nullptr, opened_entry, nullptr, nullptr, nullptr};
    if (!vk_renderer_init_context(&host))
      problem = "no usable Vulkan device";
    else
      vk_renderer_shutdown();
  }
};

Loader &loader() {
  static Loader l;
  return l;
}

}  // namespace

void *loader_entry(void *) {
  loader();
  return s_gipa;
}

const char *context_problem() {
  Loader &l = loader();
  return l.problem.empty() ? nullptr : l.problem.c_str();
}

void reset_gpu(bool vulkan, int scale) {
  vk_renderer_shutdown();
  gr_register_backend(2, vk_backend_get());
  gr_set_backend(vulkan ? 2 : 0);
  sw_renderer_set_scale(1);
  if (vulkan) {
    gr_set_scale(scale);
    const VkHostContext host{nullptr, loader_entry, nullptr, nullptr, nullptr};
    // A failed assertion returns from this function only: gpu_init and the drawing area are
    // skipped and the caller carries on.
    ASSERT_EQ(vk_renderer_init_context(&host), 1);
  } else {
    sw_renderer_set_scale(scale);
  }
  gpu_init();
  // The second word holds the last column, 1023, in its low ten bits and the last row, 511, from
  // bit 10.
  gputest::gp0({0xE3000000u, 0xE4000000u | 0x3FFu | 0x1FFu << 10, 0xE5000000u});
}

}  // namespace vktest
