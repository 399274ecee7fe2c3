// The [controller] switch written back into a hand-written "game.toml": only
// the one line changes; comments, blank lines and other tables stay.
#include "config/controller_writeback.h"

#include <gtest/gtest.h>

#include <toml.hpp>

#include "tests/config/temp_files.h"

using namespace MorvathenV4;

namespace {

std::string upsert(const TempDir &t, const std::string &text, bool value = true) {
  const auto path = t.write("game.toml", text);
  EXPECT_TRUE(upsert_game_toml_controller_bool(path, "multitap_analog", value));
  return read_file(path);
}

}  // namespace

TEST(ControllerWriteback, EditsOnlyTheOneLine) {
  TempDir t;
  const std::pair<std::string, std::string> cases[] = {
      // replaced in place, indentation and trailing comment dropped
      {"# game\n[game]\nname = \"T\"\n\n[controller]\n  multitap_analog=false # pads\ndeadzone = 5\n\n[video]\nx = 1\n",
       "# game\n[game]\nname = \"T\"\n\n[controller]\nmultitap_analog = true\ndeadzone = 5\n\n[video]\nx = 1\n"},
      // a commented-out key is not the key; added after the last non-blank line
      {"[controller]\n# multitap_analog = false\ndeadzone = 5\n\n\n[video]\n",
       "[controller]\n# multitap_analog = false\ndeadzone = 5\nmultitap_analog = true\n\n\n[video]\n"},
      // header as the last line without a final line feed
      {"[game]\n[controller]", "[game]\n[controller]\nmultitap_analog = true"},
      // no [controller]: appended, the rest byte for byte (CR LF included)
      {"[game]\r\nname = \"T\"\r\n", "[game]\r\nname = \"T\"\r\n\n[controller]\nmultitap_analog = true\n"},
      {"[game]\nname = \"T\"", "[game]\nname = \"T\"\n\n[controller]\nmultitap_analog = true\n"},
      {"", "\n[controller]\nmultitap_analog = true\n"},
      // an array of tables named controller is not the table
      {"[[controller]]\nx = 1\n", "[[controller]]\nx = 1\n\n[controller]\nmultitap_analog = true\n"},
      // an edited CR LF file comes back with plain line feeds
      {"[controller]\r\nmultitap_analog = false\r\n[video]\r\n", "[controller]\nmultitap_analog = true\n[video]\n"},
      // other spellings of the same key and header are recognised
      {"[ controller ]\n\"multitap_analog\"\t= false\n", "[ controller ]\nmultitap_analog = true\n"},
      {"[controller]\nmultitap_analog_extra = 1\n",
       "[controller]\nmultitap_analog_extra = 1\nmultitap_analog = true\n"},
  };
  for (const auto &[before, after] : cases) EXPECT_EQ(upsert(t, before), after) << before;
  EXPECT_EQ(upsert(t, "[controller]\nmultitap_analog = true\n", false), "[controller]\nmultitap_analog = false\n");
}

TEST(ControllerWriteback, ResultStillParsesAndReadsBack) {
  TempDir t;
  const std::string text =
      upsert(t, "[game]\nname = \"T\"\n[controller]\ndeadzone = 1\n[controller.sub]\nk = 1\n", false);
  std::istringstream in(text);
  const toml::value doc = toml::parse(in, "game.toml");
  EXPECT_FALSE(toml::find<bool>(doc, "controller", "multitap_analog"));
  EXPECT_EQ(toml::find<int>(doc, "controller", "deadzone"), 1);
}

TEST(ControllerWriteback, MissingFileIsCreatedEmptyKeyRefused) {
  TempDir t;
  EXPECT_TRUE(upsert_game_toml_controller_bool(t / "new.toml", "multitap_analog", false));
  EXPECT_EQ(read_file(t / "new.toml"), "\n[controller]\nmultitap_analog = false\n");
  const auto path = t.write("keep.toml", "[controller]\n");
  EXPECT_FALSE(upsert_game_toml_controller_bool(path, "", true));
  EXPECT_EQ(read_file(path), "[controller]\n");
  EXPECT_FALSE(upsert_game_toml_controller_bool(t / "no/such/dir/game.toml", "multitap_analog", true));
}

TEST(ControllerWriteback, KeepsPermissionsAndLeavesNoTemporaryFile) {
  TempDir t;
  const auto path = t.write("game.toml", "[controller]\n");
  std::filesystem::permissions(path, std::filesystem::perms(0640));
  ASSERT_TRUE(upsert_game_toml_controller_bool(path, "multitap_analog", true));
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path()), {}), 1);
}
