#include "launcher/launcher_worker.h"

#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "launcher/launcher_memcard_format.h"
#include "launcher/launcher_text.h"

/* The job record: the starters fill the input while no worker runs; the
   worker and the progress callback write the rest under `lock`. */
struct LauncherPrepJob {
  std::mutex lock;
  std::thread thread;
  PelmoraLauncherCGameInfo game{}; /* the callbacks, copied at the start */
  char input_path[512] = "";
  char result_path[512] = "";
  char message[256] = "";
  char progress_text[256] = "";
  float progress = -1.0f;
  int kind = 0;
  int argument = 0; /* toolchain: 0 from the archive in input_path, 1 install, 2 update; memory card: the slot */
  int ok = 0;
  int done = 0;
  int progress_updated = 0;
};

namespace {

const char *text_or(const char *host, const char *fallback) {
  return host && *host ? host : fallback;
}

void prep_thread_main(LauncherPrepJob *job) {
  const PelmoraLauncherCGameInfo &g = job->game;
  char result[512] = "", message[256] = "";
  int ok = 0;
  switch (job->kind) {
    case LAUNCHER_JOB_REBUILD:
    case LAUNCHER_JOB_PGO:
    case LAUNCHER_JOB_FMV_TIMING: {
      const PelmoraLauncherCJobFn fn = job->kind == LAUNCHER_JOB_REBUILD ? g.rebuild
                                       : job->kind == LAUNCHER_JOB_PGO   ? g.pgo_optimize
                                                                         : g.fmv_timing;
      if (fn)
        ok = fn(job->input_path, result, 512, message, 256, prep_progress_cb, job) != 0;
      else
        safe_copy(message, sizeof message,
                  job->kind == LAUNCHER_JOB_REBUILD ? "No rebuild callback."
                  : job->kind == LAUNCHER_JOB_PGO   ? "No PGO optimize callback."
                                                    : "No FMV timing optimize callback.");
      break;
    }
    case LAUNCHER_JOB_TOOLCHAIN:
      if (g.ensure_toolchain)
        ok = g.ensure_toolchain(job->argument, job->input_path[0] ? job->input_path : nullptr, message, 256,
                                prep_progress_cb, job) != 0;
      else
        safe_copy(message, sizeof message, "No toolchain ensure callback.");
      if (ok) safe_copy(result, sizeof result, "ok");
      break;
    case LAUNCHER_JOB_BIOS:
      if (g.bios_prepare)
        ok = g.bios_prepare(job->input_path, message, 256, prep_progress_cb, job) != 0;
      else
        safe_copy(message, sizeof message, "No BIOS prepare callback.");
      if (ok) safe_copy(result, sizeof result, "ok");
      break;
    case LAUNCHER_JOB_MEMCARD:
      ok = pelmoraui_memcard_format_file(job->input_path) == 0;
      if (ok) safe_copy(result, sizeof result, job->input_path);
      break;
    default:
      if (g.prepare_generate)
        ok = g.prepare_generate(job->input_path, result, 512, message, 256, prep_progress_cb, job) != 0;
      else if (g.prepare_disc)
        ok = g.prepare_disc(job->input_path, result, 512, message, 256) != 0;
      else
        safe_copy(message, sizeof message, "No prepare callback.");
      break;
  }
  result[sizeof result - 1] = message[sizeof message - 1] = 0;
  std::lock_guard<std::mutex> hold(job->lock);
  std::memcpy(job->result_path, result, sizeof result);
  std::memcpy(job->message, message, sizeof message);
  job->ok = ok;
  job->done = 1;
}

bool has_callback(const LauncherModel *m, int kind) {
  const PelmoraLauncherCGameInfo &g = m->game;
  switch (kind) {
    case LAUNCHER_JOB_REBUILD: return g.rebuild != nullptr;
    case LAUNCHER_JOB_PGO: return g.pgo_optimize != nullptr;
    case LAUNCHER_JOB_FMV_TIMING: return g.fmv_timing != nullptr;
    case LAUNCHER_JOB_BIOS: return g.bios_prepare != nullptr;
    case LAUNCHER_JOB_TOOLCHAIN: return g.ensure_toolchain != nullptr;
    case LAUNCHER_JOB_MEMCARD: return true;
    default: return g.prepare_generate || g.prepare_disc;
  }
}

bool update_pending(const LauncherModel *m) {
  return m->toolchain_update_offered && !m->toolchain_update_skipped;
}

const char *running_status(const LauncherModel *m, int kind, int argument) {
  const PelmoraLauncherCGameInfo &g = m->game;
  switch (kind) {
    case LAUNCHER_JOB_TOOLCHAIN:
      return argument == 0   ? "Installing toolchain from zip\xe2\x80\xa6"
             : argument == 2 ? "Downloading toolchain update\xe2\x80\xa6"
                             : "Downloading portable cmake/clang\xe2\x80\xa6";
    case LAUNCHER_JOB_REBUILD: return text_or(g.rebuild_progress_text, "Building game\xe2\x80\xa6");
    case LAUNCHER_JOB_PGO:
      return text_or(g.pgo_progress_text, "Optimizing FMV (instrument \xe2\x86\x92 train \xe2\x86\x92 rebuild)\xe2\x80\xa6");
    case LAUNCHER_JOB_FMV_TIMING:
      return text_or(g.fmv_timing_progress_text, "Regenerating sources and rebuilding\xe2\x80\xa6");
    case LAUNCHER_JOB_BIOS: return text_or(g.bios_prepare_progress_text, "Compiling your BIOS for this build\xe2\x80\xa6");
    case LAUNCHER_JOB_MEMCARD: return "Formatting the new memory card\xe2\x80\xa6";
    default: return text_or(g.generate_progress_text, "Preparing disc image\xe2\x80\xa6");
  }
}

/* Fills the record and starts the worker (the caller checked the refusals).
   A previous worker has published `done` and been polled, so it only has to
   be joined. */
void launch(LauncherModel *m, int kind, const char *input, int argument = 0) {
  if (!m->prep) m->prep = new LauncherPrepJob;
  LauncherPrepJob *job = m->prep;
  if (job->thread.joinable()) job->thread.join();
  job->game = m->game;
  safe_copy(job->input_path, sizeof job->input_path, input);
  job->result_path[0] = job->message[0] = job->progress_text[0] = 0;
  job->progress = -1.0f;
  job->kind = kind;
  job->argument = argument;
  job->ok = job->done = job->progress_updated = 0;
  m->job_running = 1;
  m->job_pulse = 0.0f;
  m->job_fraction = -1.0f;
  m->job_error[0] = 0;
  if (kind == LAUNCHER_JOB_PGO) safe_copy(m->job_title, sizeof m->job_title, "Optimize FMV Playback");
  else if (kind == LAUNCHER_JOB_FMV_TIMING) safe_copy(m->job_title, sizeof m->job_title, "Apply FMV Timing Opt");
  else if (kind == LAUNCHER_JOB_BIOS) safe_copy(m->job_title, sizeof m->job_title, launcher_model_bios_prepare_title(m));
  else if (kind == LAUNCHER_JOB_MEMCARD) safe_copy(m->job_title, sizeof m->job_title, "New memory card");
  else if (kind == LAUNCHER_JOB_TOOLCHAIN)
    safe_copy(m->job_title, sizeof m->job_title,
              update_pending(m) ? "Updating build tools\xe2\x80\xa6" : "Installing build tools\xe2\x80\xa6");
  else m->job_title[0] = 0;
  safe_copy(m->job_status, sizeof m->job_status, running_status(m, kind, argument));
  try {
    job->thread = std::thread(prep_thread_main, job);
  } catch (const std::system_error &) {
    m->job_running = 0;
    m->job_status[0] = 0;
    safe_copy(m->job_error, sizeof m->job_error, "Failed to start prepare thread.");
  }
}

/* The starters of the jobs that work on the selected medium. */
void start_medium_job(LauncherModel *m, int kind, const char *empty_error) {
  if (!m || m->job_running || !has_callback(m, kind)) return;
  if (!m->medium_path[0]) {
    safe_copy(m->job_error, sizeof m->job_error, empty_error);
    return;
  }
  launch(m, kind, m->medium_path);
}

void keep_bios_switch(LauncherModel *m) {
  if (!m->bios_switch_pending) return;
  m->bios_pending_path[0] = m->bios_previous_path[0] = 0;
  m->bios_switch_pending = 0;
  lm_persist_setup_sidecars(m);
}

void undo_bios_switch(LauncherModel *m) {
  if (!m->bios_switch_pending) return;
  safe_copy(m->settings.bios_path, sizeof m->settings.bios_path, m->bios_previous_path);
  m->bios_pending_path[0] = m->bios_previous_path[0] = 0;
  m->bios_switch_pending = 0;
  launcher_model_refresh_bios_status(m);
  lm_persist_setup_sidecars(m);
}

void wizard_rule(LauncherModel *m) {
  if (m->bios_regen_requested || m->game.setup_wizard_required) {
    m->setup_wizard_open = 1;
    m->setup_wizard_step = 1;
  }
  m->bios_regen_requested = 0;
}

/* The job that carries a BIOS change on (C): prepare the BIOS, else
   regenerate the build from the selected disc, else undo the change. */
void continue_bios_change(LauncherModel *m) {
  if (!m->game.setup_host) {
    undo_bios_switch(m);
    m->bios_regen_requested = 0;
    return;
  }
  m->setup_wizard_open = 0;
  m->bios_switch_confirm = m->bios_play_prompt = 0;
  if (m->game.bios_prepare && m->settings.bios_path[0]) {
    launcher_model_begin_bios_prepare(m);
    return;
  }
  if (m->game.toolchain_offered && m->game.toolchain_ready && m->game.toolchain_ready()) m->toolchain_ready = 1;
  if (m->game.toolchain_offered && !m->toolchain_ready) {
    if (m->bios_regen_requested || m->game.setup_wizard_required) {
      m->setup_wizard_open = 1;
      m->setup_wizard_step = 0;
      m->bios_regen_requested = 0;
    } else {
      undo_bios_switch(m);
    }
    return;
  }
  if (m->medium_selected && m->medium_path[0] && (m->game.prepare_generate || m->game.prepare_disc)) {
    lm_persist_setup_sidecars(m);
    launcher_model_start_prepare_disc(m, m->medium_path);
    return;
  }
  undo_bios_switch(m);
  m->bios_regen_requested = 0;
  m->setup_wizard_open = 1;
  m->setup_wizard_step = 1;
}

const char *failure_text(int kind) {
  switch (kind) {
    case LAUNCHER_JOB_REBUILD: return "Rebuild failed.";
    case LAUNCHER_JOB_PGO: return "FMV optimize failed.";
    case LAUNCHER_JOB_FMV_TIMING: return "FMV timing apply failed.";
    case LAUNCHER_JOB_BIOS: return "BIOS prepare failed.";
    default: return "Disc prepare failed.";
  }
}

void finish_build(LauncherModel *m, int kind, const char *result) {
  const PelmoraLauncherCGameInfo &g = m->game;
  safe_copy(m->rebuilt_exe_path, sizeof m->rebuilt_exe_path, result);
  keep_bios_switch(m);
  m->bios_regen_requested = 0;
  lm_persist_setup_sidecars(m);
  m->sources_ready = 1;
  m->job_error[0] = 0;
  const char *done = kind == LAUNCHER_JOB_REBUILD ? text_or(g.rebuild_done_text, "Build complete.")
                     : kind == LAUNCHER_JOB_PGO   ? text_or(g.pgo_done_text, "FMV optimize complete.")
                                                  : text_or(g.fmv_timing_done_text, "FMV timing applied.");
  safe_copy(m->job_status, sizeof m->job_status, done);
  /* The generate-and-rebuild host starts the rebuilt executable. */
  if (!g.setup_host) return;
  safe_copy(m->job_status, sizeof m->job_status,
            kind == LAUNCHER_JOB_REBUILD ? "Build complete \xe2\x80\x94 restarting\xe2\x80\xa6"
            : kind == LAUNCHER_JOB_PGO   ? "FMV optimize complete \xe2\x80\x94 restarting\xe2\x80\xa6"
                                         : "FMV timing applied \xe2\x80\x94 restarting\xe2\x80\xa6");
  m->action = 3;
}

/* A toolchain job touches neither the BIOS switch nor the wizard's rule. */
void settle_toolchain(LauncherModel *m, int ok, const char *message) {
  m->job_title[0] = 0;
  if (!ok) {
    m->job_status[0] = 0;
    safe_copy(m->job_error, sizeof m->job_error, *message ? message : "Toolchain install failed.");
    return;
  }
  m->toolchain_ready = 1;
  m->toolchain_update_offered = 0;
  m->toolchain_update_skipped = 0;
  m->setup_wizard_step = 1;
  m->job_error[0] = 0;
  safe_copy(m->job_status, sizeof m->job_status, "Build tools ready \xe2\x80\x94 continue with BIOS and disc.");
}

/* A card job touches only its slot. */
void settle_memcard(LauncherModel *m, int slot, int ok, const char *path) {
  m->job_title[0] = 0;
  m->job_status[0] = 0;
  if (!ok) {
    safe_copy(m->job_error, sizeof m->job_error, "The new memory card could not be written there.");
    return;
  }
  m->job_error[0] = 0;
  launcher_model_set_memcard_path(m, slot, path);
  if (std::strcmp(m->settings.memcard_path[slot], path) == 0) m->memcard_created[slot] = 1;
}

void settle(LauncherModel *m, int kind, int argument, int ok, const char *result, const char *message) {
  const PelmoraLauncherCGameInfo &g = m->game;
  if (kind == LAUNCHER_JOB_TOOLCHAIN) {
    settle_toolchain(m, ok, message);
    return;
  }
  if (kind == LAUNCHER_JOB_MEMCARD) {
    settle_memcard(m, argument, ok, result);
    return;
  }
  const bool medium_job = kind != LAUNCHER_JOB_BIOS;
  if (ok && (!medium_job || *result)) {
    if (kind == LAUNCHER_JOB_BIOS) {
      m->job_title[0] = 0;
      keep_bios_switch(m);
      launcher_model_refresh_bios_status(m);
      m->job_error[0] = 0;
      safe_copy(m->job_status, sizeof m->job_status, text_or(g.bios_prepare_done_text, "BIOS ready."));
      wizard_rule(m);
    } else if (kind == LAUNCHER_JOB_PREPARE) {
      launcher_model_set_rom(m, result);
      m->job_error[0] = 0;
      if (g.rebuild_after_generate && g.rebuild) {
        launch(m, LAUNCHER_JOB_REBUILD, m->medium_path);
        return;
      }
      keep_bios_switch(m);
      m->bios_regen_requested = 0;
      m->sources_ready = 1;
      safe_copy(m->job_status, sizeof m->job_status, text_or(g.generate_done_text, "Disc ready."));
    } else {
      finish_build(m, kind, result);
    }
    return;
  }
  undo_bios_switch(m);
  m->job_status[0] = 0;
  safe_copy(m->job_error, sizeof m->job_error, *message ? message : failure_text(kind));
  if (kind == LAUNCHER_JOB_BIOS) m->job_title[0] = 0;
  wizard_rule(m);
}

}  // namespace

