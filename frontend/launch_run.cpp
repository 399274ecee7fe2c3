// The run of a launch plan: machine set-up, host media and the guest loop.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/host_options.h"
#include "core/psx_bios_backend.h"
#include "devices/memcard.h"
#include "frontend/audio_output.h"
#include "frontend/gl_presentation.h"
#include "frontend/host_media.h"
#include "frontend/host_warning.h"
#include "frontend/lan/lan_start.h"
#include "frontend/launch_game_options.h"
#include "frontend/launch_plan.h"
#include "frontend/memcard_loss_notice.h"
#include "frontend/mod_launch.h"
#include "frontend/netplay_admit.h"
#include "frontend/netplay_entry.h"
#include "frontend/player_input.h"
#include "frontend/present_cadence.h"
#include "frontend/run_exit.h"
#include "frontend/run_time_limit.h"
#include "frontend/savestate_host.h"
#include "frontend/startup_scale.h"
#include "frontend/text_image_guard.h"
#include "frontend/vblank_host.h"
#include "gpu/gpu.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "machine/machine.h"
#include "machine/machine_control.h"
#include "machine/machine_inspect.h"
#include "netplay/psx_selfcheck.h"
#include "snapshots/psx_rewind.h"

namespace {

void warn_user(void *, const char *title, const char *text) {
  launcher_warning(title, text);
}

/* Card saves that did not reach their files are kept for the next launcher,
   beside the settings.toml in use. */
void keep_card_losses() {
  if (!g_lnch.settings_path.empty()) memcard_loss_record_save(g_lnch.settings_path.parent_path());
}

/* Nothing of a match stays open after it: its rewind history and cards are
   put away, its window, renderer, audio and gamepads closed. */
void close_match_media() {
  psx_rewind_shutdown();
  memcard_flush_all();
  keep_card_losses();
  host_media_release();
}

/* A match back in its lobby shows the launcher again; false when it was
   closed or the lobby's next match cannot start here. The launcher's choices
   go into `boot` and `last_match` (the record it gave last). */
bool launcher_after_match(const LaunchPlan &plan, LaunchBoot &boot, PelmoraLauncherCNetplayLaunch &last_match) {
  close_match_media();
  if (!plan.launcher_on) return true;
  ae_np_lobby_after_match();
  LauncherStartState state = launch_plan_launcher_state(plan);
  state.netplay_return = true;
  state.disc = boot.image;
  state.last_match = last_match;
  const LauncherOutcome again = launcher_handoff(true, state);
  last_match = again.netplay;
  if (again.quit) {
    std::printf("morvathen: launcher closed; exiting.\n");
    return false;
  }
  if (!again.disc.empty() && again.disc != boot.image) {
    boot.image = again.disc;
    boot.identity = {};
  }
  return launch_boot_take_match(plan, again.netplay, boot);
}

}  // namespace

int run_plan(LaunchPlan &&plan) {
  if (plan.exit_status >= 0) return plan.exit_status;
  const StartupValues &values = plan.values;
  const VideoChoices &video = plan.video;
  LaunchBoot boot = launch_boot_of(plan);
  PelmoraLauncherCNetplayLaunch last_match = plan.last_match;
  const PsxNetplayConfig &netplay = boot.netplay;
  /* At exit, last registered first: the game options read guest memory, then
     the cards are written out. */
  std::atexit(memcard_flush_all);
  std::atexit(game_options_save_now);
  psx_machine_name_freeze_dumps("psx-runtime");
  psx_machine_freeze_dumps_read_present_guard(present_slow_guard_read);
  const std::string state_dir = values.state_dir.string(), card1 = values.card1_path.string(),
                    card2 = values.card2_path.string();
  PsxMachineConfig machine{};
  machine.memcard_dir = state_dir.c_str();
  machine.memcard_paths[0] = card1.c_str();
  machine.memcard_paths[1] = card2.c_str();
  machine.memcard_ejected[0] = !values.card1_enabled;
  machine.memcard_ejected[1] = !values.card2_enabled;
  const std::vector<std::string> roster(values.disc_roster.begin(), values.disc_roster.end());
  std::vector<const char *> roster_paths;
  for (const std::string &p : roster) roster_paths.push_back(p.c_str());
  machine.disc_roster = roster_paths.data();
  machine.disc_roster_count = (int)roster_paths.size();
  machine.disc_roster_index = values.disc_index;
  if (const PsxEmbeddedExe *exe = psx_embedded_exe()) {
    machine.exe = exe->data;
    machine.exe_size = exe->size;
  }
  PsxHost host{};
  host.message = warn_user;
  host.frame = sdl_vblank_present;
  host.audio_ready = audio_output_ready;
  launch_arm_time_limit(host);
  /* Boot, host media, run; a match that returns to its lobby boots again. */
  bool rematch = false;
  std::string mounted, bios;
  do {
    if (rematch && !launch_boot_commit_mods(values, true, boot)) return 1;
    host.renderer = boot.renderer;
    mounted = boot.mounted.string();
    machine.disc_path = mounted.c_str();
    bios = boot.bios.string();
    machine.bios_path = bios.c_str();
    /* The image the plan opened is mounted as it is; a mod's derived disc and
       a rematch's are opened by the drive. */
    if (boot.mounted != boot.image) boot.reader = nullptr;
    GameTextImage text;
    if (plan.game) text = read_game_text_image(plan.game->exe_path.string(), mounted, boot.reader);
    machine.disc_reader = boot.reader ? plan.disc.reader.release() : nullptr;
    plan.disc.reader.reset();
    boot.reader = nullptr;
    vblank_host_reset();
    gpu_vblank_clear_deferred_present();
    psx_netplay_cold_reset();
    psx_machine_init(&machine, &host, nullptr);
    if (plan.game) arm_text_image_guard(plan.game->load_address, text);
    if (!netplay.enabled) players_connect_pads();
    startup_apply_scale(video.supersampling, netplay.enabled != 0);
    mod_launch_machine_ready();
    if (!host_media_open(video, plan.audio, values.window_title, plan.exe_dir, plan.argv0)) return 1;
    gl_presentation_load_bezel(mod_launch_bezel_artwork(), plan.exe_dir.c_str());
    rematch = true;
    /* A headless seat of a match takes part in its synchronised saves, and
       the debug server can ask for saves and loads. */
    const u32 entry_pc = savestate_host_entry_pc(values.entry_pc);
    const int load_slot = psx_host_options()->load_slot;
    if (!g_headless || netplay.enabled || plan.debug_server || load_slot >= 0)
      savestate_host_configure(values.state_dir, entry_pc);
    if (entry_pc && load_slot >= 0) savestate_host_stage_load_slot(load_slot, netplay.enabled != 0);
    psx_selfcheck_init(psx_machine_cpu(), psx_machine_bios_checksum(), entry_pc);
    if (!netplay_entry_start(netplay, boot.image, boot.identity)) return 1;
  } while (run_guest(netplay_launched_from_lobby() != 0) && launcher_after_match(plan, boot, last_match));
  const int status = finish_run(plan.report_dir);
  keep_card_losses();
  return status;
}
