// The network settings file: beside the executable whatever the working
// directory, three keys (and the echo service) read back, junk ignored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "launcher/launcher_model.h"
#include "launcher/launcher_network_settings.h"
#include "tests/config/temp_files.h"

namespace {

// Writes and reads the network settings file and compares both the exact bytes and the fields read
// back. The path is derived from the executable's folder, which the fixture points at a temporary
// one. Reading fills a caller's struct and leaves alone the fields the file gives no value for, so
// defaults can be set beforehand. The file is read in binary so that line ends are compared as
// written.
std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class NetworkSettings : public ::testing::Test {
 protected:
  // The install folder is not created here, so a write has to make the missing folders itself. The
  // setting is process-wide, hence the reset in TearDown.
  void SetUp() override { launcher_set_exe_dir((exe / "install").c_str()); }
  void TearDown() override { launcher_set_exe_dir(nullptr); }
  TempDir exe, elsewhere;
};

TEST_F(NetworkSettings, TheFileIsBesideTheExecutableNotTheWorkingDirectory) {
  const std::filesystem::path old = std::filesystem::current_path();
  // Moves away from both the old directory and the install folder, so a path relative to the
  // working directory would leave a saves folder in elsewhere.
  std::filesystem::current_path(elsewhere.path());
  char path[1024];
  ASSERT_EQ(launcher_network_settings_path(path, sizeof path), 0);
  LauncherNetworkSettings s{};
  std::snprintf(s.lobby_url, sizeof s.lobby_url, "ws://127.0.0.1:9000");
  std::snprintf(s.preferred_ip, sizeof s.preferred_ip, "192.168.1.5");
  std::snprintf(s.preferred_port, sizeof s.preferred_port, "7790");
  ASSERT_EQ(launcher_network_settings_write(path, &s), 0);
  std::filesystem::current_path(old);
  EXPECT_EQ(std::string(path), (exe / "install/saves/netplay/network settings").string());
  // The echo service was left empty and gets no line, while the other three are written in this
  // order.
  EXPECT_EQ(slurp(path), "lobby_url=ws://127.0.0.1:9000\npreferred_ip=192.168.1.5\npreferred_port=7790\n");
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "saves"));
  char small[8];
  // Eight bytes cannot hold the path, which is an error and not a shortened path.
  EXPECT_EQ(launcher_network_settings_path(small, sizeof small), -1);
}

// Covers CRLF line ends, whose '\r' must not end up in the value, and a key in the wrong case,
// which does not replace port 7801. Lines without a key or without '=' are skipped.
TEST_F(NetworkSettings, KnownKeysWithValuesAreRead) {
  const std::filesystem::path p = exe.write("install/saves/netplay/network settings",
                                            "lobby_url=\r\npreferred_ip=10.0.0.2\r\nPreferred_port=1\n"
                                            "preferred_port=7801\nip_echo=127.0.0.1:8080\nnoise\n=x\n");
  LauncherNetworkSettings s{};
  std::snprintf(s.lobby_url, sizeof s.lobby_url, "ws://kept");
  ASSERT_EQ(launcher_network_settings_read(p.c_str(), &s), 1);
  EXPECT_STREQ(s.lobby_url, "ws://kept");  // an empty value leaves it
  EXPECT_STREQ(s.preferred_ip, "10.0.0.2");
  EXPECT_STREQ(s.preferred_port, "7801");
  EXPECT_STREQ(s.ip_echo, "127.0.0.1:8080");
  // A missing file returns 0, where a file that was read returns 1.
  EXPECT_EQ(launcher_network_settings_read((exe / "missing").c_str(), &s), 0);
}

// The line break inside the value is dropped on writing, so its tail joins the lobby address and
// the real ip_echo line is the one read back.
TEST_F(NetworkSettings, ValuesCannotAddLines) {
  const std::string p = (exe / "n/network settings").string();
  LauncherNetworkSettings s{};
  std::snprintf(s.lobby_url, sizeof s.lobby_url, "ws://a\nip_echo=evil");
  std::snprintf(s.ip_echo, sizeof s.ip_echo, "echo.test:81");
  ASSERT_EQ(launcher_network_settings_write(p.c_str(), &s), 0);
  LauncherNetworkSettings back{};
  ASSERT_EQ(launcher_network_settings_read(p.c_str(), &back), 1);
  EXPECT_STREQ(back.lobby_url, "ws://aip_echo=evil");
  EXPECT_STREQ(back.ip_echo, "echo.test:81");
}

}  // namespace
