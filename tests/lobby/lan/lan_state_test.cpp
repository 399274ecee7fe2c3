// The LAN lobby's state file: its layout, readers of short and hostile
// files, the owner check and the name rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lobby/lan/lan_state.h"
#include "lobby/lan/launcher_handoff_session.h"

namespace {

namespace fs = std::filesystem;

// Checks how the lobby's state is turned into text and back, and when the file holding it is
// written, believed or deleted. Tests of pure functions go through parse, which starts from a
// fresh state so that missing lines show the defaults. Tests that touch the disk use the
// LanStateFile fixture, which points the global g_lnch at a temporary folder. Since g_lnch is
// shared by the whole process, whatever a test changes there has to be put back.
AeLanLobbyState parse(const std::string &text, long *owner = nullptr) {
  AeLanLobbyState s;
  long o = 0;
  ae_np_lan_parse_state_file(text, &s, &o);
  if (owner) *owner = o;
  return s;
}

class LanStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name depends on the process alone, so tests in one process reuse it and rely on TearDown
    // having emptied it.
    dir_ = fs::temp_directory_path() / ("lan_state_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    argv0_ = (dir_ / "prog").string();
    g_lnch.argv0 = argv0_.c_str();
    g_lnch.remote_lan = false;
  }
  void TearDown() override {
    g_lnch.hosting_lan = false;
    g_lnch.argv0.clear();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string argv0_;
};

TEST(LanState, NineLineFileIsTheTwoSeatLayout) {
  // The seventh line is the host's seat, 1 here, so the guest lands in seat 0. The ninth is the
  // session id, where 0 reads as 1.
  const AeLanLobbyState s = parse("R\nG\n1.2.3.4:7777\nHost\nGuest\n0\n1\n\n0\n");
  EXPECT_EQ(s.slots, 2);
  EXPECT_EQ(s.seat_names[1], "Host");
  EXPECT_EQ(s.seat_names[0], "Guest");
  EXPECT_EQ(s.session_id, 1u);
  EXPECT_FALSE(s.started);
}

TEST(LanState, HostileLinesReadAsDefaults) {
  // Line six must be exactly "1" to mean started: "true" and "1 " do not. A host seat of -3, x or
  // 5 (with three slots) falls back to 0. Slot counts of 9 and 1 are out of range and become 2,
  // not the nearest limit.
  struct Case {
    const char *text;
    int slots, host_seat;
    bool started;
  } cases[] = {
      {"R\nG\nE\nH\n\ntrue\n-3\n\n5\n9\nA\nB\nia\nib\n", 2, 0, false},
      {"R\nG\nE\nH\n\n1 \n5\n\n5\n3\nA\nB\nC\n", 3, 0, false},
      {"R\nG\nE\nH\n\n1\nx\n\n5\n1\nA\nB\n", 2, 0, true},
      {"R\nG\nE\n", 2, 0, false},
      {"", 2, 0, false},
  };
  for (const Case &c : cases) {
    const AeLanLobbyState s = parse(c.text);
    EXPECT_EQ(s.slots, c.slots) << c.text;
    EXPECT_EQ(s.host_seat, c.host_seat) << c.text;
    EXPECT_EQ(s.started, c.started) << c.text;
  }
  EXPECT_TRUE(parse("").endpoint.empty());
}

TEST(LanState, RoundTripRecordsTheOwner) {
  AeLanLobbyState s;
  s.lobby_name = "Room";
  s.endpoint = "0.0.0.0:7800";
  s.slots = 3;
  s.session_id = 0;
  s.seat_names[0] = "H";
  s.seat_ids[0] = "hid";
  s.seat_names[2] = "G";
  s.seat_ids[2] = "gid";
  long owner = 0;
  const AeLanLobbyState r = parse(ae_np_lan_format_state_file(s, 4242), &owner);
  EXPECT_EQ(owner, 4242);
  EXPECT_EQ(r.session_id, 1u);
  EXPECT_EQ(r.seat_ids[2], "gid");
  // Seat 1 is empty and guest_name was never set: the reader takes it from the seats, finding G in
  // seat 2.
  EXPECT_EQ(r.guest_name, "G");
  EXPECT_EQ(r.host_name, "H");
}

TEST_F(LanStateFile, WrittenOwnerOnlyAndIgnoredOnceTheOwnerIsGone) {
  AeLanLobbyState s;
  s.endpoint = "0.0.0.0:7777";
  s.seat_names[0] = "H";
  g_lnch.hosting_lan = true;
  ASSERT_TRUE(ae_np_write_lan_state(s));
  struct stat st;
  ASSERT_EQ(stat(ae_np_lan_file().c_str(), &st), 0);
  // Group and others get no access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  AeLanLobbyState r;
  EXPECT_TRUE(ae_np_read_lan_state(&r));
  // A file left by a process that has ended lists no room.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status;
  // The child must be collected, not just ended: as a zombie its process id would still exist.
  // Afterwards the id serves as an owner that is gone.
  waitpid(child, &status, 0);
  { std::ofstream(ae_np_lan_file()) << ae_np_lan_format_state_file(s, child); }
  AeLanLobbyState dead;
  EXPECT_FALSE(ae_np_read_lan_state(&dead));
  // A file of the older layout (no owner line) still reads.
  { std::ofstream(ae_np_lan_file()) << "R\nG\n0.0.0.0:7777\nH\n\n0\n0\n\n1\n2\nH\n\nhid\n\n"; }
  AeLanLobbyState old;
  EXPECT_TRUE(ae_np_read_lan_state(&old));
  // This process removes its own file, and a dead owner's, never a live one's.
  { std::ofstream(ae_np_lan_file()) << ae_np_lan_format_state_file(s, getppid()); }
  ae_np_lan_remove_own_file();
  EXPECT_TRUE(fs::exists(ae_np_lan_file()));
  { std::ofstream(ae_np_lan_file()) << ae_np_lan_format_state_file(s, getpid()); }
  ae_np_lan_remove_own_file();
  EXPECT_FALSE(fs::exists(ae_np_lan_file()));
}

TEST_F(LanStateFile, RemoteGuestNeverWritesAFile) {
  g_lnch.remote_lan = true;
  AeLanLobbyState s;
  s.endpoint = "10.0.0.1:7777";
  EXPECT_TRUE(ae_np_write_lan_state(s));
  EXPECT_FALSE(fs::exists(ae_np_lan_file()));
  AeLanLobbyState r;
  EXPECT_TRUE(ae_np_read_lan_state(&r));
  g_lnch.remote_lan = false;
  // TearDown does not reset this field, so the endpoint set here would otherwise remain for later
  // tests in the process.
  g_lnch.remote_lan_state = AeLanLobbyState{};
}

TEST(LanState, UniqueNamesAndLookups) {
  AeLanLobbyState s;
  s.slots = 5;
  s.host_seat = 1;
  s.seat_names[0] = "P";
  s.seat_names[1] = "P";
  s.seat_names[2] = "P (2)";
  s.seat_names[3] = "P (3)";
  // The last argument is a seat to leave out, -1 for none. Leaving out seat 0 does not help at
  // first, because seat 1 is also called P; once that becomes Q, plain P is free again although P
  // (2) and P (3) are still taken.
  EXPECT_EQ(ae_np_lan_unique_display_name(s, "P", -1), "P (4)");
  EXPECT_EQ(ae_np_lan_unique_display_name(s, "P", 0), "P (4)");
  s.seat_names[1] = "Q";
  EXPECT_EQ(ae_np_lan_unique_display_name(s, "P", 0), "P");
  EXPECT_EQ(ae_np_lan_unique_display_name(s, "", -1), "Player");
  s.seat_names[1] = "P";
  EXPECT_EQ(ae_np_lan_find_guest_slot_by_name(s, "P"), 0);
  s.seat_ids[3] = "x";
  EXPECT_EQ(ae_np_lan_find_slot_by_id(s, "x"), 3);
  // Four seats have no id, yet an empty id matches none of them.
  EXPECT_EQ(ae_np_lan_find_slot_by_id(s, ""), -1);
}

TEST(LanState, FieldsLoseControlBytesAndAreCut) {
  // A newline becomes a space, the pair \r\x01 leaves just one, and the \x7f at the end leaves
  // nothing. The literal is split because \x01c would be read as a single escape.
  EXPECT_EQ(ae_np_lan_clean_field("a\nb\r\x01" "c\x7f", 63), "a b c");
  EXPECT_EQ(ae_np_lan_clean_field(std::string(100, 'z').c_str(), 47).size(), 47u);
  EXPECT_EQ(ae_np_lan_clean_field(nullptr, 5), "");
}

TEST(LanState, LocalIdShape) {
  const std::string id = ae_np_lan_local_player_id();
  // 32 lowercase hex digits and four dashes, in groups of 8, 4, 4, 4 and 12. The final check asks
  // again, as the id must stay the same between calls.
  ASSERT_EQ(id.size(), 36u);
  for (int i = 0; i < 36; i++) {
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(id[i], '-');
    else
      EXPECT_TRUE(isxdigit((unsigned char)id[i]) && !isupper((unsigned char)id[i]));
  }
  EXPECT_EQ(id, ae_np_lan_local_player_id());
}

}  // namespace
