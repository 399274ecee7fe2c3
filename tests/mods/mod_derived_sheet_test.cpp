// The derived image's sheet: the stock sheet's tracks over the derived image,
// written only when the stock sheet has a single file to stand in for.
#include <gtest/gtest.h>

#include <string>

#include "mods/mod_derived_sheet.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;
using MorvathenV4::write_derived_disc_sheet;

TEST(DerivedDiscSheet, TheStockSheetsTracksNameTheDerivedImage) {
  TempDir t;
  t.write("game.bin", std::string(2352 * 4, '\0'));
  const fs::path stock = t.write("game.cue",
                                 "REM dump\r\nfile \"game.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
                                 "  TRACK 02 AUDIO\r\n    INDEX 01 00:00:02\r\n");
  const fs::path image = t.write("cache/f00d.bin", std::string(2352 * 4, '\0'));
  ASSERT_NO_THROW(write_derived_disc_sheet(stock, image));
  EXPECT_EQ(read_file(t / "cache/f00d.cue"),
            "REM dump\nFILE \"f00d.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 01 00:00:02\n");
}

TEST(DerivedDiscSheet, NothingIsWrittenWithoutASingleFileSheet) {
  TempDir t;
  t.write("a.bin", std::string(2352, '\0'));
  t.write("b.bin", std::string(2352, '\0'));
  const fs::path two = t.write("two.cue",
                               "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                               "FILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
  const fs::path image = t.write("cache/f00d.bin", std::string(2352, '\0'));
  for (const fs::path &stock : {two, t / "a.bin"}) {
    EXPECT_NO_THROW(write_derived_disc_sheet(stock, image));
    EXPECT_FALSE(fs::exists(t / "cache/f00d.cue")) << stock;
  }
}

// A sheet that cannot take the derived sheet's name is refused with the
// reason, and what holds the name is kept.
TEST(DerivedDiscSheet, ASheetThatCannotBeWrittenIsRefusedAndWhatIsThereIsKept) {
  TempDir t;
  t.write("game.bin", std::string(2352, '\0'));
  const fs::path stock =
      t.write("game.cue", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
  const fs::path image = t.write("cache/f00d.bin", std::string(2352, '\0'));
  t.write("cache/f00d.cue/kept.txt", "kept");
  const std::string why = thrown_message([&] { write_derived_disc_sheet(stock, image); });
  EXPECT_NE(why.find((t / "cache/f00d.cue").string()), std::string::npos) << why;
  EXPECT_EQ(read_file(t / "cache/f00d.cue/kept.txt"), "kept");
  EXPECT_EQ(thrown_message([&] { write_derived_disc_sheet(t / "absent.cue", image); }), "<no exception>");
}