extern "C" void prep_progress_cb(void *user, float fraction, const char *text) {
  LauncherPrepJob *job = static_cast<LauncherPrepJob *>(user);
  if (!job) return;
  std::lock_guard<std::mutex> hold(job->lock);
  job->progress = fraction;
  if (text && *text) safe_copy(job->progress_text, sizeof job->progress_text, text);
  job->progress_updated = 1;
}

extern "C" void launcher_prep_destroy(LauncherPrepJob *job) {
  if (!job) return;
  if (job->thread.joinable()) job->thread.join();
  delete job;
}

extern "C" void launcher_model_start_prepare_disc(LauncherModel *m, const char *path) {
  if (!m || m->job_running || !has_callback(m, LAUNCHER_JOB_PREPARE) || !path || !*path) return;
  if (!m->medium_path[0] || std::strcmp(m->medium_path, path) != 0) launcher_model_set_rom(m, path);
  lm_persist_setup_sidecars(m);
  launch(m, LAUNCHER_JOB_PREPARE, path);
}

extern "C" void launcher_model_start_rebuild(LauncherModel *m) {
  start_medium_job(m, LAUNCHER_JOB_REBUILD, "Select a ROM before rebuilding.");
}

extern "C" void launcher_model_request_pgo_optimize(LauncherModel *m) {
  if (m && !m->job_running && has_callback(m, LAUNCHER_JOB_PGO)) m->pgo_confirm = 1;
}

