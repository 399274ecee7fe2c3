// A pick run through stand-in dialog programs on a private search path: the
// answer read from the child's output, cancel and failure, the fallback from
// zenity to kdialog, the environment the child sees, and a dialog still open
// while the caller keeps polling.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/launcher_files.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

// Puts a temporary bin directory first on PATH, so that scripts written there as zenity or kdialog
// are found before installed programs. GoogleTest builds a new fixture for each test, so no script
// carries over to the next one.
class PickerSpawn : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *path = std::getenv("PATH");
    // Copied before the setenv below, which may invalidate the pointer from getenv; the null check
    // is needed because a string cannot be built from null.
    old_path = path ? path : "";
    fs::create_directories(t / "bin");
    // The system directories stay on the path because the scripts call tools such as env, sleep
    // and touch.
    setenv("PATH", ((t / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    // With both desktop variables unset zenity is tried first, the order most tests here rely on.
    unsetenv("XDG_SESSION_DESKTOP");
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  void TearDown() override { setenv("PATH", old_path.c_str(), 1); }

  // Writes an executable shell script, replacing an earlier one of the same name. The temporary
  // stream closes at the end of its statement, before the script can be run; Linux refuses to
  // execute a file that is still open for writing.
  void program(const char *name, const std::string &body) {
    const fs::path p = t / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\n" << body;
    chmod(p.c_str(), 0755);
  }

  /* A pick run to its end; its answer, the path and what went to stderr. */
  int pick(int kind, std::vector<const char *> patterns, std::string *path, std::string *err = nullptr) {
    LauncherPickSession s;
    char out[512];
    // The capture spans both begin and poll, so a message from either is caught. It has to be
    // ended before the next pick, as GoogleTest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    int r = launcher_pick_begin(&s, kind, "T", patterns.empty() ? nullptr : patterns.data(), (int)patterns.size(),
                                nullptr);
    // A timeout of -1 waits for the final result; a begin that did not start a dialog already
    // holds it. The buffer is read only after a choice.
    if (r == LAUNCHER_PICK_RUNNING) r = launcher_pick_poll(&s, out, sizeof out, -1);
    const std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    *path = r == LAUNCHER_PICK_CHOSEN ? out : "";
    return r;
  }

  TempDir t;
  std::string old_path;
};

// A carriage return before the line end is removed, further lines are ignored and the final
// newline may be missing. Exit status 1 means cancelled, not failed.
TEST_F(PickerSpawn, TheFirstLineOfTheAnswerIsThePath) {
  struct Case {
    // The doubled backslashes reach the script as \n and \r for its printf to expand, while a
    // single \n ends the script line.
    const char *body;
    int want;
    const char *path;
  } cases[] = {
      {"printf '/d/a game.cue\\n'\n", LAUNCHER_PICK_CHOSEN, "/d/a game.cue"},
      {"printf '/d/one.cue\\r\\n/d/two.cue\\n'\n", LAUNCHER_PICK_CHOSEN, "/d/one.cue"},
      {"printf '/d/nolf.cue'\n", LAUNCHER_PICK_CHOSEN, "/d/nolf.cue"},
      {"exit 1\n", LAUNCHER_PICK_CANCELLED, ""},
  };
  for (const Case &c : cases) {
    program("zenity", c.body);
    std::string path;
    EXPECT_EQ(pick(LAUNCHER_PICK_OPEN, {}, &path), c.want) << c.body;
    EXPECT_EQ(path, c.path) << c.body;
  }
}

TEST_F(PickerSpawn, FailuresAreReportedAndFallBack) {
  std::string path, err;
  // Success without a path is a failure, not a cancel.
  program("zenity", "exit 0\n");
  EXPECT_EQ(pick(LAUNCHER_PICK_OPEN, {}, &path, &err), LAUNCHER_PICK_FAILED);
  EXPECT_EQ(err, "[launcher] file picker: zenity exited 0 without printing a path; falling back to the built-in browser\n");
  // The blank second line must not displace the useful text in the message.
  program("zenity", "echo 'cannot open display' >&2\necho '  ' >&2\nexit 5\n");
  EXPECT_EQ(pick(LAUNCHER_PICK_OPEN, {}, &path, &err), LAUNCHER_PICK_FAILED);
  EXPECT_EQ(err,
            "[launcher] file picker: zenity exited 5; falling back to the built-in browser \xe2\x80\x94 cannot open "
            "display\n");
  program("zenity", "kill -9 $$\n");
  EXPECT_EQ(pick(LAUNCHER_PICK_OPEN, {}, &path, &err), LAUNCHER_PICK_FAILED);
  EXPECT_NE(err.find("zenity was killed by signal 9;"), std::string::npos) << err;
  // A failed zenity hands over to kdialog, whose answer is final.
  program("kdialog", "echo \"$1 $3\"\n");
  EXPECT_EQ(pick(LAUNCHER_PICK_FOLDER, {}, &path, &err), LAUNCHER_PICK_CHOSEN);
  EXPECT_EQ(path, "--getexistingdirectory --title");
  // A cancelled zenity is final: kdialog does not run.
  program("zenity", "exit 1\n");
  // The marker file would betray a run of kdialog even if its answer were discarded.
  program("kdialog", "touch " + (t / "kdialog-ran").string() + "\necho /x\n");
  EXPECT_EQ(pick(LAUNCHER_PICK_OPEN, {}, &path), LAUNCHER_PICK_CANCELLED);
  EXPECT_FALSE(fs::exists(t / "kdialog-ran"));
  // On a KDE desktop kdialog comes first.
  setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  // zenity still exits 1, so a chosen "/x" can only come from kdialog. The next SetUp clears the
  // desktop variable.
  EXPECT_EQ(pick(LAUNCHER_PICK_OPEN, {}, &path), LAUNCHER_PICK_CHOSEN);
  EXPECT_EQ(path, "/x");
}

TEST_F(PickerSpawn, NoProgramMeansNoDialog) {
  // Without the system directories, an installed zenity or kdialog cannot be found.
  setenv("PATH", (t / "bin").c_str(), 1);
  EXPECT_EQ(launcher_native_file_picker_available(), 0);
  std::string path;
  EXPECT_EQ(pick(LAUNCHER_PICK_OPEN, {}, &path), LAUNCHER_PICK_FAILED);
  // Being available depends on the program being present, not on what it returns: this one would
  // only cancel.
  program("kdialog", "exit 1\n");
  EXPECT_EQ(launcher_native_file_picker_available(), 1);
}

TEST_F(PickerSpawn, AFileOfTheWrongTypeCountsAsNoChoice) {
  program("zenity", "echo /d/track01.bin\n");
  std::string path;
  // Only the name matters here, as the test never creates the file.
  EXPECT_EQ(pick(LAUNCHER_PICK_OPEN, {"*.cue"}, &path), LAUNCHER_PICK_WRONG_TYPE);
  EXPECT_EQ(path, "");
  // Saving applies no type check.
  EXPECT_EQ(pick(LAUNCHER_PICK_SAVE, {"*.cue"}, &path), LAUNCHER_PICK_CHOSEN);
}

TEST_F(PickerSpawn, TheChildSeesTheHostEnvironment) {
  program("zenity", "env > " + (t / "env.txt").string() + "\necho /x\n");
  setenv("LD_PRELOAD", "", 1);
  setenv("APPIMAGE", "/pkg/app", 1);
  setenv("PELMORA_HOST_LD_LIBRARY_PATH", "/host/lib", 1);
  std::string path;
  EXPECT_EQ(pick(LAUNCHER_PICK_OPEN, {}, &path), LAUNCHER_PICK_CHOSEN);
  unsetenv("LD_PRELOAD");
  unsetenv("APPIMAGE");
  unsetenv("PELMORA_HOST_LD_LIBRARY_PATH");
  std::ifstream in(t / "env.txt");
  const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(env.find("LD_PRELOAD="), std::string::npos);
  EXPECT_EQ(env.find("APPIMAGE="), std::string::npos);
  EXPECT_EQ(env.find("PELMORA_HOST_LD_LIBRARY_PATH="), std::string::npos);
  // The leading newline ties the match to a whole line; without it the tail of
  // PELMORA_HOST_LD_LIBRARY_PATH=/host/lib would match too.
  EXPECT_NE(env.find("\nLD_LIBRARY_PATH=/host/lib\n"), std::string::npos) << env;
}

TEST_F(PickerSpawn, AnOpenDialogIsPolledWithoutWaiting) {
  const fs::path release = t / "release";
  // The script cannot answer until the release file exists, so the five polls with timeout 0 must
  // all find it running, however slow the machine is.
  program("zenity", "while [ ! -e " + release.string() + " ]; do sleep 0.02; done\necho /d/late.cue\n");
  LauncherPickSession s;
  char out[512];
  ASSERT_EQ(launcher_pick_begin(&s, LAUNCHER_PICK_OPEN, nullptr, nullptr, 0, nullptr), LAUNCHER_PICK_RUNNING);
  for (int i = 0; i < 5; i++) EXPECT_EQ(launcher_pick_poll(&s, out, sizeof out, 0), LAUNCHER_PICK_RUNNING);
  std::ofstream(release) << "";
  EXPECT_EQ(launcher_pick_poll(&s, out, sizeof out, -1), LAUNCHER_PICK_CHOSEN);
  EXPECT_STREQ(out, "/d/late.cue");
}

TEST_F(PickerSpawn, AnAbortedDialogIsEnded) {
  // exec turns the shell itself into sleep under the same process id, so ending that one process
  // leaves no sleep behind.
  program("zenity", "echo $$ > " + (t / "pid").string() + "\nexec sleep 60\n");
  LauncherPickSession s;
  ASSERT_EQ(launcher_pick_begin(&s, LAUNCHER_PICK_OPEN, nullptr, nullptr, 0, nullptr), LAUNCHER_PICK_RUNNING);
  // Taken before the abort, which ends the session.
  const pid_t pid = s.pid;
  launcher_pick_abort(&s);
  EXPECT_EQ(s.active, 0);
  // Signal 0 only asks whether the process exists. A terminated child that was not yet waited for
  // still exists, so an error here shows it was reaped as well.
  EXPECT_NE(kill(pid, 0), 0);  // terminated and reaped
}

}  // namespace
