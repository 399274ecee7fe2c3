#include "frontend/launcher_codegen_setup.h"

#include <cstdlib>

#include "launcher/launcher_text.h"
#include "overlays/codegen_host.h"
#include "overlays/codegen_toolchain.h"

namespace {

struct Forward {
  PelmoraLauncherCProgress progress;
  void *user;
};

void forward(void *ctx, const char *text, float fraction) {
  const Forward *f = static_cast<const Forward *>(ctx);
  if (f->progress) f->progress(f->user, fraction, text);
}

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

int rebuild(bool pgo, const char *input, char *result, int result_size, char *message, int message_size,
            PelmoraLauncherCProgress progress, void *user) {
  Forward f{progress, user};
  std::string out, error;
  const bool ok = host_rebuild_game_ex(input ? input : "", pgo, &out, &error, forward, &f);
  return finish(ok, out, error, result, result_size, message, message_size);
}

int cb_rebuild(const char *in, char *r, int rs, char *m, int ms, PelmoraLauncherCProgress p, void *u) {
  return rebuild(false, in, r, rs, m, ms, p, u);
}

int cb_pgo(const char *in, char *r, int rs, char *m, int ms, PelmoraLauncherCProgress p, void *u) {
  return rebuild(true, in, r, rs, m, ms, p, u);
}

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

}  // namespace

void psx_game_codegen_setup_apply(PelmoraLauncherCGameInfo *gi, std::vector<PelmoraLauncherCDisc> &discs,
                                  std::vector<std::string> &disc_paths) {
  codegen_host_discover(kCodegenConfig);
  const CodegenHostState &h = codegen_host();
  if (!h.ready) return;
  gi->setup_host = 1;
  const bool missing = morvathen_codegen_host_sources_missing(kCodegenConfig, h.project_root);
  gi->setup_wizard_required = gi->setup_wizard_required || missing || codegen_force_setup(kCodegenConfig);
  gi->sources_required = missing;
  gi->toolchain_offered = 1;
  gi->persist_setup = host_persist_setup;
  gi->persist_user = nullptr;
  disc_paths = load_game_toml_disc_roster();
  if (disc_paths.size() > 1) {
    gi->persist_setup_discs = host_persist_setup_discs;
    discs.clear();
    for (size_t i = 0; i < disc_paths.size(); i++) discs.push_back({(int)i + 1, nullptr, disc_paths[i].c_str()});
    gi->discs = discs.data();
    gi->disc_count = (int)discs.size();
  }
  static const std::string releases = [] {
    const CodegenReleaseSettings r = codegen_release_settings();
    return r.web_base + "/" + r.repository;
  }();
  gi->toolchain_release_url = releases.c_str();
  gi->disc_dump_tool_url = "https://github.com/superg/redumper";
  gi->generate_offered = 1;
  gi->prepare_generate = cb_prepare_generate;
  gi->generate_label = "Generate BIOS + game C & rebuild";
  gi->generate_progress_text = "Generating BIOS + game sources…";
  gi->generate_done_text = h.build_dir.empty() ? "Sources generated. Rebuild manually, then relaunch." : "Sources ready — building…";
  gi->setup_action_label = h.build_dir.empty() ? "Generate sources…" : "Generate & rebuild…";
  gi->setup_action_note = gi->generate_label;
  if (h.build_dir.empty()) return;
  gi->rebuild = cb_rebuild;
  gi->rebuild_offered = 1;
  gi->rebuild_after_generate = 1;
  gi->rebuild_progress_text = "Building…";
  gi->rebuild_done_text = "Build complete — restarting…";
  gi->toolchain_ready = cb_toolchain_ready;
  gi->ensure_toolchain = cb_ensure_toolchain;
  gi->toolchain_update_available = cb_update_available;
  gi->toolchain_repair_note = cb_repair_note;
  gi->pgo_optimize = cb_pgo;
  gi->pgo_progress_text = "Optimizing FMV (instrument → train → rebuild)…";
  gi->pgo_done_text = "FMV optimize complete — restarting…";
}
