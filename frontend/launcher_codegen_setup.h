/* The generate-and-rebuild host's part of the launcher's game information:
   when a project to regenerate the game from is found, its job callbacks,
   toolchain checks, persist callbacks and texts. */
#ifndef MORV_FRONTEND_LAUNCHER_CODEGEN_SETUP_H
#define MORV_FRONTEND_LAUNCHER_CODEGEN_SETUP_H

#include "launcher/launcher_records.h"
#include "overlays/codegen_host_paths.h"

/* Fills the setup fields of `gi` from the project `cfg` binds (nothing when
   no project is found); the disc roster it points at lives as long as the
   process. */
void morvathen_codegen_host_apply(PelmoraLauncherCGameInfo *gi, const CodegenHostConfig *cfg);
/* The same with this game's configuration. */
void psx_game_codegen_setup_apply(PelmoraLauncherCGameInfo *gi);

/* After the launcher asked for a relaunch: the rebuilt program it names
   replaces this process (with the disc's and BIOS's sidecars beside it);
   exits with 1 when there is none or it cannot start. */
[[noreturn]] void morvathen_codegen_host_relaunch_or_exit(const char *disc);
[[noreturn]] void psx_game_codegen_relaunch_or_exit(const char *disc);

#endif
