// A lockstep match end to end: two headless processes of the program on
// 127.0.0.1, seat 0 and seat 1, each from its own scratch install, play the
// demo with scripted pads. Each seat logs its frame digest per tick; the
// logs are compared here, line by line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/net/turn_server.h"
#include "tests/netplay/match_seats.h"

namespace fs = std::filesystem;
using namespace matchseats;

namespace {

class NetplayMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const TempDir *t : {&host_dir, &guest_dir}) install_seat(*t, MORVATHEN_EXE, SHIPPED_BIOS);
    host_port = host_hold.port();
    guest_port = guest_hold.port();
  }

  std::string command(const TempDir &dir, int slot, const std::vector<std::string> &env,
                      const std::string &disc = DEMO_DISC) const {
    const int mine = slot ? guest_port : host_port, theirs = slot ? host_port : guest_port;
    std::string c = "cd " + quoted(dir.path().string()) + " && echo $$ > pid.txt && exec " + prefix +
                    "env PSX_NET_DIGEST_LOG=digests.txt PSX_NET_SCRIPT=script.txt";
    for (const std::string &e : env) c += " " + quoted(e);
    c += " ./morvathen --headless --disc " + quoted(disc) + " --net-slot " + std::to_string(slot) +
         " --net-bind 127.0.0.1:" + std::to_string(mine) + " --net-peer 127.0.0.1:" + std::to_string(theirs) +
         " --net-session-id 77" + options + " > run.txt 2>&1";
    return c;
  }

  // Runs both seats at once; the host's script in `host_script`, the guest's
  // in `guest_script`; `host_env` and `guest_env` add settings.
  void play(const std::string &host_script, const std::string &guest_script, const std::vector<std::string> &host_env,
            const std::vector<std::string> &guest_env) {
    host_dir.write("script.txt", host_script);
    guest_dir.write("script.txt", guest_script);
    const std::string hc = command(host_dir, 0, host_env), gc = command(guest_dir, 1, guest_env);
    int hs = -1, gs = -1;
    std::thread h([&] { hs = std::system(hc.c_str()); });
    std::thread g([&] { gs = std::system(gc.c_str()); });
    h.join();
    g.join();
    host = collect(host_dir.path(), hs);
    guest = collect(guest_dir.path(), gs);
  }

  // Both seats went through the host's save at tick 300 and load at 700.
  void check_save_and_load() const;

  TempDir host_dir, guest_dir;
  std::string options;  // more program options for both seats
  std::string prefix;   // a command both seats run under (ends in a space)
  HeldUdpPort host_hold, guest_hold;
  int host_port = 0, guest_port = 0;
  Seat host, guest;
};

TEST_F(NetplayMatch, BothSeatsAgreeOnEveryFrameDigest) {
  play(pad_script(3600), pad_script(3600), {}, {});
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_TRUE(host.says("demo: scene ran ")) << host.output;
  EXPECT_GE(common_equal_prefix(host, guest), 3600u);
  EXPECT_FALSE(host.says("CORE DIVERGE")) << host.output;
  EXPECT_FALSE(guest.says("CORE DIVERGE")) << guest.output;
}

TEST_F(NetplayMatch, LossAndDelayOfTheLinkChangeNothing) {
  // Every tenth datagram lost, 10 +/- 5 ms late each way; four ticks of
  // input delay cover the round trip.
  const std::vector<std::string> sim = {"VOSK_SIM_LOSS_PCT=10", "VOSK_SIM_LATENCY_MS=10", "VOSK_SIM_JITTER_MS=5",
                                        "VOSK_SIM_SEED=7", "PSX_NET_DELAY=4"};
  play(pad_script(900), pad_script(900), sim, sim);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_TRUE(host.says("vosk: *** LINK SIMULATOR ENGAGED ***")) << host.output;
  EXPECT_TRUE(host.says("demo: scene ran ")) << host.output << guest.output;  // the guest's side of an early end
  EXPECT_GE(common_equal_prefix(host, guest), 900u);
  EXPECT_FALSE(host.says("CORE DIVERGE")) << host.output;
}

// The first track file the sheet names.
std::string first_track_file(const fs::path &cue) {
  std::istringstream in(read_file(cue));
  for (std::string line; std::getline(in, line);)
    if (const size_t a = line.find("FILE \""); a != std::string::npos) {
      const size_t b = line.find('"', a + 6);
      return line.substr(a + 6, b - a - 6);
    }
  return {};
}

TEST_F(NetplayMatch, TheShippedGameRefusesASeatWithoutTheCueSheetAndPlaysWithIt) {
  // Both seats carry the shipped game.toml, whose [netplay] table asks for
  // the CUE/BIN dump. The guest first mounts the track file alone (no sheet
  // beside it to redirect to): it is refused before it links. Started again
  // with the sheet it plays the match through with the waiting host.
  for (const TempDir *d : {&host_dir, &guest_dir}) fs::copy_file(SHIPPED_GAME_TOML, *d / "game.toml");
  const std::string track = first_track_file(DEMO_DISC);
  ASSERT_FALSE(track.empty());
  fs::create_directories(guest_dir / "bare");
  fs::copy_file(fs::path(DEMO_DISC).parent_path() / track, guest_dir / "bare" / track);
  host_dir.write("script.txt", pad_script(900));
  guest_dir.write("script.txt", pad_script(900));
  const std::string hc = command(host_dir, 0, {});
  int hs = -1;
  std::thread h([&] { hs = std::system(hc.c_str()); });
  const int refused_rc = std::system(command(guest_dir, 1, {}, (guest_dir / "bare" / track).string()).c_str());
  const Seat refused = collect(guest_dir.path(), refused_rc);
  const int gs = std::system(command(guest_dir, 1, {}).c_str());
  h.join();
  host = collect(host_dir.path(), hs);
  guest = collect(guest_dir.path(), gs);
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_TRUE(refused.says("morvathen: netplay refused \xE2\x80\x94 disc mount not valid for online (Netplay requires "
                           "the full .cue (with all track files), not a bare .bin / incomplete dump.)"))
      << refused.output;
  EXPECT_TRUE(refused.digests.empty());
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_FALSE(host.says("netplay refused")) << host.output;
  EXPECT_TRUE(host.says("demo: scene ran ")) << host.output;
  EXPECT_GE(common_equal_prefix(host, guest), 900u);
}

}  // namespace

namespace {

// The seat's digest log cut where the ticks start again from 0.
std::vector<Seat> runs_of(const Seat &s) {
  std::vector<Seat> runs;
  for (const std::string &line : s.digests) {
    if (line.rfind("sim=0 ", 0) == 0 || runs.empty()) runs.emplace_back();
    runs.back().digests.push_back(line);
  }
  return runs;
}

// "sim=N core=X" of tick N in a seat's log, empty when absent.
std::string digest_of(const Seat &s, unsigned tick) {
  const std::string key = "sim=" + std::to_string(tick) + " core=";
  for (const std::string &line : s.digests)
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return {};
}

void NetplayMatch::check_save_and_load() const {
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_TRUE(host.says("morvathen: netplay save slot=3 \xE2\x80\x94 coordinating local writes")) << host.output;
  EXPECT_TRUE(guest.says("morvathen: netplay guest save slot=3 \xE2\x80\x94 armed target sim=")) << guest.output;
  EXPECT_TRUE(host.says("morvathen: netplay load slot=3 \xE2\x80\x94 peer ready, resuming lockstep")) << host.output;
  EXPECT_TRUE(guest.says("morvathen: netplay load slot=3 \xE2\x80\x94 peer ready, resuming lockstep")) << guest.output;
  // After the load the ticks count from 0 again: each seat's log holds the
  // run before the load and the run after it. The seats stop logging for the
  // load at their own moments, so the runs are compared one by one.
  const std::vector<Seat> h = runs_of(host), g = runs_of(guest);
  ASSERT_EQ(h.size(), 2u);
  ASSERT_EQ(g.size(), 2u);
  // Over a lossy link the seat that reaches the load's safe point first may
  // stop one tick before the other.
  EXPECT_GE(common_equal_prefix(h[0], g[0]), 698u);
  EXPECT_GE(common_equal_prefix(h[1], g[1]), 1400u);
  EXPECT_FALSE(host.says("CORE DIVERGE")) << host.output;
}

// A field "name=N" of the seat's shutdown line that starts with `line`; -1 without one.
long shutdown_count(const Seat &s, const std::string &line, const std::string &name) {
  const size_t start = s.output.find(line);
  if (start == std::string::npos) return -1;
  const size_t at = s.output.find(" " + name + "=", start);
  if (at == std::string::npos || at > s.output.find('\n', start)) return -1;
  return std::strtol(s.output.c_str() + at + name.size() + 2, nullptr, 10);
}

long rewinds_of(const Seat &s) {
  return shutdown_count(s, "morvathen: rb match ", "rewinds");
}

TEST_F(NetplayMatch, ARollbackMatchRewindsOnLateInputsAndEndsEveryTickAsInTime) {
  // The reference: a lockstep match of the same scripts on a clean link,
  // one tick of input delay, every input in time.
  play(pad_script(900), pad_script(900), {"PSX_NET_DELAY=1"}, {"PSX_NET_DELAY=1"});
  ASSERT_EQ(host.status, 0) << host.output;
  const Seat in_time = host;
  // The demo saved to the cards at its end: the next match starts from blank ones.
  for (const TempDir *d : {&host_dir, &guest_dir})
    for (const char *card : {"card1.mcd", "card2.mcd"}) fs::remove(*d / card);
  // One tick of input delay against 20 +/- 5 ms each way, every tenth
  // datagram lost: the peer's inputs come late, the seats run ahead on
  // predictions and rewind when one was wrong. The digest logs hold only
  // final ticks. The delay stays at one tick (the scripts' pads are sampled
  // per tick, so a tuned delay would move them against the reference). A
  // flat 4 ms gap-one cap keeps the scheduler inventing: with the measured
  // round trip a slow machine would wait most late inputs out.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback",  "PSX_NET_DELAY=1",      "PSX_NET_PREDICTION=8",
                                       "VOSK_SIM_LATENCY_MS=20", "VOSK_SIM_JITTER_MS=5", "VOSK_SIM_LOSS_PCT=10",
                                       "VOSK_SIM_SEED=11",       "ZIB_RB_AUTO_DELAY=0",  "ZIB_RB_ADAPT_DELAY=0",
                                       "ZIB_RB_GAP1_GRACE_MS=4"};
  play(pad_script(900), pad_script(900), rb, rb);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_TRUE(host.says("morvathen: netplay rollback prediction=8 delay=1")) << host.output;
  EXPECT_TRUE(host.says("demo: scene ran ")) << host.output;
  EXPECT_GT(rewinds_of(host) + rewinds_of(guest), 0) << host.output << guest.output;
  // The predictions are the input history's: each invented frame is promoted
  // once its real input arrives (taken in or corrected), so a seat promotes
  // no more than it invented, and it ran on predictions.
  for (const Seat *s : {&host, &guest}) {
    const long invented = shutdown_count(*s, "morvathen: rb match ", "invented"),
               promoted = shutdown_count(*s, "morvathen: rb match ", "promoted");
    EXPECT_GT(invented, 0) << s->output;
    EXPECT_GT(promoted, 0) << s->output;
    EXPECT_LE(promoted, invented) << s->output;
  }
  // A seat can end the match with up to its prediction window of ticks it
  // ran but never saw confirmed: those have no digest line.
  ASSERT_GT(in_time.digests.size(), 890u);
  const size_t confirmed = in_time.digests.size() - 8;
  EXPECT_GE(common_equal_prefix(host, guest), confirmed);
  EXPECT_GE(common_equal_prefix(host, in_time), confirmed);
  for (const Seat *s : {&host, &guest}) {
    EXPECT_FALSE(s->says("CORE DIVERGE")) << s->output;
    EXPECT_FALSE(s->says("may diverge")) << s->output;
    EXPECT_FALSE(s->says("differs from its commit")) << s->output;
  }
}

