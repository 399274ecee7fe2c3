/*
 * Asks the host for the public address on a worker thread, so a slow answer does not hold up the
 * caller, who polls for it. The state is shared under g_lock; a finished request with an empty
 * address means none was obtained.
 */
#include "launcher/launcher_public_ip.h"

#include <mutex>
#include <thread>

#include "launcher/launcher_text.h"

namespace {

std::mutex g_lock;
std::thread g_thread;
bool g_asked = false, g_done = false;
char g_address[64] = "";

}  // namespace

extern "C" void launcher_public_ip_request(const PelmoraLauncherCNetplayCallbacks *table) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_asked && !g_done) return;
  // Assigning to a thread that is still joinable would end the program.
  if (g_thread.joinable()) g_thread.join();
  g_asked = true;
  g_done = false;
  g_address[0] = '\0';
  if (!table || !table->external_ip) {
    g_done = true;
    return;
  }
  g_thread = std::thread([table] {
    char address[64] = "";
    if (table->external_ip(table->user, address, sizeof address) != 1) address[0] = '\0';
    std::lock_guard<std::mutex> done(g_lock);
    safe_copy(g_address, sizeof g_address, address);
    g_done = true;
  });
}

extern "C" int launcher_public_ip_take(char *out, size_t size) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_asked || !g_done) return 0;
  if (out && size) safe_copy(out, size, g_address);
  return 1;
}

extern "C" void launcher_public_ip_shutdown(void) {
  std::thread t;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    t = std::move(g_thread);
    g_asked = g_done = false;
    g_address[0] = '\0';
  }
  // Joined after g_lock is released, since the worker needs that lock to finish.
  if (t.joinable()) t.join();
}
