/* Run-time options of the machine as one record. The front end fills it from
   the command line, the environment and the settings files and hands it to
   the machine at init; modules take what they need at their init and reset
   (never from the environment themselves), so a reset with other options
   leaves no trace of the earlier ones. */
#ifndef MORV_CORE_MACHINE_RUN_OPTIONS_H
#define MORV_CORE_MACHINE_RUN_OPTIONS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxRunOptions {
  /* One member per switch, grouped by module, each with its default in
     psx_run_options_defaults and the variable or setting it comes from. */
  int reserved;
} PsxRunOptions;

/* Every member at its default (what an unset environment gives). */
void psx_run_options_defaults(PsxRunOptions *options);
/* The options in force; defaults until psx_run_options_set. */
const PsxRunOptions *psx_run_options(void);
/* Copies the record; modules see it at their next init or reset. */
void psx_run_options_set(const PsxRunOptions *options);

#ifdef __cplusplus
}
#endif

#endif
