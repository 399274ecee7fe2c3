// Translation tables read from a scratch "translations" folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "config/host_options.h"
#include "mods/text_xlate.h"
#include "tests/config/temp_files.h"

namespace {

uint64_t hash_of(const std::vector<uint8_t> &bytes) { return text_xlate_message_hash(bytes.data(), bytes.size()); }

std::string text_for(const std::string &src_hex) {
  std::string text;
  return text_xlate_find(hash_of(hex_to_bytes(src_hex)), &text, nullptr) ? text : "<none>";
}

class Xlate : public ::testing::Test {
 protected:
  // Clearing on both sides keeps a language set outside from changing the results, and one set by
  // a test from reaching the next.
  void SetUp() override { set_lang(nullptr); }
  void TearDown() override { set_lang(nullptr); }
  // PSX_LANG, and the host options read anew
  static void set_lang(const char *lang) {
    lang ? setenv("PSX_LANG", lang, 1) : unsetenv("PSX_LANG");
    psx_host_options_set(nullptr);
  }
  // Returns the log of the load, which the tests compare as text.
  std::string load(const char *lang) {
    testing::internal::CaptureStderr();
    text_xlate_init(dir.path().c_str(), lang);
    return testing::internal::GetCapturedStderr();
  }
  TempDir dir;
};

TEST(XlateHex, PairsOfDigitsOnly) {
  EXPECT_EQ(hex_to_bytes("8140aB"), (std::vector<uint8_t>{0x81, 0x40, 0xAB}));
  EXPECT_EQ(hex_to_bytes("81404"), (std::vector<uint8_t>{0x81, 0x40}));  // a fifth digit is ignored
  // A space empties the whole result; the valid pair before it is not kept.
  EXPECT_TRUE(hex_to_bytes("81 40").empty());
  EXPECT_TRUE(hex_to_bytes("8").empty());
  // Halfwords are read low byte first, so 00 80 gives 0x8000. Three bytes do not divide into
  // halfwords and give nothing.
  EXPECT_EQ(hex_to_halfwords("0080ff7f"), (std::vector<uint16_t>{0x8000, 0x7FFF}));
  EXPECT_TRUE(hex_to_halfwords("008011").empty());
}

TEST(XlateHash, FnvWithThisSystemsStartValue) {
  // Empty input returns the start value itself, and a null pointer is fine with length zero.
  EXPECT_EQ(text_xlate_message_hash(nullptr, 0), 0x14650fb0739d0383ull);
  const uint8_t a = 'a';
  // One FNV-1a step: xor in the byte, then multiply by the prime, modulo 2^64.
  EXPECT_EQ(text_xlate_message_hash(&a, 1), (0x14650fb0739d0383ull ^ 'a') * 0x100000001b3ull);
}

TEST_F(Xlate, TablesRoundTripForTheChosenLanguage) {
  // Usable and unusable records are mixed on purpose. Entries with spaced hex or only a German
  // text must not load, nor the label with three bytes and width 2, the patch reaching column 1030
  // with empty pixels, or the separator at address 0.
  dir.write("translations/menu.toml",
            "[[entry]]\nsrc_hex = \"43494E444552\"\nen = \"EMBERS\"\nfr = \"BRAISES\"\n"
            "[[entry]]\nsrc_hex = \"4142\"\nen = \"AB\"\nterm = \"FFFF\"\nram_addr = 0x80012000\n"
            "[[entry]]\nsrc_hex = \"41 42\"\nen = \"spaced\"\n"
            "[[entry]]\nsrc_hex = \"4344\"\nde = \"only german\"\n"
            "[[glyph_label]]\naddr = 0x80013000\nsrc_hex = \"4142\"\nen = \"XY\"\n"
            "[[glyph_label]]\naddr = 0x80013010\nsrc_hex = \"414243\"\nwidth = 2\nen = \"short\"\n"
            "[[vram_patch]]\nx = 1000\ny = 0\nw = 30\nh = 1\nsrc_hex = \"\"\nen_hex = \"\"\n"
            "[[vram_patch]]\nx = 64\ny = 32\nw = 2\nh = 1\nsrc_hex = \"00800080\"\nen_hex = \"ff7fff7f\"\n"
            "[[msg_sep]]\naddr = 0x80014000\n[[msg_sep]]\naddr = 0\n");
  dir.write("translations/later.toml", "[[entry]]\nsrc_hex = \"4142\"\nen = \"AB again\"\n");
  // A file that fails to parse must not stop the others. It is left out of the file count in the
  // log.
  dir.write("translations/broken.toml", "[[entry]\nsrc_hex = ");
  // The extension is matched by case, so this file is skipped, as is the folder named like a table
  // below.
  dir.write("translations/IGNORED.TOML", "[[entry]]\nsrc_hex = \"4546\"\nen = \"EF\"\n");
  std::filesystem::create_directories(dir / "translations" / "folder.toml");

  const std::string log = load("fr");
  EXPECT_EQ(text_for("43494E444552"), "BRAISES");
  EXPECT_EQ(text_for("4546"), "<none>");
  EXPECT_EQ(text_for("4344"), "<none>");
  const std::string ab = text_for("4142");
  EXPECT_TRUE(ab == "AB" || ab == "AB again");  // file order is the listing's
  TextXlateCounts c = text_xlate_counts();
  // The log says 3 because it counts both texts for 4142, but they share a hash and fill one slot,
  // leaving 2.
  EXPECT_EQ(c.entries, 2u);
  EXPECT_EQ(c.glyph_labels, 1u);
  EXPECT_EQ(c.vram_patches, 1u);
  EXPECT_EQ(c.msg_inplace, 1u);
  EXPECT_EQ(c.msg_seps, 1u);
  EXPECT_TRUE(c.apply_armed);
  EXPECT_EQ(log, "[xlate] loaded 3 entries + 1 glyph-labels + 1 vram-patches + 1 msg-inplace from 2 file(s) in " +
                     (dir / "translations").string() + " (lang=fr apply=on)\n");

  // English falls back to the en texts; the game's own language applies nothing.
  load("en");
  EXPECT_EQ(text_for("43494E444552"), "EMBERS");
  const std::string jp = load("jp");
  // Labels are dropped for the game's own language, while the message entries are still read.
  EXPECT_EQ(text_xlate_counts().glyph_labels, 0u);
  EXPECT_EQ(text_xlate_counts().entries, 2u);
  EXPECT_NE(jp.find("(lang=jp apply=off)"), std::string::npos);
}

TEST_F(Xlate, EnvironmentLanguageWinsAndAnUnchangedLanguageDoesNotReload) {
  dir.write("translations/t.toml", "[[entry]]\nsrc_hex = \"4142\"\nen = \"AB\"\nfr = \"ab\"\n");
  set_lang("fr");
  load("de");
  EXPECT_EQ(text_xlate_language(), "fr");
  testing::internal::CaptureStderr();
  // The environment still says fr, so the language in force does not change and no load is logged.
  text_xlate_set_language("de");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(text_for("4142"), "ab");
  set_lang(nullptr);
  testing::internal::CaptureStderr();
  // With the variable gone, null resolves to an empty language. That is a change from fr, so the
  // tables load again and the log appears.
  text_xlate_set_language(nullptr);  // no language: translation is off
  EXPECT_NE(testing::internal::GetCapturedStderr().find("(lang= apply=off)"), std::string::npos);
}

TEST_F(Xlate, MissingFolderDisarms) {
  // Without a translations folder not even the log line is written.
  EXPECT_EQ(load("en"), "");
  EXPECT_FALSE(text_xlate_counts().apply_armed);
  EXPECT_EQ(text_xlate_counts().entries, 0u);
}

}  // namespace
