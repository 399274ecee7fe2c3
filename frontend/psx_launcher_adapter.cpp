#include "frontend/psx_launcher_adapter.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "config/config_values.h"
#include "frontend/launcher_handoff_session.h"
#include "util/small_file.h"
#include "config/user_settings.h"
#include "core/psx_bios_backend.h"
#include "core/psx_bios_module.h"
#include "devices/memcard.h"
#include "util/exe_dir.h"
#include "frontend/host_osd.h"
#include "frontend/netplay_table.h"
#include "frontend/player_input.h"
#include "frontend/run_renderer.h"
#include "frontend/window_icon.h"
#include "launcher/launcher_text.h"
#include "media/bios_resolve.h"
#include "media/disc_identity.h"
#include "media/disc_run.h"
#include "mods/mod_launcher_provider.h"
#include "util/crc32.h"

extern char **environ;

std::string g_session_disc_fp;
int g_session_netplay_disc_ok = 0;
std::mutex g_session_disc_lock;
int s_openbios_allowed = 1;
std::string g_zel_keybinds_path, g_zel_config_ini_path;

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRetailBiosSize = 524288;
constexpr uint32_t kRetailBiosCrc = 0x37157331u;

const char *const kPsxRendererLabels[] = {"Software", "OpenGL (Recommended)", "Vulkan"};
const char *const kPsxHostShortcutLabels[] = {"Rewind", "Save states", "Fast-forward", "Fast-forward toggle"};

const char *g_ir_labels[9];
int g_ir_values[9];
int g_ir_count = 0;
char g_ir_custom_label[48];

fs::path exe_dir() {
  return exe_dir_from_argv(g_lnch.argv0.c_str());
}

void put(char *buf, size_t size, const std::string &text) {
  safe_copy(buf, size, text.c_str());
}

std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

int ceil_div(int a, int b) {
  return (a + b - 1) / b;
}

/* The preset whose factor over R is `scale`, else scale x R (at most 8640). */
int lines_for_scale(int scale, int ref) {
  if (scale < 2) return 1;
  if (ref <= 0) {
    if (scale == 3) return 720;
    ref = 240;
  }
  for (int p : {720, 1080, 1440, 2160, 2880, 4320})
    if (p > ref && ceil_div(p, ref) == scale) return p;
  return std::min(scale * ref, 8640);
}

/* Runs `prog` with `args` without a shell; its exit status, 127 when it cannot start. */
int run_interpreter(const char *prog, const std::vector<std::string> &args) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(prog));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, prog, nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return 127;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

struct ProgressForward {
  PelmoraLauncherCProgress progress;
  void *user;
};

void ae_bios_prepare_progress(void *ctx, const char *text, float fraction) {
  const ProgressForward *f = static_cast<const ProgressForward *>(ctx);
  if (f && f->progress) f->progress(f->user, fraction, text);
}

