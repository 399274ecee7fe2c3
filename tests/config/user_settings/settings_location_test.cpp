// Where settings.toml is kept, as a user without privileges (permissions
// bind): beside a writable program, else in the state folder, seeded once
// from the program's copy; neither writable is said.
#include "config/settings_location.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/config/temp_files.h"
#include "tests/unprivileged.h"

using namespace MorvathenV4;

namespace {

std::string read_file(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SettingsLocation, AWritableProgramFolderKeepsItsOwn) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    setenv("XDG_STATE_HOME", (t / "state").c_str(), 1);
    t.write("bin/settings.toml", "[video]\n");
    const SettingsLocation where = locate_user_settings(t / "bin");
    EXPECT_EQ(where.file, t / "bin" / "settings.toml");
    EXPECT_FALSE(where.in_state_dir);
    EXPECT_TRUE(where.writable);
    EXPECT_FALSE(std::filesystem::exists(t / "state")) << "nothing is written elsewhere";
  }));
}

TEST(SettingsLocation, AReadOnlyProgramFolderUsesTheStateFolderSeededOnce) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    setenv("XDG_STATE_HOME", (t / "state").c_str(), 1);
    t.write("bin/settings.toml", "[video]\nrenderer = \"opengl\"\n");
    chmod((t / "bin").c_str(), 0555);
    SettingsLocation where = locate_user_settings(t / "bin");
    EXPECT_EQ(where.file, t / "state" / "morvathen" / "settings.toml");
    EXPECT_TRUE(where.in_state_dir);
    EXPECT_TRUE(where.writable);
    EXPECT_EQ(read_file(where.file), "[video]\nrenderer = \"opengl\"\n") << "the program's choices carry over";
    t.write("state/morvathen/settings.toml", "[audio]\n");  // saved by a later PLAY
    where = locate_user_settings(t / "bin");
    EXPECT_EQ(read_file(where.file), "[audio]\n") << "the state folder's copy is not seeded again";
    chmod((t / "bin").c_str(), 0755);
  }));
}

TEST(SettingsLocation, AReadOnlyFileInAWritableFolderCountsAsReadOnly) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    setenv("XDG_STATE_HOME", (t / "state").c_str(), 1);
    t.write("bin/settings.toml", "[video]\n");
    chmod((t / "bin" / "settings.toml").c_str(), 0444);
    const SettingsLocation where = locate_user_settings(t / "bin");
    EXPECT_TRUE(where.in_state_dir);
    EXPECT_EQ(where.file, t / "state" / "morvathen" / "settings.toml");
  }));
}

TEST(SettingsLocation, NeitherFolderWritableIsSaid) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    std::filesystem::create_directories(t / "bin");
    std::filesystem::create_directories(t / "locked");
    setenv("XDG_STATE_HOME", (t / "locked" / "state").c_str(), 1);
    chmod((t / "bin").c_str(), 0555);
    chmod((t / "locked").c_str(), 0555);
    const SettingsLocation where = locate_user_settings(t / "bin");
    EXPECT_FALSE(where.writable);
    EXPECT_FALSE(where.in_state_dir);
    EXPECT_EQ(where.file, t / "bin" / "settings.toml");
    chmod((t / "bin").c_str(), 0755);
    chmod((t / "locked").c_str(), 0755);
  }));
}

}  // namespace
