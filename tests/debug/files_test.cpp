// The token and the one folder the server writes to.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "debug/debug_files.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

// Runs the debug token and path-resolving functions against a fresh temporary state folder. Setup
// points XDG_STATE_HOME at the test's own TempDir before anything else is called, so whatever is
// built under morvathen lands there. Teardown forgets the token while the variable still names
// that folder, and only then removes the variable for later tests. The path tests hand a request
// path to the resolver and compare either the full path or the exact reason text; one also looks
// at the disk to see which folders were made.
struct StateFolder : ::testing::Test {
  void SetUp() override { setenv("XDG_STATE_HOME", t.path().c_str(), 1); }
  void TearDown() override {
    debug_token_forget();
    unsetenv("XDG_STATE_HOME");
  }
  TempDir t;
};

TEST_F(StateFolder, TheTokenIsRandomOwnerOnlyAndChecked) {
  ASSERT_TRUE(debug_token_create(nullptr));
  const fs::path file = t / "morvathen" / "debug_token";
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask keeps the nine permission bits and drops the file type, so 0600 means the owner reads
  // and writes, and group and others get nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string token = debug_token_value();
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(read_file(file), token + "\n");
  EXPECT_EQ(debug_token_check(("{\"cmd\":\"frame\",\"token\":\"" + token + "\"}").c_str()), 0);
  // An absent or empty token gives -1, a token that is there but differs gives -2. The
  // 31-character prefix and the token with one more character both give -2, so the comparison has
  // to cover the length as well.
  EXPECT_EQ(debug_token_check("{\"cmd\":\"frame\"}"), -1);
  EXPECT_EQ(debug_token_check("{\"cmd\":\"frame\",\"token\":\"\"}"), -1);
  EXPECT_EQ(debug_token_check(("{\"token\":\"" + token.substr(0, 31) + "\"}").c_str()), -2);
  EXPECT_EQ(debug_token_check(("{\"token\":\"" + token + "0\"}").c_str()), -2);
  ASSERT_TRUE(debug_token_create(nullptr));
  EXPECT_NE(debug_token_value(), token);  // a new run, a new token
  // Forgetting has to delete the file too, or the token of a finished run would stay on disk.
  debug_token_forget();
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(StateFolder, FilesStayInTheDebugFolder) {
  const fs::path dir = t / "morvathen" / "debug";
  EXPECT_EQ(debug_files_dir(), dir.string());
  // The row sub/../../shot.png goes one folder down and two up, so it ends beside the debug folder
  // although it does not begin with dots.
  const struct {
    const char *path;
    const char *reason;  // nullptr: accepted
  } rows[] = {
      {"shot.png", nullptr},
      {"sub/shot.png", nullptr},
      {"/tmp/shot.png", "path must be relative to the debug folder"},
      {"../shot.png", "path leaves the debug folder"},
      {"sub/../../shot.png", "path leaves the debug folder"},
      {"sub/", "path names no file"},
  };
  for (const auto &r : rows) {
    std::string full;
    const char *reason = nullptr;
    const bool ok = debug_files_resolve(r.path, "fallback.png", &full, &reason);
    EXPECT_EQ(ok, r.reason == nullptr) << r.path;
    if (r.reason) {
      EXPECT_STREQ(reason, r.reason) << r.path;
    } else {
      // canonical throws when the folder does not exist. The test never creates it, so the calls
      // above must have.
      EXPECT_EQ(full, (fs::canonical(dir) / r.path).string());
    }
  }
  std::string full;
  // An empty path selects the fallback name, and the reason pointer may be null.
  EXPECT_TRUE(debug_files_resolve("", "fallback.png", &full, nullptr));
  EXPECT_EQ(fs::path(full).filename(), "fallback.png");
}

TEST_F(StateFolder, ALinkOutOfTheFolderIsRefused) {
  const fs::path dir = t / "morvathen" / "debug";
  fs::create_directories(dir);
  fs::create_directories(t / "outside");
  fs::create_directory_symlink(t / "outside", dir / "away");
  // victim is never created, so this link dangles. It must be refused for being a link, whether or
  // not its target exists.
  fs::create_symlink(t / "outside" / "victim", dir / "link.png");
  const char *reason = nullptr;
  std::string full;
  EXPECT_FALSE(debug_files_resolve("away/shot.png", nullptr, &full, &reason));
  EXPECT_STREQ(reason, "path leaves the debug folder");
  EXPECT_FALSE(debug_files_resolve("link.png", nullptr, &full, &reason));
  EXPECT_STREQ(reason, "path names a link");
}

TEST_F(StateFolder, ARefusedPathCreatesNothingAnywhere) {
  const fs::path dir = t / "morvathen" / "debug";
  fs::create_directories(dir / "inner");
  fs::create_directories(t / "outside");
  fs::create_directory_symlink(t / "outside", dir / "dirlink");
  fs::create_directory_symlink(dir / "inner", dir / "innerlink");
  t.write("morvathen/debug/plain", "x");
  // 600 + 1 + 600 + 6 = 1207 bytes, past the 1023 allowed. Both long names also pass 255 bytes, so
  // the expected reason shows that the whole length is judged before the single names.
  const std::string long_path = std::string(600, 'a') + "/" + std::string(600, 'b') + "/x.png";
  const struct {
    std::string path;
    const char *reason;
  } rows[] = {
      {"dirlink/newsub/deeper/x.png", "path leaves the debug folder"},
      {"dirlink/x.png", "path leaves the debug folder"},
      {"plain/newsub/x.png", "path names a file as a folder"},
      {long_path, "path too long (at most 1023 bytes)"},
      {"new/" + std::string(256, 'n') + "/x.png", "path has a name longer than 255 bytes"},
  };
  for (const auto &r : rows) {
    const char *reason = nullptr;
    std::string full;
    EXPECT_FALSE(debug_files_resolve(r.path.c_str(), nullptr, &full, &reason)) << r.path.substr(0, 60);
    EXPECT_STREQ(reason, r.reason) << r.path.substr(0, 60);
  }
  EXPECT_TRUE(fs::is_empty(t / "outside"));
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  // The last row's first folder, new, is missing here as well: the bad name behind it must be
  // found before the first folder is made.
  EXPECT_EQ(names, (std::set<std::string>{"dirlink", "inner", "innerlink", "plain"}));  // nothing new
  // A link that stays inside is followed; the folders it lacks are made there.
  std::string full;
  ASSERT_TRUE(debug_files_resolve("innerlink/made/x.png", nullptr, &full, nullptr));
  // The result names the real folder inner, not the link it was reached through.
  EXPECT_EQ(full, (fs::canonical(dir / "inner") / "made" / "x.png").string());
  EXPECT_TRUE(fs::is_directory(dir / "inner" / "made"));
}

TEST_F(StateFolder, APathKeyTooLongIsRefusedNotCut) {
  // 1104 bytes. Cut to fit a buffer, the name would point at a different file, so it has to be
  // refused; a missing key, in contrast, takes the fallback.
  const std::string name = std::string(1100, 'p') + ".png";
  const std::string line = "{\"cmd\":\"screenshot\",\"path\":\"" + name + "\"}";
  const char *reason = nullptr;
  std::string full;
  EXPECT_FALSE(debug_files_resolve_key(line.c_str(), "path", "fallback.png", &full, &reason));
  EXPECT_STREQ(reason, "path too long (at most 1023 bytes)");
  EXPECT_TRUE(debug_files_resolve_key("{\"cmd\":\"screenshot\"}", "path", "fallback.png", &full, &reason));
  EXPECT_EQ(fs::path(full).filename(), "fallback.png");
}

}  // namespace
