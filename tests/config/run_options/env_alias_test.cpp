// A renamed variable's old name: read only when the new one is unset or
// empty, and reported as deprecated whenever it is set and not empty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/env_variables.h"

namespace {

constexpr const char *kNew = "MORV_TEST_ALIAS_NEW";
constexpr const char *kOld = "MORV_TEST_ALIAS_OLD";
// Compared with the whole of the captured stderr, so the newline counts and a second warning would
// fail.
constexpr const char *kWarning = "morvathen: warning: MORV_TEST_ALIAS_OLD is deprecated; use MORV_TEST_ALIAS_NEW\n";

// A null value removes the variable and "" sets it empty; the cases depend on that difference.
void set_or_unset(const char *name, const char *value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

struct Record {
  // -1 shows that no setter ran.
  int value = -1;
};

TEST(EnvAlias, TheNewNameWinsAndASetOldNameIsReportedAsDeprecated) {
  // When neither name has text, the new one's state is what comes back: "" if it is set but empty,
  // nullptr if it is unset, even when the old one is "".
  const struct {
    const char *new_value, *old_value;
    const char *read;  // nullptr: neither is read
    bool warns;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},
      {"3", nullptr, "3", false},
      {nullptr, "5", "5", true},
      {"3", "5", "3", true},
      {"", "5", "5", true},
      {"", nullptr, "", false},
      {nullptr, "", nullptr, false},
      {"", "", "", false},
  };
  for (const auto &c : cases) {
    set_or_unset(kNew, c.new_value);
    set_or_unset(kOld, c.old_value);
    // Captures around the single call, so each case sees only its own warning.
    testing::internal::CaptureStderr();
    const char *read = env_text::env_value(kNew, kOld);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string label = std::string("new ") + (c.new_value ? c.new_value : "(unset)") + ", old " +
                              (c.old_value ? c.old_value : "(unset)");
    if (c.read)
      EXPECT_STREQ(read, c.read) << label;
    else
      EXPECT_EQ(read, nullptr) << label;
    EXPECT_EQ(err, c.warns ? kWarning : "") << label;
  }
  unsetenv(kNew);
  unsetenv(kOld);
}

TEST(EnvAlias, ATableRowReadsItsOldNameOnceAndAVariableWithoutOneIgnoresIt) {
  const env_text::EnvVariable<Record> aliased[] = {
      {kNew, [](Record &r, const char *v) { r.value = std::atoi(v); }, kOld},
  };
  // Without the third member the row has no old name, so the 7 set below must not reach it.
  const env_text::EnvVariable<Record> plain[] = {
      {kNew, [](Record &r, const char *v) { r.value = std::atoi(v); }},
  };
  unsetenv(kNew);
  setenv(kOld, "7", 1);
  Record a, p;
  testing::internal::CaptureStderr();
  env_text::apply_variables(aliased, a);
  env_text::apply_variables(plain, p);
  // Both tables ran under one capture, so exactly one warning means that the plain row gave none.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kWarning);
  EXPECT_EQ(a.value, 7);
  EXPECT_EQ(p.value, -1);
  unsetenv(kOld);
}

}  // namespace
