// The disc-dump conversion of the real program (bin/morvathen on a private X
// server): offered on the dashboard only for a game with a disc-data folder,
// it runs the shipped tools/prepare_disc.py on a raw dump of 2448-byte
// sectors (2352 bytes of sector, 96 of subchannel) and selects the image it
// writes under velq/.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kSector = 2352, kRawSector = 2448;

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/* The demo disc's data track (its first 193 sectors, up to track 2's pregap). */
std::string demo_data_track() {
  std::string image = slurp(fs::path(DEMO_DISC).replace_extension(".bin"));
  image.resize(193 * kSector);
  return image;
}

/* `sectors` as a raw dump: each sector followed by 96 subchannel bytes that
   differ from sector to sector. */
std::string raw_dump(const std::string &sectors) {
  std::string raw;
  for (size_t s = 0; s * kSector < sectors.size(); s++) {
    raw.append(sectors, s * kSector, kSector);
    for (size_t i = 0; i < kRawSector - kSector; i++) raw.push_back((char)(0x80 | ((s + i) & 0x7F)));
  }
  return raw;
}

class LauncherConvert : public LauncherProgram {
 public:
  void SetUp() override {
    LauncherProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    install_outside_the_build();  // no generate host takes the conversion's place
    /* The install's own script, beside the program as the build puts it. */
    fs::create_directories(t / "tools");
    fs::create_symlink(PREPARE_DISC_SCRIPT, t / "tools/prepare_disc.py");
    dump = t.write("dumps/raw dump.img", raw_dump(demo_data_track()));
    const std::string picker = "#!/bin/sh\necho '" + dump.string() + "'\n";
    t.write("bin/zenity", picker);
    chmod((t / "bin/zenity").c_str(), 0755);
  }

  /* game.toml beside the program, with `extra` added to its [game] table. */
  void game_toml(const std::string &extra) {
    std::string text = slurp(SHIPPED_GAME_TOML);
    const size_t game = text.find("[game]\n");
    ASSERT_NE(game, std::string::npos);
    text.insert(game + 7, extra);
    t.write("game.toml", text);
  }

  void start() {
    ASSERT_TRUE(program.start({(t / "morvathen").string(), "--launcher"}, marked_env(), t.path(), t / "out.txt"));
    window = wait_for_launcher(program);
    ASSERT_FALSE(window.empty()) << program.output();
  }

  fs::path dump;
  std::string window;
};

TEST_F(LauncherConvert, ARawDumpBecomesTheSelectedDiscUnderVelq) {
  game_toml("disc_data_folder = \"velq\"\n");
  start();
  ASSERT_TRUE(click_item(program, xdo, server.display(), window, "convert_dump")) << program.output();
  ASSERT_TRUE(program.wait_for_output("zel:job_done")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();

  /* Every sector kept byte for byte, every subchannel dropped. */
  const std::string bin = slurp(t / "velq/raw dump.bin");
  EXPECT_EQ(bin.size(), 193 * kSector);
  EXPECT_TRUE(bin == demo_data_track()) << "the converted sectors differ from the dump's";
  EXPECT_EQ(slurp(t / "velq/raw dump.cue"),
            "FILE \"raw dump.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
  /* The converted image is the disc chosen (kept beside the program). */
  EXPECT_EQ(slurp(t / "disc.cfg"), (t / "velq/raw dump.cue").string() + "\n") << program.output();
}

TEST_F(LauncherConvert, AGameWithoutADiscDataFolderIsNotOfferedTheConversion) {
  game_toml("");
  start();
  ASSERT_TRUE(program.wait_for_output("zel:item play ")) << program.output();
  ASSERT_TRUE(program.wait_for_output("zel:idle")) << program.output();
  EXPECT_EQ(output_count(program, "zel:item convert_dump "), 0u) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* The script alone: a file that is not a whole number of raw sectors, or
   does not start with a data sector, is refused with status 2 and leaves
   nothing in the output folder. */
TEST(PrepareDisc, ADumpOfAnotherLayoutIsRefusedAndWritesNothing) {
  TempDir d;
  const std::string track = demo_data_track();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"short", raw_dump(track).substr(0, kRawSector * 3 + 100)},
      {"cooked", raw_dump(std::string(kSector * 4, '\x11'))},
      {"plain", track.substr(0, kSector * 51)},
  };
  for (const auto &[name, bytes] : cases) {
    const fs::path in = d.write(name + ".img", bytes);
    const fs::path out = d / ("out_" + name);
    const std::string command = "python3 '" PREPARE_DISC_SCRIPT "' '" + in.string() + "' --out-dir '" + out.string() +
                                "' 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << name;
    EXPECT_EQ(WEXITSTATUS(status), 2) << name;
    EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out)) << name;
  }
}

}  // namespace
