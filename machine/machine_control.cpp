#include "machine/machine_control.h"

#include "core/psx_scheduler.h"

extern "C" void psx_machine_request_return_to_lobby(void) {
  psx_request_return_to_lobby();
}

extern "C" int psx_machine_return_to_lobby_requested(void) {
  return psx_return_to_lobby_requested();
}
