/*
 * Settles which compiler tier is in effect, gcc or tcc, and keeps the answer for later queries.
 * The host option is tried first, then the configured name, then auto; an empty or unknown name
 * falls through to the next source. Resolving stores the tier and a message in file statics that
 * the getters read, so before the first resolve they give auto and an empty message.
 */
#include "overlays/overlay_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/host_options.h"

namespace {
int s_active = OVERLAY_BACKEND_AUTO;
char s_msg[256];

/* The tier code a name asks for, 0 for a name that is none of them. */
int code_of(const char *name) {
  if (!name || !*name) return 0;
  if (!std::strcmp(name, "gcc")) return OVERLAY_BACKEND_GCC;
  if (!std::strcmp(name, "tcc")) return OVERLAY_BACKEND_TCC;
  if (!std::strcmp(name, "auto-no-gcc")) return OVERLAY_BACKEND_AUTO_NO_GCC;
  if (!std::strcmp(name, "auto")) return OVERLAY_BACKEND_AUTO;
  return 0;
}
}  // namespace

extern "C" {

int overlay_backend_resolve(const char *configured, int gcc_available) {
  int want = code_of(psx_host_options()->overlay_backend);
  if (!want) want = code_of(configured);
  if (!want) want = OVERLAY_BACKEND_AUTO;
  int effective;
  switch (want) {
    // An explicit gcc stands even when gcc_available is 0; only auto looks at that flag.
    case OVERLAY_BACKEND_GCC: effective = OVERLAY_BACKEND_GCC; break;
    case OVERLAY_BACKEND_TCC:
    case OVERLAY_BACKEND_AUTO_NO_GCC: effective = OVERLAY_BACKEND_TCC; break;
    default: effective = gcc_available ? OVERLAY_BACKEND_GCC : OVERLAY_BACKEND_TCC; break;
  }
  s_active = effective;
  std::snprintf(s_msg, sizeof s_msg, "backend resolved: want=%s effective=%s (gcc_toolchain=%d)",
                overlay_backend_name(want), overlay_backend_name(effective), gcc_available ? 1 : 0);
  return effective;
}

const char *overlay_backend_name(int code) {
  switch (code) {
    case OVERLAY_BACKEND_GCC: return "gcc";
    case OVERLAY_BACKEND_TCC: return "tcc";
    case OVERLAY_BACKEND_AUTO_NO_GCC: return "auto-no-gcc";
    default: return "auto";
  }
}

int overlay_backend_active(void) {
  return s_active;
}

const char *overlay_backend_last_msg(void) {
  return s_msg;
}

}  // extern "C"
