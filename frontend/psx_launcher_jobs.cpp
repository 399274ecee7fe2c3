/*
 * Fills callback and text slots in the launcher's game record so that it can offer two setup jobs;
 * neither job runs here. Both functions leave the record untouched when their job does not apply.
 * The texts are string literals, so the record owns nothing and needs no freeing.
 */
#include "frontend/psx_launcher_jobs.h"

#include "core/psx_bios_module.h"
#include "frontend/psx_launcher_adapter.h"

void psx_launcher_offer_disc_conversion(PelmoraLauncherCGameInfo *gi, const char *disc_data_folder) {
  if (!disc_data_folder || !*disc_data_folder) return;
  gi->prepare_disc = ae_prepare_disc;
  gi->setup_action_label = "Convert 2448-byte dump\xe2\x80\xa6";
  gi->setup_action_note =
      "If you have a 2448-byte/sector Velq ISO dump, convert it to a MODE2/2352 .bin/.cue under velq/ (same as "
      "tools/prepare_disc.py).";
}

void psx_launcher_offer_bios_prepare(PelmoraLauncherCGameInfo *gi, const char *exe_dir) {
  // A filled generate slot rules this job out, so calling this before that slot is set would offer
  // both.
  if (gi->prepare_generate || !psx_bios_module_supported(exe_dir)) return;
  gi->bios_offered = 1;
  gi->bios_prepare = ae_bios_prepare;
  gi->bios_prepare_title = "Prepare this BIOS";
  gi->bios_prepare_note =
      "This BIOS is not part of the build yet. Preparing it compiles a backend from your own image on this machine, "
      "once (about a minute); no disc or rebuild is needed. Or use OpenBIOS to play now.";
  gi->bios_prepare_button = "Prepare BIOS";
  gi->bios_prepare_progress_text = "Compiling your BIOS for this build\xe2\x80\xa6";
  gi->bios_prepare_done_text = "BIOS ready \xe2\x80\x94 continue to the launcher.";
}
