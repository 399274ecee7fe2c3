#include "net/vosk_ice_loop.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

/* How long the last release waits for agents still closing. */
constexpr gint64 kCloseWaitUs = 2000000;

struct Loop {
  std::mutex lock;
  int users = 0;
  GMainContext *context = nullptr;
  GMainLoop *loop = nullptr;
  std::thread thread;
  GSList *closing = nullptr; /* agents being closed; loop thread only */
  gint64 quit_deadline = 0;
};

Loop &loop_record() {
  static Loop l;
  return l;
}

struct SyncCall {
  void (*fn)(void *);
  void *data;
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
};

gboolean run_call(gpointer p) {
  SyncCall *c = static_cast<SyncCall *>(p);
  c->fn(c->data);
  {
    std::lock_guard<std::mutex> g(c->lock);
    c->done = true;
  }
  c->cv.notify_one();
  return G_SOURCE_REMOVE;
}

void on_closed(GObject *source, GAsyncResult *, gpointer) {
  Loop &l = loop_record();
  l.closing = g_slist_remove(l.closing, source);
  g_object_unref(source);
}

/* Quits once no agent is closing any more, or at the deadline; what is
   still closing then is dropped as it stands. */
gboolean quit_when_closed(gpointer) {
  Loop &l = loop_record();
  if (l.closing && g_get_monotonic_time() < l.quit_deadline) return G_SOURCE_CONTINUE;
  g_slist_free_full(l.closing, g_object_unref);
  l.closing = nullptr;
  g_main_loop_quit(l.loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

GMainContext *vosk_ice_loop_acquire(void) {
  Loop &l = loop_record();
  std::lock_guard<std::mutex> g(l.lock);
  if (l.users == 0) {
    l.context = g_main_context_new();
    l.loop = g_main_loop_new(l.context, FALSE);
    try {
      l.thread = std::thread([ctx = l.context, loop = l.loop] {
        g_main_context_push_thread_default(ctx);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(ctx);
      });
    } catch (...) {
      g_main_loop_unref(l.loop);
      g_main_context_unref(l.context);
      l.loop = nullptr;
      l.context = nullptr;
      return nullptr;
    }
  }
  l.users++;
  return l.context;
}

void vosk_ice_loop_release(void) {
  Loop &l = loop_record();
  std::lock_guard<std::mutex> g(l.lock);
  if (l.users == 0 || --l.users > 0) return;
  /* Quit from a source inside the loop: a quit made before the thread
     started running would be lost. */
  l.quit_deadline = g_get_monotonic_time() + kCloseWaitUs;
  GSource *src = g_timeout_source_new(5);
  g_source_set_callback(src, quit_when_closed, nullptr, nullptr);
  g_source_attach(src, l.context);
  g_source_unref(src);
  l.thread.join();
  /* Sources the agents left behind (their sockets' watches) go with the
     context. */
  g_main_loop_unref(l.loop);
  g_main_context_unref(l.context);
  l.loop = nullptr;
  l.context = nullptr;
}

void vosk_ice_loop_run_sync(void (*fn)(void *), void *data) {
  Loop &l = loop_record();
  GMainContext *ctx;
  {
    std::lock_guard<std::mutex> g(l.lock);
    ctx = l.context;
  }
  if (!ctx) {
    fn(data);
    return;
  }
  SyncCall call;
  call.fn = fn;
  call.data = data;
  GSource *src = g_idle_source_new();
  g_source_set_priority(src, G_PRIORITY_HIGH);
  g_source_set_callback(src, run_call, &call, nullptr);
  g_source_attach(src, ctx);
  g_source_unref(src);
  std::unique_lock<std::mutex> wait(call.lock);
  call.cv.wait(wait, [&] { return call.done; });
}

void vosk_ice_loop_close_agent(NiceAgent *agent) {
  Loop &l = loop_record();
  l.closing = g_slist_prepend(l.closing, agent);
  nice_agent_close_async(agent, on_closed, nullptr);
}
