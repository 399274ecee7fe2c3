// Setup jobs with stand-in host callbacks: progress taken by the poll while
// the job runs, one job at a time, the outcome of each kind (chained rebuild,
// relaunch, failure texts, the BIOS switch kept or undone) and a running job
// that the model's shutdown waits for.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/launcher_text.h"
#include "launcher/launcher_worker.h"
#include "tests/launcher/model/model_fixture.h"

namespace {

/* A gate the stand-in callbacks wait at until the test opens it. */
std::mutex g_gate_lock;
// Waiters test g_gate_open under the lock, so a gate opened before the callback reaches it is not
// missed.
std::condition_variable g_gate_cv;
// Open by default, so tests that do not care about timing run straight through. A test that closes
// the gate must open it again before it waits for the job, or the wait never ends.
bool g_gate_open = true;
// Atomic because the job's thread sets it while the test's thread reads it.
std::atomic<bool> g_job_finished{false};
std::string g_last_input;

void close_gate() {
  std::lock_guard<std::mutex> g(g_gate_lock);
  g_gate_open = false;
}

// The inner scope releases the lock before the notification, so a woken waiter can take it at
// once.
void open_gate() {
  {
    std::lock_guard<std::mutex> g(g_gate_lock);
    g_gate_open = true;
  }
  g_gate_cv.notify_all();
}

void wait_gate() {
  std::unique_lock<std::mutex> g(g_gate_lock);
  // The predicate covers both spurious wake-ups and a gate that is already open, where no
  // notification would come.
  g_gate_cv.wait(g, [] { return g_gate_open; });
}

// The input is stored and progress reported before the gate, so a test that has seen "Half way"
// knows both have happened while the job is still held. The result is written only after the gate
// opens.
int generate_ok(const char *input, char *result, int result_size, char *, int, PelmoraLauncherCProgress progress,
                void *user) {
  g_last_input = input;
  progress(user, 0.5f, "Half way");
  wait_gate();
  safe_copy(result, (size_t)result_size, (std::string(input) + ".prepared.cue").c_str());
  // The delay makes the flag a real check: a shutdown that did not wait would return while it is
  // still false.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  g_job_finished = true;
  return 1;
}

// Reports no progress, so the status set at the start stays visible until the job's end is polled.
int rebuild_ok(const char *input, char *result, int result_size, char *, int, PelmoraLauncherCProgress, void *) {
  g_last_input = input;
  wait_gate();
  safe_copy(result, (size_t)result_size, "/build/game-rebuilt");
  return 1;
}

int job_fails(const char *, char *, int, char *message, int message_size, PelmoraLauncherCProgress, void *) {
  safe_copy(message, (size_t)message_size, "toolchain missing");
  return 0;
}

// Returns success but leaves the result empty, which the model has to treat as a failure with the
// text for that kind of job.
int job_claims_success_without_result(const char *, char *, int, char *, int, PelmoraLauncherCProgress, void *) {
  return 1;
}

// This callback type has no progress or user argument, so such a job has no fraction to show.
int convert_ok(const char *input, char *result, int result_size, char *, int) {
  safe_copy(result, (size_t)result_size, (std::string(input) + ".cue").c_str());
  return 1;
}

int bios_prepare_fails(const char *, char *message, int message_size, PelmoraLauncherCProgress, void *) {
  // An empty message makes the model use its own text for a failed BIOS preparation.
  message[0] = 0;
  (void)message_size;
  return 0;
}

int bios_prepare_ok(const char *, char *, int, PelmoraLauncherCProgress progress, void *user) {
  progress(user, 1.0f, "BIOS ready.");
  return 1;
}

int bios_verdicts(const char *path, PelmoraLauncherCBiosVerify *v) {
  // The test's file name chooses the verdict: "regen.bin" needs regeneration, "good.bin" is
  // usable. The search covers the whole path, folders included.
  v->usable = std::strstr(path, "regen") == nullptr;
  v->needs_regen = !v->usable;
  return 1;
}

// The common base has no job callback, so each test adds just the ones it needs and the absence of
// the others is part of the test.
PelmoraLauncherCGameInfo psx() {
  PelmoraLauncherCGameInfo gi{};
  gi.system_name = "PLAYSTATION";
  gi.bios_offered = 1;
  gi.bios_verify = bios_verdicts;
  return gi;
}

using Jobs = ModelTest;

/* Polls like the frame loop until the running job ends. */
void poll_until_idle(LauncherModel *m) {
  while (m->job_running) {
    launcher_model_poll_prepare_disc(m);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_F(Jobs, ProgressArrivesWhileTheJobRunsAndASecondJobIsRefused) {
  PelmoraLauncherCGameInfo gi = psx();
  gi.prepare_generate = generate_ok;
  gi.rebuild = rebuild_ok;
  init(nullptr, &gi);
  const std::string disc = t.write("dump.bin", "x").string();
  // Closed before the start, so the job is held after its first progress report and the states in
  // between can be checked without a race.
  close_gate();
  launcher_model_start_prepare_disc(m.get(), disc.c_str());
  ASSERT_EQ(m->job_running, 1);
  EXPECT_STREQ(m->job_status, "Preparing disc image\xe2\x80\xa6");
  // The chosen dump is the medium at once; the prepared file replaces it only when the job
  // succeeds.
  EXPECT_STREQ(m->medium_path, disc.c_str());
  while (m->job_fraction < 0.0f) launcher_model_poll_prepare_disc(m.get());
  EXPECT_FLOAT_EQ(m->job_fraction, 0.5f);
  EXPECT_STREQ(m->job_status, "Half way");
  // A marker: both refused starts must return without touching even the error text.
  std::strcpy(m->job_error, "earlier");
  launcher_model_start_rebuild(m.get());
  launcher_model_start_prepare_disc(m.get(), "/other.bin");
  EXPECT_STREQ(m->job_error, "earlier");
  // The held job wrote this before its progress report, which the loop above has already seen. A
  // second job getting through could have changed it.
  EXPECT_EQ(g_last_input, disc);
  open_gate();
  poll_until_idle(m.get());
  EXPECT_STREQ(m->medium_path, (disc + ".prepared.cue").c_str());
  EXPECT_STREQ(m->job_status, "Disc ready.");
  EXPECT_EQ(m->sources_ready, 1);
  // -1 stands for no known fraction; the loop above relied on it to wait for the first report.
  EXPECT_FLOAT_EQ(m->job_fraction, -1.0f);
}

TEST_F(Jobs, AGenerateChainsTheRebuildAndTheSetupHostRelaunches) {
  for (int host : {0, 1}) {
    PelmoraLauncherCGameInfo gi = psx();
    gi.prepare_generate = generate_ok;
    gi.rebuild = rebuild_ok;
    gi.rebuild_after_generate = 1;
    gi.rebuild_progress_text = "Building\xe2\x80\xa6";
    gi.setup_host = host;
    init(nullptr, &gi);
    const std::string disc = t.write("game.cue", "x").string();
    close_gate();
    launcher_model_start_prepare_disc(m.get(), disc.c_str());
    open_gate();
    // The rebuild starts from within a poll and cannot end before another one, so its text is
    // always seen here. job_running must stay 1 across the change of job; if it drops, the chain
    // broke and the assertion ends the loop.
    while (!m->job_running || std::strcmp(m->job_status, "Building\xe2\x80\xa6") != 0) {
      ASSERT_EQ(m->job_running, 1) << "the rebuild did not follow";
      launcher_model_poll_prepare_disc(m.get());
    }
    // The generated disc alone does not count as ready when a rebuild follows; the flag comes with
    // the rebuild's success.
    EXPECT_EQ(m->sources_ready, 0);
    poll_until_idle(m.get());
    // The rebuild gets the generate job's result, not the disc first chosen.
    EXPECT_EQ(g_last_input, disc + ".prepared.cue");
    EXPECT_STREQ(m->rebuilt_exe_path, "/build/game-rebuilt");
    EXPECT_EQ(m->sources_ready, 1);
    // Only a setup host asks for the relaunch, action 3; otherwise the model stays where it is.
    EXPECT_EQ(m->action, host ? 3 : 0) << host;
    EXPECT_STREQ(m->job_status, host ? "Build complete \xe2\x80\x94 restarting\xe2\x80\xa6" : "Build complete.");
  }
}

TEST_F(Jobs, FailuresTakeTheHostMessageOrTheKindsText) {
  struct Case {
    const char *name;
    PelmoraLauncherCJobFn generate, rebuild, pgo;
    int kind;
    int wizard_required;
    const char *want;
    // A failure reopens the wizard if the game requires it, as in the first row, and leaves it
    // closed otherwise.
    int wizard_open;
  } cases[] = {
      {"generate message", job_fails, nullptr, nullptr, LAUNCHER_JOB_PREPARE, 1, "toolchain missing", 1},
      {"empty result", job_claims_success_without_result, nullptr, nullptr, LAUNCHER_JOB_PREPARE, 0,
       "Disc prepare failed.", 0},
      {"rebuild", nullptr, job_claims_success_without_result, nullptr, LAUNCHER_JOB_REBUILD, 0, "Rebuild failed.", 0},
      {"pgo", nullptr, nullptr, job_claims_success_without_result, LAUNCHER_JOB_PGO, 0, "FMV optimize failed.", 0},
  };
  for (const Case &c : cases) {
    PelmoraLauncherCGameInfo gi = psx();
    gi.prepare_generate = c.generate;
    gi.rebuild = c.rebuild;
    gi.pgo_optimize = c.pgo;
    gi.setup_wizard_required = c.wizard_required;
    init(nullptr, &gi);
    const std::string disc = t.write("game.cue", "x").string();
    // A rebuild is refused without a medium, so one is selected for every kind.
    launcher_model_set_rom(m.get(), disc.c_str());
    // Closed by hand, so an open wizard at the end can only come from the failure.
    m->setup_wizard_open = 0;
    if (c.kind == LAUNCHER_JOB_PREPARE) launcher_model_start_prepare_disc(m.get(), disc.c_str());
    if (c.kind == LAUNCHER_JOB_REBUILD) launcher_model_start_rebuild(m.get());
    if (c.kind == LAUNCHER_JOB_PGO) {
      // This job starts only through its confirmation; accepting it closes the question and starts
      // the work.
      m->pgo_confirm = 1;
      launcher_model_pgo_confirm_accept(m.get());
      EXPECT_EQ(m->pgo_confirm, 0);
      EXPECT_STREQ(m->job_title, "Optimize FMV Playback");
    }
    ASSERT_EQ(m->job_running, 1) << c.name;
    poll_until_idle(m.get());
    EXPECT_STREQ(m->job_error, c.want) << c.name;
    EXPECT_STREQ(m->job_status, "") << c.name;
    EXPECT_EQ(m->setup_wizard_open, c.wizard_open) << c.name;
  }
}

TEST_F(Jobs, RebuildRefusesWithoutAMediumAndAMissingCallbackStartsNothing) {
  PelmoraLauncherCGameInfo gi = psx();
  gi.rebuild = rebuild_ok;
  init(nullptr, &gi);
  launcher_model_set_rom(m.get(), "");
  launcher_model_start_rebuild(m.get());
  EXPECT_EQ(m->job_running, 0);
  EXPECT_STREQ(m->job_error, "Select a ROM before rebuilding.");
  launcher_model_start_prepare_disc(m.get(), "/some.bin");  // no prepare callback
  m->fmv_timing_confirm = 1;
  launcher_model_fmv_timing_confirm_accept(m.get());  // no FMV timing callback
  EXPECT_EQ(m->job_running, 0);
  // Accepting closes the question even when there is no callback to run.
  EXPECT_EQ(m->fmv_timing_confirm, 0);
}

TEST_F(Jobs, TheDiscConversionOfTheHostWithoutProgress) {
  PelmoraLauncherCGameInfo gi = psx();
  // With no generate callback set, the model falls back to this conversion, and its result becomes
  // the medium in the same way.
  gi.prepare_disc = convert_ok;
  init(nullptr, &gi);
  const std::string dump = t.write("dump.iso", "x").string();
  launcher_model_start_prepare_disc(m.get(), dump.c_str());
  poll_until_idle(m.get());
  EXPECT_STREQ(m->medium_path, (dump + ".cue").c_str());
  EXPECT_STREQ(m->job_error, "");
}

TEST_F(Jobs, ABiosSwitchIsKeptByASuccessfulPrepareAndUndoneByAFailedOne) {
  for (bool ok : {false, true}) {
    PelmoraLauncherCGameInfo gi = psx();
    // Needed for the job to start: without a setup host, accepting goes straight back to the old
    // BIOS, as the next test shows.
    gi.setup_host = 1;
    gi.bios_prepare = ok ? bios_prepare_ok : bios_prepare_fails;
    init(nullptr, &gi);
    const std::string old_bios = t.write("good.bin", "b").string();
    const std::string new_bios = t.write("regen.bin", "b").string();
    m->setup_wizard_open = 0;
    // Sets the old BIOS directly. The request below goes through the verdict instead, and a file
    // that needs regeneration raises the question first.
    launcher_model_set_bios_path(m.get(), old_bios.c_str());
    launcher_model_request_bios_path(m.get(), new_bios.c_str());
    ASSERT_EQ(m->bios_switch_confirm, 1);
    launcher_model_bios_confirm_accept(m.get());
    EXPECT_EQ(m->bios_switch_confirm, 0);
    ASSERT_EQ(m->job_running, 1);
    EXPECT_STREQ(m->job_title, "Prepare this BIOS");
    EXPECT_STREQ(m->job_status, "Compiling your BIOS for this build\xe2\x80\xa6");
    poll_until_idle(m.get());
    EXPECT_STREQ(m->settings.bios_path, ok ? new_bios.c_str() : old_bios.c_str()) << ok;
    // The remembered path is dropped on both outcomes, so a later failure cannot bring back an
    // outdated BIOS.
    EXPECT_STREQ(m->bios_previous_path, "");
    EXPECT_EQ(m->bios_switch_pending, 0);
    EXPECT_STREQ(m->job_error, ok ? "" : "BIOS prepare failed.");
    EXPECT_STREQ(m->job_status, ok ? "BIOS ready." : "");
    EXPECT_STREQ(m->job_title, "");
  }
}

TEST_F(Jobs, AcceptingABiosSwitchWithoutASetupHostRestoresThePreviousBios) {
  PelmoraLauncherCGameInfo gi = psx();
  init(nullptr, &gi);
  const std::string old_bios = t.write("good.bin", "b").string();
  const std::string new_bios = t.write("regen.bin", "b").string();
  m->setup_wizard_open = 0;
  launcher_model_set_bios_path(m.get(), old_bios.c_str());
  launcher_model_request_bios_path(m.get(), new_bios.c_str());
  ASSERT_EQ(m->bios_switch_confirm, 1);
  launcher_model_bios_confirm_accept(m.get());
  EXPECT_EQ(m->job_running, 0);
  EXPECT_STREQ(m->settings.bios_path, old_bios.c_str());
}

TEST_F(Jobs, ShutdownWaitsForTheRunningJob) {
  PelmoraLauncherCGameInfo gi = psx();
  gi.prepare_generate = generate_ok;
  init(nullptr, &gi);
  const std::string disc = t.write("game.cue", "x").string();
  // Earlier tests that ran generate_ok left this true, which would let the final check pass
  // without any wait.
  g_job_finished = false;
  close_gate();
  launcher_model_start_prepare_disc(m.get(), disc.c_str());
  ASSERT_EQ(m->job_running, 1);
  // Must come before the shutdown, which blocks until the job ends; behind a closed gate it never
  // would.
  open_gate();
  launcher_model_shutdown(m.get());
  EXPECT_TRUE(g_job_finished);
  // The fixture's TearDown shuts the same model down once more, so a second shutdown has to cope
  // with the cleared pointer.
  EXPECT_EQ(m->prep, nullptr);
  EXPECT_EQ(m->job_running, 0);
}

}  // namespace
