// The Vulkan backend when Vulkan cannot start: each failure gives one line
// saying why and the fallback line, returns 0 and leaves the software
// rasteriser drawing; a later start on a working loader succeeds. (A missing
// loader is the coherence tests' case.)
#include <gtest/gtest.h>

#include <string>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_vk_renderer/vk_fault_loader.h"
#include "tests/gpu/gpu_vk_renderer/vk_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using scenetest::wh;

namespace {

// The start's log with `f` in force; `ok` its result.
std::string start(vkfault::Faults &f, int *ok) {
  vk_renderer_shutdown();
  f.real_gipa = vktest::loader_entry(nullptr);
  const VkHostContext host{&f, vkfault::entry, nullptr, nullptr, nullptr};
  testing::internal::CaptureStdout();
  *ok = vk_renderer_init_context(&host);
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(VkStartup, EachFailureIsNamedAndTheSoftwareRasteriserKeepsDrawing) {
  VK_TEST_NEEDS_CONTEXT();
  using F = vkfault::Faults;
  struct Case {
    const char *what;
    bool F::*flag;        // the fault switched on, or
    const char *missing;  // the entry point not found
    const char *line;
  } cases[] = {
      {"no instance", &F::no_instance, nullptr, "vkCreateInstance failed"},
      {"no devices", &F::no_devices, nullptr, "no Vulkan physical devices"},
      {"no queue family", &F::no_queues, nullptr, "no graphics+compute queue family"},
      {"device lost", &F::device_lost, nullptr, "vkCreateDevice failed"},
      {"an instance function missing", nullptr, "vkGetPhysicalDeviceMemoryProperties",
       "missing vkGetPhysicalDeviceMemoryProperties"},
      {"a device function missing", nullptr, "vkCreateRenderPass", "missing vkCreateRenderPass"},
  };
  gr_register_backend(2, vk_backend_get());
  for (Case &c : cases) {
    gr_set_backend(2);
    F faults;
    if (c.flag) faults.*c.flag = true;
    faults.missing = c.missing;
    int ok = -1;
    const std::string log = start(faults, &ok);
    EXPECT_EQ(ok, 0) << c.what;
    const std::string why = std::string("morvathen: vulkan: ") + c.line + "\n";
    EXPECT_NE(log.find(why), std::string::npos) << c.what << ": " << log;
    EXPECT_EQ(log.substr(log.find(why) + why.size()), "morvathen: vulkan: falling back to the software renderer\n")
        << c.what << ": " << log;
    EXPECT_EQ(vk_renderer_active(), 0) << c.what;
    gpu_init();
    gp0({0xE3000000u, 0xE4000000u | 0x3FFu | 0x1FFu << 10, 0xE5000000u});
    gp0({cmd(0x60, rgb5(31, 0, 0)), xy(4, 4), wh(2, 2)});
    EXPECT_EQ(px(5, 5), c15(31, 0, 0)) << c.what;
  }
  vkfault::Faults none;
  int ok = 0;
  const std::string log = start(none, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_NE(log.find("morvathen: vulkan: device = "), std::string::npos) << log;
  EXPECT_NE(log.find("pipelines ready"), std::string::npos) << log;
  vk_renderer_shutdown();
}