// A seat's "rb cd-bisect" lines: the last one of each tick, by tick.
std::map<long, std::string> cd_bisect_lines(const Seat &s, std::map<long, int> *count) {
  std::map<long, std::string> last;
  std::istringstream in(s.output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("morvathen: rb cd-bisect sim=", 0) != 0) continue;
    const long sim = std::strtol(line.c_str() + 28, nullptr, 10);
    last[sim] = line;
    ++(*count)[sim];
  }
  return last;
}

// The text of `key` up to the next space.
std::string word_after(const std::string &line, const std::string &key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + key.size();
  return line.substr(from, line.find(' ', from) - from);
}

TEST_F(NetplayMatch, TheCdBisectLogsTheDriveEveryTickOfItsWindowAndAfterEachRollbackLoad) {
  // The late-input rollback match of above, with the bisect over ticks 150 to 250.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback",  "PSX_NET_DELAY=1",      "PSX_NET_PREDICTION=8",
                                       "VOSK_SIM_LATENCY_MS=20", "VOSK_SIM_JITTER_MS=5", "VOSK_SIM_LOSS_PCT=10",
                                       "VOSK_SIM_SEED=11",       "ZIB_RB_AUTO_DELAY=0",  "ZIB_RB_ADAPT_DELAY=0",
                                       "ZIB_RB_GAP1_GRACE_MS=4", "PSX_RB_CD_BISECT=150-250"};
  play(pad_script(900), pad_script(900), rb, rb);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_GT(rewinds_of(host) + rewinds_of(guest), 0) << host.output << guest.output;
  std::map<long, std::string> last[2];
  for (int i = 0; i < 2; i++) {
    const Seat &s = i ? guest : host;
    EXPECT_TRUE(s.says("morvathen: rb CD bisect ON sim=150..250 +arm=48 after media flush_resume (")) << s.output;
    // Each rollback load arms the 48 ticks from the one it resumes at.
    std::set<long> armed;
    unsigned arms = 0;
    std::istringstream in(s.output);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("morvathen: rb CD bisect arm sim=", 0) != 0) continue;
      arms++;
      const long from = std::strtol(line.c_str() + 32, nullptr, 10);
      EXPECT_NE(line.find("sim=" + std::to_string(from) + ".." + std::to_string(from + 47) + " (media flush_resume)"),
                std::string::npos)
          << line;
      for (long t = from; t < from + 48; t++) armed.insert(t);
    }
    if (rewinds_of(s) > 0) {
      EXPECT_GT(arms, 0u) << s.output;
    }
    std::map<long, int> count;
    last[i] = cd_bisect_lines(s, &count);
    for (long t = 150; t <= 250; t++) EXPECT_GE(count[t], 1) << "seat " << i << " tick " << t;
    for (const auto &[t, n] : count) EXPECT_TRUE((t >= 150 && t <= 250) || armed.count(t)) << "seat " << i << " tick " << t;
  }
  // The final run of a tick leaves equal machines: the clock part and the
  // drive's section agree between the seats.
  for (long t = 150; t <= 250; t++) {
    SCOPED_TRACE(t);
    EXPECT_EQ(word_after(last[0][t], " clk="), word_after(last[1][t], " clk="));
    EXPECT_EQ(word_after(last[0][t], " cd="), word_after(last[1][t], " cd="));
    EXPECT_EQ(word_after(last[0][t], " clk=").size(), 8u) << last[0][t];
  }
}

// The lines of `s` that start with `prefix`, from the prefix's end up to `stop` (whole line without one).
std::vector<std::string> lines_after(const Seat &s, const std::string &prefix, const std::string &stop = "") {
  std::vector<std::string> out;
  std::istringstream in(s.output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string rest = line.substr(prefix.size());
    if (!stop.empty()) rest = rest.substr(0, rest.find(stop));
    out.push_back(rest);
  }
  return out;
}

TEST_F(NetplayMatch, StartTracesFollowEachPressFromTheStageToThePadsTheGameReads) {
  // Start held 20..29, 32..39 and 80..84 on both seats, before the scene
  // (where Start ends the demo) begins; two ticks of input delay.
  const std::string script = "0 pad ffff\n20 pad fff7\n30 pad ffff\n32 pad fff7\n40 pad ffff\n80 pad fff7\n85 pad ffff\n"
                             "900 pad fff7\n";
  const std::vector<std::string> env = {"PSX_NET_DELAY=2",      "PSX_RB_PAD_LOG=1",   "PSX_RB_PAD_TRACE=1",
                                        "PSX_START_CONSUMER=1", "PSX_START_BISECT=1", "PSX_START_BISECT_NO_CATCHUP=1",
                                        "PSX_START_BISECT_SPIN=1", "PSX_NET_CATCHUP_CAP=8"};
  play(script, script, env, env);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  std::vector<std::string> timeline[2];
  for (int seat = 0; seat < 2; seat++) {
    const Seat &s = seat ? guest : host;
    SCOPED_TRACE(seat);
    for (const char *on : {"morvathen: rb pad-log ON (PSX_RB_PAD_LOG=1 ", "morvathen: rb pad-trace ON (PSX_RB_PAD_TRACE=1 ",
                           "morvathen: start-consumer ON (PSX_START_CONSUMER=1 ", "morvathen: start-bisect ON (PSX_START_BISECT=1 ",
                           "morvathen: start-bisect NO catch-up budget\n"})
      EXPECT_TRUE(s.says(on)) << on;
    // The seat's own stage sees the script's ticks.
    const std::string slot = "slot=" + std::to_string(seat);
    const std::vector<std::string> want_stage = {
        slot + " sim=20 buttons=ffff\xE2\x86\x92" "fff7 press=0008 release=0000 START\xE2\x86\x93",
        slot + " sim=30 buttons=fff7\xE2\x86\x92" "ffff press=0000 release=0008 START\xE2\x86\x91",
        slot + " sim=32 buttons=ffff\xE2\x86\x92" "fff7 press=0008 release=0000 START\xE2\x86\x93",
        slot + " sim=40 buttons=fff7\xE2\x86\x92" "ffff press=0000 release=0008 START\xE2\x86\x91",
        slot + " sim=80 buttons=ffff\xE2\x86\x92" "fff7 press=0008 release=0000 START\xE2\x86\x93",
        slot + " sim=85 buttons=fff7\xE2\x86\x92" "ffff press=0000 release=0008 START\xE2\x86\x91"};
    const std::vector<std::string> stage = lines_after(s, "morvathen: rb pad-edge stage ");
    ASSERT_GE(stage.size(), want_stage.size()) << s.output;
    EXPECT_EQ(std::vector<std::string>(stage.begin(), stage.begin() + 6), want_stage);
    // A press 2 ticks after a release is a pulse, 40 ticks after it a second press.
    EXPECT_EQ(lines_after(s, "morvathen: rb pad-trace VERDICT ", " tip_hold="),
              (std::vector<std::string>{"pulse src=stage sim=32 gap_after_up=2 (bounce/debounce hole \xE2\x89\xA4" "2)",
                                        "multipress src=stage sim=80 gap_after_up=40 (capture saw multiple Start periods)"}));
    // Both pads carry each press two ticks later, as the game reads them.
    for (const std::string &l : lines_after(s, "morvathen: start-consumer n=", " wall_ms="))
      if (l.find("edge=-") == std::string::npos) timeline[seat].push_back(l.substr(l.find(" sim=") + 1));
    std::vector<std::string> want;
    for (const auto &[tick, start] : std::vector<std::pair<int, int>>{{22, 1}, {32, 0}, {34, 1}, {42, 0}, {82, 1}, {87, 0}})
      for (int pad = 0; pad < 2; pad++)
        want.push_back("sim=" + std::to_string(tick) + " slot=" + std::to_string(pad) + " start=" + std::to_string(start) +
                       " edge=" + (start ? "\xE2\x86\x93" : "\xE2\x86\x91") + " buttons=" + (start ? "fff7" : "ffff"));
    ASSERT_GE(timeline[seat].size(), want.size()) << s.output;
    EXPECT_EQ(std::vector<std::string>(timeline[seat].begin(), timeline[seat].begin() + 12), want);
    // The admission spin's first pass writes its own line, then the capture's.
    EXPECT_FALSE(lines_after(s, "morvathen: start-bisect n=1 mode=online path=spin ").empty()) << s.output;
    EXPECT_FALSE(lines_after(s, "morvathen: start-bisect n=2 mode=online path=cap ").empty()) << s.output;
    // Every pass adds one; the headless seat has no device of its own to report.
    size_t spins = 0;
    for (const std::string &l : lines_after(s, "morvathen: start-bisect n=", " latch="))
      if (l.find(" path=spin ") != std::string::npos && l.find(" sdl=na cap=na deb=na sio=na") != std::string::npos)
        spins++;
    EXPECT_GT(spins, 1u) << s.output;
  }
  EXPECT_EQ(timeline[0], timeline[1]);
}

