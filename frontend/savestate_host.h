/* The front end's side of save states and rewind: the slot scope of every
   boot, and what the host does when the machine reports slot work or has
   been replaced by a loaded state (on-screen messages, the pads' input
   guard, presentation and pacing resynchronised). */
#ifndef MORV_FRONTEND_SAVESTATE_HOST_H
#define MORV_FRONTEND_SAVESTATE_HOST_H

#include <stdint.h>

#include <filesystem>
#include <optional>

namespace MorvathenV4 {
struct UserSettings;
}

// Rewind's switch, depth and interval (rounded to the nearest offered) and
// player 1's gamepad hotkey codes; empty: the run's own.
struct SaveStateChoices {
  std::optional<bool> rewind;
  std::optional<unsigned> rewind_depth, rewind_interval;
  std::optional<int> rewind_pad, save_state_menu_pad, fast_forward_pad, fast_forward_toggle_pad;
};
// Those "settings.toml" sets (`settings` null: none). Nothing applied.
SaveStateChoices save_state_choices_resolve(const MorvathenV4::UserSettings *settings);
void savestate_host_apply_choices(const SaveStateChoices &choices);
// After every boot: the slot directory under `state_dir` for the active
// BIOS and the game's entry, the rewind history, and the host's hooks.
void savestate_host_configure(const std::filesystem::path &state_dir, uint32_t entry_pc);
// The entry address that names the game's states: the configured one, else
// the embedded program's, else 0.
uint32_t savestate_host_entry_pc(uint32_t configured);
// Stages a slot to load at the machine's first safe point; a match ignores
// it (its saves go through the session).
void savestate_host_stage_load_slot(int slot, bool netplay);

void psx_frontend_on_savestate_notify(int is_load, uint32_t slot, int ok);
void psx_frontend_on_savestate_loaded();
void psx_frontend_on_rb_snap_loaded();

#endif
