// The gamepad mapping file: the default file written when missing, its
// sections and source lists, its comments, and lines this reader cannot use
// (reported, and the file left as it was).
#include <gtest/gtest.h>

#include <string>

#include "input/controller_map.h"
#include "tests/config/temp_files.h"

namespace {

// The index is SDL's own number for the button or axis: btn(0) is a, btn(11) is up on the d-pad,
// pos(4) the left trigger pulled, neg(1) the left stick pushed up.
ControllerSource btn(uint32_t i) {
  return {SOURCE_BUTTON, i};
}
ControllerSource pos(uint32_t i) {
  return {SOURCE_AXIS_POSITIVE, i};
}
ControllerSource neg(uint32_t i) {
  return {SOURCE_AXIS_NEGATIVE, i};
}

// Returns the matching row's own list, so use the reference before the next load. The default
// argument is evaluated at each call and so reads what the last load_input_config left. A name not
// in the map gives an empty list, just like a control with no sources.
const std::vector<ControllerSource> &sources(const char *control, const ControllerMap &m = controller_map) {
  for (const PsxButtonMap &c : m)
    if (std::string(c.name) == control) return c.sources;
  // Static because a reference to it is returned; a plain local would be gone by then.
  static const std::vector<ControllerSource> none;
  return none;
}

TEST(InputIni, AMissingFileIsWrittenWithTheDefaultsAndReadsBackTheSame) {
  TempDir t;
  load_input_config(t.path().c_str());
  const std::string text = read_file(t.path() / "input.ini");
  EXPECT_EQ(text.size(), 872u);
  EXPECT_EQ(text, input_config_default_text());
  EXPECT_NE(text.find("+/\xE2\x88\x92; both"), std::string::npos);  // U+2212
  EXPECT_NE(text.find("\n[mapping]\nup = dpup\n"), std::string::npos);
  // The last 19 bytes are one whole line, 18 characters and its newline, so nothing may follow it.
  EXPECT_EQ(text.substr(text.size() - 19), "rs_right = rightx+\n");
  // A copy: the second load fills the same global, and a reference would compare the map with
  // itself.
  const ControllerMap built_in = controller_map;
  EXPECT_EQ(sources("up"), std::vector{btn(11)});
  EXPECT_EQ(sources("cross"), std::vector{btn(0)});
  EXPECT_EQ(sources("l2"), std::vector{pos(4)});
  EXPECT_EQ(sources("select"), std::vector{btn(4)});
  EXPECT_EQ(sources("ls_up"), std::vector{neg(1)});
  EXPECT_EQ(sources("rs_right"), std::vector{pos(2)});
  // These two rows are reached by index, so the order of the table is fixed here as well.
  EXPECT_EQ(controller_map[16].dpad_alias, 0x0010);
  EXPECT_EQ(controller_map[4].mask, 0x4000);
  load_input_config(t.path().c_str());  // reading the written file again
  EXPECT_EQ(read_file(t.path() / "input.ini"), text);
  for (size_t c = 0; c < built_in.size(); ++c) EXPECT_EQ(controller_map[c].sources, built_in[c].sources) << c;
}

TEST(InputIni, SourceLists) {
  // Case and surrounding blanks do not matter, and a trigger named without a sign means its
  // positive side. Entries that name no source are dropped without losing the others, while two
  // names for one button stay as two entries, in the order written.
  const struct {
    const char *text;
    std::vector<ControllerSource> want;
  } cases[] = {
      {"a, b", {btn(0), btn(1)}},
      {" LeftTrigger- ", {neg(4)}},
      {"lefttrigger+", {pos(4)}},
      {"lt", {pos(4)}},
      {"lefty", {}},  // a stick axis needs its direction
      {"lefty-, leftx+", {neg(1), pos(0)}},
      {"lsup, rsright", {neg(1), pos(2)}},
      {"none, disabled, , bogus", {}},
      {"menu, view, guide, rb", {btn(6), btn(4), btn(5), btn(10)}},
      {"dpadleft, dpleft", {btn(13), btn(13)}},
      {"misc1", {btn(15)}},  // a name SDL knows
      {"-", {}},
      {"x\xE2\x88\x92", {}},  // only ASCII signs count
  };
  for (const auto &c : cases) EXPECT_EQ(parse_source_list(c.text), c.want) << "'" << c.text << "'";
}

TEST(InputIni, SectionsDeviceMapsAndUnusableLinesKeptAndReported) {
  TempDir t;
  const std::string text =
      "[mapping.03000000AABB]\n"  // before [mapping]: the built-in sources
      "cross = b\n"
      "[Controller]\n"
      "deadzone = 99999\n"
      "enabled = maybe\n"
      "colour = red\n"
      "[mapping]\n"
      "cross = y ; a comment\n"
      "circle = a # another\n"
      "square =\n"
      "triangle = bogus, x\n"
      "jump = a\n"
      "no equals sign here\n"
      "[mapping.03000000ccdd]\n"  // after it: a copy of the lines above
      "l1 = rightshoulder\n"
      "[launcher]\n"
      "theme = dark\n"
      "anything without equals\n";
  t.write("input.ini", text);
  // The reader reports on stderr, so the capture has to start before the load; fetching the text
  // also ends the capture.
  testing::internal::CaptureStderr();
  load_input_config(t.path().c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(t.path() / "input.ini"), text);  // never rewritten
  // 99999 is brought down to the largest axis value instead of being refused.
  EXPECT_EQ(controller_deadzone, 32767);
  EXPECT_EQ(sources("cross"), std::vector{btn(3)});
  EXPECT_EQ(sources("circle"), std::vector{btn(0)});
  EXPECT_TRUE(sources("square").empty());
  EXPECT_EQ(sources("triangle"), std::vector{btn(2)});
  // Asserted before the map is indexed below, because operator[] would quietly add an empty entry
  // for a missing key.
  ASSERT_EQ(controller_maps_by_guid.count("03000000aabb"), 1u);  // lower-cased
  ASSERT_EQ(controller_maps_by_guid.count("03000000ccdd"), 1u);
  const ControllerMap &early = controller_maps_by_guid["03000000aabb"];
  const ControllerMap &late = controller_maps_by_guid["03000000ccdd"];
  EXPECT_EQ(sources("cross", early), std::vector{btn(1)});
  EXPECT_EQ(sources("circle", early), std::vector{btn(1)});  // built-in
  EXPECT_EQ(sources("circle", late), std::vector{btn(0)});   // [mapping]'s
  EXPECT_EQ(sources("l1", late), std::vector{btn(10)});
  // The leading colon matters: ":5:" cannot be found inside ":15:", so each text is tied to its
  // own line number.
  for (const char *line : {":5: not a switch", ":6: unknown key", ":11: unknown gamepad source", ":12: unknown control",
                           ":13: no '='"})
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
  EXPECT_EQ(err.find("theme"), std::string::npos) << err;  // the launcher's own section
  EXPECT_EQ(err.find("anything without"), std::string::npos) << err;
  // A player's GUID is compared as written: upper case matches no map.
  EXPECT_EQ(&controller_map_for_guid("03000000ccdd"), &late);
  // Comparing addresses shows that the lookup hands out the stored map itself, and the global one
  // when no GUID matches. Section names are lower-cased on reading but the argument is not.
  EXPECT_EQ(&controller_map_for_guid("03000000CCDD"), &controller_map);
}

TEST(InputIni, OutOfRangeNumbersAndBinaryLinesAreReportedAndTheFileKept) {
  TempDir t;
  // The length is given because the text holds a NUL, where a plain C string would end. It is the
  // sum of the lines, 13 + 13 + 20 + 11 + 33 + 10 + 12 = 112, and must change with them.
  const std::string text = std::string(
      "stray = line\n[controller]\ndevice = 2147483648\ndevice = 3\n"
      "deadzone = -99999999999999999999\n[mapping]\ncross = a\0b\n",
      112);
  t.write("input.ini", text);
  testing::internal::CaptureStderr();
  load_input_config(t.path().c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(t.path() / "input.ini"), text);
  // Too long for a 64-bit integer, yet its sign still counts: the value ends at the lower limit.
  EXPECT_EQ(controller_deadzone, 0);
  EXPECT_EQ(sources("cross"), std::vector{btn(0)});  // the built-in source stays
  const std::string at = "[Input] " + (t.path() / "input.ini").string() + ":";
  for (const std::string &line :
       {at + "1: outside a section, line left as it is: stray = line\n",
        at + "3: not a device index (0 to 2147483647), line left as it is: device = 2147483648\n",
        at + "5: not a whole number, read as the dead zone 0, line left as it is: deadzone = "
             "-99999999999999999999\n",
        at + "7: not text, line left as it is: cross = a?b\n"})
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
  EXPECT_EQ(err.find(":4:"), std::string::npos) << err;

  // A file of random bytes: the first lines named, the rest counted.
  std::string noise;
  uint32_t x = 12345;
  // A fixed seed and wrapping unsigned arithmetic give the same noise on every run. The top byte
  // of each step is taken; the first step gives 3554416254, so the first byte is 0xD3.
  for (int i = 0; i < 200 * 1024; ++i) noise += char((x = x * 1103515245u + 12345u) >> 24);
  t.write("input.ini", noise);
  testing::internal::CaptureStderr();
  load_input_config(t.path().c_str());
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(t.path() / "input.ini"), noise);
  size_t named = 0;
  const std::string left = ", line left as it is: ";
  // Counts the reports by their shared wording, resuming one past each hit so that none is counted
  // twice.
  for (size_t at_line = err.find(left); at_line != std::string::npos; at_line = err.find(left, at_line + 1)) ++named;
  EXPECT_EQ(named, 32u) << err.substr(0, 2000);
  EXPECT_NE(err.find(" more lines left as they are\n"), std::string::npos) << err.substr(0, 2000);
  EXPECT_EQ(sources("cross"), std::vector{btn(0)});
}