int bios_verify_checked(const char *path, PelmoraLauncherCBiosVerify *v) {
  const char *label = psx_expected_bios_label();
  if (!*path) {
    if (s_openbios_allowed && psx_bios_bundled()) {
      v->usable = 1;
      put(v->message, sizeof v->message, "Using bundled OpenBIOS.");
    } else if (s_openbios_allowed && psx_bios_registry_seeded_count() == 0) {
      v->usable = 1;
      put(v->message, sizeof v->message,
          fmt("OpenBIOS will be emitted on Generate & rebuild (optional: pick %s). Play uses build-release/ after "
              "rebuild.",
              label));
    } else {
      put(v->message, sizeof v->message, fmt("PlayStation BIOS required (%s).", label));
    }
    return 1;
  }
  const std::string dir = exe_dir().string();
  const bool modules = psx_bios_module_supported(dir.c_str()) != 0;
  if (!g_lnch.can_regen && !modules && psx_bios_registry_seeded_count() > 0 && !psx_bios_has_selectable()) {
    put(v->message, sizeof v->message,
        "This build runs its bundled OpenBIOS only; a retail BIOS cannot be selected. Clear the BIOS field to play.");
    return 1;
  }
  fs::path file = resolve_bios_path(path, exe_dir());
  if (file.empty()) file = path;
  std::string data, error;
  const MorvathenV4::SmallFileRead read = MorvathenV4::read_small_file(file, data, error);
  if (read == MorvathenV4::SmallFileRead::missing) {
    put(v->message, sizeof v->message, "BIOS file not found.");
    return 1;
  }
  if (read == MorvathenV4::SmallFileRead::ok && data.size() != kRetailBiosSize) {
    put(v->message, sizeof v->message,
        fmt("BIOS must be exactly %lld bytes (got %lld). Use %s.", (long long)kRetailBiosSize, (long long)data.size(),
            label));
    return 1;
  }
  if (read != MorvathenV4::SmallFileRead::ok) {
    put(v->message, sizeof v->message, error.c_str());
    return 1;
  }
  const uint32_t crc = crc32_compute(data.data(), data.size());
  if (crc == kRetailBiosCrc) {
    put(v->message, sizeof v->message, fmt("%s (CRC OK).", label));
  } else {
    v->warning = 1;
    put(v->message, sizeof v->message,
        fmt("CRC32 %08X (this build expects %s, CRC32 %08X).", crc, "SCPH-1001", kRetailBiosCrc));
  }
  if (psx_bios_registry_seeded_count() == 0 || bios_backend_for_file(file, nullptr, nullptr)) {
    v->usable = 1;
    return 1;
  }
  const char *known = modules ? psx_bios_module_known_id(crc, kRetailBiosSize) : nullptr;
  if (known) {
    v->warning = 0;
    if (psx_bios_module_is_cached(file.c_str(), dir.c_str())) {
      v->usable = 1;
      put(v->message, sizeof v->message, fmt("%s (CRC OK, ready).", known));
    } else {
      v->needs_regen = 1;
      put(v->message, sizeof v->message,
          fmt("%s (CRC OK). Prepare it once for this build (about a minute); then it is ready every launch.", known));
    }
  } else if (g_lnch.can_regen) {
    v->needs_regen = 1;
    put(v->message, sizeof v->message,
        "This BIOS is not compiled into the current build. Generate & rebuild to switch (or use OpenBIOS).");
  } else {
    put(v->message, sizeof v->message,
        "This BIOS is not compiled into this build and cannot be added to it. Use one this build accepts, or clear "
        "the field for OpenBIOS.");
  }
  return 1;
}

int renderer_to_user(int r) {
  return r < 0 || r > 2 ? k_renderer_default : r;
}

}  // namespace

void ae_zel_set_sidecar_paths(const char *argv0) {
  const fs::path dir = exe_dir_from_argv(argv0);
  g_zel_keybinds_path = (dir / "keybinds.ini").string();
  g_zel_config_ini_path = (dir / "config.ini").string();
}

fs::path sidecar_cfg_path(const char *argv0, const char *name) {
  return exe_dir_from_argv(argv0) / name;
}

int internal_resolution_for_launcher(int configured, int scale, int ref_lines) {
  return configured ? configured : lines_for_scale(scale, ref_lines);
}

void psx_ir_build_list(int configured, int scale, int ref_lines) {
  g_ir_count = 0;
  for (const MorvathenV4::PsxIrPreset &p : MorvathenV4::k_psx_ir_presets) {
    g_ir_labels[g_ir_count] = p.label;
    g_ir_values[g_ir_count++] = p.value;
  }
  const int current = internal_resolution_for_launcher(configured, scale, ref_lines);
  bool listed = false;
  for (int i = 0; i < g_ir_count; i++) listed = listed || g_ir_values[i] == current;
  if (current >= 2 && !listed) {
    const int ref = ref_lines > 0 ? ref_lines : 240;
    const int factor = current > ref ? ceil_div(current, ref) : 1;
    std::snprintf(g_ir_custom_label, sizeof g_ir_custom_label, "%dx (%d lines)", factor, current);
    g_ir_labels[g_ir_count] = g_ir_custom_label;
    g_ir_values[g_ir_count++] = current;
  }
}

