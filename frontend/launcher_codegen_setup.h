/* The generate-and-rebuild host's part of the launcher's game information:
   when a project to regenerate the game from is found, its job callbacks,
   toolchain checks, persist callbacks and texts. */
#ifndef MORV_FRONTEND_LAUNCHER_CODEGEN_SETUP_H
#define MORV_FRONTEND_LAUNCHER_CODEGEN_SETUP_H

#include <string>
#include <vector>

#include "launcher/launcher_records.h"

/* Fills the setup fields of `gi` (nothing when no project is found).
   `discs` is kept by the caller for the whole launcher run. */
void psx_game_codegen_setup_apply(PelmoraLauncherCGameInfo *gi, std::vector<PelmoraLauncherCDisc> &discs,
                                  std::vector<std::string> &disc_paths);

#endif
