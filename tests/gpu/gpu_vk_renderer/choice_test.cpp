// The device and present-mode choices over tables of devices and mode lists
// as drivers report them.
#include <gtest/gtest.h>

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <vector>

#include "gpu/renderers/gpu_vk_choice.h"

namespace {

// Runs two choice functions over tables of hand-built inputs; the code here makes no Vulkan call
// and takes only constants from the header. In the first test `device` turns short lists of
// `Family` into the records handed to `vk_choose_device`, and the results are compared as indexes.
// The second passes plain lists of modes to `vk_choose_present_mode`.
constexpr unsigned kGfx = VK_QUEUE_GRAPHICS_BIT, kAll = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT,
                   kCompute = VK_QUEUE_COMPUTE_BIT, kCopy = VK_QUEUE_TRANSFER_BIT;

struct Family {
  unsigned flags;
  int presents;
};

// The position in `families` becomes the family index the tests expect back. Nothing checks the
// length here, so a list must fit the record's arrays; entries past it stay zero.
VkDeviceTraits device(bool discrete, bool usable, std::vector<Family> families) {
  VkDeviceTraits d{};
  d.discrete = discrete;
  d.usable = usable;
  d.family_count = (int)families.size();
  for (size_t i = 0; i < families.size(); ++i) {
    d.family_flags[i] = families[i].flags;
    d.family_presents[i] = families[i].presents;
  }
  return d;
}

}  // namespace

TEST(VkChoice, ADiscreteCardWinsWhereverItIsListedAndTiesKeepTheEarlierDevice) {
  const VkDeviceTraits integrated = device(false, true, {{kAll, 1}});
  // The copy-only family comes first, so a correct choice reports family 1 and not simply 0.
  const VkDeviceTraits discrete = device(true, true, {{kCopy, 1}, {kAll, 1}});
  const VkDeviceTraits no_present = device(true, true, {{kAll, 0}});
  const VkDeviceTraits graphics_only = device(true, true, {{kGfx, 1}, {kCompute, 1}});
  const VkDeviceTraits unusable = device(true, false, {{kAll, 1}});
  // `want` is an index into `devs` and `family` one into that device's families; both are -1 when
  // no device qualifies.
  struct Case {
    const char *what;
    std::vector<VkDeviceTraits> devs;
    int want, family;
  } cases[] = {
      {"only an integrated device", {integrated}, 0, 0},
      {"discrete listed first", {discrete, integrated}, 0, 1},
      {"discrete listed last", {integrated, integrated, discrete}, 2, 1},
      {"two integrated: the first", {integrated, integrated}, 0, 0},
      {"two discrete: the first", {integrated, discrete, discrete}, 1, 1},
      {"a discrete card that cannot present", {no_present, integrated}, 1, 0},
      {"graphics and compute in different families only", {graphics_only, integrated}, 1, 0},
      {"a discrete card without the features", {unusable, integrated}, 1, 0},
      {"the first family that presents", {device(false, true, {{kAll, 0}, {kCopy, 1}, {kAll, 1}, {kAll, 1}})}, 0, 2},
      {"none can draw", {no_present, graphics_only, unusable}, -1, -1},
      {"no devices", {}, -1, -1},
  };
  for (const Case &c : cases) {
    int family = -1;
    EXPECT_EQ(vk_choose_device(c.devs.data(), (int)c.devs.size(), &family), c.want) << c.what;
    EXPECT_EQ(family, c.family) << c.what;
  }
  // With no families listed, every entry is zero and offers no graphics queue, so the answer is -1
  // despite the count of 40.
  VkDeviceTraits many = device(false, true, {});
  many.family_count = 40;  // more than a record holds: only those listed count
  EXPECT_EQ(vk_choose_device(&many, 1, nullptr), -1);
}

TEST(VkChoice, ThePresentModeFollowsTheSwapIntervalWhenOfferedElseFifo) {
  const int I = VK_PRESENT_MODE_IMMEDIATE_KHR, M = VK_PRESENT_MODE_MAILBOX_KHR, F = VK_PRESENT_MODE_FIFO_KHR,
            R = VK_PRESENT_MODE_FIFO_RELAXED_KHR;
  // Any non-zero `vsync` asks for mailbox, as the row with 7 shows, and 0 asks for immediate. FIFO
  // is expected otherwise, even from an empty list or one without it.
  struct Case {
    int vsync;
    std::vector<int> modes;
    int want;
  } cases[] = {
      {0, {F, I, M}, I}, {1, {F, I, M}, M}, {0, {F, M}, F}, {1, {F, I}, F}, {7, {R, M, F}, M},
      {0, {F}, F},       {1, {F}, F},       {0, {}, F},     {1, {R}, F},
  };
  for (const Case &c : cases)
    EXPECT_EQ(vk_choose_present_mode(c.vsync, c.modes.data(), (int)c.modes.size()), c.want)
        << "vsync " << c.vsync << " with " << c.modes.size() << " modes";
}
