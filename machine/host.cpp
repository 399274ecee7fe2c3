#include "machine/host.h"

#include <cstdio>

#include "machine/machine_internal.h"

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
  std::fprintf(stderr, "morvathen: %s\n", text ? text : "");
}

}  // extern "C"