/* A line that begins with ";" or "#" is a comment; elsewhere either ends
   the sources, but not a pad's name (SDL's names may hold them) nor the
   launcher's numbers of a pad. */
TEST(InputIni, CommentsBeginALineOrEndTheSourcesButNotAPadsName) {
  TempDir t;
  const std::string text =
      "[gamepads]\n"
      "0300aabb = Pad; No. #2 ; x\n"
      "  ; 0300ccdd = a pad commented out\n"
      "#0300eeff = another\n"
      "[mapping.0300aabb]\n"
      "name_custom = 1 ; the user's\n"
      "deadzone = 35 # percent\n"
      "cross = b ; was a\n"
      "circle = x#y\n"
      "[mapping.0300cafe]\n"
      "name = Stick #1;\n";
  t.write("input.ini", text);
  testing::internal::CaptureStderr();
  load_input_config(t.path().c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  EXPECT_EQ(read_file(t.path() / "input.ini"), text);
  // Two pads from three sections: [mapping.0300aabb] adds to the pad already listed under
  // [gamepads], [mapping.0300cafe] creates its own, and the two commented lines create none.
  ASSERT_EQ(controller_known_pads.size(), 2u);
  EXPECT_EQ(controller_known_pads[0].guid, "0300aabb");
  EXPECT_EQ(controller_known_pads[0].name, "Pad; No. #2 ; x");
  EXPECT_TRUE(controller_known_pads[0].name_custom);
  EXPECT_EQ(controller_known_pads[0].deadzone_pct, 35);
  EXPECT_EQ(controller_known_pads[1].guid, "0300cafe");
  EXPECT_EQ(controller_known_pads[1].name, "Stick #1;");
  const ControllerMap &m = controller_maps_by_guid["0300aabb"];
  EXPECT_EQ(sources("cross", m), std::vector{btn(1)});
  // The # needs no blank before it: x#y leaves x.
  EXPECT_EQ(sources("circle", m), std::vector{btn(2)});
}

TEST(InputIni, GamepadsSwitchedOffUnbindEveryMap) {
  TempDir t;
  // The map comes before the switch in the file, so switching off has to reach maps already read.
  t.write("input.ini", "[mapping.abc]\nup = a\n[controller]\nenabled = off\ndeadzone = -5\n");
  load_input_config(t.path().c_str());
  EXPECT_EQ(controller_deadzone, 0);
  for (const PsxButtonMap &c : controller_map) EXPECT_TRUE(c.sources.empty()) << c.name;
  for (const PsxButtonMap &c : controller_maps_by_guid["abc"]) EXPECT_TRUE(c.sources.empty()) << c.name;
  t.write("input.ini", "[controller]\ndeadzone = 3277\n");
  load_input_config(t.path().c_str());  // a later load starts afresh
  EXPECT_EQ(sources("up"), std::vector{btn(11)});
  // The abc map of the first load must not survive into the second.
  EXPECT_TRUE(controller_maps_by_guid.empty());
}

}  // namespace
