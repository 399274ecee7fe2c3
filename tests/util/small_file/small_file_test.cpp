// The small-file reader every configuration and launcher file goes through:
// names that do not point at a regular file are refused without a read that
// could block or never end, sizes are capped, INI lines lose a BOM and CRs.
#include "util/small_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/config/temp_files.h"

namespace fs = std::filesystem;
using MorvathenV4::SmallFileRead;

namespace {

struct Hostile {
  const char *what;
  fs::path (*make)(const TempDir &);
  SmallFileRead expect;
  const char *says;  // a part of the refusal
};

TEST(SmallFile, NamesThatAreNoRegularFileAreRefusedWithoutBlocking) {
  alarm(30);  // a blocking open or an endless read fails the test instead of hanging it
  const Hostile cases[] = {
      {"a FIFO without a writer",
       [](const TempDir &d) {
         const fs::path p = d / "keybinds.ini";
         EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
         return p;
       },
       SmallFileRead::refused, "it is not a regular file"},
      {"a link to /dev/zero",
       [](const TempDir &d) {
         const fs::path p = d / "input.ini";
         fs::create_symlink("/dev/zero", p);
         return p;
       },
       SmallFileRead::refused, "it is not a regular file"},
      {"a directory",
       [](const TempDir &d) {
         const fs::path p = d / "config.ini";
         fs::create_directory(p);
         return p;
       },
       SmallFileRead::refused, "it is a directory"},
      {"one byte over 1 MiB",
       [](const TempDir &d) { return d.write("moderation.ini", std::string((1 << 20) + 1, 'a')); },
       SmallFileRead::refused, "it is 1048577 bytes; configuration files are limited to 1 MiB"},
      {"nothing under the name", [](const TempDir &d) { return d / "absent.ini"; }, SmallFileRead::missing,
       "No such file or directory"},
      {"a dangling link",
       [](const TempDir &d) {
         const fs::path p = d / "dangling.ini";
         fs::create_symlink(d / "nowhere", p);
         return p;
       },
       SmallFileRead::missing, "No such file or directory"},
  };
  for (const Hostile &c : cases) {
    TempDir dir;
    const fs::path path = c.make(dir);
    std::string text = "untouched", error;
    EXPECT_EQ(MorvathenV4::read_small_file(path, text, error), c.expect) << c.what;
    EXPECT_EQ(text, "untouched") << c.what;
    EXPECT_NE(error.find(path.string()), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    // A writer must keep what it could not read; nothing at all may be written.
    EXPECT_EQ(MorvathenV4::small_file_replaceable(path, "Test"), c.expect == SmallFileRead::missing) << c.what;
  }
  alarm(0);
}

TEST(SmallFile, ExactlyTheCapIsRead) {
  TempDir dir;
  const fs::path p = dir.write("big.ini", std::string(1 << 20, 'x'));
  std::string text, error;
  ASSERT_EQ(MorvathenV4::read_small_file(p, text, error), SmallFileRead::ok) << error;
  EXPECT_EQ(text.size(), 1u << 20);
  EXPECT_TRUE(MorvathenV4::small_file_replaceable(p, "Test"));
}

TEST(SmallFile, IniLinesDropTheByteOrderMarkAndCarriageReturns) {
  struct Case {
    const char *what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a BOM before the first section", "\xEF\xBB\xBF[KeyMap]\r\nTurbo = T\r\n", {"[KeyMap]", "Turbo = T"}},
      {"a BOM alone", "\xEF\xBB\xBF", {}},
      {"a BOM later is text",
       "a\n\xEF\xBB\xBF"
       "b\n",
       {"a",
        "\xEF\xBB\xBF"
        "b"}},
      {"no line feed at the end", "a\nb", {"a", "b"}},
      {"a CR not before a LF stays", "a\rb\n", {"a\rb"}},
      {"empty lines count", "\n\nc\n", {"", "", "c"}},
  };
  for (const Case &c : cases) EXPECT_EQ(MorvathenV4::ini_text_lines(c.text), c.lines) << c.what;
}

TEST(SmallFile, ReadIniLinesReportsARefusalOnceUnderItsTag) {
  TempDir dir;
  fs::create_directory(dir / "keybinds.ini");
  SmallFileRead status = SmallFileRead::ok;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(MorvathenV4::read_ini_lines(dir / "keybinds.ini", "Keybinds", &status).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Keybinds] cannot read " + (dir / "keybinds.ini").string() + ": it is a directory\n");
  EXPECT_EQ(status, SmallFileRead::refused);

  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(MorvathenV4::read_ini_lines(dir / "absent.ini", "Keybinds", &status).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // a missing file is no fault
  EXPECT_EQ(status, SmallFileRead::missing);
}

// A line a reader cannot use is named with its file and number; what is
// shown of it is at most 120 bytes, control bytes as '?'.
TEST(SmallFile, AnUnusableLineIsReportedShownPrintably) {
  ::testing::internal::CaptureStderr();
  MorvathenV4::report_ini_line("Keybinds", "/cfg/keybinds.ini", 7, "no '='", std::string("up\x1b[2J\x7f") + std::string(200, 'x'));
  MorvathenV4::report_ini_line(nullptr, "a.ini", 1, "unknown key", "k = v");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Keybinds] /cfg/keybinds.ini:7: no '=', line left as it is: up?[2J?" + std::string(113, 'x') +
                "\n[Config] a.ini:1: unknown key, line left as it is: k = v\n");
}

}  // namespace

namespace {

TEST(SmallFile, StreamsOpenOnlyRegularFiles) {
  alarm(30);
  TempDir dir;
  const fs::path fifo = dir / "boxart.tga", file = dir.write("pad.tga", "TGA");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(MorvathenV4::open_regular_stream(fifo), nullptr);
  EXPECT_EQ(MorvathenV4::open_regular_stream("/dev/zero"), nullptr);
  EXPECT_EQ(MorvathenV4::open_regular_stream(dir.path()), nullptr);
  std::FILE *f = MorvathenV4::open_regular_stream(file);
  ASSERT_NE(f, nullptr);
  char got[4] = {};
  EXPECT_EQ(std::fread(got, 1, 3, f), 3u);
  EXPECT_STREQ(got, "TGA");
  std::fclose(f);
  alarm(0);
}

}  // namespace