PsxIrAdopt psx_ir_adopt_launcher(int current_lines, int current_scale, int choice, int reference_lines,
                                 int display_lines, int max_factor) {
  const int ref = reference_lines > 0 ? reference_lines : 240;
  if (choice == 1) return {1, 1, 1, 1};
  int target = 0, value = choice;
  if (choice == -1) {
    target = display_lines;
  } else if (choice >= 2 && choice <= 8640) {
    target = choice;
  } else if (current_lines == -1) {
    target = display_lines;
    value = -1;
  } else if (current_lines == 1) {
    return {1, 1, 1, 1};
  } else if (current_lines >= 2) {
    target = value = current_lines;
  } else {
    value = target = lines_for_scale(current_scale, reference_lines);
    if (target == 1) return {1, 1, 1, 1};
  }
  int factor = target > ref ? ceil_div(target, ref) : 1;
  factor = std::max(1, std::min(factor, max_factor));
  return {value, factor, std::min(factor, 4), value};
}

void ae_psx_launcher_vulkan_unavailable(PelmoraLauncherCGameInfo *gi, const std::string &why) {
  static std::string note;
  note = "Vulkan: cannot start here (" + why + ")";
  gi->renderer_count = 2;
  gi->renderer_note = note.c_str();
}

void ae_fill_psx_launcher_game_info(PelmoraLauncherCGameInfo *gi, const char *title, const char *region, int players,
                                    int vulkan_available, int pad_mode_locked, int controller_panel_hidden,
                                    int default_pad_mode, const char *const *languages, int language_count,
                                    int returning_from_match) {
  gi->system_name = "PLAYSTATION";
  gi->system_id = "psx";
  gi->media_noun = "Disc";
  gi->title = title;
  gi->region = region;
  gi->max_players = players;
  gi->keybinds_ini_path = g_zel_keybinds_path.empty() ? nullptr : g_zel_keybinds_path.c_str();
  gi->config_ini_path = g_zel_config_ini_path.empty() ? nullptr : g_zel_config_ini_path.c_str();
  for (int *flag : {&gi->pad_modes_offered, &gi->window_size_offered, &gi->renderer_offered,
                    &gi->internal_resolution_offered, &gi->antialiasing_offered, &gi->texture_filter_offered,
                    &gi->screen_kind_offered, &gi->spu_hq_offered, &gi->deadzone_step, &gi->perspective_offered,
                    &gi->rewind_offered, &gi->vsync_offered, &gi->fmv_filter_offered, &gi->scanlines_offered,
                    &gi->bindings_host_managed, &gi->shader_offered})
    *flag = 1;
  gi->per_player_pad_modes = !pad_mode_locked;
  gi->default_pad_mode = default_pad_mode;
  gi->controller_panel_hidden = controller_panel_hidden;
  gi->bios_offered = psx_bios_has_selectable();
  gi->renderer_labels = kPsxRendererLabels;
  gi->renderer_count = vulkan_available ? 3 : 2;
  static const std::string vulkan_note = std::string("Vulkan: ") + kVulkanNotOffered;
  gi->renderer_note = vulkan_available ? nullptr : vulkan_note.c_str();
  gi->shortcut_labels = kPsxHostShortcutLabels;
  gi->shortcut_count = 4;
  gi->ir_labels = g_ir_labels;
  gi->ir_values = g_ir_values;
  gi->ir_count = g_ir_count;
  gi->ir_note = "Above 4x: OpenGL only. Past 16x on Apple GPUs only the displayed frame is kept at full resolution.";
  if (languages && language_count >= 1) {
    gi->languages = languages;
    gi->language_count = language_count;
  }
  gi->disc_verify = ae_disc_verify;
  gi->memcard_inspect = ae_memcard_inspect;
  gi->bios_verify = ae_bios_verify;
  gi->mods = mod_runtime_launcher_provider();
  gi->icon_path = psx_window_icon_path(g_lnch.argv0.c_str());
  g_lnch.game_players = players;
  g_lnch.netplay_available = players == 2 || players == 3;
  gi->netplay_available = g_lnch.netplay_available;
  gi->netplay = g_lnch.netplay_available ? ae_psx_netplay_table() : nullptr;
  /* The name rooms are listed under; the headless room seat uses the same. */
  std::snprintf(g_lnch.netplay_game_name, sizeof g_lnch.netplay_game_name, "%s", title && *title ? title : "morvathen");
  gi->netplay_return = returning_from_match;
  gi->netplay_return_lobby =
      returning_from_match && !g_lnch.lan_endpoint.empty() ? g_lnch.lan_endpoint.c_str() : nullptr;
}