extern "C" void launcher_model_pgo_confirm_accept(LauncherModel *m) {
  if (!m) return;
  m->pgo_confirm = 0;
  start_medium_job(m, LAUNCHER_JOB_PGO, "Select a disc image before optimizing FMV.");
}

extern "C" void launcher_model_pgo_confirm_cancel(LauncherModel *m) {
  if (m) m->pgo_confirm = 0;
}

extern "C" void launcher_model_fmv_timing_confirm_accept(LauncherModel *m) {
  if (!m) return;
  m->fmv_timing_confirm = 0;
  start_medium_job(m, LAUNCHER_JOB_FMV_TIMING, "Select a disc image before applying FMV timing.");
}

extern "C" void launcher_model_fmv_timing_confirm_cancel(LauncherModel *m) {
  if (m) m->fmv_timing_confirm = 0;
}

extern "C" void launcher_model_begin_bios_prepare(LauncherModel *m) {
  if (!m || m->job_running || !has_callback(m, LAUNCHER_JOB_BIOS) || !m->settings.bios_path[0]) return;
  launch(m, LAUNCHER_JOB_BIOS, m->settings.bios_path);
}

extern "C" void launcher_model_start_format_memcard(LauncherModel *m, int slot, const char *path) {
  if (!m || !path || !*path) return;
  if (m->job_running) {
    safe_copy(m->job_error, sizeof m->job_error, "Wait for the running job to end before creating a card.");
    return;
  }
  launch(m, LAUNCHER_JOB_MEMCARD, path, slot);
}