// Episode aborts whose reason is none of `reasons`.
unsigned aborts_besides(const Seat &s, std::initializer_list<const char *> reasons) {
  unsigned n = 0;
  std::istringstream in(s.output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("morvathen: rb episode abort ", 0) != 0) continue;
    bool known = false;
    for (const char *r : reasons) known = known || line.find(r) != std::string::npos;
    n += known ? 0 : 1;
  }
  return n;
}

// The number after "key" in `line`; -1 without one.
long field(const std::string &line, const std::string &key) {
  const size_t at = line.find(key);
  return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + key.size(), nullptr, 10);
}

// A seat's light episodes after a peer-ahead refusal: each exit to live
// ("rb peer-ahead light tip=T") must close a re-open that began (no
// "deferred" line after it, no abort since) with T past its load tick.
// The exits counted; `bad` the exits that do not.
unsigned light_exits(const Seat &s, unsigned *bad) {
  unsigned n = 0;
  long load = -1;
  std::istringstream in(s.output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("morvathen: rb peer-ahead light reopen mismatch=", 0) == 0) {
      load = field(line, " load=");
    } else if (line.rfind("morvathen: rb peer-ahead light reopen deferred", 0) == 0 ||
               line.rfind("morvathen: rb episode abort ", 0) == 0) {
      load = -1;
    } else if (line.rfind("morvathen: rb peer-ahead light tip=", 0) == 0) {
      n++;
      if (load < 0 || field(line, " tip=") <= load) ++*bad;
      load = -1;
    }
  }
  return n;
}

// Seat 0's decisions after a followed episode verified: the line after each
// "followed episode verified tip=T" decides for T. The takeovers (a hop
// opened from a followed episode) counted; `bad` the decisions for another tick.
unsigned followed_hops(const Seat &s, unsigned *bad) {
  unsigned n = 0;
  long tip = -1;
  std::istringstream in(s.output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("morvathen: rb ownership followed episode verified tip=", 0) == 0) {
      tip = field(line, " tip=");
    } else if (tip >= 0 && line.rfind("morvathen: rb ownership ", 0) == 0) {
      if (field(line, " tip=") != tip) ++*bad;
      if (line.find("(Replay owns catch-up") != std::string::npos) n++;
      tip = -1;
    }
  }
  return n;
}

// A field "name=N" of a seat's "morvathen: rb episodes" shutdown line; -1 without one.
long episode_count(const Seat &s, const std::string &name) {
  return shutdown_count(s, "morvathen: rb episodes ", name);
}

// The light-tip rule of an episode from load L to target T against a
// resolved tick R: at most 24 ticks, from at or after R (with none resolved,
// under 3 ticks).
bool light_candidate(long load, long target, long resolved) {
  if (target < load || target - load > 24) return false;
  return resolved ? load >= resolved : target - load < 3;
}

// A seat's "rb episode open" lines whose light-tip recommendation or sealing
// is not what the rule gives: recommended when the agreed watermark (outside
// movie media) or the engine's resolved tick makes it a light-tip candidate;
// sealed when the span fits the 64 rows of the table. The opens in `opens`,
// the recommended ones in `light`.
unsigned light_tip_mistakes(const Seat &s, long *opens, long *light) {
  unsigned bad = 0;
  *opens = *light = 0;
  for (const std::string &line : lines_after(s, "morvathen: rb episode open ")) {
    const long load = field(line, " load="), target = field(line, " target="), resolved = field(line, " resolved=");
    const bool agreed_none = line.find(" agreed=none") != std::string::npos;
    const long agreed = agreed_none ? -1 : field(line, " agreed=");
    const bool media = field(line, " media_kf=") == 1, recommended = field(line, " light_tip=") == 1;
    const bool want = (!media && agreed >= 0 && light_candidate(load, target, agreed)) ||
                      light_candidate(load, target, resolved);
    const bool sealed = target >= load && target - load < 64;
    ++*opens;
    *light += recommended ? 1 : 0;
    if (load < 0 || target < 0 || resolved < 0 || want != recommended || sealed != (field(line, " sealed=") == 1)) {
      ADD_FAILURE() << line;
      bad++;
    }
  }
  return bad;
}

TEST_F(NetplayMatch, RollbackEpisodesHoldAtTheTipExtendAndCommitUnderJitter) {
  // The pads change every ten ticks against 20 +/- 15 ms each way: a
  // correction often comes while the last episode still verifies or holds
  // at its tip, and extends it. Both seats follow each other's episodes,
  // load and re-simulate them, commit them, and nothing of the wire is
  // malformed; every tick both logged has the same digest. The scheduler
  // invents a missing input after 4 ms (a flat gap-one cap: a measured round
  // trip would let it wait out most of the jitter) and keeps one tick of
  // delay, so predictions go wrong often.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback",  "PSX_NET_DELAY=1",        "PSX_NET_PREDICTION=8",
                                       "VOSK_SIM_LATENCY_MS=20", "VOSK_SIM_JITTER_MS=15",  "VOSK_SIM_LOSS_PCT=5",
                                       "VOSK_SIM_SEED=5",        "ZIB_RB_GAP1_GRACE_MS=4", "ZIB_RB_AUTO_DELAY=0"};
  play(pad_script(600, 10), pad_script(600, 10), rb, rb);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  const auto both = [&](const char *name) { return episode_count(host, name) + episode_count(guest, name); };
  EXPECT_GT(both("extended"), 0) << host.output << guest.output;
  // Seat 0 wins every episode both seats open at once, so which seat follows
  // and commits depends on timing; together they do.
  EXPECT_GT(both("followed"), 0) << host.output << guest.output;
  EXPECT_GT(both("follow_resims"), 0) << host.output << guest.output;  // a followed episode is re-simulated there
  EXPECT_GT(both("committed"), 0) << host.output << guest.output;
  for (const Seat *s : {&host, &guest}) {
    EXPECT_GT(episode_count(*s, "opened"), 0) << s->output;
    // An episode ends early only by the tie-break, by the peer's refusal
    // (a load tick behind its agreed tip: a wrong prediction that changed
    // nothing) or by an extension refused (in the movie's lockstep window,
    // past the longest span, at or before the load tick or of the other
    // seat: a fresh episode opens instead), here or by the follower (its
    // ABORT of class 0 without a realignment tick, which no disagreement of
    // digests sends); never by differing digests.
    EXPECT_EQ(aborts_besides(*s, {"(tie-break yield", "(peer follow NACK", "(tip-extend refused (",
                                  "class=0 realign=0 (peer abort epoch="}),
              0u)
        << s->output;
    // A refusal of a peer that is ahead re-opens a light episode from its
    // frontier, which goes live once verified.
    unsigned bad = 0;
    RecordProperty(s == &host ? "light_exits_seat0" : "light_exits_seat1", int(light_exits(*s, &bad)));
    EXPECT_EQ(bad, 0u) << s->output;
    EXPECT_EQ(episode_count(*s, "seal_rows_differ"), 0) << s->output;
    EXPECT_EQ(episode_count(*s, "dropped_malformed"), 0) << s->output;
    EXPECT_FALSE(s->says(" diverges (load=")) << s->output;  // a followed episode's baseline or post
    // Each episode opened says what the engine recommends for it.
    long opens = 0, light = 0;
    EXPECT_EQ(light_tip_mistakes(*s, &opens, &light), 0u);
    EXPECT_EQ(opens, episode_count(*s, "opened"));
    EXPECT_EQ(light, episode_count(*s, "light_tips"));
    EXPECT_TRUE(s->says("morvathen: rb boot dig0 synced core=")) << s->output;
    EXPECT_FALSE(s->says("CORE DIVERGE")) << s->output;
    EXPECT_FALSE(s->says("may diverge")) << s->output;
  }
  EXPECT_GE(common_equal_prefix(host, guest), 590u);
}

TEST_F(NetplayMatch, ALargeConfirmedFrontierMakesSeatZeroChainItsEpisodesAndBothSeatsEndEqual) {
  // Late inputs make episodes; by the time one verifies, both seats' inputs
  // are confirmed well past its tip (min_ahead 1): the episode commits at
  // once and seat 0 re-simulates the confirmed ticks after it in the next
  // episode, which seat 1 follows; after a verified episode of seat 1 it is
  // seat 0 that opens the next hop. The budget ends each chain and the window after it keeps the
  // next one back.
  // Seat 0 hears the link's delay late and seat 1 early (45 and 15 ms, the
  // simulator delays what a seat receives), and both invent a missing input
  // after 4 ms: seat 0 predicts and opens the episodes whatever the machine's
  // speed, not whichever seat happens to run ahead.
  std::vector<std::string> rb = {"PSX_NET_MODE=rollback",  "PSX_NET_DELAY=1",       "PSX_NET_PREDICTION=8",
                                 "VOSK_SIM_JITTER_MS=10",  "VOSK_SIM_LOSS_PCT=5",   "VOSK_SIM_SEED=9",
                                 "PSX_RB_CHAIN_MIN_AHEAD=1", "ZIB_RB_GAP1_GRACE_MS=4"};
  std::vector<std::string> rb_host = rb, rb_guest = rb;
  rb_host.push_back("VOSK_SIM_LATENCY_MS=45");
  rb_guest.push_back("VOSK_SIM_LATENCY_MS=15");
  play(pad_script(600, 10), pad_script(600, 10), rb_host, rb_guest);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  const size_t hop = host.output.find("(Replay owns catch-up \xE2\x80\x94 no TipHold; skip-snap pin=");
  ASSERT_NE(hop, std::string::npos) << host.output;
  // The hop's episode verified too and what follows it was decided again, or
  // live digests had agreed past its load tick by the time seat 1 saw it, and
  // seat 1 refused it as behind its agreed tip.
  const size_t after = host.output.find('\n', hop);
  EXPECT_TRUE(host.output.find("morvathen: rb ownership ", after) != std::string::npos ||
              host.output.find("(peer follow NACK load=", after) != std::string::npos)
      << host.output;
  EXPECT_FALSE(guest.says("(Replay owns catch-up")) << guest.output;  // only seat 0 opens a hop
  // Seat 0 decides after seat 1's episodes too, and opens the hop a
  // verified one of them calls for (seat 1 waits for it).
  unsigned bad = 0;
  RecordProperty("hops_after_seat1", int(followed_hops(host, &bad)));
  EXPECT_EQ(bad, 0u) << host.output;
  EXPECT_GT(episode_count(host, "followed") + episode_count(guest, "followed"), 0) << host.output << guest.output;
  for (const Seat *s : {&host, &guest}) {
    EXPECT_EQ(episode_count(*s, "dropped_malformed"), 0) << s->output;
    EXPECT_FALSE(s->says(" diverges (load=")) << s->output;
    EXPECT_FALSE(s->says("CORE DIVERGE")) << s->output;
    EXPECT_FALSE(s->says("may diverge")) << s->output;
    EXPECT_FALSE(s->says("differs from its commit")) << s->output;
  }
  EXPECT_GE(common_equal_prefix(host, guest), 590u) << host.output << guest.output;
}