extern "C" int ae_disc_verify(const char *path, PelmoraLauncherCDiscVerify *v) {
  if (!path || !*path || !v) return 0;
  std::memset(v, 0, sizeof *v);
  const std::string serial = expected_serial_for_disc(path, g_lnch.expected_serial);
  const MorvathenV4::NetplayDiscExpect expect = netplay_expect_for_disc(path);
  const MorvathenV4::DiscIdentity id =
      MorvathenV4::identify_disc(path, serial, g_lnch.expected_crc, g_lnch.has_crc != 0, g_lnch.has_crc != 0,
                                 g_lnch.netplay_available ? &expect : nullptr);
  put(v->serial, sizeof v->serial, id.serial.empty() ? serial : id.serial);
  put(v->region, sizeof v->region, id.region);
  v->header_ok = id.iso9660 ? 1 : 0;
  if (g_lnch.netplay_available) {
    v->track_count = id.tracks;
    v->netplay_ok = id.netplay_ok ? 1 : 0;
    put(v->toc_fingerprint, sizeof v->toc_fingerprint, id.toc_fingerprint);
    put(v->detail, sizeof v->detail, id.netplay_message);
    std::lock_guard<std::mutex> g(g_session_disc_lock);
    g_session_disc_fp = id.toc_fingerprint;
    g_session_netplay_disc_ok = id.netplay_ok && !id.toc_fingerprint.empty();
  } else {
    v->netplay_ok = 1;
    std::lock_guard<std::mutex> g(g_session_disc_lock);
    g_session_disc_fp.clear();
    g_session_netplay_disc_ok = 0;
  }
  if (!id.opened || !id.iso9660 || (!serial.empty() && !id.serial_match)) v->verdict = 3;
  else if (id.crc_expected && id.crc_computed && !id.crc_match) v->verdict = 2;
  else if (g_lnch.netplay_available) v->verdict = v->netplay_ok ? 1 : 2;
  else v->verdict = 1;
  if (v->verdict == 3 && !v->detail[0]) put(v->detail, sizeof v->detail, id.error);
  return 1;
}

extern "C" int ae_bios_verify(const char *path, PelmoraLauncherCBiosVerify *v) {
  if (!v) return 0;
  std::memset(v, 0, sizeof *v);
  try {
    return bios_verify_checked(path ? path : "", v);
  } catch (const std::exception &e) {
    std::memset(v, 0, sizeof *v);
    put(v->message, sizeof v->message, *e.what() ? fmt("BIOS check failed: %s", e.what()) : "BIOS check failed.");
  } catch (...) {
    std::memset(v, 0, sizeof *v);
    put(v->message, sizeof v->message, "BIOS check failed.");
  }
  return 1;
}

extern "C" int ae_memcard_inspect(const char *path, PelmoraLauncherCMemcard *out) {
  if (!path || !*path || !out) return 0;
  MemcardSummary s{};
  memcard_summary_path(path, &s);
  out->formatted = s.valid;
  out->blocks_used = s.used;
  std::memcpy(out->block_used, s.used_flags, 15);
  return 1;
}