extern "C" void launcher_model_bios_confirm_accept(LauncherModel *m) {
  if (!m || m->job_running) return;
  m->bios_switch_confirm = 0;
  safe_copy(m->bios_previous_path, sizeof m->bios_previous_path, m->settings.bios_path);
  safe_copy(m->settings.bios_path, sizeof m->settings.bios_path, m->bios_pending_path);
  m->bios_switch_pending = 1;
  launcher_model_refresh_bios_status(m);
  continue_bios_change(m);
}

extern "C" void launcher_model_bios_play_generate(LauncherModel *m) {
  if (!m || m->job_running) return;
  m->bios_play_prompt = 0;
  continue_bios_change(m);
}

extern "C" void launcher_model_poll_prepare_disc(LauncherModel *m) {
  if (!m || !m->job_running || !m->prep) return;
  m->job_pulse += 0.02f;
  if (m->job_pulse > 1.0f) m->job_pulse = 0.0f;
  LauncherPrepJob *job = m->prep;
  char result[512], message[256];
  int kind, argument, ok;
  {
    std::lock_guard<std::mutex> hold(job->lock);
    if (job->progress_updated) {
      if (job->progress >= 0.0f) m->job_fraction = job->progress;
      if (job->progress_text[0]) safe_copy(m->job_status, sizeof m->job_status, job->progress_text);
      job->progress_updated = 0;
    }
    if (!job->done) return;
    kind = job->kind;
    argument = job->argument;
    ok = job->ok;
    safe_copy(result, sizeof result, job->result_path);
    safe_copy(message, sizeof message, job->message);
  }
  job->thread.join(); /* it has published and is ending */
  m->job_running = 0;
  m->job_fraction = -1.0f;
  settle(m, kind, argument, ok, result, message);
}

