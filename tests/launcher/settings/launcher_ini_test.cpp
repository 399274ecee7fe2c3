// The INI key writer and section remover every launcher store edits its
// files with: the bytes each edit leaves, worked out by hand from the line
// rules (lines split at LF, a CR before a LF dropped, every line written
// back with a LF; a missing section appended after one empty line).
#include "launcher/launcher_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/config/temp_files.h"

namespace {

// One write of a key: the file's bytes before, the call's arguments and the exact bytes expected
// after. A null value is written as an empty one.
struct Edit {
  const char *what;
  std::string before;  // "" with `missing`: no file at all
  bool missing;
  const char *section, *key, *value;
  std::string after;
};

// The writer looks for the first section of the name, in any letter case, and in it for an active
// line with the key. Failing that it takes a '#' line that comments the key out, and failing that
// it adds a new line after the section's last line that is not blank. A replaced line is written
// anew as "key = value", so its old spacing and trailing comment go: "  turbo\t= X ; old" becomes
// "Turbo = T". Other lines keep their text.
TEST(LauncherIni, KeyWrites) {
  const Edit cases[] = {
      {"no file: the header and the line", "", true, "KeyMap", "Turbo", "T", "[KeyMap]\nTurbo = T\n"},
      {"an empty file alike", "", false, "KeyMap", "Turbo", "T", "[KeyMap]\nTurbo = T\n"},
      {"a missing section goes after one empty line", "; mine\n[Graphics]\nVSync = 1\n", false, "KeyMap", "Turbo", "T",
       "; mine\n[Graphics]\nVSync = 1\n\n[KeyMap]\nTurbo = T\n"},
      {"a file that ends with an empty line gets no second one", "[Graphics]\nVSync = 1\n\n", false, "KeyMap", "Turbo",
       "T", "[Graphics]\nVSync = 1\n\n[KeyMap]\nTurbo = T\n"},
      {"no line feed at the end: the last line keeps its text and gains one", "[Graphics]\nVSync = 1", false, "KeyMap",
       "Turbo", "T", "[Graphics]\nVSync = 1\n\n[KeyMap]\nTurbo = T\n"},
      {"no line feed at the end of the section's last line", "[KeyMap]\nTurbo = T", false, "KeyMap", "Pause", "P",
       "[KeyMap]\nTurbo = T\nPause = P\n"},
      {"CRLF lines come back with LF ends, a new key before the blank line closing its section",
       "; mine\r\n[KeyMap]\r\nTurbo = T\r\n\r\n[Sound]\r\nVolume = 80\r\n", false, "KeyMap", "Pause", "P",
       "; mine\n[KeyMap]\nTurbo = T\nPause = P\n\n[Sound]\nVolume = 80\n"},
      {"CRLF file, section appended", "[Sound]\r\nVolume = 80\r\n", false, "KeyMap", "Turbo", "T",
       "[Sound]\nVolume = 80\n\n[KeyMap]\nTurbo = T\n"},
      {"a key set in any case and spacing is replaced whole; a longer key is not it; other lines keep their bytes",
       "# top \n[keymap]\n  turbo\t= X ; old\nTurboX = Y  \n[Sound]\nTurbo = Z\n", false, "KeyMap", "Turbo", "T",
       "# top \n[keymap]\nTurbo = T\nTurboX = Y  \n[Sound]\nTurbo = Z\n"},
      {"a key only a longer one begins with is added", "[GamepadMap]\nDeadzoneP2 = 5\n", false, "GamepadMap",
       "Deadzone", "10", "[GamepadMap]\nDeadzoneP2 = 5\nDeadzone = 10\n"},
      {"a '#' line commenting the key out is replaced; ';' comments stay",
       "[KeyMap]\n; Turbo = A\n  #  turbo = B\nPause = P\n", false, "KeyMap", "Turbo", "T",
       "[KeyMap]\n; Turbo = A\nTurbo = T\nPause = P\n"},
      {"an active line wins over an earlier commented one", "[KeyMap]\n#Turbo = A\nTurbo = B\n", false, "KeyMap",
       "Turbo", "T", "[KeyMap]\n#Turbo = A\nTurbo = T\n"},
      {"only the first of two lines is replaced", "[KeyMap]\nTurbo = A\nTurbo = B\n", false, "KeyMap", "Turbo", "T",
       "[KeyMap]\nTurbo = T\nTurbo = B\n"},
      {"the first section of the name takes the line", "[KeyMap]\nA = 1\n[Other]\nx = 1\n[KEYMAP]\nB = 2\n", false,
       "KeyMap", "B", "3", "[KeyMap]\nA = 1\nB = 3\n[Other]\nx = 1\n[KEYMAP]\nB = 2\n"},
      {"a blank body: right after the header", "[KeyMap]\n \n\t\n[Sound]\n", false, "KeyMap", "Turbo", "T",
       "[KeyMap]\nTurbo = T\n \n\t\n[Sound]\n"},
      {"a header names its section by exact length", "[KeyMapX]\nTurbo = A\n", false, "KeyMap", "Turbo", "T",
       "[KeyMapX]\nTurbo = A\n\n[KeyMap]\nTurbo = T\n"},
      {"an indented header without its bracket still names it", "  [KeyMap\nTurbo = A\n", false, "keymap", "Turbo", "T",
       "  [KeyMap\nTurbo = T\n"},
      {"a missing value is empty", "[KeyMap]\nTurbo = A\n", false, "KeyMap", "Turbo", nullptr, "[KeyMap]\nTurbo = \n"},
      {"a value keeps ';' and '#'", "", true, "gamepads", "0300abcd", "Pad; #2", "[gamepads]\n0300abcd = Pad; #2\n"},
  };
  for (const Edit &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const std::string path = (t / "x.ini").string();
    // A missing file and an empty one are separate cases with the same result; only the first
    // makes the writer create the file.
    if (!c.missing) t.write("x.ini", c.before);
    EXPECT_EQ(launcher_ini_kv_write(path.c_str(), c.section, c.key, c.value), 1);
    // The whole file is compared, so a lost comment, a moved blank line or a leftover CR fails the
    // case just as a wrong value does.
    EXPECT_EQ(read_file(path), c.after);
  }
}

// A line break in the section, key or value would split the line and could add a section or key of
// its own, so the writer returns 0 for it. An empty key, a null section and an empty path are
// refused too.
TEST(LauncherIni, RefusedKeyWritesLeaveTheFileAsItWas) {
  TempDir t;
  // The CRLF ends are part of the check: any write that went through would turn them into LF, so
  // even a rewrite with unchanged settings would show.
  const std::string before = "[KeyMap]\r\nTurbo = A\r\n", path = t.write("x.ini", before).string();
  const struct {
    const char *what, *path, *section, *key, *value;
  } cases[] = {
      {"a line feed in the value", path.c_str(), "KeyMap", "Turbo", "a\nb"},
      {"a carriage return in the key", path.c_str(), "KeyMap", "Tur\rbo", "a"},
      {"a line feed in the section", path.c_str(), "Key\nMap", "Turbo", "a"},
      {"no key", path.c_str(), "KeyMap", "", "a"},
      {"no section", path.c_str(), nullptr, "Turbo", "a"},
      {"no path", "", "KeyMap", "Turbo", "a"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(launcher_ini_kv_write(c.path, c.section, c.key, c.value), 0) << c.what;
    EXPECT_EQ(read_file(path), before) << c.what;
  }
  // The parent folder does not exist and the writer does not create it, so the call returns 0 and
  // leaves nothing behind.
  const std::string unwritable = (t / "no such folder" / "x.ini").string();
  EXPECT_EQ(launcher_ini_kv_write(unwritable.c_str(), "KeyMap", "Turbo", "T"), 0);
  EXPECT_FALSE(std::filesystem::exists(unwritable));
}

// With a key, each line that sets it in the named section goes: "ab = A" and "AB= again" are
// removed, while "abc" and the "ab" under [x] stay. If only blank lines are left, the header and
// those blanks go too. With a null key every section of that name is removed with its lines.
TEST(LauncherIni, SectionAndKeyRemovals) {
  const struct {
    const char *what;
    std::string before;
    const char *section, *key;
    std::string after;
  } cases[] = {
      {"a key's lines go, others stay", "[gamepads]\nab = A\nAB= again\nabc = C\n[x]\nab = 1\n", "Gamepads", "ab",
       "[gamepads]\nabc = C\n[x]\nab = 1\n"},
      {"a section left blank goes with its header; CRLF lines come back with LF ends",
       "; top\r\n[gamepads]\r\nab = A\r\n\r\n[mapping.ab]\r\ncross = y\r\n", "gamepads", "ab",
       "; top\n[mapping.ab]\ncross = y\n"},
      {"a whole section, every time it appears", "[m.ab]\nx = 1\n[keep]\ny = 2\n[M.AB]\nz = 3\n", "m.ab", nullptr,
       "[keep]\ny = 2\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const std::string path = t.write("x.ini", c.before).string();
    EXPECT_EQ(launcher_ini_remove(path.c_str(), c.section, c.key), 1);
    EXPECT_EQ(read_file(path), c.after);
  }
  // Removing from a file that does not exist counts as done and returns 1, whereas a key write to
  // a missing file creates it.
  TempDir t;
  EXPECT_EQ(launcher_ini_remove((t / "none.ini").c_str(), "x", nullptr), 1);
  EXPECT_FALSE(std::filesystem::exists(t / "none.ini")) << "a missing file is left missing";
}

// If a file exists but cannot be read, writing would replace contents the writer never saw, so
// both calls return 0 and leave it alone. Three kinds are tried: a named pipe, a folder, and a
// file of 1048577 bytes, one more than 1 MiB.
TEST(LauncherIni, AFileThatCannotBeReadIsKept) {
  alarm(30);  // a blocking open fails the test instead of hanging it
  TempDir dir;
  const std::filesystem::path fifo = dir / "input.ini", folder = dir / "config.ini",
                              big = dir.write("keybinds.ini", std::string((1 << 20) + 1, '#'));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder);
  for (const std::filesystem::path &p : {fifo, folder, big}) {
    // The type is compared before and after because replacing the path with a new file would leave
    // a regular file where the pipe or the folder was. For the large file, which is regular
    // already, the size check after the loop does that work.
    const std::filesystem::file_type before = std::filesystem::status(p).type();
    EXPECT_EQ(launcher_ini_kv_write(p.c_str(), "KeyMap", "Turbo", "T"), 0) << p;
    EXPECT_EQ(launcher_ini_remove(p.c_str(), "KeyMap", nullptr), 0) << p;
    EXPECT_EQ(std::filesystem::status(p).type(), before) << p;
  }
  EXPECT_EQ(std::filesystem::file_size(big), (1u << 20) + 1);
  // Cancels the pending alarm, which would otherwise end the process during a later test.
  alarm(0);
}

// The mark's three bytes stand before the '[' of the first header. If they were taken as part of
// that line, [KeyMap] would not be found and a second section would be appended; instead Pause
// joins the existing one and the file is written back without the mark.
TEST(LauncherIni, AByteOrderMarkIsDroppedAndTheLinesKept) {
  TempDir dir;
  const std::filesystem::path p = dir.write("config.ini", "\xEF\xBB\xBF[KeyMap]\r\nTurbo = T\r\n");
  EXPECT_EQ(launcher_ini_kv_write(p.c_str(), "KeyMap", "Pause", "P"), 1);
  // Opened in binary so that the comparison sees the line ends and any leftover mark as they are
  // on disk.
  std::ifstream in(p, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "[KeyMap]\nTurbo = T\nPause = P\n");
}

}  // namespace
