/*
 * Names ICE states from a table whose order must match the state enum, giving "unknown" outside
 * it, and maps a peer's local signal kinds to remote ones.
 */
#include "net/vosk_ice_agent.h"

extern "C" const char *vosk_ice_state_name(int32_t state) {
  static const char *const names[] = {"idle", "gathering", "connecting", "connected", "completed", "failed"};
  return state >= 0 && state < (int32_t)(sizeof names / sizeof names[0]) ? names[state] : "unknown";
}

extern "C" int32_t vosk_ice_signal_as_remote(int32_t kind) {
  return kind == VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION ? VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION
         : kind == VOSK_ICE_SIGNAL_LOCAL_CANDIDATE ? VOSK_ICE_SIGNAL_REMOTE_CANDIDATE
                                                   : kind;
}
