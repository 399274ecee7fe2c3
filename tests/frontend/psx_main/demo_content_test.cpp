// The demo's shipped game.toml engages its load shortcuts: the scene's
// VSync(-1) query is answered without running the routine, and with data
// shards on the backdrop's palette blend is replayed from its first call.
// Either way the pictures are those of the run without the shortcut.
#include <csignal>
#include <string>
#include <vector>

#include "tests/frontend/psx_main/debug_client.h"

namespace {

/* Scene frames (the scene starts after the title and the movie). */
const std::vector<int> kFrames = {130, 170, 210};

class DebugDemoContent : public DebugProgram {
 protected:
  void SetUp() override {
    DebugProgram::SetUp();
    fs::copy_file(fs::path(MORV_OUTPUT_DIR) / "game.toml", t / "game.toml");
  }

  // The pictures of kFrames, shot as `tag`_<frame>.png; the run is held at
  // the last one.
  std::vector<std::string> shots(const std::string &tag) {
    std::vector<std::string> out;
    for (int f : kFrames) {
      EXPECT_EQ(field(run_to((uint64_t)f), "frame"), std::to_string(f));
      const std::string name = tag + "_" + std::to_string(f) + ".png";
      const std::string r = ask("screenshot", "\"path\":\"" + name + "\"");
      EXPECT_NE(r.find("\"ok\":true"), std::string::npos) << r;
      out.push_back(read_file(t / "xdg" / "morvathen" / "debug" / name));
      EXPECT_FALSE(out.back().empty()) << name;
    }
    return out;
  }

  // Ends the run; the next one starts with fresh memory cards.
  void end_run() {
    kill(pid, SIGKILL);
    finish();
    fs::remove_all(t / "cards");
  }
};

uint64_t count(const std::string &reply, const std::string &key) {
  const std::string v = field(reply, key);
  return v.empty() ? ~0ull : std::stoull(v);
}

TEST_F(DebugDemoContent, TheVsyncQueryShortcutAnswersTheScenesQueriesWithTheSamePictures) {
  start({});
  const std::vector<std::string> fast = shots("shortcut");
  EXPECT_NE(fast[0], fast[1]) << "the scene moves";
  const std::string on = ask("vsync_query_hle");
  EXPECT_EQ(field(on, "enabled"), "1") << on;
  /* One query per scene frame from the first one on. */
  EXPECT_GE(count(on, "handled"), 60u) << on;
  EXPECT_EQ(count(on, "fallback_mode") + count(on, "fallback_layout"), 0u) << on;
  end_run();

  start({});
  EXPECT_EQ(field(ask("vsync_query_hle", "\"enable\":0"), "enabled"), "0");
  const std::vector<std::string> slow = shots("routine");
  const std::string off = ask("vsync_query_hle");
  EXPECT_EQ(count(off, "handled"), 0u) << off;
  EXPECT_GE(count(off, "fallback_mode"), 60u) << off;
  for (size_t i = 0; i < kFrames.size(); i++) EXPECT_TRUE(fast[i] == slow[i]) << "frame " << kFrames[i];
}

TEST_F(DebugDemoContent, DataShardsReplayTheBackdropsPaletteBlendWithTheSamePictures) {
  start({}, {"PSX_DATA_SHARDS=1"});
  const std::vector<std::string> replayed = shots("shards");
  const std::string on = ask("data_shards");
  EXPECT_EQ(field(on, "enabled"), "1") << on;
  EXPECT_GE(count(on, "captures_ok"), 1u) << on;
  EXPECT_GE(count(on, "replays"), 60u) << on;
  char key[16];
  std::snprintf(key, sizeof key, "0x%08X", symbol("palette_blend"));
  EXPECT_EQ(field(on, "last_key"), key) << on;
  end_run();

  start({});
  const std::vector<std::string> plain = shots("plain");
  const std::string off = ask("data_shards");
  EXPECT_EQ(field(off, "enabled"), "0") << off;
  EXPECT_EQ(count(off, "replays"), 0u) << off;
  for (size_t i = 0; i < kFrames.size(); i++) EXPECT_TRUE(replayed[i] == plain[i]) << "frame " << kFrames[i];
}

}  // namespace
