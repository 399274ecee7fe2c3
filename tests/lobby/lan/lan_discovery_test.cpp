// The LAN search on a machine without a network: in a network namespace of
// its own (loopback down) the search broadcast cannot be sent, and the LAN
// page is told so; the online page keeps the lobby server's errors. Needs
// root and network namespaces; skipped otherwise.
#include "lobby/lan/lan_discovery.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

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

}  // namespace
