// A Vulkan loader for the backend that passes every call to the system's
// loader except the ones a test breaks: an entry point that cannot be
// found, an instance or device that cannot be made, no devices, no linear
// sampler, or a surface offering only the present modes given.
#pragma once

#include <vector>

namespace vkfault {

struct Faults {
  void *real_gipa = nullptr;      // the loader's vkGetInstanceProcAddr
  const char *missing = nullptr;  // an entry point not found by name
  bool no_instance = false;       // vkCreateInstance fails
  bool no_devices = false;        // vkEnumeratePhysicalDevices lists none
  bool no_queues = false;         // the devices list no queue family
  bool device_lost = false;       // vkCreateDevice reports the device lost
  bool no_linear_sampler = false;  // linear samplers cannot be made
  std::vector<int> modes;         // when not empty, the only present modes offered
  int swapchain_mode = -1;        // out: the present mode of the last swapchain made
};

// For VkHostContext::get_instance_proc_addr, with `user` a Faults record that
// stays in force until the next call.
void *entry(void *user);

}  // namespace vkfault