extern "C" int ae_prepare_disc(const char *input, char *result, int result_size, char *message, int message_size) {
  if (!input || !*input || !result || result_size <= 0) return 0;
  result[0] = 0;
  if (message && message_size > 0) message[0] = 0;
  auto say = [&](const std::string &text) {
    if (message && message_size > 0) safe_copy(message, (size_t)message_size, text.c_str());
    return 0;
  };
  std::error_code ec;
  if (!fs::is_regular_file(input, ec)) return say("Source dump not found.");
  /* Only the install's own script: never one found in a parent folder. */
  const fs::path root = exe_dir();
  const fs::path script = root / "tools" / "prepare_disc.py";
  if (!fs::is_regular_file(script, ec)) return say("tools/prepare_disc.py not found near the executable.");
  const fs::path out_dir = root / "velq";
  fs::create_directories(out_dir, ec);
  const std::vector<std::string> args = {script.string(), input, "--out-dir", out_dir.string()};
  int status = run_interpreter("python3", args);
  if (status == 127) status = run_interpreter("python", args);  // only when python3 cannot start
  if (status != 0) return say(fmt("prepare_disc.py failed (exit %d). Check the dump is 2448 bytes/sector.", status));
  const fs::path stem = out_dir / fs::path(input).stem();
  fs::path image = stem;
  image += ".cue";
  if (!fs::is_regular_file(image, ec)) {
    image = stem;
    image += ".bin";
  }
  if (!fs::is_regular_file(image, ec)) return say("prepare_disc finished but no .cue/.bin was written.");
  safe_copy(result, (size_t)result_size, normalize_disc_path_for_launch(image).string().c_str());
  return 1;
}

extern "C" int ae_bios_prepare(const char *bios, char *message, int message_size, PelmoraLauncherCProgress progress,
                               void *progress_user) {
  if (message && message_size > 0) message[0] = 0;
  if (!bios || !*bios) {
    if (message && message_size > 0) safe_copy(message, (size_t)message_size, "No BIOS selected.");
    return 0;
  }
  fs::path file = resolve_bios_path(bios, exe_dir());
  if (file.empty()) file = bios;
  ProgressForward forward{progress, progress_user};
  psx_bios_module_set_progress(ae_bios_prepare_progress, &forward);
  PsxError err{};
  const PsxBiosBackend *b = psx_bios_module_acquire(file.c_str(), exe_dir().c_str(), 1, &err);
  psx_bios_module_set_progress(nullptr, nullptr);
  if (!b) {
    if (message && message_size > 0) safe_copy(message, (size_t)message_size, err.text);
    return 0;
  }
  if (progress) progress(progress_user, 1.0f, "BIOS ready.");
  return 1;
}

void psx_launcher_settings_from_user(const MorvathenV4::UserSettings &u, const fs::path &dir,
                                     PelmoraLauncherCSettings *s) {
  std::memset(s, 0, sizeof *s);
  s->output_method = 2;
  s->audio_enabled = 1;
  s->volume = host_volume_get();
  s->window_scale = 1;
  s->renderer = u.renderer.value;
  s->supersampling = u.supersampling.value;
  s->internal_resolution = u.internal_resolution.value ? u.internal_resolution.value : 1;
  s->window_width = u.window_width.value;
  s->antialiasing = u.antialiasing.value ? 4 : 0;
  s->texture_filter = u.texture_filtering.value ? 1 : 0;
  s->fmv_filter = u.fmv_filter.present ? u.fmv_filter.value + 1 : 4;
  s->geometry_correction = u.geometry_correction.value;
  s->perspective_texturing = u.perspective_texturing.value;
  s->screen_kind = u.crt_filter.value;
  s->scanlines = u.scanlines.value;
  safe_copy(s->shader_path, sizeof s->shader_path, u.shader.present ? u.shader.value.c_str() : "");
  s->scanline_strength_pct = (int)std::lround(u.scanline_strength.value * 100.0);
  s->skip_fmv = u.auto_skip_fmv.value;
  s->turbo_loads = u.turbo_loads.value;
  s->fullscreen = u.fullscreen.value;
  s->vsync = u.vsync.value == 0 ? 2 : u.vsync.value < 0 ? 3 : 1;
  s->frame_interpolation = u.frame_interpolation.value;
  s->frame_interpolation_fps = u.frame_interpolation_fps.value;
  s->skip_launcher = u.skip_launcher.value;
  safe_copy(s->player_name, sizeof s->player_name, u.player_name.value.c_str());
  s->adaptive_view = u.adaptive_view.value;
  s->rewind_enabled = u.rewind.value;
  s->rewind_depth = u.rewind_depth.value;
  s->rewind_interval = u.rewind_interval.value;
  s->assist_pad_chord[0] = u.rewind_pad.value;
  s->assist_pad_chord[1] = u.save_state_menu_pad.value;
  s->assist_pad_chord[2] = u.fast_forward_pad.value;
  s->assist_pad_chord[3] = u.fast_forward_toggle_pad.value;
  s->spu_hq = u.spu_hq.value;
  s->audio_frequency = u.frequency.value;
  safe_copy(s->bios_path, sizeof s->bios_path, u.bios_path.value.string().c_str());
  s->disc_number = u.selected_disc.value;
  const fs::path cards = u.memcard_dir.present ? path_from_install(u.memcard_dir.value, dir) : dir;
  const fs::path card1 = u.card1_path.present ? path_from_install(u.card1_path.value, dir) : cards / "card1.mcd";
  const fs::path card2 = u.card2_path.present ? path_from_install(u.card2_path.value, dir) : cards / "card2.mcd";
  safe_copy(s->memcard_path[0], 512, card1.string().c_str());
  safe_copy(s->memcard_path[1], 512, card2.string().c_str());
  s->memcard_enabled[0] = u.enable_card1.value ? 1 : -1;
  s->memcard_enabled[1] = u.enable_card2.value ? 1 : -1;
  for (int p = 0; p < MorvathenV4::UserSettings::kPlayers; p++) {
    const std::string &d = u.device[p].value;
    s->player_source[p] = (int)player_source_from_device(d);
    safe_copy(s->pad_guid[p], sizeof s->pad_guid[p], player_wanted_guid(d).c_str());
    s->pad_mode[p] = u.pad_mode[p].value;
    s->deadzone_pct[p] = (int)std::lround(u.deadzone[p].value * 100.0 / 32767.0);
  }
  s->multitap = u.multitap.value;
  s->multitap_analog = u.multitap_analog.value;
  for (size_t i = 0; i < g_lnch.language_codes.size(); i++)
    if (g_lnch.language_codes[i] == u.language.value) s->language = (int)i;
}