TEST_F(NetplayMatch, EpisodesBothSeatsOpenAtOnceAreSettledByTheTieBreakAndBothSeatsEndEqual) {
  // Both pads change every ten ticks. In zero-delay consumption each tick
  // plays the peer's sample of that same tick, which is still on its way
  // (30 ms each way): seats that keep in step predict each other at every
  // tick however slow the machine, find the predictions wrong at the same
  // pad changes and open episodes at once. (With a tick of real delay both seats are late
  // only while a tick takes less than the link's delay; on a loaded machine
  // one seat at a time predicted.) Seat 0 keeps its episode and drops seat
  // 1's BEGIN; seat 1 gives its own up and follows. The scheduler invents a
  // missing input after 4 ms (a flat gap-one cap: a slow machine would
  // otherwise wait the late inputs out and predict none).
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback",  "PSX_NET_DELAY=2",        "ZIB_RB_ZERO_DELAY=1",
                                       "PSX_NET_PREDICTION=8",   "VOSK_SIM_LATENCY_MS=30", "VOSK_SIM_SEED=9",
                                       "ZIB_RB_AUTO_DELAY=0",    "ZIB_RB_ADAPT_DELAY=0",   "ZIB_RB_GAP1_GRACE_MS=4"};
  play(pad_script(600, 10), pad_script(600, 10), rb, rb);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_GT(episode_count(host, "won"), 0) << host.output;
  EXPECT_GT(episode_count(guest, "yielded"), 0) << guest.output;
  EXPECT_TRUE(host.says("morvathen: rb tie-break WIN our epoch=")) << host.output;
  EXPECT_TRUE(guest.says("morvathen: rb tie-break YIELD our epoch=")) << guest.output;
  EXPECT_EQ(episode_count(host, "yielded"), 0) << host.output;  // the lower seat never yields
  EXPECT_EQ(episode_count(guest, "won"), 0) << guest.output;
  // Seat 1 gives up its episodes whenever both open at once; whether one of
  // its own ever commits depends on the machines' speed against the link.
  EXPECT_GT(episode_count(host, "committed") + episode_count(guest, "committed"), 0) << host.output << guest.output;
  for (const Seat *s : {&host, &guest}) {
    EXPECT_EQ(episode_count(*s, "dropped_malformed"), 0) << s->output;
    EXPECT_FALSE(s->says(" diverges (load=")) << s->output;
    EXPECT_FALSE(s->says("CORE DIVERGE")) << s->output;
    EXPECT_FALSE(s->says("may diverge")) << s->output;
  }
  EXPECT_GE(common_equal_prefix(host, guest), 590u);
}

// A field "name=N" of the seat's last "zib: admit stats" line; -1 without one.
long admit_stat(const Seat &s, const std::string &name) {
  const size_t line = s.output.rfind("zib: admit stats ");
  if (line == std::string::npos) return -1;
  const size_t at = s.output.find(" " + name + "=", line);
  if (at == std::string::npos || at > s.output.find('\n', line)) return -1;
  return std::strtol(s.output.c_str() + at + name.size() + 2, nullptr, 10);
}

// The delay a seat's last line with `mark` changes to (the number after its
// arrow); -1 without one.
long last_delay(const Seat &s, const std::string &mark) {
  for (size_t at = s.output.rfind(mark); at != std::string::npos;) {
    const size_t arrow = s.output.find("\xE2\x86\x92 ", at);
    if (arrow != std::string::npos && arrow < s.output.find('\n', at))
      return std::strtol(s.output.c_str() + arrow + 4, nullptr, 10);
    at = at ? s.output.rfind(mark, at - 1) : std::string::npos;
  }
  return -1;
}

TEST_F(NetplayMatch, TheAdmissionSchedulerWaitsPredictsAndTunesTheDelayWhileBothSeatsStayEqual) {
  // Two ticks of input delay against 30 +/- 5 ms each way. The scheduler
  // waits for late inputs or predicts them, every episode makes the seats
  // rebuild the input cushion, and after five seconds of arrivals the host
  // raises the delay to the floor of five ticks on both seats. Whether an
  // input is late depends on the machine's speed against the link (a slow
  // machine sees them in time); so, once the match plays freely, each
  // seat's link holds the other's inputs of ticks F..F+18 until a later one
  // comes. The other seat sends F+19, sampled at F+19-D, only with this
  // seat's inputs from F+19-D-8 (8 ticks predicted), which this seat samples
  // at F+19-2D-8, past F for D of 2 or 5: by then this seat has predicted
  // F. And this seat, predicting F..F+7, has sampled through F+7+D, so the
  // other seat reaches F+19-D without predicting more than 8 ticks.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback",  "PSX_NET_DELAY=2",      "PSX_NET_PREDICTION=8",
                                       "VOSK_SIM_LATENCY_MS=30", "VOSK_SIM_JITTER_MS=5", "VOSK_SIM_LOSS_PCT=5",
                                       "VOSK_SIM_SEED=3"};
  std::vector<std::string> host_env = rb, guest_env = rb;
  host_env.push_back("VOSK_SIM_HOLD_TICKS=465-483");
  guest_env.push_back("VOSK_SIM_HOLD_TICKS=675-693");
  play(pad_script(900), pad_script(900), host_env, guest_env);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_TRUE(host.says("zib: auto delay 2 \xE2\x86\x92 5 (arrival: miss=")) << host.output;
  // Only seat 0 proposes.
  EXPECT_EQ(last_delay(guest, "zib: auto delay "), -1) << guest.output;
  EXPECT_EQ(last_delay(guest, "zib: adaptive delay bump "), -1) << guest.output;
  for (const Seat *s : {&host, &guest}) {
    EXPECT_TRUE(s->says("zib: consumption REAL-DELAY")) << s->output;
    EXPECT_TRUE(s->says("zib: invent sim=")) << s->output;
    // Every episode makes the seat rebuild its cushion: rebuilt, or still
    // under way when the match ended (after an episode late in the match).
    // A slow machine may see no episode (its invented inputs all turn out
    // right).
    if (episode_count(*s, "opened") + episode_count(*s, "followed") > 0) {
      EXPECT_TRUE(s->says("zib: cushion rebuilt ") || admit_stat(*s, "cushion") == 1) << s->output;
    }
    EXPECT_TRUE(s->says("zib: delay committed 2 \xE2\x86\x92 5 (session)")) << s->output;
    EXPECT_GT(admit_stat(*s, "invent_gap1") + admit_stat(*s, "gap2") + admit_stat(*s, "gap3+"), 0) << s->output;
    // Whether an invented input turns out wrong (a mispredict and a rewind)
    // depends on the machine's speed against the link: a slow machine finds
    // the inputs there in time. Rewinds are the rollback match tests' part.
    // A slow machine's arrivals at five ticks may still be late: 30 s after
    // the first change the host may raise it again, on both seats.
    EXPECT_EQ(admit_stat(*s, "D"), last_delay(*s, "zib: delay committed ")) << s->output;
    EXPECT_FALSE(s->says("CORE DIVERGE")) << s->output;
    EXPECT_FALSE(s->says("may diverge")) << s->output;
  }
  EXPECT_EQ(last_delay(host, "zib: delay committed "), last_delay(guest, "zib: delay committed "));
  EXPECT_GE(common_equal_prefix(host, guest), 880u);
}

TEST_F(NetplayMatch, InZeroDelayConsumptionEachTickPlaysItsOwnSampleAndBothSeatsEndAsInLockstepWithoutDelay) {
  // The reference: lockstep without input delay on a clean link, where tick
  // T plays the pads both scripts give for T.
  play(pad_script(600, 10), pad_script(600, 10), {"PSX_NET_DELAY=0"}, {"PSX_NET_DELAY=0"});
  ASSERT_EQ(host.status, 0) << host.output;
  const Seat in_time = host;
  for (const TempDir *d : {&host_dir, &guest_dir})
    for (const char *card : {"card1.mcd", "card2.mcd"}) fs::remove(*d / card);
  // Zero-delay consumption: tick T plays wire tick T + 2, the sample taken
  // at T, so the peer's input is always late against 20 +/- 5 ms each way:
  // every change of its pad is predicted wrong and rewound.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback",  "PSX_NET_DELAY=2",      "PSX_NET_PREDICTION=8",
                                       "ZIB_RB_ZERO_DELAY=1",    "VOSK_SIM_LATENCY_MS=20", "VOSK_SIM_JITTER_MS=5",
                                       "VOSK_SIM_LOSS_PCT=5",    "VOSK_SIM_SEED=11",     "ZIB_RB_ADAPT_DELAY=0"};
  play(pad_script(600, 10), pad_script(600, 10), rb, rb);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  // A seat that falls behind the other finds its inputs there in time.
  EXPECT_GT(rewinds_of(host) + rewinds_of(guest), 0) << host.output << guest.output;
  for (const Seat *s : {&host, &guest}) {
    EXPECT_TRUE(s->says("zib: consumption ZERO-DELAY (legacy: guest tick T plays wire T+D sampled the same admit "
                        "\xE2\x80\x94 no cushion, permanent pred_depth 1)"))
        << s->output;
    EXPECT_FALSE(s->says("zib: auto delay ON")) << s->output;  // the delay is no cushion here
    EXPECT_FALSE(s->says("CORE DIVERGE")) << s->output;
    EXPECT_FALSE(s->says("may diverge")) << s->output;
    EXPECT_FALSE(s->says("differs from its commit")) << s->output;
    EXPECT_FALSE(s->says(" diverges (load=")) << s->output;
  }
  ASSERT_GT(in_time.digests.size(), 590u);
  const size_t confirmed = in_time.digests.size() - 8;
  EXPECT_GE(common_equal_prefix(host, guest), confirmed);
  EXPECT_GE(common_equal_prefix(host, in_time), confirmed);
}

