// The desktop dialogs' argument vectors, the program order by desktop, the
// pattern check of a chosen file and the child's environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "launcher/launcher_files.h"

namespace {

// Copies the built arguments into owned strings, so cases compare by value after the local struct
// is gone. An empty pattern list goes in as a null pointer with count 0, so the "no patterns" rows
// cover a null list.
std::vector<std::string> argv_of(int kdialog, int kind, const char *title, std::vector<const char *> patterns,
                                 const char *filter) {
  LauncherPickerArgv a;
  launcher_picker_build_argv(kdialog, kind, title, patterns.empty() ? nullptr : patterns.data(), (int)patterns.size(),
                             filter, &a);
  return std::vector<std::string>(a.arg, a.arg + a.count);
}

using Args = std::vector<std::string>;

// Whole vectors are compared, so an extra, missing or reordered argument fails its row. A null or
// empty title gets a default that depends on the kind, and a folder pick drops its patterns and
// filter name. A named filter reads "name | patterns" for zenity but "patterns | name" for
// kdialog.
TEST(PickerArgv, EachProgramAndKind) {
  struct Case {
    const char *name;
    int kdialog, kind;
    const char *title;
    // May hold null and empty entries: the last row expects the two real patterns joined by one
    // space, with no gap for the skipped ones.
    std::vector<const char *> patterns;
    const char *filter;
    Args want;
  } cases[] = {
      {"zenity open, named filter", 0, LAUNCHER_PICK_OPEN, "Select Disc", {"*.cue", "*.bin"}, "Disc image",
       {"zenity", "--file-selection", "--title=Select Disc", "--file-filter=Disc image | *.cue *.bin"}},
      {"zenity open, no patterns", 0, LAUNCHER_PICK_OPEN, nullptr, {}, nullptr,
       {"zenity", "--file-selection", "--title=Select file", "--file-filter=*", "--file-filter=All files | *"}},
      {"zenity open, unnamed filter", 0, LAUNCHER_PICK_OPEN, "", {"*.zip"}, nullptr,
       {"zenity", "--file-selection", "--title=Select file", "--file-filter=*.zip"}},
      {"kdialog open, named filter", 1, LAUNCHER_PICK_OPEN, "Select Disc", {"*.cue", "*.bin"}, "Disc image",
       {"kdialog", "--getopenfilename", ".", "*.cue *.bin | Disc image", "--title", "Select Disc"}},
      {"kdialog open, no patterns", 1, LAUNCHER_PICK_OPEN, nullptr, {}, nullptr,
       {"kdialog", "--getopenfilename", ".", "*", "--title", "Select file"}},
      {"zenity folder", 0, LAUNCHER_PICK_FOLDER, nullptr, {"*.cue"}, "x",
       {"zenity", "--file-selection", "--directory", "--title=Select folder"}},
      {"kdialog folder", 1, LAUNCHER_PICK_FOLDER, "Saves", {}, nullptr,
       {"kdialog", "--getexistingdirectory", ".", "--title", "Saves"}},
      {"zenity save", 0, LAUNCHER_PICK_SAVE, nullptr, {"*.mcd"}, "Memory card",
       {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=Save file",
        "--file-filter=Memory card | *.mcd"}},
      {"kdialog save", 1, LAUNCHER_PICK_SAVE, nullptr, {"*.mcd"}, nullptr,
       {"kdialog", "--getsavefilename", ".", "*.mcd", "--title", "Save file"}},
      {"empty and null patterns skipped", 0, LAUNCHER_PICK_OPEN, "T", {"", "*.cue", nullptr, "*.chd"}, nullptr,
       {"zenity", "--file-selection", "--title=T", "--file-filter=*.cue *.chd"}},
  };
  for (const Case &c : cases) EXPECT_EQ(argv_of(c.kdialog, c.kind, c.title, c.patterns, c.filter), c.want) << c.name;
}

TEST(PickerArgv, LongTextsAreCut) {
  const std::string title(900, 't');
  const Args z = argv_of(0, LAUNCHER_PICK_FOLDER, title.c_str(), {}, nullptr);
  // The 639 characters include the 8 of "--title=", which leaves 631 of the title's 900.
  EXPECT_EQ(z[3].size(), 639u);
  const Args k = argv_of(1, LAUNCHER_PICK_FOLDER, title.c_str(), {}, nullptr);
  // For kdialog the title is an argument of its own without a prefix, cut at 511.
  EXPECT_EQ(k[4], std::string(511, 't'));
  // The joined pattern list stops before the pattern that would pass 255 characters.
  const std::string p100 = "*." + std::string(98, 'a');
  // Two patterns of 100 characters and a space make 201; a third would make 302, so it is dropped
  // whole, not cut short.
  const Args l = argv_of(1, LAUNCHER_PICK_OPEN, "x", {p100.c_str(), p100.c_str(), p100.c_str()}, nullptr);
  EXPECT_EQ(l[3], p100 + " " + p100);
}

// A session name that is set and not empty decides alone: "gnome" gives 0 although the current
// desktop is KDE. Otherwise the current desktop is examined, and a match inside a longer text
// counts, as in "X-lxqt-session".
TEST(PickerArgv, DesktopPreference) {
  struct Case {
    const char *session, *current;
    int want;
  } cases[] = {{"KDE", nullptr, 1},          {"", "plasma", 1},        {nullptr, "X-lxqt-session", 1},
               {"gnome", "KDE", 0},          {"ubuntu:GNOME", nullptr, 0}, {nullptr, nullptr, 0}};
  for (const Case &c : cases) {
    // Null in a row stands for an unset variable, a different case from the empty string in the
    // second row.
    if (c.session) setenv("XDG_SESSION_DESKTOP", c.session, 1);
    else unsetenv("XDG_SESSION_DESKTOP");
    if (c.current) setenv("XDG_CURRENT_DESKTOP", c.current, 1);
    else unsetenv("XDG_CURRENT_DESKTOP");
    EXPECT_EQ(linux_desktop_prefers_kdialog(), c.want) << (c.session ? c.session : "-") << "/" << (c.current ? c.current : "-");
  }
  unsetenv("XDG_SESSION_DESKTOP");
  unsetenv("XDG_CURRENT_DESKTOP");
}

// Only the text after the file name's last dot is compared, so "a.tar.gz" has the extension "gz"
// and fails "*.tar.gz", and the dot in the directory "/d.cue" does not count. "*.*" accepts even a
// name without a dot, and an empty list accepts any file.
TEST(PickerTypeCheck, OnlyTheLastExtensionCountsIgnoringCase) {
  const char *cue_bin[] = {"*.cue", "*.bin"};
  const char *cue[] = {"*.cue"};
  const char *tar_gz[] = {"*.tar.gz"};
  const char *any[] = {"*.*"};
  EXPECT_TRUE(launcher_pick_type_allowed("/d/Game.CUE", cue_bin, 2));
  EXPECT_FALSE(launcher_pick_type_allowed("/d/game.bin", cue, 1));
  EXPECT_FALSE(launcher_pick_type_allowed("/d/a.tar.gz", tar_gz, 1));
  EXPECT_FALSE(launcher_pick_type_allowed("/d.cue/noext", cue, 1));
  EXPECT_TRUE(launcher_pick_type_allowed("/d/noext", any, 1));
  EXPECT_TRUE(launcher_pick_type_allowed("/d/x.iso", nullptr, 0));
}

TEST(PickerEnvironment, PackageVariablesAreDroppedAndTheHostLoaderPathAdded) {
  std::vector<std::string> in = {"HOME=/h", "LD_PRELOAD=/p.so", "APPIMAGE=/a", "LD_LIBRARY_PATH=/pkg",
                                 "PELMORA_HOST_LD_LIBRARY_PATH=/host", "APPIMAGEX=keep", "PATH=/bin"};
  std::vector<char *> env;
  // The array borrows the strings' buffers, so the vector "in" must not change while env is in
  // use.
  for (std::string &s : in) env.push_back(s.data());
  env.push_back(nullptr);
  // The host path is in the process environment as well as in the array, with the same value.
  setenv("PELMORA_HOST_LD_LIBRARY_PATH", "/host", 1);
  char **out = linux_build_spawn_env(env.data());
  unsetenv("PELMORA_HOST_LD_LIBRARY_PATH");
  ASSERT_NE(out, nullptr);
  std::vector<std::string> got;
  for (char **p = out; *p; p++) got.emplace_back(*p);
  linux_free_spawn_env(out);
  // APPIMAGEX survives because names are matched whole, not by prefix; the new loader path comes
  // after the kept entries.
  EXPECT_EQ(got, (std::vector<std::string>{"HOME=/h", "APPIMAGEX=keep", "PATH=/bin", "LD_LIBRARY_PATH=/host"}));
}

}  // namespace