extern "C" int launcher_model_can_advance_toolchain(const LauncherModel *m) {
  if (!m) return 0;
  if (!m->game.toolchain_offered) return 1;
  if (m->job_running) return 0;
  if (!update_pending(m) && m->toolchain_ready) return 1;
  return m->toolchain_auto_download || m->toolchain_zip_path[0] ? 1 : 0;
}

extern "C" void launcher_model_skip_toolchain_update(LauncherModel *m) {
  if (!m || !m->game.toolchain_offered || !m->toolchain_ready || !m->toolchain_update_offered) return;
  m->toolchain_update_skipped = 1;
  m->setup_wizard_step = 1;
  safe_copy(m->job_status, sizeof m->job_status, "Keeping current toolchain \xe2\x80\x94 continue with BIOS and disc.");
  m->job_error[0] = 0;
}

extern "C" void launcher_model_start_ensure_toolchain(LauncherModel *m) {
  if (!m || m->job_running) return;
  const PelmoraLauncherCGameInfo &g = m->game;
  if (!g.toolchain_offered) {
    m->toolchain_ready = 1;
    m->setup_wizard_step = 1;
    return;
  }
  const bool pending = update_pending(m);
  if (!pending && (m->toolchain_ready || (g.toolchain_ready && g.toolchain_ready()))) {
    m->toolchain_ready = 1;
    m->setup_wizard_step = 1;
    safe_copy(m->job_status, sizeof m->job_status, "Using existing portable toolchain.");
    m->job_error[0] = 0;
    return;
  }
  if (!g.ensure_toolchain) {
    safe_copy(m->job_error, sizeof m->job_error, "Toolchain install is not available in this build.");
    return;
  }
  if (m->toolchain_auto_download)
    launch(m, LAUNCHER_JOB_TOOLCHAIN, "", pending ? 2 : 1);
  else if (m->toolchain_zip_path[0])
    launch(m, LAUNCHER_JOB_TOOLCHAIN, m->toolchain_zip_path, 0);
  else
    safe_copy(m->job_error, sizeof m->job_error,
              "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
}

extern "C" void launcher_model_setup_start_bios_regen(LauncherModel *m) {
  if (!launcher_model_can_start_bios_regen(m)) return;
  if (m->setup_wizard_open) m->bios_regen_requested = 1;
  if (!m->job_running) continue_bios_change(m);
}