// The "rtt=" and "rtt_raw=" fields of every "zib: runway" line of a seat.
std::vector<std::pair<long, long>> runway_rtts(const Seat &s) {
  std::vector<std::pair<long, long>> out;
  for (size_t at = s.output.find("zib: runway "); at != std::string::npos; at = s.output.find("zib: runway ", at + 1)) {
    const size_t rtt = s.output.find(" rtt=", at), raw = s.output.find(" rtt_raw=", at);
    if (raw == std::string::npos || raw > s.output.find('\n', at)) continue;
    out.emplace_back(std::strtol(s.output.c_str() + rtt + 5, nullptr, 10),
                     std::strtol(s.output.c_str() + raw + 9, nullptr, 10));
  }
  return out;
}

TEST_F(NetplayMatch, TheSchedulerUsesTheMeasuredRoundTripOnceEpisodesHaveMeasuredIt) {
  // 40 +/- 5 ms each way against one tick of delay and pads that change
  // every ten ticks: episodes open, and the time from a seat's post of an
  // episode to its peer's measures the round trip the scheduler then uses
  // in place of its floor.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback",  "PSX_NET_DELAY=1",      "PSX_NET_PREDICTION=8",
                                       "VOSK_SIM_LATENCY_MS=40", "VOSK_SIM_JITTER_MS=5", "VOSK_SIM_SEED=9",
                                       "ZIB_RB_AUTO_DELAY=0",    "ZIB_RB_ADAPT_DELAY=0"};
  play(pad_script(600, 10), pad_script(600, 10), rb, rb);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  // Seat 0 wins episodes both open at once: the seats' commits together.
  EXPECT_GT(episode_count(host, "committed") + episode_count(guest, "committed"), 0) << host.output << guest.output;
  bool measured = false;
  for (const Seat *s : {&host, &guest}) {
    const std::vector<std::pair<long, long>> rtts = runway_rtts(*s);
    ASSERT_FALSE(rtts.empty()) << s->output;
    EXPECT_EQ(rtts.front().second, 0) << s->output;  // nothing measured before the first episode
    for (const auto &[rtt, raw] : rtts) {
      EXPECT_EQ(rtt, std::max(raw, 8L)) << s->output;  // the floor of one tick of delay: 8 ms
      EXPECT_LE(raw, 2000) << s->output;
      measured |= raw > 8;
    }
    EXPECT_FALSE(s->says("CORE DIVERGE")) << s->output;
    EXPECT_FALSE(s->says("may diverge")) << s->output;
  }
  EXPECT_TRUE(measured) << host.output << guest.output;
  EXPECT_GE(common_equal_prefix(host, guest), 590u);
}

TEST_F(NetplayMatch, AtOneTickOfDelayTheDemoPlaysToItsEndWithEqualDigests) {
  // 12 ms each way against one tick of delay: the peer's input of a tick
  // comes after its start, the remote lead sits at -1 and 0, and after each
  // episode the input cushion is rebuilt at that lead. (Whether a seat
  // predicts again after it depends on the machine: an input that comes
  // within the grace wait needs no prediction.)
  options = " --net-delay 1";
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback", "VOSK_SIM_LATENCY_MS=12", "ZIB_RB_AUTO_DELAY=0",
                                       "ZIB_RB_ADAPT_DELAY=0"};
  play(pad_script(900), pad_script(900), rb, rb);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  for (const Seat *s : {&host, &guest}) {
    EXPECT_TRUE(s->says("morvathen: netplay rollback prediction=4 delay=1\n")) << s->output;
    EXPECT_TRUE(s->says("demo: done")) << s->output;
    EXPECT_FALSE(s->says("may diverge")) << s->output;
    // The cushion rebuild after the seat's first episode ends.
    size_t episode = s->output.find("morvathen: rb episode open ");
    episode = std::min(episode, s->output.find("morvathen: rb follow epoch="));
    if (episode != std::string::npos) {
      EXPECT_NE(s->output.find("zib: cushion rebuilt ", episode), std::string::npos) << s->output;
    }
  }
  EXPECT_GT(rewinds_of(host) + rewinds_of(guest), 0) << host.output << guest.output;
  EXPECT_GE(common_equal_prefix(host, guest), 890u);
}

TEST_F(NetplayMatch, ARollbackSeatMeetingALockstepSeatPlaysLockstepOnBoth) {
  for (int rollback_seat = 0; rollback_seat < 2; rollback_seat++) {
    SCOPED_TRACE(rollback_seat ? "guest asks for rollback" : "host asks for rollback");
    for (const TempDir *d : {&host_dir, &guest_dir})
      for (const char *card : {"card1.mcd", "card2.mcd"}) fs::remove(*d / card);
    const std::vector<std::string> rb = {"PSX_NET_MODE=rollback", "PSX_NET_DELAY=2"}, ls = {"PSX_NET_DELAY=2"};
    play(pad_script(600), pad_script(600), rollback_seat ? ls : rb, rollback_seat ? rb : ls);
    ASSERT_EQ(host.status, 0) << host.output;
    ASSERT_EQ(guest.status, 0) << guest.output;
    const Seat &asked = rollback_seat ? guest : host, &plain = rollback_seat ? host : guest;
    EXPECT_TRUE(asked.says("morvathen: netplay rollback refused \xE2\x80\x94 peer seat " +
                           std::to_string(1 - rollback_seat) +
                           " plays lockstep; both seats run delay-based lockstep"))
        << asked.output;
    EXPECT_TRUE(plain.says("morvathen: netplay peer seat " + std::to_string(rollback_seat) +
                           " asked for rollback \xE2\x80\x94 this seat plays lockstep; both seats run delay-based "
                           "lockstep"))
        << plain.output;
    EXPECT_FALSE(asked.says("morvathen: rb match ")) << asked.output;
    EXPECT_GE(common_equal_prefix(host, guest), 600u);
    EXPECT_FALSE(host.says("CORE DIVERGE")) << host.output;
  }
}

TEST_F(NetplayMatch, APlantedDesyncIsReportedWithBothDigests) {
  // In lockstep, and in a rollback match whose seats rewind around it.
  const std::vector<std::vector<std::string>> modes = {
      {}, {"PSX_NET_MODE=rollback", "PSX_NET_DELAY=1", "VOSK_SIM_LATENCY_MS=20"}};
  for (const std::vector<std::string> &mode : modes) {
    SCOPED_TRACE(mode.empty() ? "lockstep" : "rollback");
    for (const TempDir *d : {&host_dir, &guest_dir})
      for (const char *card : {"card1.mcd", "card2.mcd"}) fs::remove(*d / card);
    std::vector<std::string> host_env = mode;
    host_env.push_back("PSX_NET_PLANT_DESYNC=200");
    play(pad_script(400), pad_script(400), host_env, mode);
    ASSERT_EQ(host.status, 0) << host.output;
    const std::string h = digest_of(host, 200), g = digest_of(guest, 200);
    ASSERT_FALSE(h.empty());
    ASSERT_FALSE(g.empty());
    EXPECT_NE(h, g);
    EXPECT_EQ(digest_of(host, 199), digest_of(guest, 199));
    EXPECT_TRUE(host.says("morvathen: rb FIRST CORE DIVERGE sim=200 local=" + h + " peer=" + g)) << host.output;
    EXPECT_TRUE(guest.says("morvathen: rb FIRST CORE DIVERGE sim=200 local=" + g + " peer=" + h)) << guest.output;
  }
}

// The number after the last `key` in a seat's output; -1 without one.
long last_number_after(const Seat &s, const std::string &key) {
  const size_t at = s.output.rfind(key);
  return at == std::string::npos ? -1 : std::strtol(s.output.c_str() + at + key.size(), nullptr, 10);
}

// The last digest each tick got in a seat's log: ticks re-simulated from a
// key frame are logged again.
std::map<long, std::string> last_digest_per_tick(const Seat &s) {
  std::map<long, std::string> out;
  for (const std::string &line : s.digests)
    if (line.rfind("sim=", 0) == 0) out[std::strtol(line.c_str() + 4, nullptr, 10)] = line;
  return out;
}

TEST_F(NetplayMatch, WithoutKeyFramesAPersistingForkIsRecoveredByAResyncEpisodeOfTheHost) {
  // Key frames off: no key-frame heal. The fork the planted byte makes at
  // 450 (past the movie's lockstep window) persists, as the byte is planted
  // again whenever the tick runs; once seen for more than 15 ticks the host
  // (only) begins a resync episode from it, and tries again at most every
  // 32 ticks while it persists.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback", "PSX_NET_DELAY=1", "VOSK_SIM_LATENCY_MS=20",
                                       "PSX_NET_FMV_MEDIA_KF=0"};
  std::vector<std::string> host_env = rb;
  host_env.push_back("PSX_NET_PLANT_DESYNC=450");
  play(pad_script(600), pad_script(600), host_env, rb);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  const std::vector<std::string> tries = lines_after(host, "morvathen: rb hc-fork recovery begin t=450 (persisted ");
  ASSERT_FALSE(tries.empty()) << host.output;
  long last = -1;
  for (const std::string &t : tries) {
    const long persisted = std::strtol(t.c_str(), nullptr, 10);
    EXPECT_GE(persisted, 16) << t;
    if (last >= 0) {
      EXPECT_GE(persisted - last, 32) << t;
    }
    last = persisted;
  }
  EXPECT_FALSE(guest.says("hc-fork recovery")) << guest.output;
}

