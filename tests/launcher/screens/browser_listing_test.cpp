// The built-in browser's file side: the pattern rule, a typed name resolved
// against the listed folder (never the working directory), and a listing
// taken once per folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "launcher/screens/browser_listing.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

// Reduces the entries to file names in listing order, with "dir:" before folders, so one
// comparison checks order, kind and filtering.
std::vector<std::string> names(const PickerListing &l) {
  std::vector<std::string> out;
  for (const PickerEntry &e : l.entries) out.push_back((e.is_dir ? "dir:" : "") + fs::path(e.path).filename().string());
  return out;
}

// Case is ignored. Only a leading '*' is special, and what follows it must end the name; '?' or a
// later '*' is plain text, so "a*.cue" does not match ab.cue. An empty list or an empty pattern
// lets everything through, and so does "*.*".
TEST(BrowserPatterns, StarPrefixMeansSuffixAndOtherwiseTheWholeName) {
  const std::vector<std::string> discs = {"*.cue", "*.CHD"};
  struct Case {
    const char *path;
    std::vector<std::string> patterns;
    bool want;
  } cases[] = {
      {"/d/a.CUE", discs, true},        {"/d/b.chd", discs, true},        {"/d/c.bin", discs, false},
      {"/d/c.bin", {}, true},           {"/d/x", {""}, true},             {"/d/x.y", {"*.*"}, true},
      {"/d/card.mcd", {"CARD.MCD"}, true}, {"/d/a.cue", {"a?cue"}, false}, {"/d/ab.cue", {"a*.cue"}, false},
      {"/d/x.tar.gz", {"*.gz"}, true},
  };
  for (const Case &c : cases) EXPECT_EQ(builtin_picker_matches(c.path, c.patterns), c.want) << c.path;
}

// Works on the text alone, as none of these paths has to exist. An absolute name replaces the
// folder, and with no folder the name stays as typed.
TEST(BrowserResolve, RelativeNamesJoinTheListedFolder) {
  EXPECT_EQ(builtin_picker_resolve("/games/discs", "demo.cue"), "/games/discs/demo.cue");
  EXPECT_EQ(builtin_picker_resolve("/games/discs", "sub/demo.cue"), "/games/discs/sub/demo.cue");
  EXPECT_EQ(builtin_picker_resolve("/games/discs", "/other/demo.cue"), "/other/demo.cue");
  EXPECT_EQ(builtin_picker_resolve("", "demo.cue"), "demo.cue");
}

TEST(BrowserListing, SortedFoldersFirstAndFiltered) {
  TempDir t;
  t.write("beta", "");
  t.write("Alpha", "");
  t.write("zeta/inner", "");
  t.write("a.CUE", "");
  t.write("c.bin", "");
  // The link to a folder is listed as a folder, while the dangling one is left out even where its
  // name fits the pattern.
  fs::create_symlink(t / "zeta", t / "link_to_dir");
  fs::create_symlink(t / "missing", t / "dangling.cue");
  PickerListing l;
  builtin_picker_list(&l, t.path().string(), 0, {});
  EXPECT_TRUE(l.opened);
  // Sorting ignores case: 'a.CUE' comes before 'Alpha' because '.' sorts before 'l', where a plain
  // byte order would put the capital first.
  EXPECT_EQ(names(l), (std::vector<std::string>{"dir:link_to_dir", "dir:zeta", "a.CUE", "Alpha", "beta", "c.bin"}));
  EXPECT_EQ(l.entries[1].path, (t / "zeta").string());
  PickerListing cues;
  builtin_picker_list(&cues, t.path().string(), 0, {"*.cue"});
  // Patterns filter files only; folders stay so that one can still walk into them.
  EXPECT_EQ(names(cues), (std::vector<std::string>{"dir:link_to_dir", "dir:zeta", "a.CUE"}));
  PickerListing folders;
  // Mode 2 lists folders alone.
  builtin_picker_list(&folders, t.path().string(), 2, {});
  EXPECT_EQ(names(folders), (std::vector<std::string>{"dir:link_to_dir", "dir:zeta"}));
}

// The listing object remembers its folder, and asking for the same one again returns without
// reading the disk. One listing is therefore passed to all four calls; a fresh one would see
// new.cue at once.
TEST(BrowserListing, TakenOncePerFolder) {
  TempDir t;
  t.write("one/a.cue", "");
  t.write("two/b.cue", "");
  PickerListing l;
  builtin_picker_list(&l, (t / "one").string(), 0, {});
  EXPECT_EQ(names(l), (std::vector<std::string>{"a.cue"}));
  // A file added later is not seen while the same folder stays listed...
  t.write("one/new.cue", "");
  builtin_picker_list(&l, (t / "one").string(), 0, {});
  EXPECT_EQ(names(l), (std::vector<std::string>{"a.cue"}));
  // ...and is once the folder changed and came back.
  builtin_picker_list(&l, (t / "two").string(), 0, {});
  EXPECT_EQ(names(l), (std::vector<std::string>{"b.cue"}));
  builtin_picker_list(&l, (t / "one").string(), 0, {});
  EXPECT_EQ(names(l), (std::vector<std::string>{"a.cue", "new.cue"}));
}

TEST(BrowserListing, MissingAndUnreadableFolders) {
  TempDir t;
  PickerListing l;
  builtin_picker_list(&l, (t / "nope").string(), 0, {});
  EXPECT_FALSE(l.opened);
  EXPECT_TRUE(l.entries.empty());
  t.write("locked/x.cue", "");
  chmod((t / "locked").c_str(), 0);
  builtin_picker_list(&l, (t / "locked").string(), 0, {});
  // Permission bits do not hold root back, so the expectation is made for other users only.
  if (geteuid() != 0) {
    EXPECT_TRUE(l.opened);
  }
  // Gives the rights back so that the folder's content can be reached and removed again.
  chmod((t / "locked").c_str(), 0755);
}

}  // namespace
