// The LAN search in network namespaces of its own: without a network (loopback
// down) the search broadcast cannot be sent, and the LAN page is told so (the
// online page keeps the lobby server's errors); with loopback alone, beacons
// sent to the search socket from several loopback addresses make one row per
// host. Needs root and network namespaces; skipped otherwise.
#include "lobby/lan/lan_discovery.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/netplay_online_ops.h"

namespace {

// Runs `body` in a child in a new network namespace: its exit status, or
// 77 when no namespace could be made.
template <typename F>
int in_offline_namespace(F body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(77);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Case {
  int scope;          // the page's list scope: 1 LAN, 2 online
  const char *error;  // what the page is told
};

class LanSearchOffline : public ::testing::TestWithParam<Case> {};

TEST_P(LanSearchOffline, TheLanPageIsToldTheSearchCouldNotGoOut) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  const Case c = GetParam();
  const int rc = in_offline_namespace([c] {
    ae_np_list_scope_set(nullptr, c.scope);
    ae_np_request_list(nullptr);
    const char *e = ae_np_last_error(nullptr);
    return std::strcmp(e ? e : "", c.error) == 0 ? 0 : 1;
  });
  if (rc == 77) GTEST_SKIP() << "network namespaces cannot be made here";
  EXPECT_EQ(rc, 0) << "scope " << c.scope;
}

INSTANTIATE_TEST_SUITE_P(Scopes, LanSearchOffline, ::testing::Values(Case{1, "lan_browse_offline"}, Case{2, ""}),
                         [](const ::testing::TestParamInfo<Case> &p) {
                           return std::string(p.param.scope == 1 ? "LanPage" : "OnlinePage");
                         });

bool loopback_up() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq r{};
  std::strcpy(r.ifr_name, "lo");
  const bool ok = ioctl(fd, SIOCGIFFLAGS, &r) == 0 && ((r.ifr_flags |= IFF_UP), ioctl(fd, SIOCSIFFLAGS, &r) == 0);
  close(fd);
  return ok;
}

// Sends `text` to `to` from the loopback address 127.0.0.`host`.
bool send_from(int host, const sockaddr_in &to, const std::string &text) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7F000000u | (uint32_t)host);
  const bool ok = fd >= 0 && bind(fd, (const sockaddr *)&from, sizeof from) == 0 &&
                  sendto(fd, text.data(), text.size(), 0, (const sockaddr *)&to, sizeof to) == (ssize_t)text.size();
  if (fd >= 0) close(fd);
  return ok;
}

std::string beacon(const char *name, const char *instance_line) {
  return std::string("VELQ1 BEACON\n") + name + "\nPSX\n0.0.0.0:7777\n1\n2\n0\n1\n6\n10\n1\n" + instance_line;
}

struct Heard {
  int from;              // loopback host 127.0.0.N that sent it
  const char *name;      // lobby name
  const char *instance;  // line 11 ("" for a host that sends none)
};

// One search that hears `beacons`; the listed row ids, in order, or one
// "error N" entry.
std::vector<std::string> search_hearing(const std::vector<Heard> &beacons) {
  ae_np_lan_browse_start(0);
  if (g_lan_browse_sock < 0) return {"error no search socket"};
  sockaddr_in to{};
  socklen_t len = sizeof to;
  if (getsockname(g_lan_browse_sock, (sockaddr *)&to, &len) != 0) return {"error getsockname"};
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (const Heard &h : beacons)
    if (!send_from(h.from, to, beacon(h.name, h.instance))) return {"error send"};
  ae_np_lan_browse_pump();  // reads every waiting answer, then ends the search
  std::vector<std::string> ids;
  const int n = ae_np_list_count(nullptr);
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCNetplayLobby row{};
    if (ae_np_list_get(nullptr, i, &row)) ids.push_back(std::string(row.id) + " " + row.name);
  }
  return ids;
}

// A host heard through two interfaces (two source addresses) that names one
// instance is one row, listed under the address it was first heard at, also
// when a later search hears the other address first. Hosts that send no
// instance keep one row per address.
TEST(LanSearch, OneRowPerHostInstance) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNET) != 0 || !loopback_up()) _exit(77);
    ae_np_list_scope_set(nullptr, 1);
    const std::vector<std::string> first = search_hearing({{2, "Hal", "00000000000000aa\n"},
                                                           {3, "Hal", "00000000000000aa\n"},
                                                           {4, "Ivy", "00000000000000bb\n"},
                                                           {5, "Old", ""},
                                                           {6, "Old", ""}});
    const std::vector<std::string> want_first = {"lan:127.0.0.2:7777 LAN - Hal", "lan:127.0.0.4:7777 LAN - Ivy",
                                                 "lan:127.0.0.5:7777 LAN - Old", "lan:127.0.0.6:7777 LAN - Old"};
    if (first != want_first) {
      for (const std::string &r : first) fprintf(stderr, "first: %s\n", r.c_str());
      _exit(1);
    }
    const std::vector<std::string> again = search_hearing({{3, "Hal2", "00000000000000aa\n"}});
    const std::vector<std::string> want_again = {"lan:127.0.0.2:7777 LAN - Hal2", "lan:127.0.0.4:7777 LAN - Ivy",
                                                 "lan:127.0.0.5:7777 LAN - Old", "lan:127.0.0.6:7777 LAN - Old"};
    if (again != want_again) {
      for (const std::string &r : again) fprintf(stderr, "again: %s\n", r.c_str());
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (rc == 77) GTEST_SKIP() << "network namespaces cannot be made here";
  EXPECT_EQ(rc, 0);
}

}  // namespace
