/*
 * Fills the launcher's game-info record with the offer to generate sources and rebuild. Discovery
 * of the project runs first, and the record stays untouched when the host is not ready. The job
 * callbacks set here later run the host jobs, relay progress through one adapter, and turn the
 * outcome into 1 or 0 plus text in the caller's buffer. The record keeps raw pointers, so the
 * roster, the note and the release address live in function statics that outlast the call.
 */
#include "frontend/launcher_codegen_setup.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/launcher_text.h"
#include "overlays/codegen_host.h"
#include "overlays/codegen_toolchain.h"

namespace {

// Lives on the stack of the callback that starts a job, so the job must not report progress after
// it has returned.
struct Forward {
  PelmoraLauncherCProgress progress;
  void *user;
};

// Swaps the argument order: the host reports text then fraction, the launcher takes fraction then
// text. A null progress callback drops the report.
void forward(void *ctx, const char *text, float fraction) {
  const Forward *f = static_cast<const Forward *>(ctx);
  if (f->progress) f->progress(f->user, fraction, text);
}

// Writes at most one buffer: the result on success, the message on failure. The other keeps its
// old content, so a caller must look at the return value first. A null or zero-sized buffer is
// skipped without changing that value.
int finish(bool ok, const std::string &out, const std::string &error, char *result, int result_size, char *message,
           int message_size) {
  if (ok && result && result_size > 0) safe_copy(result, (size_t)result_size, out.c_str());
  if (!ok && message && message_size > 0) safe_copy(message, (size_t)message_size, error.c_str());
  return ok ? 1 : 0;
}

int cb_prepare_generate(const char *input, char *result, int result_size, char *message, int message_size,
                        PelmoraLauncherCProgress progress, void *user) {
  Forward f{progress, user};
  std::string out, error;
  const bool ok = host_prepare_generate(input ? input : "", &out, &error, forward, &f);
  return finish(ok, out, error, result, result_size, message, message_size);
}

// Shared body of the plain and the profile-guided rebuild, which differ only in the flag passed to
// the host. A null input becomes an empty string.
int rebuild(bool pgo, const char *input, char *result, int result_size, char *message, int message_size,
            PelmoraLauncherCProgress progress, void *user) {
  Forward f{progress, user};
  std::string out, error;
  const bool ok = host_rebuild_game_ex(input ? input : "", pgo, &out, &error, forward, &f);
  return finish(ok, out, error, result, result_size, message, message_size);
}

int host_rebuild_game(const char *in, char *r, int rs, char *m, int ms, PelmoraLauncherCProgress p, void *u) {
  return rebuild(false, in, r, rs, m, ms, p, u);
}

int host_pgo_optimize(const char *in, char *r, int rs, char *m, int ms, PelmoraLauncherCProgress p, void *u) {
  return rebuild(true, in, r, rs, m, ms, p, u);
}

// This job has no result text, so a null result buffer goes to the common ending and only a
// failure leaves text behind.
int cb_ensure_toolchain(int mode, const char *archive, char *message, int message_size, PelmoraLauncherCProgress p,
                        void *u) {
  Forward f{p, u};
  std::string error;
  const bool ok = host_ensure_toolchain_with_progress(mode, archive, &error, forward, &f);
  return finish(ok, {}, error, nullptr, 0, message, message_size);
}

int cb_toolchain_ready() {
  return host_toolchain_is_ready() ? 1 : 0;
}

// Both version texts are copied out whatever the answer is.
int cb_update_available(char *installed, int installed_size, char *newest, int newest_size) {
  std::string a, b;
  const bool yes = host_toolchain_update_available(&a, &b);
  safe_copy(installed, (size_t)installed_size, a.c_str());
  safe_copy(newest, (size_t)newest_size, b.c_str());
  return yes ? 1 : 0;
}

const char *cb_repair_note() {
  return host_toolchain_repair_note();
}

/* The roster the launcher is pointed at, and the note it shows. */
struct Offered {
  std::vector<std::string> paths;
  std::vector<PelmoraLauncherCDisc> discs;
  std::string note;
};

Offered &offered() {
  static Offered o;
  return o;
}

// The disc entries point into the path strings, so all paths are loaded before an entry is made,
// and old entries are dropped because their strings have just been replaced. With fewer than two
// paths the record keeps the discs it already had. Numbers start at 1: index 0 becomes disc 1.
void offer_roster(PelmoraLauncherCGameInfo *gi) {
  Offered &o = offered();
  o.paths = load_game_toml_disc_roster();
  o.discs.clear();
  if (o.paths.size() < 2) return;
  for (size_t i = 0; i < o.paths.size(); i++) o.discs.push_back({(int)i + 1, nullptr, o.paths[i].c_str()});
  gi->persist_setup_discs = host_persist_setup_discs;
  gi->discs = o.discs.data();
  gi->disc_count = (int)o.discs.size();
}

void offer_rebuild(PelmoraLauncherCGameInfo *gi) {
  gi->rebuild = host_rebuild_game;
  gi->rebuild_offered = 1;
  gi->rebuild_after_generate = 1;
  gi->rebuild_progress_text = "Building…";
  gi->rebuild_done_text = "Build complete — restarting…";
  gi->toolchain_ready = cb_toolchain_ready;
  gi->ensure_toolchain = cb_ensure_toolchain;
  gi->toolchain_update_available = cb_update_available;
  gi->toolchain_repair_note = cb_repair_note;
  gi->pgo_optimize = host_pgo_optimize;
  gi->pgo_progress_text = "Optimizing FMV (instrument → train → rebuild)…";
  gi->pgo_done_text = "FMV optimize complete — restarting…";
}

}  // namespace

