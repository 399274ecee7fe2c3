/*
 * Keeps a copy of the host record, so psx_host() is not null even without a host and the caller's
 * struct may go away, though its user pointer and functions must stay valid.
 */
#include "machine/host.h"

#include <cstdio>

#include "machine/machine_internal.h"
#include "util/psx_log.h"

namespace {
PsxHost s_host;
}  // namespace

extern "C" {

void psx_host_set(const PsxHost *host) {
  s_host = host ? *host : PsxHost{};
}

const PsxHost *psx_host(void) {
  return &s_host;
}

void psx_host_message(const char *title, const char *text) {
  if (s_host.message) {
    s_host.message(s_host.user, title ? title : "", text ? text : "");
    return;
  }
  psx_log(PSX_LOG_INFO, "morvathen: %s\n", text ? text : "");
}

}  // extern "C"