TEST_F(NetplayMatch, ALateReleaseReplacesTheLaterPredictionsThatStillHoldThePress) {
  // Both seats press a button from the start (the demo's scene runs while
  // the first pad presses one); the guest releases it at 450 (it plays one
  // tick of delay later, at 451) and the host presses start at 900. No pad
  // changes before, so neither seat predicts wrong, and neither waits to
  // rebuild an input cushion after an episode. The host's link holds the guest's inputs of ticks
  // 450-462 until one of 463 comes: the host runs the ticks from 450 on the
  // press the guest held at 449. When the release arrives it is promoted
  // and each later prediction of the guest's seat still holding the press
  // becomes a copy of it, through the current tick plus 9 (or a held tip's
  // runway). The guest plays 463 with at most 8 ticks of the host's inputs
  // predicted, so the host has run past 451 by then; and the host, short of
  // the guest's inputs from 450, predicts no further than 457: 1 to 6
  // predictions replaced.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback", "PSX_NET_DELAY=1", "PSX_NET_PREDICTION=8",
                                       "ZIB_RB_AUTO_DELAY=0", "ZIB_RB_ADAPT_DELAY=0"};
  std::vector<std::string> host_env = rb;
  host_env.push_back("VOSK_SIM_HOLD_TICKS=450-462");
  play("0 pad ffdf\n900 pad fff7\n", "0 pad ffdf\n450 pad ffff\n", host_env, rb);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_TRUE(host.says("vosk: link simulator delivers the ")) << host.output;
  EXPECT_TRUE(host.says(" input datagrams held for ticks 450-462 (tick 463 came)\n")) << host.output;
  const std::vector<std::string> lines = lines_after(host, "morvathen: rb scrub-ahead release slot=1 from=");
  ASSERT_FALSE(lines.empty()) << host.output;
  long total = 0;
  for (const std::string &l : lines) {
    unsigned from = 0, end = 0, sim = 0, n = 0;
    char btn[5] = {};
    ASSERT_EQ(std::sscanf(l.c_str(), "%u end=%u sim=%u n=%u btn=%4s", &from, &end, &sim, &n, btn), 5) << l;
    EXPECT_STREQ(btn, "ffff") << l;  // the release leaves no button pressed
    EXPECT_EQ(from, 451u) << l;
    EXPECT_GE(sim, 452u) << l;
    EXPECT_GE(end, sim) << l;
    EXPECT_GE(n, 1u) << l;
    EXPECT_LE(n, 6u) << l;
    total += n;
  }
  EXPECT_EQ(shutdown_count(host, "morvathen: rb match ", "scrubbed"), total) << host.output;
  for (const Seat *s : {&host, &guest}) {
    EXPECT_FALSE(s->says("CORE DIVERGE")) << s->output;
    EXPECT_FALSE(s->says("may diverge")) << s->output;
  }
  EXPECT_GE(common_equal_prefix(host, guest), 880u);
}

// The number after the arrow in `line`; -1 without one.
long after_arrow(const std::string &line) {
  const size_t arrow = line.find("\xE2\x86\x92");
  return arrow == std::string::npos ? -1 : std::strtol(line.c_str() + arrow + 3, nullptr, 10);
}

// A seat's own episode opens whose load tick lies above what the seats
// provably agree on: the agreed watermark on the open line, or the ceiling of
// the last raise to the peer's resolved tick. A begin's own line may name
// its load instead (the chain tip, the peer's frontier: the open at that
// tick; a movie key frame's walk: an open at or below its start); what it
// names belongs to that begin alone, which ends at its open or at a deferred
// re-open. The opens checked in `*checked`.
std::vector<std::string> loads_above_the_ceiling(const std::string &output, unsigned *checked) {
  std::vector<std::string> bad;
  *checked = 0;
  long raised = -1, forced_load = -1, walk = -1;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    const auto starts = [&](const char *prefix) { return line.rfind(prefix, 0) == 0; };
    if (starts("morvathen: rb choose_load raise ")) {
      raised = after_arrow(line);
    } else if (starts("morvathen: rb ownership force load ") || starts("morvathen: rb begin peer-ahead force load ")) {
      forced_load = after_arrow(line);
    } else if (starts("morvathen: rb peer-ahead light reopen mismatch=")) {
      forced_load = field(line, " load=");
    } else if (starts("morvathen: rb choose_load MEDIA-KF raise walk ")) {
      walk = after_arrow(line);
    } else if (starts("morvathen: rb peer-ahead light reopen deferred")) {
      forced_load = walk = -1;
    } else if (starts("morvathen: rb episode open ")) {
      const long load = field(line, " load="), mismatch = field(line, " mismatch=");
      const bool agreed_none = line.find(" agreed=none") != std::string::npos;
      const long agreed = agreed_none ? -1 : field(line, " agreed=");
      const bool forced = (forced_load >= 0 && load == forced_load) || (walk >= 0 && load <= walk);
      if (!forced && field(line, " media_kf=") == 0 && agreed >= 0) {
        ++*checked;
        if (load >= mismatch || load > std::max(agreed, raised))
          bad.push_back(line + " (last raise to " + std::to_string(raised) + ")");
      }
      forced_load = walk = -1;
    }
  }
  return bad;
}

TEST(LoadsAboveTheCeiling, WhatABeginForcesExcusesOnlyItsOwnOpen) {
  const std::string open = "morvathen: rb episode open epoch=8 mismatch=400 load=";
  const std::string tail = " target=410 agreed=380 resolved=0 media_kf=0 sealed=1 light_tip=0 peer_resolved=0\n";
  struct Row {
    const char *what;
    std::string log;
    unsigned checked, bad;
  } const table[] = {
      {"an open at the agreed watermark", open + "380" + tail, 1, 0},
      {"an open above it", open + "384" + tail, 1, 1},
      {"an open at or below the raised ceiling",
       "morvathen: rb choose_load raise 380\xE2\x86\x92" "390 (agreed=380 hc_iv=0 hc_dense=0 peer_resolved=390)\n" +
           open + "384" + tail,
       1, 0},
      {"an open at its mismatch", open + "400" + tail, 1, 1},
      {"the chain tip its begin forced",
       "morvathen: rb ownership force load 380\xE2\x86\x92" "399 (chain tip; skip-snap=0)\n" + open + "399" + tail, 0,
       0},
      {"below its begin's movie key-frame walk",
       "morvathen: rb choose_load MEDIA-KF raise walk 380\xE2\x86\x92" "399 (mismatch=400 agreed=380 hc_iv=0)\n" + open +
           "392" + tail,
       0, 0},
      // A re-open whose begin was refused forces nothing on a later begin.
      {"an open after a deferred re-open",
       "morvathen: rb peer-ahead light reopen mismatch=300 load=290 depth\xE2\x89\xA4" "8\n"
       "morvathen: rb peer-ahead light reopen deferred (begin refused)\n" +
           open + "390" + tail,
       1, 1},
      // A force whose begin was taken into an open episode: the next begin
      // loads elsewhere.
      {"an open at another tick after a forced begin without an open",
       "morvathen: rb ownership force load 380\xE2\x86\x92" "399 (chain tip; skip-snap=0)\n"
       "morvathen: rb tip-extend epoch=9 160\xE2\x86\x92" "170 mismatch=161 slot=1 (light=0 rereplay=0)\n" +
           open + "390" + tail,
       1, 1},
      // A begin that waited for proof forces nothing on the open after it.
      {"an open above the ceiling after a wait",
       "morvathen: rb choose_load WAIT mismatch=400 ceiling=280 reach=300..399 (no proven snapshot within reach)\n" +
           open + "384" + tail,
       1, 1},
  };
  for (const Row &r : table) {
    unsigned checked = 0;
    EXPECT_EQ(loads_above_the_ceiling(r.log, &checked).size(), r.bad) << r.what;
    EXPECT_EQ(checked, r.checked) << r.what;
  }
}

TEST_F(NetplayMatch, EpisodesLoadOnlyTicksTheSeatsProvablyAgreeOn) {
  // Late inputs against 20 +/- 5 ms each way make both seats open episodes.
  // Each one loads a snapshot at or below the agreed watermark, or at or
  // below the peer's resolved tick once the ceiling was raised to it, and
  // never the mismatch tick or later.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback",  "PSX_NET_DELAY=1",      "PSX_NET_PREDICTION=8",
                                       "VOSK_SIM_LATENCY_MS=20", "VOSK_SIM_JITTER_MS=5", "VOSK_SIM_LOSS_PCT=10",
                                       "VOSK_SIM_SEED=11",       "ZIB_RB_AUTO_DELAY=0",  "ZIB_RB_ADAPT_DELAY=0",
                                       "ZIB_RB_GAP1_GRACE_MS=4"};
  play(pad_script(900), pad_script(900), rb, rb);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  unsigned checked[2] = {};
  for (int slot = 0; slot < 2; slot++) {
    const Seat &s = slot ? guest : host;
    SCOPED_TRACE(slot ? "guest" : "host");
    const std::vector<std::string> bad = loads_above_the_ceiling(s.output, &checked[slot]);
    for (const std::string &l : bad) ADD_FAILURE() << l;
    EXPECT_TRUE(bad.empty()) << s.output;
    EXPECT_FALSE(s.says("CORE DIVERGE")) << s.output;
    EXPECT_FALSE(s.says("may diverge")) << s.output;
    EXPECT_FALSE(s.says("found no proven snapshot")) << s.output;
  }
  EXPECT_GT(checked[0] + checked[1], 0u) << host.output << guest.output;
  EXPECT_GE(common_equal_prefix(host, guest), 890u);
}

