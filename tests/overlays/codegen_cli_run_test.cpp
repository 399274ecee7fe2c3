// The project tool run by the generate-and-rebuild host: fake tools (shell
// scripts) print progress lines and end in the ways the host must tell apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "overlays/codegen_host.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

// Runs throwaway shell scripts through run_cli_posix and checks what the host makes of their exit
// status and output. Progress reaches the tests through a callback that fills a Seen, while a
// toolchain report lands in the shared codegen_host() state and the environment, so that test
// resets both. Two text helpers, JSON escaping and the overlay_cache lookup, are checked without a
// process.
struct Seen {
  std::vector<std::string> texts;
  std::vector<float> fractions;
};

// A null text is kept as "(none)", which tells it apart from an empty string and avoids building a
// std::string from null.
void record(void *ctx, const char *text, float fraction) {
  Seen *s = static_cast<Seen *>(ctx);
  s->texts.push_back(text ? text : "(none)");
  s->fractions.push_back(fraction);
}

class CliRun : public ::testing::Test {
 protected:
  TempDir d;
  // The counter gives each script its own name within a test. The stream is a temporary, so the
  // script is written out and closed before it is made executable and run.
  fs::path tool(const std::string &body) {
    const fs::path p = d / ("tool" + std::to_string(n++));
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms(0755));
    return p;
  }
  int n = 0;
};

TEST_F(CliRun, OutcomesTable) {
  // Exit 3 has its own wording, with the logged message when there is one. For other failures an
  // error event or a "fatal:" line is quoted even when ordinary output follows it. A tool killed
  // by a signal has no exit code of its own and is reported as exit 1.
  struct Case {
    const char *body;
    bool ok;
    const char *error;
  } cases[] = {
      {"echo working\nexit 0\n", true, ""},
      {"echo 'Traceback (most recent call last):' >&2\nexit 1\n", false,
       "morvathen generate failed (exit 1): Traceback (most recent call last):"},
      {"exit 3\n", false, "Disc verification failed (wrong dump)."},
      {"echo '{\"event\":\"log\",\"message\":\"track 1 CRC mismatch\"}'\nexit 3\n", false,
       "Disc verification failed: track 1 CRC mismatch"},
      {"echo 'fatal: no disc'\necho 'cleaning up'\nexit 4\n", false, "morvathen generate failed (exit 4): fatal: no disc"},
      {"printf '%s\\n' '{\"event\":\"error\",\"message\":\"disc \\\"a\\\" unreadable\"}'\necho done\nexit 2\n", false,
       "morvathen generate failed (exit 2): disc \"a\" unreadable"},
      {"exit 5\n", false, "morvathen generate failed (exit 5)."},
      {"kill -9 $$\n", false, "morvathen generate failed (exit 1)."},
  };
  for (const Case &c : cases) {
    std::string error;
    EXPECT_EQ(run_cli_posix({tool(c.body).string()}, nullptr, nullptr, &error, "morvathen generate"), c.ok) << c.body;
    EXPECT_EQ(error, c.error) << c.body;
  }
  std::string error;
  EXPECT_FALSE(run_cli_posix({(d / "missing").string()}, nullptr, nullptr, &error, "morvathen rebuild"));
  // Only the start is compared, since the reason after it may differ between systems.
  EXPECT_EQ(error.rfind("Failed to spawn morvathen rebuild: ", 0), 0u) << error;
}

TEST_F(CliRun, ProgressLinesAndArguments) {
  const fs::path args = d / "args.txt";
  // The script first writes its arguments one to a line, so a path with a space that had been
  // split would show up as two lines.
  const fs::path t = tool("for a in \"$@\"; do echo \"$a\" >> '" + args.string() + "'; done\n"
                          "echo '{\"event\":\"phase\",\"message\":\"\",\"phase\":\"link\",\"pct\":0.5}'\n"
                          "echo '{\"event\":\"phase\",\"message\":\"Compiling units\",\"phase\":\"cc\",\"pct\": 0.25}'\n"
                          "echo '{\"event\":\"phase\",\"phase\":\"\"}'\n"
                          "echo '{\"event\":\"log\",\"message\":\"wrote 12 files\"}' >&2\n"
                          "echo '{\"event\":\"log\",\"message\":\"\"}'\n"
                          "echo plain text is not progress\n");
  Seen seen;
  std::string error;
  ASSERT_TRUE(run_cli_posix({t.string(), "generate", "--disc", "/discs/a b.cue"}, record, &seen, &error, "x")) << error;
  // Six lines give four calls. An empty message falls back to the phase name, an empty phase
  // without a message gives null, and the empty log and the plain text give no call.
  EXPECT_EQ(seen.texts, (std::vector<std::string>{"link", "Compiling units", "(none)", "wrote 12 files"}));
  // -1 stands for a line without "pct"; 0.5 and 0.25 are exact in binary, so comparing floats for
  // equality works.
  EXPECT_EQ(seen.fractions, (std::vector<float>{0.5f, 0.25f, -1.0f, -1.0f}));
  std::ifstream in(args);
  std::vector<std::string> got;
  for (std::string line; std::getline(in, line);) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"generate", "--disc", "/discs/a b.cue"}));
}

TEST_F(CliRun, ResultReportsTheToolchainTheToolUsed) {
  codegen_host_reset();
  fs::create_directories(d / "pack/bin");
  const std::string bin = (d / "pack/bin").string();
  std::string error;
  ASSERT_TRUE(run_cli_posix({tool("echo '{\"event\":\"result\",\"toolchain_bin\":\"" + bin + "\"}'\n").string()}, nullptr,
                            nullptr, &error, "x"));
  EXPECT_EQ(codegen_host().cli_toolchain_bin, fs::path(bin));
  // The variable holds the parent of the reported bin directory.
  EXPECT_EQ(std::string(std::getenv("MORVATHEN_TOOLCHAIN_DIR")), (d / "pack").string());
  unsetenv("MORVATHEN_TOOLCHAIN_DIR");
  // Without this reset the path from the first run could still be there, and the check below could
  // not show that a missing directory is ignored.
  codegen_host_reset();
  ASSERT_TRUE(run_cli_posix({tool("echo '{\"event\":\"result\",\"toolchain_bin\":\"/no/such/dir\"}'\n").string()},
                            nullptr, nullptr, &error, "x"));
  EXPECT_TRUE(codegen_host().cli_toolchain_bin.empty());
}

TEST(CodegenText, JsonEscapeAndOverlayCacheLine) {
  EXPECT_EQ(codegen_json_escape("a\"b\\c\td\ne\rf\x01g\x7f—"), "a\\\"b\\\\c\\td\\ne\\rf\\u0001g\\u007f—");
  TempDir d;
  struct Case {
    const char *toml;
    bool on;
  } cases[] = {{"[runtime]\noverlay_cache = true\n", true},
               {"  overlay_cache\t=\ttrue # on\n", true},
               {"overlay_cache = true\noverlay_cache = false\n", false},
               {"overlay_cache_dir = true\n", false},
               {"# overlay_cache = true\n", false}};
  for (const Case &c : cases) {
    d.write("game.toml", c.toml);
    EXPECT_EQ(codegen_overlay_cache_configured(d / "game.toml"), c.on) << c.toml;
  }
}

}  // namespace
