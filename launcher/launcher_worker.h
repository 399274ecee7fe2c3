/* Setup jobs of the launcher model: converting a disc, generating and
   rebuilding the game, the profile-guided rebuild, the FMV timing rebuild,
   preparing a BIOS and formatting a new memory card. One job at a time runs on a worker thread of the model;
   it reports progress into the job record under the record's one mutex, and
   the UI thread polls the record once per frame. The thread is always joined:
   launcher_model_shutdown waits for a running job, so no job outlives the
   launcher window. */
#ifndef MORV_LAUNCHER_LAUNCHER_WORKER_H
#define MORV_LAUNCHER_LAUNCHER_WORKER_H

#include "launcher/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LAUNCHER_JOB_PREPARE = 0,
  LAUNCHER_JOB_REBUILD = 1,
  LAUNCHER_JOB_TOOLCHAIN = 2,
  LAUNCHER_JOB_PGO = 3,
  LAUNCHER_JOB_FMV_TIMING = 4,
  LAUNCHER_JOB_BIOS = 5,
  LAUNCHER_JOB_MEMCARD = 6,
};

/* Kind 0 for `path` (a null or empty path is refused silently). */
void launcher_model_start_prepare_disc(LauncherModel *model, const char *path);
/* Kind 1 for the selected medium. */
void launcher_model_start_rebuild(LauncherModel *model);
/* Opens "Optimize FMV Playback?" when no job runs and the host offers it. */
void launcher_model_request_pgo_optimize(LauncherModel *model);
void launcher_model_pgo_confirm_accept(LauncherModel *model);
void launcher_model_pgo_confirm_cancel(LauncherModel *model);
void launcher_model_fmv_timing_confirm_accept(LauncherModel *model);
void launcher_model_fmv_timing_confirm_cancel(LauncherModel *model);
/* Kind 5 for the selected BIOS. */
void launcher_model_begin_bios_prepare(LauncherModel *model);
/* Kind 6: a blank card written at `path`, which then goes into `slot` (the
   caller refused a path a file has); a failed write assigns nothing. */
void launcher_model_start_format_memcard(LauncherModel *model, int slot, const char *path);
/* "Switch BIOS?" accepted: the pending BIOS takes effect and its job starts. */
void launcher_model_bios_confirm_accept(LauncherModel *model);
/* "Generate & rebuild" answered to "BIOS not ready to Play". */
void launcher_model_bios_play_generate(LauncherModel *model);
/* The wizard's toolchain step: whether it may be left (always without a
   managed toolchain; never while a job runs; else with a ready toolchain and
   no update pending, automatic download or a picked archive), the skip of an
   offered update, and the step's action: a decision without a job when the
   toolchain is unmanaged or ready, else kind 2 (download, update or the
   archive), or `job_error` saying what is missing. */
int launcher_model_can_advance_toolchain(const LauncherModel *model);
void launcher_model_skip_toolchain_update(LauncherModel *model);
void launcher_model_start_ensure_toolchain(LauncherModel *model);
/* The wizard's "Generate & rebuild" for a BIOS the build lacks. */
void launcher_model_setup_start_bios_regen(LauncherModel *model);
/* Once per UI frame: progress, then the outcome of a finished job. */
void launcher_model_poll_prepare_disc(LauncherModel *model);

/* The progress callback handed to the host's job callbacks (worker thread). */
void prep_progress_cb(void *job, float fraction, const char *text);
/* Waits for a running job and frees the record (null: nothing). */
void launcher_prep_destroy(LauncherPrepJob *job);

#ifdef __cplusplus
}
#endif

#endif
