// The one exception type of the C++ classes: its text is formatted at the
// throw (a text without arguments is kept as written, braces and all), and
// the boundaries that catch std::exception report it.
#include "util/error.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

#include "util/toml_read.h"

namespace {

using MorvathenV4::Error;

struct Thrown {
  const char *what;
  std::function<void()> raise;
  const char *text;
};

TEST(Error, TheTextIsFormattedAtTheThrowAndReadAtTheCatch) {
  const std::string path = "memcards/card1.mcd";
  const Thrown cases[] = {
      {"arguments", [] { throw Error("{} is {} bytes, not {}", "card.mcd", 131000, 131072); },
       "card.mcd is 131000 bytes, not 131072"},
      {"hex widths", [] { throw Error("0x{:08X} is not {}-byte aligned", 0x80010002u, 4); },
       "0x80010002 is not 4-byte aligned"},
      {"a text without arguments keeps its braces", [] { throw Error("key \"{x}\" must be a table"); },
       "key \"{x}\" must be a table"},
      {"a built string", [&] { throw Error(path + ": cannot be read {}"); }, "memcards/card1.mcd: cannot be read {}"},
      {"a TOML key error", [] { throw MorvathenV4::toml_read::key_error("missing key \"game\""); },
       "missing key \"game\""},
  };
  for (const Thrown &c : cases) {
    SCOPED_TRACE(c.what);
    std::string caught;
    try {
      c.raise();
    } catch (const std::exception &e) {  // the boundary's catch
      caught = e.what();
    }
    EXPECT_EQ(caught, c.text);
  }
}

TEST(Error, TheReadersKindsAreErrors) {
  // A caller may tell a configuration error from any other exception.
  EXPECT_THROW(throw MorvathenV4::toml_read::key_error("k"), Error);
  EXPECT_THROW(throw MorvathenV4::toml_read::nesting_error("n"), Error);
  EXPECT_THROW(throw MorvathenV4::toml_read::strict_syntax_error("s"), Error);
  EXPECT_THROW(MorvathenV4::toml_read::fail("f"), Error);
}

}  // namespace
