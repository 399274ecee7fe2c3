// The record a failing C function leaves its reason in.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/psx_error.h"

TEST(PsxError, FormatsTheReason) {
  PsxError e{};
  psx_error_set(&e, "section %u (%s): length %llu over its size %zu", 7u, "GPU", 4096ull, size_t(2048));
  EXPECT_STREQ(e.text, "section 7 (GPU): length 4096 over its size 2048");
  psx_error_set(&e, "%s", "missing");
  EXPECT_STREQ(e.text, "missing") << "a later failure replaces the earlier reason";
}

TEST(PsxError, ALongReasonIsCutToTheBuffer) {
  const std::string path(3000, 'p');
  PsxError e{};
  psx_error_set(&e, "cannot open: %s", path.c_str());
  const std::string text = e.text;
  ASSERT_EQ(text.size(), size_t(PSX_ERROR_TEXT) - 1);
  EXPECT_EQ(text, ("cannot open: " + path).substr(0, PSX_ERROR_TEXT - 1));
}

// With no record nothing is formatted: the text argument lies on a page that
// cannot be read, so formatting it would fault.
TEST(PsxError, ACallerThatWantsNoTextPassesNull) {
  const long page = sysconf(_SC_PAGESIZE);
  void *guard = mmap(nullptr, size_t(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(guard, MAP_FAILED);
  const char *unreadable = static_cast<const char *>(guard);
  EXPECT_EXIT(
      {
        psx_error_set(nullptr, "refused: %s", unreadable);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The same call with a record does read it: the guard is what the case above relies on.
  EXPECT_DEATH(
      {
        PsxError e{};
        psx_error_set(&e, "refused: %s", unreadable);
        std::_Exit(0);
      },
      "");
  munmap(guard, size_t(page));
}
