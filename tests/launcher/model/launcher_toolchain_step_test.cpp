// The setup wizard's toolchain step in the model: when the step may be left,
// what its action decides without a job, the install, update and archive
// jobs with their arguments, the outcomes, and the skip of an update.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "launcher/launcher_text.h"
#include "launcher/launcher_worker.h"
#include "tests/launcher/model/model_fixture.h"

namespace {

int g_argument = -1;
std::string g_archive;
int g_ready_answer = 0;

int ensure_ok(int argument, const char *archive, char *, int, PelmoraLauncherCProgress progress, void *user) {
  g_argument = argument;
  // A null archive is stored as "(null)", so a download can be told from an empty path.
  g_archive = archive ? archive : "(null)";
  progress(user, 0.5f, "Unpacking");
  return 1;
}

int ensure_fails(int, const char *, char *message, int size, PelmoraLauncherCProgress, void *) {
  safe_copy(message, (size_t)size, "checksum mismatch");
  return 0;
}

// Leaves the message buffer untouched, which makes the model fall back to its own failure text.
int ensure_fails_silently(int, const char *, char *, int, PelmoraLauncherCProgress, void *) {
  return 0;
}

int ready_cb() {
  return g_ready_answer;
}

// A finished callback is not enough: job_running drops only once a poll takes up the result. There
// is no time limit, so a callback that never returns hangs the test.
void poll_until_idle(LauncherModel *m) {
  while (m->job_running) {
    launcher_model_poll_prepare_disc(m);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

using ToolchainStep = ModelTest;

TEST_F(ToolchainStep, TheStepsActionDecidesOrStartsTheRightJob) {
  struct Case {
    const char *name;
    // ready is the model's own flag, ready_answer what the host callback says when asked. Ready 0
    // with answer 1 starts no job and moves on to step 1.
    int managed, ready, ready_answer, update, skipped, download;
    const char *zip;
    bool has_ensure;
    // Whether the step may be left before the action runs. With neither download nor zip it is 0;
    // a build without an install callback still gives 1, although its action reports an error.
    int can_advance;
    // 0 installs from the zip, 1 installs by download and 2 updates by download.
    int argument;        /* -1: no job */
    const char *archive; /* what the callback got */
    const char *title, *status, *error;
    // The step right after the start: 1 when there was nothing to do, 0 while a job runs or after
    // a refusal.
    int step;
  } cases[] = {
      {"unmanaged", 0, 0, 0, 0, 0, 0, "", true, 1, -1, "", "", "", "", 1},
      {"ready, no update", 1, 1, 0, 0, 0, 0, "", true, 1, -1, "", "", "Using existing portable toolchain.", "", 1},
      {"the host finds it ready", 1, 0, 1, 0, 0, 1, "", true, 1, -1, "", "", "Using existing portable toolchain.", "",
       1},
      {"install by download", 1, 0, 0, 0, 0, 1, "/z/tc.zip", true, 1, 1, "(null)", "Installing build tools\xe2\x80\xa6",
       "Downloading portable cmake/clang\xe2\x80\xa6", "", 0},
      {"update by download ignores the zip", 1, 1, 1, 1, 0, 1, "/z/tc.zip", true, 1, 2, "(null)",
       "Updating build tools\xe2\x80\xa6", "Downloading toolchain update\xe2\x80\xa6", "", 0},
      {"install from the zip", 1, 0, 0, 0, 0, 0, "/z/tc.zip", true, 1, 0, "/z/tc.zip",
       "Installing build tools\xe2\x80\xa6", "Installing toolchain from zip\xe2\x80\xa6", "", 0},
      {"neither download nor zip", 1, 0, 0, 0, 0, 0, "", true, 0, -1, "", "", "",
       "Select a cmake-clang-v1 toolchain zip, or enable automatic download.", 0},
      {"no install in the build", 1, 0, 0, 0, 0, 1, "", false, 1, -1, "", "", "",
       "Toolchain install is not available in this build.", 0},
      {"skipped update counts as none", 1, 1, 0, 1, 1, 0, "", true, 1, -1, "", "", "Using existing portable toolchain.",
       "", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PelmoraLauncherCGameInfo gi{};
    gi.system_name = "PLAYSTATION";
    gi.toolchain_offered = c.managed;
    gi.toolchain_ready = ready_cb;
    gi.ensure_toolchain = c.has_ensure ? ensure_ok : nullptr;
    // Kept at 0 through init, so the case's answer can reach the model only through the calls made
    // afterwards.
    g_ready_answer = 0;
    init(nullptr, &gi);
    EXPECT_EQ(m->toolchain_auto_download, 1) << "download is the default";
    g_ready_answer = c.ready_answer;
    g_argument = -1;
    g_archive.clear();
    // These fields are set after init because init would overwrite them; the download default
    // checked above is one of them.
    m->toolchain_ready = c.ready;
    m->toolchain_update_offered = c.update;
    m->toolchain_update_skipped = c.skipped;
    m->toolchain_auto_download = (uint8_t)c.download;
    safe_copy(m->toolchain_zip_path, sizeof m->toolchain_zip_path, c.zip);
    m->setup_wizard_step = 0;
    m->job_status[0] = m->job_error[0] = 0;
    EXPECT_EQ(launcher_model_can_advance_toolchain(m.get()), c.can_advance);
    launcher_model_start_ensure_toolchain(m.get());
    EXPECT_EQ(m->job_running, c.argument >= 0 ? 1 : 0);
    EXPECT_STREQ(m->job_title, c.title);
    EXPECT_STREQ(m->job_status, c.status);
    EXPECT_STREQ(m->job_error, c.error);
    EXPECT_EQ(m->setup_wizard_step, c.step);
    if (c.argument < 0) continue;
    // The callback may already have returned here, but the job counts as running until a poll, so
    // the result does not depend on timing.
    EXPECT_EQ(launcher_model_can_advance_toolchain(m.get()), 0) << "not while the job runs";
    poll_until_idle(m.get());
    EXPECT_EQ(g_argument, c.argument);
    EXPECT_EQ(g_archive, c.archive);
    EXPECT_EQ(m->toolchain_ready, 1);
    // Success withdraws the offer for an install and an update alike, so the step does not ask
    // again.
    EXPECT_EQ(m->toolchain_update_offered, 0);
    EXPECT_EQ(m->setup_wizard_step, 1);
    EXPECT_STREQ(m->job_title, "");
    EXPECT_STREQ(m->job_status, "Build tools ready \xe2\x80\x94 continue with BIOS and disc.");
  }
}

TEST_F(ToolchainStep, AFailedInstallKeepsTheStepAndSaysWhy) {
  const struct {
    // Taking the type from the field keeps the table in line with the callback's signature.
    decltype(PelmoraLauncherCGameInfo::ensure_toolchain) fn;
    const char *want;
  } cases[] = {{ensure_fails, "checksum mismatch"}, {ensure_fails_silently, "Toolchain install failed."}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.want);
    PelmoraLauncherCGameInfo gi{};
    gi.system_name = "PLAYSTATION";
    gi.toolchain_offered = 1;
    gi.ensure_toolchain = c.fn;
    gi.setup_wizard_required = 1;
    init(nullptr, &gi);
    // Opened at step 0 by hand, so a failure that closed the wizard or moved it on would be seen.
    m->setup_wizard_open = 1;
    m->setup_wizard_step = 0;
    m->toolchain_ready = 0;
    launcher_model_start_ensure_toolchain(m.get());
    ASSERT_EQ(m->job_running, 1);
    poll_until_idle(m.get());
    EXPECT_STREQ(m->job_error, c.want);
    EXPECT_STREQ(m->job_status, "");
    EXPECT_STREQ(m->job_title, "");
    EXPECT_EQ(m->toolchain_ready, 0);
    EXPECT_EQ(m->setup_wizard_step, 0) << "the wizard stays on the toolchain page";
    EXPECT_EQ(m->setup_wizard_open, 1);
  }
}

TEST_F(ToolchainStep, SkippingAnUpdateNeedsAReadyToolchainAndAnOffer) {
  const struct {
    // Only the first row has all three conditions; each other row lacks exactly one, and then
    // nothing may change.
    int managed, ready, offered, skipped, step;
  } cases[] = {{1, 1, 1, 1, 1}, {0, 1, 1, 0, 0}, {1, 0, 1, 0, 0}, {1, 1, 0, 0, 0}};
  for (const auto &c : cases) {
    PelmoraLauncherCGameInfo gi{};
    gi.system_name = "PLAYSTATION";
    gi.toolchain_offered = c.managed;
    init(nullptr, &gi);
    m->toolchain_ready = c.ready;
    m->toolchain_update_offered = c.offered;
    m->setup_wizard_step = 0;
    // A marker: a skip that takes effect clears the old error, a refused one must leave it alone.
    std::strcpy(m->job_error, "old");
    launcher_model_skip_toolchain_update(m.get());
    EXPECT_EQ(m->toolchain_update_skipped, c.skipped);
    EXPECT_EQ(m->setup_wizard_step, c.step);
    EXPECT_STREQ(m->job_error, c.skipped ? "" : "old");
    if (c.skipped) {
      EXPECT_STREQ(m->job_status, "Keeping current toolchain \xe2\x80\x94 continue with BIOS and disc.");
      // The offer itself was never withdrawn here, so the skipped flag is what lets the step pass.
      EXPECT_EQ(launcher_model_can_advance_toolchain(m.get()), 1);
    }
  }
}

}  // namespace
