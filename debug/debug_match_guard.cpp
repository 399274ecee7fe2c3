/*
 * Lets a handler back out during a netplay match: true means the error reply has already been
 * sent.
 */
#include "debug/debug_match_guard.h"

#include <string>

#include "core/psx_netplay_hooks.h"
#include "debug/debug_reply.h"

bool debug_refuse_in_match(int id, const char *what) {
  if (!psx_netplay_active()) return false;
  const std::string text = std::string(what) + " refused in a netplay match (it would fork the seats)";
  debug_reply_error(id, text.c_str());
  return true;
}
