// Seats of the LAN lobby as separate lan_seat processes, each in a network
// namespace of its own joined by one bridge, each with its own folder: rooms
// are found by broadcast, joined, chatted in, rearranged and kicked over
// real sockets. Needs root and network namespaces; skipped otherwise. All
// addresses live inside the namespaces made here, removed at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds real networks out of Linux namespaces and drives lan_seat processes inside them through
// pipes. Networks sets up the namespaces with the ip tool, Seat starts one process in one of them,
// and the LanNetns fixture owns both and gives the tests short helpers. A test writes a command
// with say, and expect reads the seat's output up to the wanted line, keeping what it read in a
// log that ask, finds and the tests search afterwards. The peers run on their own clocks, so state
// seen at another seat is polled for under a deadline. Seats must be gone before their networks
// and folders are removed, which TearDown sees to.
int run_quiet(const std::vector<std::string> &args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    // The pointers refer into args, which lives until execvp replaces the process; the const_cast
    // only meets the signature, as execvp does not write to the strings.
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp failed. _exit skips the exit handlers and stream flushing copied from
    // the test process, and the 127 reaches the caller as a plain failure, so a machine without
    // the ip tool is skipped like one without namespaces.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A command ended by a signal has no exit code and gives -1, so callers need only compare with
  // 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Seat namespaces s0..s3 on 10.203.0.1..4/24 and a namespace "pub" holding a
// public address (198.51.100.7), all on one bridge in a hub namespace. Or,
// as two links: s0 and s1 joined by two cables, 10.204.0.1/24 and
// 10.205.0.1/24 on s0, .2 of each on s1.
class Networks {
 public:
  static constexpr int kSeats = 4;
  enum class Layout { bridge, two_links };
  // The constructor never throws for a failed setup: it leaves a reason in why_, and an empty why_
  // means the networks are ready. Commands are chained with &&, so the first failure stops the
  // rest.
  explicit Networks(Layout layout = Layout::bridge) {
    std::random_device rd;
    // The tag keeps test processes running at the same time apart, as namespace names are shared
    // by the whole machine. It has at most five digits because Linux allows 15 characters in an
    // interface name: "ml" + "12345" + "ipub" makes 11.
    tag_ = std::to_string((getpid() * 7919u + rd()) % 100000u);
    if (geteuid() != 0) {
      why_ = "not root";
      return;
    }
    if (run_quiet({"ip", "netns", "add", ns("hub")}) != 0) {
      why_ = "network namespaces cannot be made here";
      return;
    }
    // Set as soon as the hub exists, before anything else can fail, so the destructor cleans up
    // after a partial setup too.
    made_ = true;
    if (layout == Layout::two_links) {
      if (!two_links()) why_ = "the test networks could not be set up";
      return;
    }
    bool ok = run_quiet({"ip", "-n", ns("hub"), "link", "add", "br0", "type", "bridge"}) == 0 &&
              run_quiet({"ip", "-n", ns("hub"), "link", "set", "br0", "up"}) == 0;
    // The pass with i == kSeats makes "pub"; the four before it make s0 to s3.
    for (int i = 0; ok && i <= kSeats; i++) {
      const std::string side = i < kSeats ? "s" + std::to_string(i) : "pub";
      const std::string addr = i < kSeats ? address(i) + "/24" : "198.51.100.7/24";
      const std::string inner = dev("i" + side), outer = dev("o" + side);
      ok = run_quiet({"ip", "netns", "add", ns(side)}) == 0 &&
           run_quiet({"ip", "link", "add", inner, "type", "veth", "peer", "name", outer}) == 0 &&
           run_quiet({"ip", "link", "set", inner, "netns", ns(side)}) == 0 &&
           run_quiet({"ip", "link", "set", outer, "netns", ns("hub")}) == 0 &&
           run_quiet({"ip", "-n", ns("hub"), "link", "set", outer, "master", "br0"}) == 0 &&
           run_quiet({"ip", "-n", ns("hub"), "link", "set", outer, "up"}) == 0 &&
           run_quiet({"ip", "-n", ns(side), "addr", "add", addr, "brd", "+", "dev", inner}) == 0 &&
           run_quiet({"ip", "-n", ns(side), "link", "set", inner, "up"}) == 0 &&
           run_quiet({"ip", "-n", ns(side), "link", "set", "lo", "up"}) == 0;
      // Recorded even when the chain above failed, so that a half-made side is removed as well.
      sides_.push_back(side);
    }
    // The public address and seat 0 reach each other directly on the bridge.
    ok = ok && run_quiet({"ip", "-n", ns("pub"), "route", "add", "10.203.0.0/24", "dev", dev("ipub")}) == 0 &&
         run_quiet({"ip", "-n", ns("s0"), "route", "add", "198.51.100.0/24", "dev", dev("is0")}) == 0;
    if (!ok) why_ = "the test networks could not be set up";
  }
  ~Networks() {
    if (!made_) return;
    for (const std::string &side : sides_) {
      // Finds something only if setup stopped before the inner end was moved; otherwise the
      // command fails and its result is ignored. Deleting one end of a veth pair deletes the
      // other.
      run_quiet({"ip", "link", "del", dev("i" + side)});
      run_quiet({"ip", "netns", "del", ns(side)});
    }
    run_quiet({"ip", "netns", "del", ns("hub")});
  }
  Networks(const Networks &) = delete;
  Networks &operator=(const Networks &) = delete;
  const std::string &why_not() const { return why_; }
  // Link and side both count from 0: link 1, side 0 gives 10.205.0.1.
  static std::string link_address(int link, int side) {
    return "10.20" + std::to_string(4 + link) + ".0." + std::to_string(side + 1);
  }
  std::string ns(const std::string &side) const { return "morvlan" + tag_ + side; }
  static std::string address(int seat) { return "10.203.0." + std::to_string(seat + 1); }

 private:
  std::string dev(const std::string &end) const { return "ml" + tag_ + end; }
  // Has no bridge: each cable runs straight from s0 to s1 and is a subnet of its own, so a
  // broadcast on one is not heard on the other. The return value tells whether every command
  // succeeded.
  bool two_links() {
    bool ok = true;
    for (const std::string side : {"s0", "s1"}) {
      ok = ok && run_quiet({"ip", "netns", "add", ns(side)}) == 0 &&
           run_quiet({"ip", "-n", ns(side), "link", "set", "lo", "up"}) == 0;
      sides_.push_back(side);
    }
    for (int link = 0; ok && link < 2; link++) {
      const std::string a = dev("a" + std::to_string(link)), b = dev("b" + std::to_string(link));
      ok = run_quiet({"ip", "link", "add", a, "type", "veth", "peer", "name", b}) == 0 &&
           run_quiet({"ip", "link", "set", a, "netns", ns("s0")}) == 0 &&
           run_quiet({"ip", "link", "set", b, "netns", ns("s1")}) == 0 &&
           run_quiet({"ip", "-n", ns("s0"), "addr", "add", link_address(link, 0) + "/24", "brd", "+", "dev", a}) == 0 &&
           run_quiet({"ip", "-n", ns("s1"), "addr", "add", link_address(link, 1) + "/24", "brd", "+", "dev", b}) == 0 &&
           run_quiet({"ip", "-n", ns("s0"), "link", "set", a, "up"}) == 0 &&
           run_quiet({"ip", "-n", ns("s1"), "link", "set", b, "up"}) == 0;
    }
    return ok;
  }
  std::string tag_, why_;
  std::vector<std::string> sides_;
  bool made_ = false;
};

// One lan_seat process in a namespace, talked to line by line.
class Seat {
 public:
  // Commands go down the `in` pipe to the seat's standard input, and its standard output comes
  // back through `out`. Standard error is left as it is, so the seat's complaints appear among the
  // test's output. "ip netns exec" replaces itself with the program, so pid_ is the seat itself
  // and a signal sent to it hits the seat.
  Seat(const Networks &net, const std::string &side, const fs::path &dir, const std::vector<std::string> &opts) {
    fs::create_directories(dir);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<std::string> args = {"ip", "netns", "exec", net.ns(side), LAN_SEAT_EXE, "--dir", dir.string()};
      args.insert(args.end(), opts.begin(), opts.end());
      std::vector<char *> argv;
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execvp("ip", argv.data());
      _exit(127);
    }
    // The parent must drop the seat's ends. If it kept out[1] open, read would never report end of
    // file after the seat died, and expect would wait out its whole time.
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Seat() {
    if (to_ >= 0) close(to_);
    if (pid_ > 0) {
      // SIGKILL gives the seat no chance to say goodbye to its room; waitpid then collects it, so
      // no zombie stays behind.
      kill(pid_, SIGKILL);
      int st;
      waitpid(pid_, &st, 0);
    }
    if (from_ >= 0) close(from_);
  }
  Seat(const Seat &) = delete;
  Seat &operator=(const Seat &) = delete;

  void say(const std::string &line) {
    const std::string l = line + "\n";
    if (write(to_, l.data(), l.size()) != (ssize_t)l.size()) ADD_FAILURE() << "cannot talk to the seat";
  }
  // The next line that begins with `prefix` (others are kept in the log),
  // or "" after `ms`.
  std::string expect(const std::string &prefix, int ms = 5000) {
    // The deadline is fixed once, so a stream of other lines cannot stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      // Lines already buffered are used up before anything is read. With "room x\nbrowse 1\nen" in
      // buf_, expect("browse ") logs two lines, returns the second and leaves "en" for the next
      // read to complete.
      const size_t lf = buf_.find('\n');
      if (lf != std::string::npos) {
        std::string line = buf_.substr(0, lf);
        buf_.erase(0, lf + 1);
        log_.push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
        continue;
      }
      const int left =
          (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) return "";
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return "";
      char b[4096];
      const ssize_t n = read(from_, b, sizeof b);
      // End of file, as after the seat's death, gives the same "" as a timeout.
      if (n <= 0) return "";
      buf_.append(b, (size_t)n);
    }
  }
  // Lines of one "table" or "log" answer.
  std::vector<std::string> ask(const std::string &what) {
    say(what);
    std::vector<std::string> lines;
    // log_ grows only inside expect, so taking the index after say still catches the whole answer.
    const size_t first = log_.size();
    if (expect("end").empty()) return lines;
    // Stops short of the last entry, which is the "end" line itself. Other lines that came in
    // between, such as notices, are filtered out by their prefixes.
    for (size_t i = first; i + 1 < log_.size(); i++)
      if (log_[i].compare(0, 5, "seat ") == 0 || log_[i].compare(0, 5, "line ") == 0 ||
          log_[i].compare(0, 6, "table ") == 0)
        lines.push_back(log_[i]);
    return lines;
  }
  // Asks until some line of the answer contains `text` (bounded).
  bool eventually(const std::string &what, const std::string &text, int ms = 8000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      for (const std::string &l : ask(what))
        if (l.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The reverse of eventually: it keeps asking for the whole of `ms`, so success always costs that
  // time, while the first match fails at once.
  bool never_within(const std::string &what, const std::string &text, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      for (const std::string &l : ask(what))
        if (l.find(text) != std::string::npos) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }
  // Stands for a crash or a pulled plug. Clearing pid_ keeps the destructor from signalling a
  // process id the system may have handed out again. The seat must not be spoken to afterwards, as
  // writing to a pipe without a reader raises SIGPIPE.
  void kill9() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int st;
      waitpid(pid_, &st, 0);
      pid_ = -1;
    }
  }
  // Browses until a room at `endpoint` is listed (bounded).
  bool finds(const std::string &endpoint, int tries = 10) {
    for (int i = 0; i < tries; i++) {
      say("browse");
      const size_t first = log_.size();
      if (expect("browse ").empty()) return false;
      for (size_t k = first; k < log_.size(); k++)
        if (log_[k].find("room lan:" + endpoint + " ") == 0) return true;
    }
    return false;
  }
  const std::vector<std::string> &log() const { return log_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buf_;
  std::vector<std::string> log_;
};

class LanNetns : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made here rather than in a constructor, so that a derived fixture can choose layout_ first.
    net_ = std::make_unique<Networks>(layout_);
    if (!net_->why_not().empty()) GTEST_SKIP() << net_->why_not();
    // Process id and test name together keep the folders of parallel runs and of different tests
    // apart.
    root_ = fs::temp_directory_path() / ("lan_netns_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
  }
  void TearDown() override {
    // Processes go first: a namespace lives on while a process runs in it, and a running seat
    // could still write to its folder. After a skip, root_ is empty and nothing is removed.
    seats_.clear();
    net_.reset();
    fs::remove_all(root_);
  }
  // The reference stays valid when more seats are added, because the vector holds pointers and not
  // the seats themselves. Two calls with the same folder name share that folder, which some tests
  // use on purpose.
  Seat &seat(const std::string &side, const std::string &folder, std::vector<std::string> opts) {
    seats_.push_back(std::make_unique<Seat>(*net_, side, root_ / folder, opts));
    return *seats_.back();
  }
  // Hal's room has three seats with Hal in seat 0, leaving two for guests. The tests use the 7777
  // given here through kRoom.
  Seat &host_room(const std::string &password = "") {
    Seat &h = seat("s0", "host", {"--name", "Hal", "--players", "3"});
    h.say("host Room 7777" + (password.empty() ? "" : " " + password));
    EXPECT_EQ(h.expect("host "), "host 0 0.0.0.0:7777");
    return h;
  }
  const std::string kRoom = Networks::address(0) + ":7777";
  Networks::Layout layout_ = Networks::Layout::bridge;
  std::unique_ptr<Networks> net_;
  fs::path root_;
  std::vector<std::unique_ptr<Seat>> seats_;
};

