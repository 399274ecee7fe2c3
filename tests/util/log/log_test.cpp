// The one log function: every level writes the caller's bytes to stderr as
// given, with nothing added, and in order with direct writes to the stream.
#include "util/psx_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <string>

namespace {

void log_through_list(PsxLogLevel level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void log_through_list(PsxLogLevel level, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  psx_log_v(level, fmt, ap);
  va_end(ap);
}

struct Line {
  PsxLogLevel level;
  bool through_list;
};

TEST(PsxLog, EveryLevelWritesTheFormattedTextAsGiven) {
  const Line lines[] = {
      {PSX_LOG_ERROR, false}, {PSX_LOG_WARN, false}, {PSX_LOG_INFO, false}, {PSX_LOG_DEBUG, false},
      {PSX_LOG_ERROR, true},  {PSX_LOG_WARN, true},  {PSX_LOG_INFO, true},  {PSX_LOG_DEBUG, true},
  };
  for (const Line &l : lines) {
    SCOPED_TRACE(testing::Message() << "level " << l.level << (l.through_list ? " through a va_list" : ""));
    testing::internal::CaptureStderr();
    if (l.through_list)
      log_through_list(l.level, "morvathen: slot %d: %s at 0x%08X (100%%)\n", 2, "card.mcd", 0x1F801040u);
    else
      psx_log(l.level, "morvathen: slot %d: %s at 0x%08X (100%%)\n", 2, "card.mcd", 0x1F801040u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "morvathen: slot 2: card.mcd at 0x1F801040 (100%)\n");
  }
}

TEST(PsxLog, NothingIsAddedOrCutAndPartsJoinIntoOneLine) {
  testing::internal::CaptureStderr();
  psx_log(PSX_LOG_INFO, "rb ");
  psx_log(PSX_LOG_DEBUG, "%s", "");
  psx_log(PSX_LOG_WARN, "tick=%u \xE2\x80\x94 held", 7u);
  psx_log(PSX_LOG_INFO, "\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "rb tick=7 \xE2\x80\x94 held\n");

  // Longer than any line buffer a formatter might keep: written whole.
  const std::string path(9000, 'p');
  testing::internal::CaptureStderr();
  psx_log(PSX_LOG_ERROR, "cannot open %s\n", path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot open " + path + "\n");
}

TEST(PsxLog, LinesKeepTheirOrderWithDirectWritesToTheStream) {
  // A crash path writes with write(2); a held-back log line would land after it.
  testing::internal::CaptureStderr();
  psx_log(PSX_LOG_INFO, "first\n");
  ASSERT_EQ(write(STDERR_FILENO, "second\n", 7), 7);
  psx_log(PSX_LOG_ERROR, "third\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "first\nsecond\nthird\n");
}

}  // namespace
