// "keybinds.ini": written with the defaults when missing, read over the
// tables, lines it cannot use reported and left in the file. Codes are SDL
// scancodes (USB HID usage ids: A 4, X 27, Up 82, Return 40, Right Shift
// 229) and 513-517 for the mouse buttons.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "input/keybinds.h"
#include "input/key_state.h"

namespace fs = std::filesystem;

namespace {

enum { kUp = 0, kCross = 4, kL1 = 8, kStart = 14, kSelect = 15, kLsUp = 16, kRsUp = 20 };

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Keybinds : ::testing::Test {
  fs::path dir;
  uint8_t keys[HOST_KEY_STATE_SIZE] = {};
  void SetUp() override {
    dir = fs::path(MORV_BINARY_DIR) / "tests" /
          (std::string("keybinds_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int p = 1; p <= PSX_KEYBINDS_PLAYERS; ++p) psx_keybinds_reset_player(p);
    host_keys_release_all();
  }
  void TearDown() override {
    host_keys_release_all();
    fs::remove_all(dir);
  }
  fs::path ini() const { return dir / "keybinds.ini"; }
  void write(const std::string &text) const { std::ofstream(ini(), std::ios::binary) << text; }
  /* Loads the file; its standard error. */
  std::string load() const {
    ::testing::internal::CaptureStderr();
    psx_keybinds_init(dir.c_str());
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(Keybinds, MissingFileIsWrittenWithTheDefaultsAndReadsBackTheSame) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(load(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[Keybinds] Wrote " + ini().string() + "\n");
  const std::string text = slurp(ini());
  ASSERT_GT(text.size(), 934u);
  EXPECT_EQ(text.compare(0, 55, "# Morvathen Keyboard Keybinds (keyboard -> DualShock).\n"), 0);
  EXPECT_EQ(text.substr(934, 10), "[player1]\n");  // the header is 934 bytes
  for (const char *line : {"\nup        = Up\n", "\ncross     = X\n", "\nstart     = Return\n",
                           "\nselect    = Right Shift\n", "\nrs_up     = None\n", "\n[player5]\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(psx_keybinds_get_button(1, kCross), 27);
  EXPECT_EQ(psx_keybinds_get_button(5, kSelect), 229);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(load(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[Keybinds] Loaded " + ini().string() + "\n");
  EXPECT_EQ(slurp(ini()), text);
  for (int p = 1; p <= PSX_KEYBINDS_PLAYERS; ++p) {
    const int want[] = {82, 81, 80, 79, 27, 22, 29, 4, 20, 26, 8, 21, 23, 28, 40, 229, 82, 81, 80, 79, 0, 0, 0, 0};
    for (int c = 0; c < PSX_KEYBINDS_CONTROLS; ++c) {
      EXPECT_EQ(psx_keybinds_get_button(p, c), want[c]) << p << " " << c;
      EXPECT_EQ(psx_keybinds_get_button_alt(p, c), 0);
    }
  }
}

TEST_F(Keybinds, NamesAliasesAndSecondBindings) {
  write("[player2]\n"
        "cross = X, Mouse1\n"
        "circle=esc\n"
        "  SQUARE   =   Left Ctrl ,  rshift  \n"
        "triangle = lmb\n"
        "l1 = Mouse5, mouse x1\n"
        "r1 = space\n"
        "l2 = none\n");
  EXPECT_EQ(load(), "");
  EXPECT_EQ(psx_keybinds_get_button(2, kCross), 27);
  EXPECT_EQ(psx_keybinds_get_button_alt(2, kCross), 513);
  EXPECT_EQ(psx_keybinds_get_button(2, 5), 41);
  EXPECT_EQ(psx_keybinds_get_button(2, 6), 224);
  EXPECT_EQ(psx_keybinds_get_button_alt(2, 6), 229);
  EXPECT_EQ(psx_keybinds_get_button(2, 7), 513);
  EXPECT_EQ(psx_keybinds_get_button(2, kL1), 517);
  EXPECT_EQ(psx_keybinds_get_button_alt(2, kL1), 516);
  EXPECT_EQ(psx_keybinds_get_button(2, 9), 44);
  EXPECT_EQ(psx_keybinds_get_button(2, 10), 0);
  EXPECT_EQ(psx_keybinds_get_button(2, kStart), 40);  // not mentioned: kept
  EXPECT_EQ(psx_keybinds_get_button(1, kCross), 27);  // other players untouched

  // Either binding presses Cross (bit 14 of the active-low word).
  keys[27] = 1;
  EXPECT_EQ(psx_keybinds_pad_word(keys, 2), 0xBFFF);
  keys[27] = 0;
  host_keys_note_mouse(1, 1);
  EXPECT_EQ(psx_keybinds_pad_word(keys, 2), 0xBFFF & 0xEFFF);  // left mouse is triangle's too
  host_keys_note_mouse(1, 0);
  EXPECT_EQ(psx_keybinds_pad_word(keys, 2), 0xFFFF);

  // A later line without a comma clears the second binding.
  write("[player2]\ncross = Z\n");
  EXPECT_EQ(load(), "");
  EXPECT_EQ(psx_keybinds_get_button(2, kCross), 29);
  EXPECT_EQ(psx_keybinds_get_button_alt(2, kCross), 0);
}

TEST_F(Keybinds, UnusableLinesAreReportedAndLeftInTheFile) {
  const std::string text =
      "; comment\n"
      "[Player1]\n"
      "cross = Z\n"
      "[player 3]\n"
      "cross = Q\n"
      "this line has no equals\n"
      "jump = Space\n"
      "circle = NoSuchKey\n"
      "[player9]\n"
      "square = A\n";
  write(text);
  const std::string err = load();
  EXPECT_EQ(slurp(ini()), text);
  EXPECT_EQ(psx_keybinds_get_button(1, kCross), 27);  // "[Player1]" opens no section
  EXPECT_EQ(psx_keybinds_get_button(3, kCross), 20);  // "[player 3]" does
  EXPECT_EQ(psx_keybinds_get_button(3, 5), 0);        // an unknown name binds nothing
  EXPECT_EQ(psx_keybinds_get_button(3, 6), 29);
  const std::string at = ini().string() + ":";
  for (const std::string &want :
       {at + "2: not a player section, line left as it is: [Player1]",
        at + "3: outside a player section, line left as it is: cross = Z",
        at + "6: no '=', line left as it is: this line has no equals",
        at + "7: unknown control, line left as it is: jump = Space",
        at + "8: unknown key name, line left as it is: circle = NoSuchKey",
        at + "9: not a player section, line left as it is: [player9]",
        at + "10: outside a player section, line left as it is: square = A"})
    EXPECT_NE(err.find("[Keybinds] " + want + "\n"), std::string::npos) << want << "\n" << err;
}

TEST_F(Keybinds, AByteOrderMarkIsNoComplaint) {
  write("\xEF\xBB\xBF[player1]\r\ncross = Z\r\n");
  EXPECT_EQ(load(), "");
  EXPECT_EQ(psx_keybinds_get_button(1, kCross), 29);
}

TEST_F(Keybinds, ANameThatIsNoRegularFileIsReportedKeptAndNotLoaded) {
  alarm(30);  // a blocking open fails the test instead of hanging it
  const struct {
    const char *what, *says;
    void (*make)(const fs::path &);
  } cases[] = {
      {"a FIFO", "it is not a regular file", [](const fs::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero", "it is not a regular file", [](const fs::path &p) { fs::create_symlink("/dev/zero", p); }},
      {"a directory", "it is a directory", [](const fs::path &p) { fs::create_directory(p); }},
  };
  for (const auto &c : cases) {
    fs::remove_all(ini());
    c.make(ini());
    const fs::file_type before = fs::symlink_status(ini()).type();
    ::testing::internal::CaptureStdout();
    const std::string err = load();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "[Keybinds] cannot read " + ini().string() + ": " + c.says + "\n") << c.what;
    EXPECT_EQ(out, "") << c.what;  // neither "Loaded" nor "Wrote"
    EXPECT_EQ(fs::symlink_status(ini()).type(), before) << c.what;
    EXPECT_EQ(psx_keybinds_get_button(1, kCross), 27) << c.what;  // the defaults
  }
  alarm(0);
}

TEST_F(Keybinds, APlayerLeftWithoutBindingsGetsTheDefaults) {
  std::string text = "[player3]\n";
  for (int c = 0; c < PSX_KEYBINDS_CONTROLS; ++c) text += std::string(psx_keybinds_button_name(c)) + " = None, Tab\n";
  write(text);
  EXPECT_EQ(load(), "");
  EXPECT_EQ(psx_keybinds_get_button(3, kCross), 27);
  EXPECT_EQ(psx_keybinds_get_button(3, kUp), 82);
  EXPECT_EQ(psx_keybinds_get_button_alt(3, kCross), 43);  // the alternatives stay
}

TEST_F(Keybinds, HeldKeysMakeTheWordTheSticksAndTheDpadTest) {
  EXPECT_EQ(psx_keybinds_pad_word(keys, 1), 0xFFFF);
  EXPECT_EQ(psx_keybinds_dpad_active(keys, 1), 0);
  keys[82] = 1;  // Up: the D-pad and, in analog mode, the left stick
  EXPECT_EQ(psx_keybinds_pad_word(keys, 1), 0xFFEF);
  EXPECT_EQ(psx_keybinds_dpad_active(keys, 1), 1);
  uint8_t sticks[4] = {0x80, 0x80, 0x80, 0x80};
  psx_keybinds_sticks(keys, 1, sticks);
  EXPECT_EQ(sticks[0], 0x80);
  EXPECT_EQ(sticks[1], 0x00);
  EXPECT_EQ(sticks[2], 0x80);
  EXPECT_EQ(sticks[3], 0x80);
  keys[81] = 1;  // Down too: down wins on the stick, both bits on the word
  psx_keybinds_sticks(keys, 1, sticks);
  EXPECT_EQ(sticks[1], 0xFF);
  EXPECT_EQ(psx_keybinds_pad_word(keys, 1), 0xFFAF);
  keys[40] = keys[229] = keys[4] = 1;  // Start, Select, Triangle
  EXPECT_EQ(psx_keybinds_pad_word(keys, 1), 0xFFAF & ~0x0008 & ~0x0001 & ~0x1000);
  EXPECT_EQ(psx_keybinds_pad_word(keys, 6), 0xFFFF);
  EXPECT_EQ(psx_keybinds_pad_word(nullptr, 1), 0xFFFF);
  EXPECT_EQ(psx_keybinds_dpad_active(keys, 0), 0);
  EXPECT_EQ(psx_keybinds_button_count(), 24);
  EXPECT_STREQ(psx_keybinds_button_name(kLsUp), "ls_up");
  EXPECT_STREQ(psx_keybinds_button_label(kRsUp), "R-Stick Up");
  EXPECT_STREQ(psx_keybinds_button_name(24), "?");
}

// A code placed in one slot leaves the control's other slot if it was
// there and no other control: Up bound again to Up keeps L-Stick Up's Up.
// The tables reach the file only when saved, and read back the same.
TEST_F(Keybinds, AnEditClearsOnlyTheControlsOtherSlotAndSaveWritesTheTables) {
  ::testing::internal::CaptureStdout();
  load();
  psx_keybinds_set_button(1, kUp, 82);  // Up, also L-Stick Up's default
  EXPECT_EQ(psx_keybinds_get_button(1, kLsUp), 82);
  psx_keybinds_set_button(1, kCross, 20);  // Q, L1's too
  EXPECT_EQ(psx_keybinds_get_button(1, kCross), 20);
  EXPECT_EQ(psx_keybinds_get_button(1, kL1), 20);
  psx_keybinds_set_button_alt(1, kCross, 20);  // the same control's primary leaves
  EXPECT_EQ(psx_keybinds_get_button(1, kCross), 0);
  EXPECT_EQ(psx_keybinds_get_button_alt(1, kCross), 20);
  psx_keybinds_set_button(1, kCross, 20);  // and back: the alternative leaves
  EXPECT_EQ(psx_keybinds_get_button(1, kCross), 20);
  EXPECT_EQ(psx_keybinds_get_button_alt(1, kCross), 0);
  psx_keybinds_set_button_alt(1, kStart, 43);  // Tab beside Return
  EXPECT_EQ(psx_keybinds_get_button(1, kStart), 40);
  psx_keybinds_set_button(1, kSelect, 0);  // 0 unbinds only this control
  EXPECT_EQ(psx_keybinds_get_button(1, kSelect), 0);

  const struct {
    int player, control;
  } refused[] = {{6, kCross}, {0, kCross}, {9, kCross}, {-1, kCross}, {1, 24}, {1, -1}};
  for (const auto &r : refused) {
    psx_keybinds_set_button(r.player, r.control, 4);
    psx_keybinds_set_button_alt(r.player, r.control, 44);
  }
  for (int p = 1; p <= PSX_KEYBINDS_PLAYERS; ++p)
    for (int c = 0; c < PSX_KEYBINDS_CONTROLS; ++c)
      EXPECT_NE(psx_keybinds_get_button_alt(p, c), 44) << p << " " << c;
  EXPECT_EQ(psx_keybinds_get_button_alt(1, kCross), 0);
  EXPECT_EQ(psx_keybinds_get()[0][7], 4);  // Triangle's A where it was
  EXPECT_EQ(psx_keybinds_get()[1][kL1], 20);  // player 2 untouched

  const std::string before = slurp(ini());
  psx_keybinds_set_button(2, kUp, 54);  // the comma key
  EXPECT_EQ(slurp(ini()), before);  // an edit writes nothing
  psx_keybinds_save();
  const std::string text = slurp(ini());
  EXPECT_NE(text.find("\nup        = Comma\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nstart     = Return, Tab\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nls_up     = Up\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("= None, "), std::string::npos) << text;
  ::testing::internal::GetCapturedStdout();

  for (int p = 1; p <= PSX_KEYBINDS_PLAYERS; ++p) psx_keybinds_reset_player(p);
  EXPECT_EQ(load(), "");
  EXPECT_EQ(psx_keybinds_get_button(2, kUp), 54);
  EXPECT_EQ(psx_keybinds_get_button(1, kCross), 20);
  EXPECT_EQ(psx_keybinds_get_button(1, kL1), 20);
  EXPECT_EQ(psx_keybinds_get_button_alt(1, kStart), 43);
  EXPECT_EQ(psx_keybinds_get_button(1, kSelect), 0);
}

// SDL names the comma key ",", which the files use between bindings: it is
// "Comma" there, in either case, first or second.
TEST_F(Keybinds, TheCommaKeyIsNamedComma) {
  write("[player1]\ncross = Comma, X\ncircle = x, comma\n");
  EXPECT_EQ(load(), "");
  EXPECT_EQ(psx_keybinds_get_button(1, kCross), 54);
  EXPECT_EQ(psx_keybinds_get_button_alt(1, kCross), 27);
  EXPECT_EQ(psx_keybinds_get_button_alt(1, 5), 54);
  keys[54] = 1;
  EXPECT_EQ(psx_keybinds_pad_word(keys, 1), 0xFFFF & ~0x4000 & ~0x2000);
}

}  // namespace
