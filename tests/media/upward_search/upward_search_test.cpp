// Files of an install found from the executable's directory upward.
#include "media/upward_search.h"

#include <gtest/gtest.h>

#include "tests/config/temp_files.h"

TEST(UpwardSearch, FindUpward) {
  TempDir t;
  t.write("a/tools/prepare_disc.py", "");
  t.write("a/b/c/file.txt", "");
  // The result is the directory under which the relative path exists, not the path of the file
  // found.
  EXPECT_EQ(find_upward(t / "a/b/c", "tools/prepare_disc.py"), t / "a");
  EXPECT_EQ(find_upward(t / "a/b/c/file.txt", "tools/prepare_disc.py"), t / "a");  // starts in the file's directory
  // a/b/c is tried first, but holds no c/file.txt; its parent does.
  EXPECT_EQ(find_upward(t / "a/b/c", "c/file.txt"), t / "a/b");
  EXPECT_EQ(find_upward(t / "a/b/c", "no/such/thing-xyz"), std::filesystem::path());
  // A relative start is resolved against the working directory, and the thing looked for may be a
  // directory.
  in_dir(t / "a/b", [&] { EXPECT_EQ(find_upward("c", "tools"), t / "a"); });
}

TEST(UpwardSearch, ExistingRuntimePath) {
  TempDir t;
  t.write("a/game.cue", "");
  t.write("a/b/install/beside.toml", "");
  const std::filesystem::path exe = t / "a/b/install";
  in_dir(t.path(), [&] {
    EXPECT_EQ(resolve_existing_runtime_path("a/game.cue", exe), t / "a/game.cue");  // as given, made absolute
    EXPECT_EQ(resolve_existing_runtime_path("beside.toml", exe), exe / "beside.toml");
    EXPECT_EQ(resolve_existing_runtime_path("game.cue", exe), t / "a/game.cue");  // two levels up
    // Without an executable directory there is no upward search, so only the working directory is
    // tried, and game.cue is not there.
    EXPECT_EQ(resolve_existing_runtime_path("game.cue", {}), std::filesystem::path());
  });
  // An absolute path that does not exist gives an empty path.
  EXPECT_EQ(resolve_existing_runtime_path((t / "a/none.cue").string(), exe), std::filesystem::path());
  EXPECT_EQ(resolve_existing_runtime_path("", exe), std::filesystem::path());
}
