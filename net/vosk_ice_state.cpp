#include "net/vosk_ice_agent.h"

extern "C" const char *vosk_ice_state_name(int32_t state) {
  static const char *const names[] = {"idle", "gathering", "connecting", "connected", "completed", "failed"};
  return state >= 0 && state < (int32_t)(sizeof names / sizeof names[0]) ? names[state] : "unknown";
}
