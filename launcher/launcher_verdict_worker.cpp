#include "launcher/launcher_verdict_worker.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct FileKey {
  std::string path;
  int64_t size = -1, mtime_ns = 0;
  bool operator==(const FileKey &o) const { return path == o.path && size == o.size && mtime_ns == o.mtime_ns; }
};

FileKey key_of(const char *path) {
  FileKey k;
  k.path = path ? path : "";
  struct stat st;
  if (!k.path.empty() && ::stat(k.path.c_str(), &st) == 0) {
    k.size = st.st_size;
    k.mtime_ns = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
  }
  return k;
}

constexpr size_t kCacheEntries = 16;

}  // namespace

struct LauncherVerdictWorker {
  std::mutex lock;
  std::condition_variable wake, done_cv;
  std::thread thread;
  bool stop = false;
  bool job_waiting = false;
  uint64_t job_generation = 0;
  LauncherDiscVerifyFn job_fn = nullptr;
  FileKey job_key;
  uint64_t done_generation = 0;
  bool done = false;
  LauncherDiscVerdictResult result;
  std::deque<std::pair<FileKey, LauncherDiscVerdictResult>> cache;  // newest first

  const LauncherDiscVerdictResult *cached(const FileKey &k) {
    if (k.size < 0) return nullptr;  // a file that is not there is asked again
    for (auto &e : cache)
      if (e.first == k) return &e.second;
    return nullptr;
  }

  void run() {
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
      wake.wait(g, [this] { return stop || job_waiting; });
      if (stop) return;
      job_waiting = false;
      const uint64_t generation = job_generation;
      const LauncherDiscVerifyFn fn = job_fn;
      const FileKey key = job_key;
      g.unlock();
      LauncherDiscVerdictResult r;
      r.answered = fn(key.path.c_str(), &r.verdict) ? 1 : 0;
      g.lock();
      if (key.size >= 0) {
        cache.emplace_front(key, r);
        if (cache.size() > kCacheEntries) cache.pop_back();
      }
      if (generation == job_generation && !job_waiting) {
        done_generation = generation;
        done = true;
        result = r;
        done_cv.notify_all();
      }
    }
  }
};

LauncherVerdictWorker *lvw_create() {
  LauncherVerdictWorker *w = new LauncherVerdictWorker;
  w->thread = std::thread([w] { w->run(); });
  return w;
}

void lvw_destroy(LauncherVerdictWorker *w) {
  if (!w) return;
  {
    std::lock_guard<std::mutex> g(w->lock);
    w->stop = true;
  }
  w->wake.notify_all();
  w->thread.join();
  delete w;
}

void lvw_request(LauncherVerdictWorker *w, uint64_t generation, LauncherDiscVerifyFn fn, const char *path) {
  const FileKey key = key_of(path);
  std::lock_guard<std::mutex> g(w->lock);
  w->done = false;
  w->job_generation = generation;
  if (const LauncherDiscVerdictResult *hit = w->cached(key)) {
    w->job_waiting = false;
    w->done = true;
    w->done_generation = generation;
    w->result = *hit;
    return;
  }
  w->job_fn = fn;
  w->job_key = key;
  w->job_waiting = true;
  w->wake.notify_all();
}

int lvw_take(LauncherVerdictWorker *w, uint64_t generation, LauncherDiscVerdictResult *out) {
  std::unique_lock<std::mutex> g(w->lock, std::try_to_lock);
  if (!g.owns_lock() || !w->done || w->done_generation != generation) return 0;
  *out = w->result;
  return 1;
}

int lvw_wait(LauncherVerdictWorker *w, uint64_t generation, int timeout_ms) {
  std::unique_lock<std::mutex> g(w->lock);
  return w->done_cv.wait_for(g, std::chrono::milliseconds(timeout_ms),
                             [&] { return w->done && w->done_generation == generation; })
             ? 1
             : 0;
}
