// settings.toml values reached by their table key: read as the file would
// hold them (or the row's default), written through the file's reader, which
// refuses what it would skip in a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "config/user_setting_values.h"
#include "config/user_settings.h"

namespace {

using MorvathenV4::UserSettings;
using MorvathenV4::UserSettingValue;

const SettingEntry &row(const char *key) {
  const SettingEntry *r = MorvathenV4::user_setting_row(key);
  EXPECT_NE(r, nullptr) << key;
  return *r;
}

UserSettingValue word(const char *text) {
  UserSettingValue v;
  v.present = true;
  v.text = text;
  return v;
}

UserSettingValue number(int64_t n) {
  UserSettingValue v;
  v.present = true;
  v.integer = n;
  return v;
}

TEST(UserSettingValues, ARowIsFoundByItsSettingsKeyOnly) {
  EXPECT_NE(MorvathenV4::user_setting_row("video.low_latency_input"), nullptr);
  EXPECT_EQ(MorvathenV4::user_setting_row("video.depth24_trailing_margin"), nullptr);  // game.toml only
  EXPECT_EQ(MorvathenV4::user_setting_row("PSX_VSYNC"), nullptr);
}

TEST(UserSettingValues, WordsAreTheRangesAlternatives) {
  EXPECT_EQ(MorvathenV4::user_setting_words(row("video.crt_filter")),
            (std::vector<std::string>{"raw", "crt", "composite", "trinitron"}));
  // A range that also takes numbers gives its words up to the prose.
  EXPECT_EQ(MorvathenV4::user_setting_words(row("video.internal_resolution")).size(), 7u);
  EXPECT_TRUE(MorvathenV4::user_setting_words(row("video.scanlines")).empty());
}

TEST(UserSettingValues, AValueIsWhatTheFileHoldsElseTheRowsDefault) {
  UserSettings s;
  const struct {
    const char *key;
    bool present;
    int64_t integer;
    const char *text;
  } absent[] = {
      {"video.low_latency_input", true, 1, ""},  // default "true"
      {"video.fast_boot", true, 0, ""},
      {"video.crt_filter", true, 0, "raw"},
      {"video.shader", false, 0, ""},  // default "none"
  };
  for (const auto &c : absent) {
    SCOPED_TRACE(c.key);
    const UserSettingValue v = MorvathenV4::user_setting_get(s, row(c.key));
    EXPECT_EQ(v.present, c.present);
    EXPECT_EQ(v.integer, c.integer);
    EXPECT_EQ(v.text, c.text);
  }
  ASSERT_TRUE(MorvathenV4::read_user_settings_text(
      "[video]\nlow_latency_input = false\ncrt_filter = \"composite\"\nwindow_width = 1600\n", s));
  EXPECT_EQ(MorvathenV4::user_setting_get(s, row("video.low_latency_input")).integer, 0);
  EXPECT_EQ(MorvathenV4::user_setting_get(s, row("video.crt_filter")).text, "composite");
  EXPECT_EQ(MorvathenV4::user_setting_get(s, row("video.window_width")).integer, 1600);
}

TEST(UserSettingValues, AValueGoesInThroughTheFilesReader) {
  UserSettings s;
  ASSERT_TRUE(MorvathenV4::user_setting_set(s, row("video.low_latency_input"), number(0)));
  EXPECT_TRUE(s.low_latency_input.present);
  EXPECT_FALSE(s.low_latency_input.value);
  ASSERT_TRUE(MorvathenV4::user_setting_set(s, row("video.crt_filter"), word("trinitron")));
  EXPECT_EQ(s.crt_filter.value, 3);
  EXPECT_NE(MorvathenV4::format_user_settings(s).find("low_latency_input = false"), std::string::npos)
      << MorvathenV4::format_user_settings(s);
  // What the reader would skip in the file is refused and changes nothing.
  const std::string before = MorvathenV4::format_user_settings(s);
  EXPECT_FALSE(MorvathenV4::user_setting_set(s, row("video.crt_filter"), word("plasma")));
  EXPECT_FALSE(MorvathenV4::user_setting_set(s, row("video.window_width"), number(100)));  // 640..7680
  EXPECT_FALSE(MorvathenV4::user_setting_set(s, row("video.window_width"), UserSettingValue{}));
  EXPECT_EQ(MorvathenV4::format_user_settings(s), before);
  // The value it already holds is taken.
  EXPECT_TRUE(MorvathenV4::user_setting_set(s, row("video.crt_filter"), word("trinitron")));
}

// A row the file reads by its type and range alone is reached through its
// member: the row's range bounds what goes in (window_width 640..7680).
TEST(UserSettingValues, APlainRowsRangeBoundsWhatGoesIn) {
  const struct {
    int64_t width;
    bool taken;
  } cases[] = {{639, false}, {640, true}, {7680, true}, {7681, false}, {-1, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    UserSettings s;
    EXPECT_EQ(MorvathenV4::user_setting_set(s, row("video.window_width"), number(c.width)), c.taken);
    EXPECT_EQ(s.window_width.present, c.taken);
    if (c.taken) {
      EXPECT_EQ(s.window_width.value, c.width);
    }
  }
  UserSettings s;
  EXPECT_FALSE(MorvathenV4::user_setting_set(s, row("video.shader"), word("")));  // a path is never empty
  ASSERT_TRUE(MorvathenV4::user_setting_set(s, row("video.shader"), word("shaders/crt lottes.glslp")));
  EXPECT_EQ(s.shader.value, std::filesystem::path("shaders/crt lottes.glslp"));
}

// Whether the row's member has the type its reading rule fills (a text row
// such as "video.aspect_ratio" fills two integers by a rule of its own).
bool member_fits(SettingPlainRule rule, const SettingField &field) {
  switch (rule) {
    case SETTING_RULE_BOOL: return field.type == &setting_type_tag<MorvathenV4::Setting<bool>>;
    case SETTING_RULE_INT: return field.type == &setting_type_tag<MorvathenV4::Setting<int>>;
    case SETTING_RULE_TEXT: return field.type == &setting_type_tag<MorvathenV4::Setting<std::string>>;
    case SETTING_RULE_PATH: return field.type == &setting_type_tag<MorvathenV4::Setting<std::filesystem::path>>;
    case SETTING_RULE_OWN: return false;
  }
  return false;
}

// Every such row: the value reached through the member is the record's, and
// once the file is written it reads back into the same member.
TEST(UserSettingValues, EveryPlainRowsMemberAgreesWithTheFile) {
  const std::string_view kReadNeverWritten[] = {"video.turbo_loads"};  // UserSettings::turbo_loads
  int rows = 0;
  for (const SettingEntry &e : k_settings_table) {
    long long lo = 0, hi = 0;
    const SettingPlainRule rule = setting_plain_rule(e, lo, hi);
    if (e.source != SETTING_USER_TOML || !member_fits(rule, e.field)) continue;
    SCOPED_TRACE(e.key);
    UserSettingValue v = rule == SETTING_RULE_INT    ? number(hi)
                         : rule == SETTING_RULE_BOOL ? number(1)
                                                     : word("a \"quoted\" name/with spaces");
    UserSettings s;
    ASSERT_TRUE(MorvathenV4::user_setting_set(s, e, v));
    const UserSettingValue got = MorvathenV4::user_setting_get(s, e);
    EXPECT_TRUE(got.present);
    EXPECT_EQ(got.integer, v.integer);
    EXPECT_EQ(got.text, v.text);
    ++rows;
    if (std::find(std::begin(kReadNeverWritten), std::end(kReadNeverWritten), e.key) != std::end(kReadNeverWritten))
      continue;
    UserSettings again;
    ASSERT_TRUE(MorvathenV4::read_user_settings_text(MorvathenV4::format_user_settings(s), again));
    const UserSettingValue reread = MorvathenV4::user_setting_get(again, e);
    EXPECT_TRUE(reread.present) << MorvathenV4::format_user_settings(s);
    EXPECT_EQ(reread.integer, v.integer) << MorvathenV4::format_user_settings(s);
    EXPECT_EQ(reread.text, v.text) << MorvathenV4::format_user_settings(s);
  }
  EXPECT_GT(rows, 20);
}

TEST(UserSettingValues, TextThatDoesNotParseChangesNothing) {
  UserSettings s;
  EXPECT_FALSE(MorvathenV4::read_user_settings_text("[video\nscanlines = true\n", s));
  EXPECT_FALSE(s.scanlines.present);
}

}  // namespace
