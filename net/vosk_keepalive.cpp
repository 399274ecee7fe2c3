/*
 * Runs one thread that repeats a fixed datagram while the owner is silent but still counted as
 * alive. The owner's notes are plain atomic timestamps, so they never wait for the thread; the
 * mutex guards the route, the stop flag and the send. vosk_keepalive_stop has to be the last call
 * on a handle, since it frees it.
 */
#include "net/vosk_keepalive.h"

#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

struct VoskKeepalive {
  std::mutex lock;
  std::condition_variable wake;
  bool stopping = false;
  VoskKeepaliveRoute route{};
  VoskKeepaliveTiming timing{};
  uint8_t datagram[VOSK_KEEPALIVE_MAX_DATAGRAM];
  size_t length = 0;
  std::atomic<uint64_t> owner_sent_ms{0};
  std::atomic<uint64_t> owner_alive_ms{0};
  std::atomic<uint32_t> sent{0};
  std::thread thread;
};

namespace {

/* The thread looks this often whether a keepalive is due. */
constexpr uint32_t kLookMs = 50;

// The owner may store a later time after the thread read `now`; that counts as 0 ms ago instead of
// wrapping to a huge age.
uint64_t since(uint64_t now, uint64_t then) { return now > then ? now - then : 0; }

void send_on(const VoskKeepaliveRoute &r, const uint8_t *data, size_t length) {
  if (r.socket < 0) {
    if (r.send) (void)r.send(r.user, data, length);
    return;
  }
  for (uint32_t i = 0; i < r.count && i < VOSK_KEEPALIVE_MAX_TO; i++)
    (void)vosk_os_sendto(r.socket, data, length, &r.to[i]);
}

void run(VoskKeepalive *k) {
  uint64_t last = 0;
  std::unique_lock<std::mutex> g(k->lock);
  while (!k->stopping) {
    // Waiting releases the lock, which lets a route change or a stop in. An early wakeup does no
    // harm, as the times are checked again.
    k->wake.wait_for(g, std::chrono::milliseconds(kLookMs));
    if (k->stopping) break;
    const uint64_t now = vosk_os_monotonic_ms();
    const VoskKeepaliveTiming &t = k->timing;
    const uint64_t quiet = since(now, k->owner_sent_ms.load(std::memory_order_relaxed));
    const bool vouched = since(now, k->owner_alive_ms.load(std::memory_order_relaxed)) < t.vouch_ms;
    // `last` is 0 until the first send, so the first keepalive waits for quiet_ms alone and later
    // ones also for every_ms.
    if (!vouched || quiet < t.quiet_ms || (last && since(now, last) < t.every_ms)) continue;
    // Sent under the lock: a route change or a stop waits for it.
    send_on(k->route, k->datagram, k->length);
    last = now;
    k->sent.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

extern "C" {

VoskKeepalive *vosk_keepalive_start(const void *datagram, size_t length, const VoskKeepaliveTiming *timing,
                                    const VoskKeepaliveRoute *route) {
  if (!datagram || !length || length > VOSK_KEEPALIVE_MAX_DATAGRAM || !timing || !route) return nullptr;
  VoskKeepalive *k = new (std::nothrow) VoskKeepalive;
  if (!k) return nullptr;
  memcpy(k->datagram, datagram, length);
  k->length = length;
  k->timing = *timing;
  k->route = *route;
  const uint64_t now = vosk_os_monotonic_ms();
  // Both times start at now; left at 0 they would make the owner look long silent and long
  // unpumped.
  k->owner_sent_ms = now;
  k->owner_alive_ms = now;
  try {
    // Started last, because run reads the fields set above. The catch keeps a failed thread start
    // from throwing through the C interface.
    k->thread = std::thread(run, k);
  } catch (...) {
    delete k;
    return nullptr;
  }
  return k;
}

void vosk_keepalive_set_route(VoskKeepalive *k, const VoskKeepaliveRoute *route) {
  if (!k || !route) return;
  std::lock_guard<std::mutex> g(k->lock);
  k->route = *route;
}

void vosk_keepalive_owner_sent(VoskKeepalive *k) {
  if (k) k->owner_sent_ms.store(vosk_os_monotonic_ms(), std::memory_order_relaxed);
}

void vosk_keepalive_owner_alive(VoskKeepalive *k) {
  if (k) k->owner_alive_ms.store(vosk_os_monotonic_ms(), std::memory_order_relaxed);
}

uint32_t vosk_keepalive_sent(const VoskKeepalive *k) { return k ? k->sent.load(std::memory_order_relaxed) : 0; }

void vosk_keepalive_stop(VoskKeepalive *k) {
  if (!k) return;
  {
    std::lock_guard<std::mutex> g(k->lock);
    k->stopping = true;
  }
  k->wake.notify_all();
  // The thread uses k until run returns, so the join must come before the delete.
  k->thread.join();
  delete k;
}

}  // extern "C"
