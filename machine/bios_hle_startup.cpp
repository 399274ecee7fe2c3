/*
 * Combines three sources into one BIOS plan at power-on: the stored choices of the game, the run
 * options that may override them, and the anchors the active BIOS image offers. The choices sit in
 * a static record, so they must be set before the plan is applied, and they stay in force for
 * later resets.
 */
#include "machine/bios_hle_startup.h"

#include <cstdio>

#include "core/psx_bios_backend.h"
#include "core/psx_bios_hle.h"
#include "core/run_options.h"

namespace {
struct Choices {
  int requested = 1;
  int keep_intro = 0;
  int fast_boot = 0;
  u32 entry_pc = 0;
};
Choices s_choices;

/* An option that is set (0 or 1) wins over the start-up's choice. */
int chosen(int option, int fallback) {
  // With a fallback of 1, option 0 gives 0, while -1 (not set) gives 1.
  return option >= 0 ? option : fallback;
}
}  // namespace

extern "C" void psx_startup_set_bios_hle_choices(int requested, int keep_intro, int fast_boot, u32 entry_pc) {
  // Replaces the whole record and reduces the flags to 0 or 1.
  s_choices = Choices{requested ? 1 : 0, keep_intro ? 1 : 0, fast_boot ? 1 : 0, entry_pc};
}

extern "C" void psx_bios_hle_startup_apply(void) {
  const PsxBiosImage *image = psx_bios_active ? psx_bios_active->image : nullptr;
  const char *name = image && image->image_id ? image->image_id : "?";
  const PsxGameTables *tables = psx_game_tables();
  PsxBiosHlePlanInputs in{};
  in.call_tier_requested = chosen(psx_run_options()->bios_hle, s_choices.requested);
  in.keep_intro = chosen(psx_run_options()->bios_hle_keep_intro, s_choices.keep_intro);
  // Unlike the two settings above, fast boot has no run option here that overrides it.
  in.boot_skip_setting = s_choices.fast_boot;
  // Without an active backend or image both anchors count as absent, and the log shows "?" as the
  // image name.
  in.has_deliver_event_anchor = image && image->deliver_event_ret != 0;
  in.has_shell_anchor = image && image->shell_entry_phys != 0;
  in.game_entry_known = s_choices.entry_pc != 0 || (tables && tables->exe_entry != 0);
  const PsxBiosHlePlan plan = psx_bios_hle_plan(&in);
  if (plan.call_tier_unavailable)
    std::printf(
        "morvathen: bios_hle kernel-call tier unavailable on %s (no DeliverEvent anchor); kernel calls stay LLE\n",
        name);
  if (plan.boot_skip_unavailable)
    std::printf("morvathen: BIOS boot-skip unavailable on %s (no shell entry anchor); playing the real intro\n", name);
  psx_bios_hle_configure(plan.call_tier, plan.boot_skip);
  // Reads the state back after psx_bios_hle_configure, so the line shows what is in force rather
  // than what was requested.
  std::printf("morvathen: bios_backend=%s  bios_boot=%s  image=%s\n", psx_bios_hle_backend_name(),
              psx_bios_hle_boot_skip_enabled() ? "HLE (shell skipped)" : "LLE (real intro)", name);
}
