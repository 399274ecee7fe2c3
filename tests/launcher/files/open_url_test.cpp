// Web pages opened through a stand-in xdg-open on a private
// search path that records its argument vector: only http and https pages
// are opened, as the one argument (the xdg-open of Debian refuses "--"); every
// other scheme and option-like text is refused without starting anything.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "launcher/launcher_url.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

class OpenUrl : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *path = std::getenv("PATH");
    old_path = path ? path : "";
    fs::create_directories(t / "bin");
    setenv("PATH", ((t / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    /* One argument a line, written whole and then renamed into place. */
    const fs::path p = t / "bin" / "xdg-open";
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (t / "argv.tmp").string()
                     << "'\nmv '" << (t / "argv.tmp").string() << "' '" << record().string() << "'\n";
    chmod(p.c_str(), 0755);
  }
  void TearDown() override { setenv("PATH", old_path.c_str(), 1); }

  fs::path record() const { return t / "argv.txt"; }

  /* The stand-in's argument lines once it has run (it is started detached). */
  std::string recorded() const {
    for (int i = 0; i < 3000 && !fs::exists(record()); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempDir t;
  std::string old_path;
};

TEST_F(OpenUrl, HttpAndHttpsPagesAreTheOneArgument) {
  for (const char *url : {"https://example.org/tools?x=1&y=2", "http://example.org/", "HTTPS://Example.org/a"}) {
    fs::remove(record());
    EXPECT_EQ(launcher_open_url(url), 1) << url;
    EXPECT_EQ(recorded(), std::string(url) + "\n") << url;
  }
}

TEST_F(OpenUrl, OtherTextIsRefusedAndNothingStarts) {
  for (const char *url :
       {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "mailto:a@example.org", "-version", "--help",
        "https://", "http:///etc/passwd", "https://a b", "https://a\nb", "httpsx://example.org", "", "/home/user"}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(launcher_open_url(url), 0) << url;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("[launcher] refusing to open ") + url + ": only http and https addresses are opened\n");
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(launcher_open_url(nullptr), 0);
  testing::internal::GetCapturedStderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(record()));
}

TEST_F(OpenUrl, WithoutXdgOpenNothingIsStarted) {
  fs::remove(t / "bin" / "xdg-open");
  setenv("PATH", (t / "bin").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(launcher_open_url("https://example.org/"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[launcher] xdg-open is not installed; open https://example.org/ by hand\n");
}

}  // namespace
