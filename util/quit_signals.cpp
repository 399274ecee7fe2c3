#include "util/quit_signals.h"

#include <signal.h>

namespace {

volatile sig_atomic_t s_signal;
struct sigaction s_previous[2];

int index_of(int sig) {
  return sig == SIGTERM ? 1 : 0;
}

void on_quit_signal(int sig) {
  if (s_signal) {
    sigaction(sig, &s_previous[index_of(sig)], nullptr);
    raise(sig);
    return;
  }
  s_signal = sig;
}

}  // namespace

extern "C" void quit_signals_install(void) {
  struct sigaction sa {};
  sa.sa_handler = on_quit_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &s_previous[0]);
  sigaction(SIGTERM, &sa, &s_previous[1]);
}

extern "C" const char *quit_signal_pending(void) {
  if (!s_signal) return nullptr;
  return s_signal == SIGTERM ? "signal_sigterm" : "signal_sigint";
}
