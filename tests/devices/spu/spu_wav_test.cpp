// WAV dump of the mix, measured with sox: a DC voice settles at 4076/32768.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "devices/spu_wav.h"
#include "spu_test_util.h"

using namespace spu_test;

namespace {

// Captures stdout only and drops the exit status. If popen fails the result is empty, so the
// callers' comparisons fail.
std::string run_command(const std::string &cmd) {
  std::string out;
  if (FILE *p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// Parses the number after the first colon that follows key, whose inner spacing must match sox's
// column padding. A missing key gives -1, far from the expected amplitudes.
double stat_value(const std::string &stat, const std::string &key) {
  const size_t at = stat.find(key);
  if (at == std::string::npos) return -1;
  return std::strtod(stat.c_str() + stat.find(':', at) + 1, nullptr);
}

TEST(SpuWav, SoxMeasuresTheRenderedMix) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox not installed";
  fresh_spu();
  spu_write(kSpucnt, 0x8000);
  spu_write(kMainVolL, 0x3FFF);
  spu_write(kMainVolR, 0x3FFF);
  // Nibble 1 at shift 0 decodes to 1 << 12 = 4096, and flags 0x07 make the block loop onto itself,
  // so the level holds.
  upload(0x1000, constant_block(0, 1, 0x07));
  setup_voice(0, 0x1000, 0x1000, 0x00FF, 0x1FC0);
  key_on(0);
  // Discards the attack, which would otherwise lower the minimum amplitude.
  run(100);
  const auto pcm = render(44100);
  const std::string path = (std::filesystem::temp_directory_path() / "morv_spu_dc.wav").string();
  PsxError err{};
  ASSERT_EQ(spu_wav_write(path.c_str(), pcm.data(), 44100, 44100, &err), 1) << err.text;
  EXPECT_EQ(run_command("soxi -r '" + path + "'"), "44100\n");
  EXPECT_EQ(run_command("soxi -c '" + path + "'"), "2\n");
  // soxi -s counts samples per channel, so 88,200 interleaved values read as 44100.
  EXPECT_EQ(run_command("soxi -s '" + path + "'"), "44100\n");
  // sox prints its statistics on stderr.
  const std::string stat = run_command("sox '" + path + "' -n stat 2>&1");
  // The tolerance is below one 16-bit step (about 3.05e-5).
  EXPECT_NEAR(stat_value(stat, "Maximum amplitude"), 4076.0 / 32768.0, 1e-5) << stat;
  EXPECT_NEAR(stat_value(stat, "Minimum amplitude"), 4076.0 / 32768.0, 1e-5) << stat;
  EXPECT_NEAR(stat_value(stat, "RMS     amplitude"), 4076.0 / 32768.0, 1e-5) << stat;
  std::filesystem::remove(path);
}

TEST(SpuWav, UnwritablePathIsReportedByName) {
  const s16 pcm[4] = {};
  PsxError err{};
  EXPECT_EQ(spu_wav_write("/nonexistent-dir/out.wav", pcm, 2, 44100, &err), 0);
  // rfind from position 0 matches only a prefix, leaving the system's reason unchecked.
  EXPECT_EQ(std::string(err.text).rfind("cannot write WAV /nonexistent-dir/out.wav: ", 0), 0u) << err.text;
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-dir/out.wav.tmp"));
}

}  // namespace
