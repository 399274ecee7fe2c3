/*
 * Checks how the netplay id and secret are kept on disk as one line, "id secret", in a file that
 * only its owner may read. The cases follow that file from choosing its path, through writing,
 * reading back and replacing, to removal. Files are made in temporary folders, and cases that
 * change the environment restore it through a guard. Refused reads and writes are checked by the
 * return value and by what is left in the buffers or the old file.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "net/vosk_secret_file.h"
#include "tests/config/temp_files.h"
#include "tests/unprivileged.h"

namespace {

// Keeps the permission bits and drops the file type. A failed stat gives 0, so a missing file
// cannot pass a comparison with 0600.
mode_t mode_of(const std::filesystem::path &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The environment belongs to the whole process, so the destructor restores it even when an ASSERT
// leaves the test early. The flags tell an unset variable from an empty one.
struct EnvGuard {
  std::string xdg, home;
  bool had_xdg, had_home;
  EnvGuard() {
    const char *x = getenv("XDG_STATE_HOME"), *h = getenv("HOME");
    had_xdg = x != nullptr;
    had_home = h != nullptr;
    xdg = x ? x : "";
    home = h ? h : "";
  }
  ~EnvGuard() {
    if (had_xdg) setenv("XDG_STATE_HOME", xdg.c_str(), 1); else unsetenv("XDG_STATE_HOME");
    if (had_home) setenv("HOME", home.c_str(), 1); else unsetenv("HOME");
  }
};

TEST(VoskSecretFile, PathIsInTheUsersStateDirectoryOnly) {
  EnvGuard g;
  char path[512];
  setenv("XDG_STATE_HOME", "/x/state", 1);
  setenv("HOME", "/home/p", 1);
  ASSERT_EQ(vosk_secret_file_path(path, sizeof path), 0);
  EXPECT_STREQ(path, "/x/state/morvathen/netplay_secret");
  setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
  ASSERT_EQ(vosk_secret_file_path(path, sizeof path), 0);
  EXPECT_STREQ(path, "/home/p/.local/state/morvathen/netplay_secret");
  unsetenv("XDG_STATE_HOME");
  setenv("HOME", "", 1);
  EXPECT_EQ(vosk_secret_file_path(path, sizeof path), -1);  // never the working directory
  unsetenv("HOME");
  EXPECT_EQ(vosk_secret_file_path(path, sizeof path), -1);
  setenv("HOME", "/home/p", 1);
  // Ten bytes cannot hold the path: the call fails instead of returning a cut one.
  EXPECT_EQ(vosk_secret_file_path(path, 10), -1);
}

TEST(VoskSecretFile, WrittenOwnerOnlyAndReadBack) {
  EnvGuard g;
  TempDir dir;
  setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  char path[512];
  ASSERT_EQ(vosk_secret_file_path(path, sizeof path), 0);
  const mode_t old_mask = umask(0);  // even a permissive umask gives 0600
  ASSERT_EQ(vosk_secret_file_write(path, "player-7", "s3cr3t"), 0);
  umask(old_mask);
  EXPECT_EQ(read_file(path), "player-7 s3cr3t\n");
  EXPECT_EQ(mode_of(path), 0600u);
  // The test never creates this folder, so the write has to, with owner-only access.
  EXPECT_EQ(mode_of(dir / "state/morvathen"), 0700u);
  char id[64], secret[96];
  ASSERT_EQ(vosk_secret_file_read(path, id, sizeof id, secret, sizeof secret), 0);
  EXPECT_STREQ(id, "player-7");
  EXPECT_STREQ(secret, "s3cr3t");
  // Replaced whole, no temporary left beside it.
  ASSERT_EQ(vosk_secret_file_write(path, "player-8", "other"), 0);
  EXPECT_EQ(read_file(path), "player-8 other\n");
  size_t entries = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir / "state/morvathen")) entries += e.exists();
  EXPECT_EQ(entries, 1u);
  ASSERT_EQ(vosk_secret_file_remove(path), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Removing a missing file counts as success.
  EXPECT_EQ(vosk_secret_file_remove(path), 0);
}

TEST(VoskSecretFile, AFileOthersCouldReadIsMadeOwnerOnly) {
  TempDir dir;
  const std::filesystem::path p = dir.write("netplay_secret", "id secret\n");
  chmod(p.c_str(), 0644);
  char id[64], secret[96];
  ASSERT_EQ(vosk_secret_file_read(p.c_str(), id, sizeof id, secret, sizeof secret), 0);
  EXPECT_EQ(mode_of(p), 0600u);
}

TEST(VoskSecretFile, BadFilesLeaveThePlayerSignedOut) {
  TempDir dir;
  // The first blank splits the line, so "a b c" gives id "a" and secret "b c". Both parts must be
  // non-empty; the line ending is optional.
  struct Case {
    const char *content;
    int result;
    const char *id, *secret;
  } cases[] = {
      {"nodelimiter\n", -1, "", ""},
      {" leading\n", -1, "", ""},
      {"trailing \n", -1, "", ""},
      {"", -1, "", ""},
      {"a b c\r\nsecond line\n", 0, "a", "b c"},
      {"pid sec", 0, "pid", "sec"},
  };
  for (const Case &c : cases) {
    const std::filesystem::path p = dir.write("f", c.content);
    // Filled beforehand, so the empty strings expected after a failed read show that it clears
    // both buffers.
    char id[64] = "x", secret[96] = "y";
    EXPECT_EQ(vosk_secret_file_read(p.c_str(), id, sizeof id, secret, sizeof secret), c.result) << c.content;
    EXPECT_STREQ(id, c.id);
    EXPECT_STREQ(secret, c.secret);
  }
  // Long fields are cut to 63 and 95 characters.
  const std::filesystem::path p = dir.write("f", std::string(70, 'i') + " " + std::string(100, 's') + "\n");
  char id[64], secret[96];
  ASSERT_EQ(vosk_secret_file_read(p.c_str(), id, sizeof id, secret, sizeof secret), 0);
  EXPECT_EQ(std::string(id), std::string(63, 'i'));
  EXPECT_EQ(std::string(secret), std::string(95, 's'));
  // A link or a folder is not read; a missing file neither.
  std::filesystem::create_symlink(p, dir / "link");
  // The target was just read successfully, so the link itself is what gets refused.
  EXPECT_EQ(vosk_secret_file_read((dir / "link").c_str(), id, sizeof id, secret, sizeof secret), -1);
  EXPECT_EQ(vosk_secret_file_read(dir.path().c_str(), id, sizeof id, secret, sizeof secret), -1);
  EXPECT_EQ(vosk_secret_file_read((dir / "missing").c_str(), id, sizeof id, secret, sizeof secret), -1);
}

TEST(VoskSecretFile, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string p = (dir / "netplay_secret").string();
  ASSERT_EQ(vosk_secret_file_write(p.c_str(), "id", "old"), 0);
  // Written out, "has blank new" would read back as id "has" and secret "blank new".
  EXPECT_EQ(vosk_secret_file_write(p.c_str(), "has blank", "new"), -1);
  EXPECT_EQ(vosk_secret_file_write(p.c_str(), "id", "two\nlines"), -1);
  EXPECT_EQ(vosk_secret_file_write(p.c_str(), "", "new"), -1);
  EXPECT_EQ(read_file(p), "id old\n");
}

TEST(VoskSecretFile, AReadOnlyFolderKeepsTheOldFile) {
  // Root ignores permission bits, and the write below would then succeed.
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir dir;
    const std::string p = (dir / "netplay_secret").string();
    ASSERT_EQ(vosk_secret_file_write(p.c_str(), "id", "old"), 0);
    // The file itself stays writable; only adding or replacing entries in the folder is blocked.
    chmod(dir.path().c_str(), 0500);
    EXPECT_EQ(vosk_secret_file_write(p.c_str(), "id", "new"), -1);
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(read_file(p), "id old\n");
  }));
}

}  // namespace