void psx_launcher_defaults_for(const PelmoraLauncherCSettings &current, const fs::path &dir,
                               PelmoraLauncherCSettings *out) {
  psx_launcher_settings_from_user(MorvathenV4::UserSettings{}, dir, out);
  std::memcpy(out->bios_path, current.bios_path, sizeof out->bios_path);
  std::memcpy(out->memcard_path, current.memcard_path, sizeof out->memcard_path);
  std::memcpy(out->memcard_enabled, current.memcard_enabled, sizeof out->memcard_enabled);
  std::memcpy(out->rom_patch_path, current.rom_patch_path, sizeof out->rom_patch_path);
  out->rom_patch_enabled = current.rom_patch_enabled;
  std::memcpy(out->player_name, current.player_name, sizeof out->player_name);
  std::memcpy(out->identity_name, current.identity_name, sizeof out->identity_name);
  out->disc_number = current.disc_number;
  out->netplay_mode = current.netplay_mode;
  out->netplay_launch = current.netplay_launch;
}

void psx_launcher_settings_to_user(const PelmoraLauncherCSettings &s, MorvathenV4::UserSettings &u) {
  u.renderer.set(renderer_to_user(s.renderer));
  u.supersampling.set(s.supersampling < 1 ? 1 : s.supersampling);
  if (s.internal_resolution >= 2 || s.internal_resolution == -1) u.internal_resolution.set(s.internal_resolution);
  else u.internal_resolution = MorvathenV4::Setting<int>{0};
  u.window_width.set(s.window_width);
  u.antialiasing.set(s.antialiasing != 0);
  u.texture_filtering.set(s.texture_filter ? 1 : 0);
  if (s.fmv_filter >= 1 && s.fmv_filter <= 4) u.fmv_filter.set(s.fmv_filter - 1);
  u.geometry_correction.set(s.geometry_correction != 0);
  u.perspective_texturing.set(s.perspective_texturing != 0);
  u.crt_filter.set(s.screen_kind);
  u.scanlines.set(s.scanlines != 0);
  if (s.shader_path[0]) u.shader.set(fs::path(s.shader_path));
  else u.shader = MorvathenV4::Setting<fs::path>{};
  if (s.scanline_strength_pct >= 1 && s.scanline_strength_pct <= 100) u.scanline_strength.set(s.scanline_strength_pct / 100.0);
  u.auto_skip_fmv.set(s.skip_fmv != 0);
  u.fullscreen.set(s.fullscreen);
  u.vsync.set(s.vsync == 2 ? 0 : s.vsync == 3 ? -1 : 1);
  u.frame_interpolation.set(s.frame_interpolation != 0);
  u.frame_interpolation_fps.set(s.frame_interpolation_fps);
  u.skip_launcher.set(s.skip_launcher != 0);
  if (s.player_name[0]) u.player_name.set(s.player_name);
  u.adaptive_view.set(s.adaptive_view != 0);
  u.rewind.set(s.rewind_enabled != 0);
  u.rewind_depth.set(s.rewind_depth);
  u.rewind_interval.set(s.rewind_interval);
  u.rewind_pad.set(s.assist_pad_chord[0]);
  u.save_state_menu_pad.set(s.assist_pad_chord[1]);
  u.fast_forward_pad.set(s.assist_pad_chord[2]);
  u.fast_forward_toggle_pad.set(s.assist_pad_chord[3]);
  u.spu_hq.set(s.spu_hq != 0);
  u.frequency.set(s.audio_frequency);
  if (s.bios_path[0]) u.bios_path.set(fs::path(s.bios_path));
  else u.bios_path = MorvathenV4::Setting<fs::path>{};
  if (s.disc_number >= 1) u.selected_disc.set(s.disc_number);
  if (s.memcard_path[0][0]) {
    u.memcard_dir.set(fs::path(s.memcard_path[0]).parent_path());
    u.card1_path.set(fs::path(s.memcard_path[0]));
  }
  if (s.memcard_path[1][0]) u.card2_path.set(fs::path(s.memcard_path[1]));
  u.enable_card1.set(s.memcard_enabled[0] > 0);
  u.enable_card2.set(s.memcard_enabled[1] > 0);
  for (int p = 0; p < MorvathenV4::UserSettings::kPlayers; p++) {
    const std::string &cur = u.device[p].value;
    // A chosen pad is named by its GUID; without one a word for any pad stays.
    const bool any_pad = player_source_from_device(cur) == INPUT_SOURCE_GAMEPAD && player_wanted_guid(cur).empty();
    const char *device = s.player_source[p] == 0   ? "none"
                         : s.player_source[p] == 1 ? "keyboard"
                         : s.pad_guid[p][0]        ? s.pad_guid[p]
                         : any_pad                 ? nullptr
                                                   : "gamepad";
    if (device) u.device[p].set(device);
    if (s.pad_mode[p] == 1 || s.pad_mode[p] == 2) u.pad_mode[p].set(s.pad_mode[p]);
    u.deadzone[p].set((int)std::lround(s.deadzone_pct[p] * 32767.0 / 100.0));
  }
  u.multitap.set(s.multitap != 0);
  u.multitap_analog.set(s.multitap_analog != 0);
  if (s.language >= 0 && (size_t)s.language < g_lnch.language_codes.size())
    u.language.set(g_lnch.language_codes[(size_t)s.language]);
}

bool psx_launcher_write_back(LauncherModel *model, const fs::path &settings_path, std::string *error,
                             const fs::path &install_dir) {
  PelmoraLauncherCSettings record;
  launcher_model_commit(model, &record);
  MorvathenV4::UserSettings user = MorvathenV4::load_user_settings(settings_path);
  bool ok = true;
  if (user.syntax_error || !user.read_error.empty()) {
    if (error) *error = "settings.toml was not read this run, so it is not overwritten";
    ok = false;
  } else {
    psx_launcher_settings_to_user(record, user);
    /* Cards inside the install are kept relative to it: a copied or moved
       install then uses its own. */
    const fs::path install = install_dir.empty() ? settings_path.parent_path() : install_dir;
    for (MorvathenV4::Setting<fs::path> *card : {&user.memcard_dir, &user.card1_path, &user.card2_path})
      if (card->present) card->value = path_within_install(card->value, install);
    ok = MorvathenV4::save_user_settings(settings_path, user);
    if (!ok && error) *error = "settings.toml could not be written";
  }
  lm_persist_setup_sidecars(model);
  return ok;
}
