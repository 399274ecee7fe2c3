// The rebuilt program the launcher names takes this process's place.
#include "frontend/launcher_codegen_setup.h"
#include "launcher/window/launcher_run_window.h"
#include "overlays/codegen_host.h"

void morvathen_codegen_host_relaunch_or_exit(const char *disc) {
  char exe[512] = "";
  pelmora_launcher_relaunch_exe(exe, sizeof exe);
  codegen_host_relaunch(exe, disc ? disc : "");
}

void psx_game_codegen_relaunch_or_exit(const char *disc) {
  morvathen_codegen_host_relaunch_or_exit(disc);
}