TEST_F(LanNetns, FindJoinChatMoveSwapAndKick) {
  Seat &h = host_room();
  Seat &a = seat("s1", "a", {"--name", "Ann", "--id", "id-ann"});
  Seat &b = seat("s2", "b", {"--name", "Bo", "--id", "id-bo"});
  Seat &c = seat("s3", "c", {"--name", "Cy", "--id", "id-cy"});
  for (Seat *g : {&a, &b, &c}) ASSERT_TRUE(g->finds(kRoom));
  a.say("join lan:" + kRoom);
  EXPECT_EQ(a.expect("join "), "join 0");
  b.say("join lan:" + kRoom);
  EXPECT_EQ(b.expect("join "), "join 0");
  c.say("join lan:" + kRoom);
  EXPECT_EQ(c.expect("join "), "join -1");  // three seats, all taken
  EXPECT_TRUE(b.eventually("table", "seat 1 id-ann Ann"));
  EXPECT_TRUE(a.eventually("table", "seat 2 id-bo Bo"));

  a.say("chat hello\tall");
  EXPECT_EQ(a.expect("chat "), "chat 0");
  // The tab sent inside "hello\tall" is gone from the line shown at every seat, the sender's own
  // included.
  for (Seat *s : {&h, &a, &b}) EXPECT_TRUE(s->eventually("log", "line Ann: helloall"));
  h.say("chat welcome");
  EXPECT_TRUE(b.eventually("log", "line Hal: welcome"));
  EXPECT_TRUE(a.eventually("log", "Bo has joined."));

  // The host moves Ann to seat 0 (its own seat follows to 1), then Bo asks
  // Ann to swap and Ann accepts.
  h.say("move 1 0");
  EXPECT_EQ(h.expect("move "), "move 0");
  EXPECT_TRUE(b.eventually("table", "seat 0 id-ann Ann"));
  EXPECT_TRUE(b.eventually("table", "table 3 1 2"));
  // The 0 sent is Ann's seat; the 0 that comes back is the result.
  b.say("swap 0");
  EXPECT_EQ(b.expect("swap "), "swap 0");
  // Bo's request reaches Ann at some later moment, and until then there is nothing for her to
  // answer, so she tries again for about five seconds.
  for (int i = 0; i < 50; i++) {
    a.say("answer 1");
    if (a.expect("answer ") == "answer 0") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(h.eventually("table", "seat 0 id-bo Bo"));
  EXPECT_TRUE(a.eventually("table", "seat 2 id-ann Ann"));

  // Kick Ann: she is out at once, stays out, and Cy takes the seat.
  h.say("kick 2");
  EXPECT_EQ(h.expect("kick "), "kick 0");
  EXPECT_EQ(a.expect("role "), "role none");
  EXPECT_TRUE(b.eventually("log", "Ann was kicked."));
  a.say("join lan:" + kRoom);
  // The same -1 as for a full room, though her seat is free: Cy gets it right after.
  EXPECT_EQ(a.expect("join "), "join -1");
  c.say("join lan:" + kRoom);
  EXPECT_EQ(c.expect("join "), "join 0");
  EXPECT_TRUE(b.eventually("table", "seat 2 id-cy Cy"));
  EXPECT_TRUE(h.never_within("table", "id-ann", 1000));
}

TEST_F(LanNetns, SilentGuestSeatExpires) {
  Seat &h = host_room();
  Seat &a = seat("s1", "a", {"--name", "Ann", "--id", "id-ann"});
  a.say("join lan:" + kRoom);
  ASSERT_EQ(a.expect("join "), "join 0");
  ASSERT_TRUE(h.eventually("table", "seat 1 id-ann Ann"));
  a.kill9();
  // The killed guest sent no farewell, so the host can only notice the silence; the wait is longer
  // than the default to let the seat run out.
  EXPECT_TRUE(h.eventually("log", "Ann has left.", 12000));
  EXPECT_FALSE(h.eventually("table", "id-ann", 300));
}

TEST_F(LanNetns, SpoofedJoinIsRefusedAndLongNameIsCut) {
  Seat &h = host_room();
  const std::string long_name(200, 'N');
  Seat &a = seat("s1", "a", {"--name", long_name, "--id", "id-ann"});
  a.say("join lan:" + kRoom);
  ASSERT_EQ(a.expect("join "), "join 0");
  // Searching for 63 letters would also match a longer name, so the next check makes sure that 64
  // in a row never show up.
  EXPECT_TRUE(h.eventually("table", "seat 1 id-ann " + std::string(63, 'N')));
  EXPECT_FALSE(h.eventually("table", std::string(64, 'N'), 300));
  // Another machine claiming Ann's id gets no seat, and Ann keeps hers.
  Seat &m = seat("s2", "m", {"--name", "Mallory", "--id", "id-ann"});
  m.say("join lan:" + kRoom);
  EXPECT_NE(m.expect("join "), "join 0");
  m.say("send " + kRoom + " VELQ3 LEAVE\\nid-ann\\n");
  EXPECT_EQ(m.expect("sent "), "sent 0");
  EXPECT_TRUE(h.never_within("table", "Mallory", 1000));
  EXPECT_TRUE(h.eventually("table", "seat 1 id-ann"));
}

TEST_F(LanNetns, PasswordedRoom) {
  host_room("secret");
  Seat &a = seat("s1", "a", {"--name", "Ann"});
  // Only the capital S differs, so passwords are compared with case. A wrong password gives -2,
  // unlike the -1 for a refused seat and the -3 for no answer.
  a.say("join lan:" + kRoom + " Secret");
  EXPECT_EQ(a.expect("join "), "join -2");
  a.say("join lan:" + kRoom + " secret");
  EXPECT_EQ(a.expect("join "), "join 0");
  // Nothing answers at a port without a room.
  Seat &b = seat("s2", "b", {"--name", "Bo"});
  b.say("join lan:" + Networks::address(0) + ":7790");
  EXPECT_EQ(b.expect("join "), "join -3");
}

TEST_F(LanNetns, KilledHostLeavesNoListedRoom) {
  {
    Seat &h = host_room();
    Seat &a = seat("s1", "a", {"--name", "Ann"});
    ASSERT_TRUE(a.finds(kRoom));
    h.kill9();
  }
  // Without the leftover file the rest would prove nothing, as there would be no dead room to
  // list.
  ASSERT_TRUE(fs::exists(root_ / "host" / "netplay_lan_lobby.txt"));
  // The next launcher started from the dead host's folder lists nothing.
  Seat &next = seat("s0", "host", {"--name", "Hal"});
  next.say("browse");
  EXPECT_EQ(next.expect("browse "), "browse 0");
  for (const std::string &l : next.log()) EXPECT_EQ(l.find("room "), std::string::npos) << l;
}

// The two namespaces have direct routes to each other, so the silence is the host's choice and not
// a missing path. The last part sends the same bytes from s1 to show that the message itself is
// good.
TEST_F(LanNetns, BrowseFromAPublicAddressGetsNoAnswer) {
  host_room();
  Seat &p = seat("pub", "p", {});
  p.say("send " + kRoom + " VELQ1 BROWSE\\n");
  EXPECT_EQ(p.expect("sent "), "sent 0");
  p.say("send " + kRoom + " VELQ1 PING\\n");
  EXPECT_EQ(p.expect("sent "), "sent 0");
  // Replies are printed before the "sent" line, so by now they would be in the log.
  for (const std::string &l : p.log()) EXPECT_EQ(l.find("reply"), std::string::npos) << l;
  // The same datagram from the private network is answered.
  Seat &a = seat("s1", "a", {});
  a.say("send " + kRoom + " VELQ1 BROWSE\\n");
  EXPECT_EQ(a.expect("reply "), "reply VELQ1 BEACON");
}

class LanNetnsTwoLinks : public LanNetns {
 protected:
  // Runs before SetUp, which reads layout_ to build the networks.
  LanNetnsTwoLinks() { layout_ = Networks::Layout::two_links; }
  // The room rows of one browse.
  std::vector<std::string> rooms(Seat &s) {
    s.say("browse");
    const size_t first = s.log().size();
    std::vector<std::string> out;
    if (s.expect("browse ").empty()) return {"no answer"};
    for (size_t k = first; k < s.log().size(); k++)
      if (s.log()[k].compare(0, 5, "room ") == 0) out.push_back(s.log()[k]);
    return out;
  }
};

// A host on two interfaces answers a search on both, yet it is one room,
// and that room is joined at the first try; also for a launcher beside it.
TEST_F(LanNetnsTwoLinks, AHostOnTwoInterfacesIsOneRoomJoinedAtTheFirstTry) {
  host_room();
  Seat &a = seat("s1", "a", {"--name", "Ann", "--id", "id-ann"});
  // The host answers at both of its addresses (asked again while a busy
  // host answers later than the seat listens).
  for (int link = 0; link < 2; link++) {
    bool answered = false;
    for (int i = 0; i < 20 && !answered; i++) {
      // Only lines logged from here on count, so a reply on the first link cannot pass for one on
      // the second.
      const size_t first = a.log().size();
      a.say("send " + Networks::link_address(link, 0) + ":7777 VELQ1 BROWSE\\n");
      ASSERT_EQ(a.expect("sent "), "sent 0") << link;
      for (size_t k = first; k < a.log().size(); k++) answered = answered || a.log()[k] == "reply VELQ1 BEACON";
    }
    EXPECT_TRUE(answered) << link;
  }
  std::string id;
  for (int i = 0; i < 20 && id.empty(); i++) {
    const std::vector<std::string> r = rooms(a);
    // The message is evaluated only when the check fails, and then r has at least two rows to
    // print.
    ASSERT_LE(r.size(), 1u) << r[0] << "\n" << r[1];
    if (r.size() == 1) id = r[0].substr(5, r[0].find(' ', 5) - 5);
  }
  ASSERT_FALSE(id.empty()) << "the room was never listed";
  const std::string at[2] = {"lan:" + Networks::link_address(0, 0) + ":7777",
                             "lan:" + Networks::link_address(1, 0) + ":7777"};
  EXPECT_TRUE(id == at[0] || id == at[1]) << id;
  // Either link may answer first, yet the room must keep the address it was first listed under. An
  // empty list is let pass, as a late answer is no second room.
  for (int i = 0; i < 5; i++) {
    const std::vector<std::string> r = rooms(a);
    ASSERT_LE(r.size(), 1u) << r[0] << "\n" << r[1];
    if (r.size() == 1) {
      // Comparing one character more, the space, rules out a longer id that merely starts the
      // same.
      EXPECT_EQ(r[0].substr(5, id.size() + 1), id + " ");
    }
  }
  a.say("join " + id);
  EXPECT_EQ(a.expect("join ", 15000), "join 0");
  // A launcher started from the host's own folder, on the host's machine,
  // lists the room it heard once, not again as the room of the folder's
  // state file.
  Seat &b = seat("s0", "host", {"--name", "Bo", "--id", "id-bo"});
  bool heard = false;
  for (int i = 0; i < 20 && !heard; i++) {
    const std::vector<std::string> r = rooms(b);
    ASSERT_LE(r.size(), 1u) << r[0] << "\n" << r[1];
    heard = r.size() == 1 && r[0].compare(0, 19, "room lan:0.0.0.0:77") != 0;
  }
  EXPECT_TRUE(heard);
}

}  // namespace
