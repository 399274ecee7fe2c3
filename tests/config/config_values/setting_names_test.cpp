/*
 * Checks the tables that tie setting names to codes, in both directions. The first test sends each
 * name of seven tables to its code and back, which shows that a table agrees with itself. The
 * second compares chosen entries with the program's own constants, and the last covers lookups
 * that find nothing.
 */
#include "config/setting_names.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config_values.h"
#include "machine/host.h"

namespace {

// Every name reads back to its code, and a code writes its first name.
template <std::size_t N>
void expect_round_trip(const SettingName (&names)[N]) {
  // 99 is a start value that shows whether the lookup wrote the code. A failed ASSERT leaves only
  // this helper, so the caller goes on to the next table.
  for (const SettingName &n : names) {
    int code = 99;
    ASSERT_TRUE(setting_code_of(names, n.name, code)) << n.name;
    EXPECT_EQ(code, n.code) << n.name;
    int again = 99;
    // Codes are compared, not names, because two names may share a code: "off" gives 0, which is
    // written as "immediate" and reads back as 0.
    ASSERT_TRUE(setting_code_of(names, setting_name_of(names, code, ""), again));
    EXPECT_EQ(again, code) << n.name;
  }
}

TEST(SettingNames, EveryNameReadsBackToItsCode) {
  expect_round_trip(k_renderer_names);
  expect_round_trip(k_texture_filter_names);
  expect_round_trip(k_fmv_filter_names);
  expect_round_trip(k_crt_filter_names);
  expect_round_trip(k_vsync_names);
  expect_round_trip(k_pad_mode_names);
  expect_round_trip(k_timing_mode_names);
}

TEST(SettingNames, CodesAreTheOnesTheProgramUses) {
  struct Case {
    const char *name;
    int code;
  };
  // Two swapped codes would pass the round trip but fail here.
  const Case renderers[] = {
      {"software", PSX_RENDERER_SOFTWARE}, {"opengl", PSX_RENDERER_OPENGL}, {"vulkan", PSX_RENDERER_VULKAN}};
  for (const Case &c : renderers) {
    int code = -9;
    EXPECT_TRUE(setting_code_of(k_renderer_names, c.name, code));
    EXPECT_EQ(code, c.code) << c.name;
  }
  EXPECT_STREQ(setting_name_of(k_pad_mode_names, MorvathenV4::kPadModeDigital, ""), "digital");
  EXPECT_STREQ(setting_name_of(k_pad_mode_names, MorvathenV4::kPadModeAnalog, ""), "analog");
  // vsync: "vsync" and "off" are read, "on" and "immediate" written
  EXPECT_STREQ(setting_name_of(k_vsync_names, 1, ""), "on");
  EXPECT_STREQ(setting_name_of(k_vsync_names, 0, ""), "immediate");
  EXPECT_STREQ(setting_name_of(k_vsync_names, -1, ""), "adaptive");
}

TEST(SettingNames, UnknownTextOrCodeLeavesTheFallback) {
  int code = 7;
  EXPECT_FALSE(setting_code_of(k_renderer_names, "OpenGL", code));  // the case is as written
  // Both failed lookups must leave the 7 alone.
  EXPECT_FALSE(setting_code_of(k_renderer_names, "", code));
  EXPECT_EQ(code, 7);
  // No entry has code 9, so the caller's own text comes back.
  EXPECT_STREQ(setting_name_of(k_crt_filter_names, 9, "raw"), "raw");
}

}  // namespace