void morvathen_codegen_host_apply(PelmoraLauncherCGameInfo *gi, const CodegenHostConfig *cfg) {
  if (!gi || !cfg || !cfg->cmake_target || !cfg->exe_basename) return;
  codegen_host_discover(*cfg);
  CodegenHostState &h = codegen_host();
  if (!h.ready) return;
  const bool force = codegen_force_setup(*cfg);
  gi->setup_host = 1;
  activate_toolchain_path();
  h.python = find_python();
  gi->toolchain_offered = 1;
  gi->persist_setup = host_persist_setup;
  gi->persist_user = nullptr;
  offer_roster(gi);
  // Built on the first call only and kept for the process, so the pointer stored in the record
  // stays valid.
  static const std::string releases = [] {
    const CodegenReleaseSettings r = codegen_release_settings();
    return r.web_base + "/" + r.repository;
  }();
  gi->toolchain_release_url = releases.c_str();
  gi->disc_dump_tool_url = "https://github.com/superg/redumper";
  // A known build directory decides whether generating leads on to a rebuild or the texts ask for
  // a manual one.
  const bool built = !h.build_dir.empty();
  gi->generate_offered = 1;
  gi->prepare_generate = cb_prepare_generate;
  gi->generate_label = "Generate BIOS + game C & rebuild";
  gi->generate_progress_text = "Generating BIOS + game sources…";
  gi->generate_done_text = built ? "Sources ready — building…" : "Sources generated. Rebuild manually, then relaunch.";
  gi->setup_action_label = built ? "Generate & rebuild…" : "Generate sources…";
  if (built) offer_rebuild(gi);
  const bool missing = morvathen_codegen_host_sources_missing(*cfg, h.project_root);
  /* A generate that recently left the sources incomplete is explained
     instead of being offered again. */
  const std::string loop = missing && !force ? host_loop_breaker_note() : "";
  Offered &o = offered();
  // The loop note wins over the configured text. The next apply replaces this string, which ends
  // the life of the pointer stored below.
  o.note = loop.empty() ? codegen_cfg_text(*cfg, built ? 11 : 13) : loop;
  gi->setup_action_note = o.note.c_str();
  if (missing || force) {
    // Returning here leaves the generate marker on disk; it is removed only once the sources are
    // complete and setup is not forced.
    gi->setup_wizard_required = gi->sources_required = 1;
    return;
  }
  std::error_code ec;
  // The error-code overload keeps a failed removal from throwing.
  std::filesystem::remove(h.project_root / ".morvathen_last_generate", ec);
}

void psx_game_codegen_setup_apply(PelmoraLauncherCGameInfo *gi) {
  morvathen_codegen_host_apply(gi, &kCodegenConfig);
}