TEST_F(NetplayMatch, AKeyFrameEpisodeInsideTheMovieBringsAForkedGuestBackToTheHost) {
  // The guest flips one RAM byte at tick 50, while the demo's MDEC movie
  // plays: the frame digests fork. The host opens an episode that carries a
  // media key frame of its load tick: it offers its image by hash and, the
  // guest's being different, sends it whole; the guest installs it and runs
  // again from it. From the key frame on both machines are equal.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback", "PSX_NET_DELAY=1", "PSX_NET_PREDICTION=8",
                                       "VOSK_SIM_LATENCY_MS=20", "VOSK_SIM_JITTER_MS=5"};
  std::vector<std::string> guest_env = rb;
  guest_env.push_back("PSX_NET_PLANT_DESYNC=50");
  play(pad_script(600), pad_script(600), rb, guest_env);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_TRUE(guest.says("morvathen: netplay planted desync at sim=50")) << guest.output;
  const long settle = last_number_after(host, "morvathen: rb FMV settle until sim=");
  ASSERT_GT(settle, 24) << host.output;
  const long media_end = settle - 24;
  // The first key frame is of a tick inside the movie (an episode there
  // carries one even without the fork); the last one, after the fork, heals.
  const std::string probe = "morvathen: rb MEDIA-KF probe load=";
  ASSERT_TRUE(host.says(probe)) << host.output;
  const long first = std::strtol(host.output.c_str() + host.output.find(probe) + probe.size(), nullptr, 10);
  EXPECT_LT(first, media_end);
  const long load = last_number_after(host, probe);
  EXPECT_GE(load, 50);
  const std::string at = "load=" + std::to_string(load) + " bytes=";
  EXPECT_TRUE(host.says("morvathen: rb MEDIA-KF transfer start " + at) ||
              host.says("morvathen: rb MEDIA-KF hash match load=" + std::to_string(load)))
      << host.output;
  EXPECT_TRUE(guest.says("morvathen: rb MEDIA-KF installed " + at) || guest.says("morvathen: netplay MEDIA-KF probe \xE2\x80\x94 hit"))
      << guest.output;
  const std::map<long, std::string> h = last_digest_per_tick(host), g = last_digest_per_tick(guest);
  ASSERT_TRUE(h.count(50) && g.count(50));
  EXPECT_NE(h.at(50), g.at(50));  // the fork
  size_t equal_after = 0;
  for (const auto &[tick, line] : h) {
    if (tick <= load || !g.count(tick)) continue;
    EXPECT_EQ(line, g.at(tick));
    equal_after += line == g.at(tick);
  }
  EXPECT_GT(equal_after, 400u);
  EXPECT_EQ(h.rbegin()->second, g.rbegin()->second);
  for (const Seat *s : {&host, &guest}) EXPECT_FALSE(s->says("may diverge")) << s->output;
}

TEST_F(NetplayMatch, RollbackSeatsThatBootedDifferentlyEndTheMatchBeforeTickOne) {
  // One RAM byte flipped on the host as tick 0 ends: the tick-0 digests differ,
  // tick 1 is never admitted, and the match ends as a boot mismatch.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback", "PSX_NET_DELAY=1"};
  std::vector<std::string> host_env = rb;
  host_env.push_back("PSX_NET_PLANT_DESYNC=0");
  play(pad_script(400), pad_script(400), host_env, rb);
  const std::string ended = "morvathen: The match ended: the players' consoles started differently";
  for (const Seat *s : {&host, &guest}) {
    EXPECT_EQ(s->status, 0) << s->output;
    EXPECT_TRUE(s->says("morvathen: rb boot dig0 MISMATCH local=")) << s->output;
    EXPECT_FALSE(s->says("morvathen: rb boot dig0 synced")) << s->output;
    EXPECT_FALSE(s->says("demo: scene ran ")) << s->output;
    EXPECT_TRUE(digest_of(*s, 1).empty()) << s->output;
  }
  // The first seat to give up may end the other's wait as a departure.
  EXPECT_TRUE(host.says(ended) || guest.says(ended)) << host.output << guest.output;
}

// A seat's program (the command of a seat in `dir`) run on a thread of its
// own; one still running at the end is killed.
class SeatRun {
 public:
  SeatRun(const TempDir &dir, const std::string &command)
      : dir_(dir), thread_([this, command] {
          rc_ = std::system(command.c_str());
          ended_ = true;
        }) {}
  ~SeatRun() {
    if (!ended_) signal(SIGKILL);
    wait();
  }
  SeatRun(const SeatRun &) = delete;
  SeatRun &operator=(const SeatRun &) = delete;

  bool ended() const { return ended_; }
  bool signal(int sig) const {
    const long pid = std::strtol(read_file(dir_ / "pid.txt").c_str(), nullptr, 10);
    return pid > 1 && kill(pid_t(pid), sig) == 0;
  }
  // Whether its file `name` came to hold `text` while it still ran (two minutes at most).
  bool logged(const char *name, const std::string &text) const {
    for (int i = 0; i < 12000 && !ended_; ++i) {
      if (read_file(dir_ / name).find(text) != std::string::npos) return !ended_;
      usleep(10000);
    }
    return false;
  }
  bool ends_within(std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended_ && std::chrono::steady_clock::now() < deadline) usleep(10000);
    return ended_;
  }
  // The seat as it ended.
  Seat wait() {
    if (thread_.joinable()) thread_.join();
    return collect(dir_.path(), rc_);
  }

 private:
  const TempDir &dir_;
  std::atomic<bool> ended_{false};
  int rc_ = -1;
  std::thread thread_;
};

// The user quits a seat (a termination signal) while it waits for a peer
// that never comes, and while it plays a match: it ends in order, its cards
// and its run report written, and the other seat of the match is told why
// its match stops.
TEST_F(NetplayMatch, ASeatEndsInOrderAtATerminationSignalInTheStartWaitAndInAMatch) {
  const struct {
    const char *state;
    bool host;         // the other seat plays
    const char *file;  // the signal goes once the quitting seat's file holds `text`
    const char *text;
  } rows[] = {{"start wait, no peer", false, "run.txt", "morvathen: netplay waiting for peer START + tick-0 admit"},
              {"running match", true, "digests.txt", "sim=300 "}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.state);
    TempDir quitter;
    install_seat(quitter, MORVATHEN_EXE, SHIPPED_BIOS);
    quitter.write("script.txt", pad_script(3600));
    host_dir.write("script.txt", pad_script(3600));
    std::unique_ptr<SeatRun> other;
    if (r.host) other = std::make_unique<SeatRun>(host_dir, command(host_dir, 0, {}));
    SeatRun seat(quitter, command(quitter, 1, {}));
    ASSERT_TRUE(seat.logged(r.file, r.text)) << read_file(quitter / "run.txt");
    ASSERT_TRUE(seat.signal(SIGTERM));
    // Within a second on an idle machine; a busy one gets slack, far below
    // the 90 s a start wait or a match would otherwise take.
    ASSERT_TRUE(seat.ends_within(std::chrono::seconds(30))) << "still running after SIGTERM\n"
                                                            << read_file(quitter / "run.txt");
    const Seat quit = seat.wait();
    EXPECT_EQ(quit.status, 0) << quit.output;
    EXPECT_TRUE(quit.says("morvathen: orderly exit (signal_sigterm)\n")) << quit.output;
    EXPECT_FALSE(quit.says("The match ended")) << quit.output;
    EXPECT_NE(read_file(quitter / "psx_last_run_report.json").find("\"exit_origin\": \"signal_sigterm\","),
              std::string::npos);
    // Its own cards and the match's, kept apart in the guest's sandbox.
    for (const char *card : {"card1.mcd", "netplay/card1.mcd"}) {
      std::error_code ec;
      EXPECT_EQ(fs::file_size(quitter / card, ec), 131072u) << card;
    }
    if (!r.host) {
      EXPECT_FALSE(quit.says("lockstep armed")) << quit.output;
      continue;
    }
    ASSERT_TRUE(other->ends_within(std::chrono::seconds(60))) << "the host played on\n"
                                                              << read_file(host_dir / "run.txt");
    host = other->wait();
    EXPECT_EQ(host.status, 0) << host.output;
    EXPECT_TRUE(host.says("morvathen: The match ended: the other player left or stopped responding.\n")) << host.output;
    EXPECT_FALSE(host.says("demo: scene ran ")) << host.output;
  }
}

// The CPUs the main thread of the seat whose process id `dir` holds may use,
// empty while the process has not started or has ended.
std::set<int> main_thread_cpus(const TempDir &dir) {
  const std::string pid = read_file(dir / "pid.txt");
  if (pid.empty() || pid.back() != '\n') return {};
  std::istringstream in(read_file(fs::path("/proc") / pid.substr(0, pid.size() - 1) / "status"));
  std::set<int> cpus;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Cpus_allowed_list:", 0) != 0) continue;
    std::istringstream list(line.substr(18));
    for (std::string range; std::getline(list, range, ',');) {
      int lo = -1, hi = -1;
      const int n = std::sscanf(range.c_str(), "%d-%d", &lo, &hi);
      for (int c = lo; n >= 1 && c <= (n == 2 ? hi : lo); c++) cpus.insert(c);
    }
  }
  return cpus;
}

// Two seats on one machine, each run held to the same four CPUs, pin their
// main threads to the halves of those four: the host the first two, the
// guest the other two, never a CPU outside the four.
TEST_F(NetplayMatch, SeatsOnOneMachineKeepToHalvesOfTheCpusTheyMayUse) {
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  std::vector<int> cpus;
  for (int c = CPU_SETSIZE - 1; c >= 0 && cpus.size() < 4; c--)
    if (CPU_ISSET(c, &mine)) cpus.insert(cpus.begin(), c);
  if (cpus.size() < 4) GTEST_SKIP() << "fewer than four CPUs";
  prefix = "taskset -c " + std::to_string(cpus[0]) + "," + std::to_string(cpus[1]) + "," + std::to_string(cpus[2]) +
           "," + std::to_string(cpus[3]) + " ";
  std::atomic<bool> done{false};
  std::set<int> pinned[2];
  std::thread watch([&] {
    const TempDir *dirs[2] = {&host_dir, &guest_dir};
    while (!done) {
      for (int i = 0; i < 2; i++)
        if (const std::set<int> now = main_thread_cpus(*dirs[i]); !now.empty() && now.size() != 4) pinned[i] = now;
      usleep(5000);
    }
  });
  play(pad_script(300), pad_script(300), {}, {});
  done = true;
  watch.join();
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_EQ(pinned[0], (std::set<int>{cpus[0], cpus[1]})) << "the host's main thread";
  EXPECT_EQ(pinned[1], (std::set<int>{cpus[2], cpus[3]})) << "the guest's main thread";
}

TEST_F(NetplayMatch, ASynchronisedSaveAndLoadLeaveBothMachinesEqual) {
  play("300 save 3\n700 load 3\n" + pad_script(1400), pad_script(1400), {}, {});
  check_save_and_load();
}

TEST_F(NetplayMatch, ASynchronisedSaveAndLoadSurviveALossyLink) {
  // Lost probe replies and a seat that reaches the load's safe point first
  // must neither split the seats' resyncs nor stall the other seat.
  const std::vector<std::string> sim = {"VOSK_SIM_LOSS_PCT=30", "VOSK_SIM_LATENCY_MS=5", "VOSK_SIM_JITTER_MS=5",
                                        "VOSK_SIM_SEED=14"};
  play("300 save 3\n700 load 3\n" + pad_script(1400), pad_script(1400), sim, sim);
  check_save_and_load();
}

