// A display test whose display or device is missing has tested nothing: it
// fails. MORV_DISPLAY_TESTS_OPTIONAL (set, any value) skips it instead, for a
// local run without an X server.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// `problem`: null when the display is there, else why it is not.
#define MORV_NEEDS_DISPLAY(problem)                                              \
  do {                                                                           \
    if (const char *morv_why_ = (problem)) {                                     \
      if (std::getenv("MORV_DISPLAY_TESTS_OPTIONAL")) GTEST_SKIP() << morv_why_; \
      FAIL() << morv_why_;                                                       \
    }                                                                            \
  } while (0)
