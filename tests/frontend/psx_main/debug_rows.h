// Table tests of the debug server's command families: a row is a command,
// its request keys and the reply keys it must answer, in order.
#ifndef MORV_TESTS_FRONTEND_PSX_MAIN_DEBUG_ROWS_H
#define MORV_TESTS_FRONTEND_PSX_MAIN_DEBUG_ROWS_H

#include <string>
#include <vector>

#include "tests/frontend/psx_main/debug_client.h"

namespace {

inline bool ok_reply(const std::string &reply) {
  return reply.rfind("{\"id\":5,\"ok\":true", 0) == 0;
}

// Whether each key appears in the reply, each after the one before.
inline std::string missing_key(const std::string &reply, const std::vector<std::string> &keys) {
  size_t at = 0;
  for (const std::string &k : keys) {
    const size_t next = reply.find("\"" + k + "\":", at);
    if (next == std::string::npos) return k;
    at = next;
  }
  return "";
}

// Element i of the array of strings after "key":[.
inline std::string array_item(const std::string &reply, const std::string &key, int i) {
  size_t at = reply.find("\"" + key + "\":[");
  if (at == std::string::npos) return "";
  at += key.size() + 4;
  for (int k = 0; k < i; k++) at = reply.find(',', at) + 1;
  return reply.substr(at + 1, reply.find('"', at + 1) - at - 1);
}

// The record of a list that starts with `head` (such as {"v":0,).
inline std::string record(const std::string &reply, const std::string &head) {
  const size_t at = reply.find(head);
  return at == std::string::npos ? "" : reply.substr(at, reply.find('}', at) - at + 1);
}

struct Row {
  std::string cmd, keys;
  std::vector<std::string> reply_keys;
};

class DebugMachine : public DebugProgram {
 protected:
  // Every row answers ok with its reply keys in order.
  void check_rows(const std::vector<Row> &rows) {
    for (const Row &r : rows) {
      const std::string reply = ask(r.cmd, r.keys);
      EXPECT_EQ(reply.rfind("{\"id\":5,\"ok\":true", 0), 0u) << r.cmd << ": " << reply;
      EXPECT_EQ(missing_key(reply, r.reply_keys), "") << r.cmd << ": " << reply;
    }
  }
};

}  // namespace

#endif