TEST_F(NetplayMatch, ASynchronisedSaveAndLoadInARollbackMatchLeaveBothMachinesEqual) {
  // The seats run ahead on predictions and rewind around the save and the
  // load: the save's image holds no predicted tick, the load starts both
  // seats' ticks again from the same state.
  const std::vector<std::string> rb = {"PSX_NET_MODE=rollback",  "PSX_NET_DELAY=1",      "PSX_NET_PREDICTION=8",
                                       "VOSK_SIM_LATENCY_MS=20", "VOSK_SIM_JITTER_MS=5", "VOSK_SIM_LOSS_PCT=10",
                                       "VOSK_SIM_SEED=11",       "ZIB_RB_AUTO_DELAY=0",  "ZIB_RB_ADAPT_DELAY=0"};
  play("300 save 3\n700 load 3\n" + pad_script(1400), pad_script(1400), rb, rb);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_TRUE(host.says("morvathen: netplay rollback prediction=8 delay=1")) << host.output;
  EXPECT_TRUE(guest.says("morvathen: netplay guest save slot=3 \xE2\x80\x94 local write done @ target sim"))
      << guest.output;
  EXPECT_TRUE(host.says("morvathen: netplay save slot=3 \xE2\x80\x94 hashes match, skip transfer")) << host.output;
  // A seat that runs behind the other sees every remote input in time and
  // never rewinds; the other one does.
  EXPECT_GT(rewinds_of(host) + rewinds_of(guest), 0) << host.output << guest.output;
  for (const Seat *s : {&host, &guest}) {
    EXPECT_TRUE(s->says("morvathen: netplay load slot=3 \xE2\x80\x94 peer ready, resuming lockstep")) << s->output;
    EXPECT_FALSE(s->says("CORE DIVERGE")) << s->output;
    EXPECT_FALSE(s->says("may diverge")) << s->output;
    EXPECT_FALSE(s->says("differs from its commit")) << s->output;
  }
  // The digest logs hold final ticks only; after the load they count from 0.
  const std::vector<Seat> h = runs_of(host), g = runs_of(guest);
  ASSERT_EQ(h.size(), 2u);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_GE(common_equal_prefix(h[0], g[0]), 690u);
  EXPECT_GE(common_equal_prefix(h[1], g[1]), 1390u);
}

TEST_F(NetplayMatch, TheGuestsOwnCardsAreLeftAlone) {
  // The guest's own cards hold a save of an earlier run; in the match its
  // game sees the match's cards (the host's, freshly formatted) instead.
  const std::string single = "cd " + quoted(guest_dir.path().string()) + " && ./morvathen --headless --disc " +
                             quoted(DEMO_DISC) + " > solo.txt 2>&1";
  ASSERT_EQ(std::system(single.c_str()), 0) << read_file(guest_dir / "solo.txt");
  std::map<fs::path, std::string> before;
  for (const fs::directory_entry &e : fs::recursive_directory_iterator(guest_dir.path()))
    if (e.path().extension() == ".mcd") before[e.path()] = read_file(e.path());
  ASSERT_FALSE(before.empty());
  play(pad_script(600), pad_script(600), {}, {});
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_TRUE(guest.says("morvathen: netplay guest sandbox -> ")) << guest.output;
  EXPECT_TRUE(guest.says("demo: memory card has no save yet")) << guest.output;
  EXPECT_TRUE(host.says("demo: memory card has no save yet")) << host.output;
  for (const auto &[path, bytes] : before) EXPECT_EQ(read_file(path), bytes) << path;
}

}  // namespace

// The lines of a seat's health file.
static std::vector<std::string> health_lines(const TempDir &dir) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(dir / "saves" / "netplay" / "net_diag.jsonl"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(NetplayMatch, TheHealthFileOfALanMatchOpensWithItsSummaryAndRecordsThePathOfEveryLine) {
  play(pad_script(600), pad_script(600), {"PSX_NET_DIAG=1", "PSX_NET_DIAG_HZ=10"}, {});
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  EXPECT_TRUE(host.says("psx_netplay: diag writing saves/netplay/net_diag.jsonl (PSX_NET_DIAG_HZ interval 100ms)\n"))
      << host.output;
  const std::vector<std::string> lines = health_lines(host_dir);
  ASSERT_GE(lines.size(), 2u);
  const std::string &summary = lines[0];
  EXPECT_EQ(summary.rfind("{\"type\":\"summary\",\"t_ms\":", 0), 0u) << summary;
  for (const char *part : {"\"slot\":0,\"session_id\":77,", "\"transport\":\"lan\",\"bind\":\"127.0.0.1:",
                           "\"turn_configured\":0,\"stun_host\":\"\",\"stun_port\":0,\"turn_host\":\"\",\"turn_port\":0,",
                           "\"ice_state\":\"idle\",\"ice_path\":\"lan\",\"ice_nat\":\"lan\",\"ice_local\":\"\",\"ice_remote\":\"\"}"})
    EXPECT_NE(summary.find(part), std::string::npos) << part << "\n" << summary;
  for (size_t i = 1; i < lines.size(); i++) {
    EXPECT_EQ(lines[i].rfind("{\"t_ms\":", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find("\"slot\":0,\"transport\":\"lan\",\"ice_state\":\"idle\",\"ice_path\":\"lan\","
                            "\"ice_nat\":\"lan\",\"turn\":0,\"ice_local\":\"\",\"ice_remote\":\"\",\"running\":"),
              std::string::npos)
        << lines[i];
  }
  EXPECT_FALSE(fs::exists(guest_dir / "saves" / "netplay" / "net_diag.jsonl"));  // its switch is off
}

// Over ICE the file's first line waits until the connection has a path (or
// is connected or failed): a seat whose peer never signals writes none. Run
// in a network namespace of its own, so the agent sees only loopback.
TEST_F(NetplayMatch, OverIceTheHealthFileWaitsForTheConnectionsPath) {
  if (geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
  host_dir.write("script.txt", pad_script(600));
  const std::string seat = command(host_dir, 0,
                                   {"PSX_NET_DIAG=1", "PSX_NET_TRANSPORT=ice", "PSX_NET_STUN_HOST=127.0.0.1",
                                    "PSX_NET_STUN_PORT=9", "PSX_NET_ALLOW_STUN_ONLY=1", "PSX_NET_START_TIMEOUT_MS=3000"});
  host = collect(host_dir.path(), std::system(("unshare -n sh -c " + quoted("ip link set lo up && " + seat)).c_str()));
  EXPECT_EQ(host.status, 0) << host.output;
  EXPECT_TRUE(host.says("psx_netplay: started transport=ice slot=0 ")) << host.output;
  EXPECT_TRUE(host.says("morvathen: netplay peer did not start within 3000 ms; giving up")) << host.output;
  EXPECT_FALSE(host.says("psx_netplay: diag writing")) << host.output;
  EXPECT_TRUE(health_lines(host_dir).empty());
}

// Outside a room two seats connect over ICE: their signals travel between
// the bind and peer addresses, the agents find a path, and the demo plays to
// its end with equal digests, over the seats' own addresses or relay only
// through a TURN server on loopback. The start waits up to 60 s (a hang
// guard on a busy machine; loopback connects in about a second).
class NetplayMatchOverIce : public NetplayMatch, public ::testing::WithParamInterface<bool> {};

TEST_P(NetplayMatchOverIce, TwoSeatsConnectAndPlayEqual) {
  const bool relay_only = GetParam();
  TurnServer turn(false);
  ASSERT_TRUE(turn.ready()) << turn.log();
  const std::string port = std::to_string(turn.port());
  const std::vector<std::string> env = {"PSX_NET_TRANSPORT=ice",     "PSX_NET_STUN_HOST=127.0.0.1",
                                        "PSX_NET_STUN_PORT=" + port, "PSX_NET_TURN_HOST=127.0.0.1",
                                        "PSX_NET_TURN_PORT=" + port, "PSX_NET_TURN_USER=u",
                                        "PSX_NET_TURN_PASS=p",       relay_only ? "PSX_NET_FORCE_TURN=1" : "PSX_NET_FORCE_TURN=0",
                                        "VOSK_ICE_NO_RELAY_FALLBACK=1", "PSX_NET_START_TIMEOUT_MS=60000"};
  play(pad_script(900), pad_script(900), env, env);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  for (const Seat *s : {&host, &guest}) {
    EXPECT_TRUE(s->says("psx_netplay: started transport=ice ")) << s->output;
    const size_t at = s->output.find("vosk_ice: selected candidates\n  local:  ");
    ASSERT_NE(at, std::string::npos) << host.output << guest.output;
    const std::string local = s->output.substr(at, s->output.find('\n', at + 32) - at);
    EXPECT_EQ(local.find(" typ relay") != std::string::npos, relay_only) << local;
  }
  EXPECT_TRUE(host.says("demo: scene ran ")) << host.output << guest.output;
  EXPECT_GE(common_equal_prefix(host, guest), 900u);
  EXPECT_FALSE(host.says("CORE DIVERGE")) << host.output;
}

INSTANTIATE_TEST_SUITE_P(Paths, NetplayMatchOverIce, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "RelayOnly" : "OwnAddresses"; });

TEST_F(NetplayMatch, AStartTimeOutEndsARunWhosePeerNeverStarts) {
  host_dir.write("script.txt", pad_script(600));
  const auto began = std::chrono::steady_clock::now();
  const int rc = std::system(command(host_dir, 0, {"PSX_NET_START_TIMEOUT_MS=3000"}).c_str());
  const auto took = std::chrono::steady_clock::now() - began;
  host = collect(host_dir.path(), rc);
  EXPECT_EQ(host.status, 0) << host.output;
  EXPECT_TRUE(host.says("morvathen: netplay peer did not start within 3000 ms; giving up")) << host.output;
  EXPECT_TRUE(host.says("could not connect to the other player in time")) << host.output;
  EXPECT_FALSE(host.says("lockstep armed")) << host.output;
  EXPECT_LT(took, std::chrono::seconds(80));  // the barrier's own link stall would take 90 s
}
