/*
 * Checks how vosk_open_url picks and starts a browser opener, using shell scripts in place of the
 * real programs. Each test builds an Openers object, which makes a temporary folder the whole
 * PATH, adds scripts with chosen exit codes, and calls open_logged to get the result and the
 * stderr text. The scripts append their own path and arguments to one log, so its content shows
 * which openers ran, in what order and with what arguments. PATH and the environment belong to the
 * whole process, so Openers must outlive the calls and restores them at its end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "net/vosk_browser.h"
#include "tests/config/temp_files.h"

namespace {

// Fake opener programs in a folder that becomes the whole PATH; each records
// its arguments (and, when asked, its environment) and exits as told.
class Openers {
 public:
  Openers() {
    const char *path = getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", dir_.path().c_str(), 1);
  }
  // Also clears the variables that single tests set, so a failed test cannot pass them on to the
  // next.
  ~Openers() {
    setenv("PATH", old_path_.c_str(), 1);
    for (const char *v : {"APPIMAGE", "APPDIR", "PELMORA_HOST_LD_LIBRARY_PATH", "LD_PRELOAD", "WSL_INTEROP",
                          "GTK_PATH"})
      unsetenv(v);
  }
  // The extra lines run before the call is logged. They must name programs by full path, since
  // PATH holds only the fake openers; printf is built into the shell. The log gets $0 and then
  // each argument on its own line, so a split argument would show.
  void add(const std::string &name, int exit_code, const std::string &extra = "") {
    const std::string script = "#!/bin/sh\n" + extra + "printf '%s\\n' \"$0\" \"$@\" >> '" + log().string() +
                               "'\nexit " + std::to_string(exit_code) + "\n";
    const std::filesystem::path p = dir_.write(name, script);
    // Without the execute bit the script could not be started as a program.
    chmod(p.c_str(), 0755);
  }
  std::filesystem::path log() const { return dir_ / "calls.log"; }
  std::string calls() const { return read_file(log()); }
  std::string dir() const { return dir_.path().string(); }

 private:
  TempDir dir_;
  std::string old_path_;
};

int open_logged(const char *url, std::string *err) {
  testing::internal::CaptureStderr();
  const int r = vosk_open_url(url);
  *err = testing::internal::GetCapturedStderr();
  return r;
}

TEST(VoskBrowser, OnlyHttpAddressesAreOpened) {
  Openers o;
  o.add("xdg-open", 0);
  std::string err;
  for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "HTTP://x", ""}) {
    EXPECT_EQ(open_logged(url, &err), 0) << url;
    EXPECT_EQ(err, "vosk_account: refusing to open a non-http(s) URL\n");
  }
  EXPECT_EQ(open_logged(nullptr, &err), 0);
  EXPECT_EQ(o.calls(), "");
}

TEST(VoskBrowser, XdgOpenGetsTheAddressAsOneArgument) {
  Openers o;
  o.add("xdg-open", 0);
  o.add("gio", 0);
  std::string err;
  // Space, semicolon, $( ) and quotes would be split or run by a shell. Coming out unchanged on a
  // single log line shows that none takes part.
  const char *url = "https://example.org/verify?code=a b;$(touch x)&c='d'";
  EXPECT_EQ(open_logged(url, &err), 1) << err;
  // gio is there too but missing from the log: the first opener that succeeds ends the search.
  EXPECT_EQ(o.calls(), o.dir() + "/xdg-open\n" + url + "\n");
  EXPECT_EQ(err, "");
}

TEST(VoskBrowser, GioAloneRunsGioOpen) {
  Openers o;
  o.add("gio", 0);
  std::string err;
  EXPECT_EQ(open_logged("http://127.0.0.1:8765/device", &err), 1) << err;
  // gio needs its subcommand "open" before the address; the other openers take the address alone.
  EXPECT_EQ(o.calls(), o.dir() + "/gio\nopen\nhttp://127.0.0.1:8765/device\n");
}

TEST(VoskBrowser, AFailingOpenerPassesToTheNext) {
  Openers o;
  o.add("xdg-open", 1);
  o.add("sensible-browser", 0);
  std::string err;
  EXPECT_EQ(open_logged("https://example.org/", &err), 1);
  EXPECT_EQ(err, "vosk_account: xdg-open failed; trying another browser opener\n");
  EXPECT_EQ(o.calls(), o.dir() + "/xdg-open\nhttps://example.org/\n" + o.dir() + "/sensible-browser\nhttps://example.org/\n");
}

TEST(VoskBrowser, NoOpenerNamesTheAddress) {
  Openers o;
  // Exit code 3 counts as a failure like 1. With no opener left, the address is printed so the
  // user can open it by hand.
  o.add("wslview", 3);
  std::string err;
  EXPECT_EQ(open_logged("https://example.org/x", &err), 0);
  EXPECT_EQ(err,
            "vosk_account: wslview failed; trying another browser opener\n"
            "vosk_account: could not launch a browser; visit:\n  https://example.org/x\n");
  setenv("PATH", "", 1);
  EXPECT_EQ(open_logged("https://example.org/x", &err), 0);
  EXPECT_EQ(err, "vosk_account: could not launch a browser; visit:\n  https://example.org/x\n");
}

TEST(VoskBrowser, WslTriesWslviewFirst) {
  Openers o;
  o.add("wslview", 1);
  o.add("xdg-open", 0);
  // This variable marks a WSL session and moves wslview ahead of xdg-open, though xdg-open is
  // there and would work.
  setenv("WSL_INTEROP", "/run/WSL/1_interop", 1);
  std::string err;
  EXPECT_EQ(open_logged("https://example.org/", &err), 1);
  EXPECT_EQ(err, "vosk_account: wslview failed; trying another browser opener\n");
  EXPECT_EQ(o.calls(), o.dir() + "/wslview\nhttps://example.org/\n" + o.dir() + "/xdg-open\nhttps://example.org/\n");
}

// An opener still running after the answer wait counts as started; the call
// returns without waiting for it.
TEST(VoskBrowser, AnOpenerStillRunningCountsAsStarted) {
  Openers o;
  // The script would fail with 1, but only after 4 seconds. A result of 1 in less time shows that
  // the call did not wait for that exit code.
  o.add("xdg-open", 1, "/bin/sleep 4\n");
  std::string err;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(open_logged("https://example.org/", &err), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
  EXPECT_EQ(err, "");
}

TEST(VoskBrowser, AppImageVariablesStayOutOfTheOpener) {
  Openers o;
  o.add("xdg-open", 0, "/usr/bin/env > '" + (o.log().parent_path() / "env.txt").string() + "'\n");
  setenv("APPIMAGE", "/tmp/Game.AppImage", 1);
  setenv("GTK_PATH", "/tmp/.mount/gtk", 1);
  setenv("LD_PRELOAD", "", 1);
  setenv("PELMORA_HOST_LD_LIBRARY_PATH", "/host/lib", 1);
  std::string err;
  ASSERT_EQ(open_logged("https://example.org/", &err), 1) << err;
  const std::string env = read_file(o.log().parent_path() / "env.txt");
  // The newline in front ties each name to the start of a line, so a longer name with the same
  // ending does not match.
  for (const char *gone : {"APPIMAGE=", "GTK_PATH=", "LD_PRELOAD=", "PELMORA_HOST_LD_LIBRARY_PATH="})
    EXPECT_EQ(env.find(std::string("\n") + gone), std::string::npos) << gone << "\n" << env;
  // The host's library path comes back under its usual name, so the opener loads the host's
  // libraries and not those of the AppImage.
  EXPECT_NE(env.find("LD_LIBRARY_PATH=/host/lib\n"), std::string::npos) << env;
  EXPECT_NE(env.find("PATH=" + o.dir()), std::string::npos);
}

}  // namespace
