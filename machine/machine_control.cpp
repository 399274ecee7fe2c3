/*
 * Forwards control requests to the scheduler, interrupt, freeze-watch, GPU, CD-ROM and state
 * modules that own the data. Nothing is stored here, so rules on threads and call order are those
 * of the called module. The state section functions take a registry index and look the section up
 * again on every call, so no handle has to be kept between them.
 */
#include "machine/machine_control.h"

#include "core/freeze_heartbeat.h"
#include "core/interrupts.h"
#include "core/psx_irq_check.h"
#include "core/psx_sched_escape.h"
#include "core/psx_scheduler.h"
#include "core/state.h"
#include "gpu/gpu_vram_dirty.h"
#include "media/cdrom.h"

extern "C" void psx_machine_request_return_to_lobby(void) {
  psx_request_return_to_lobby();
}

extern "C" int psx_machine_return_to_lobby_requested(void) {
  return psx_return_to_lobby_requested();
}

extern "C" void psx_machine_name_freeze_dumps(const char *name) {
  freeze_heartbeat_start(name);
}

extern "C" void psx_machine_freeze_dumps_read_present_guard(void (*read)(u32 *slow_count, u32 *vsync_disabled)) {
  freeze_heartbeat_set_present_guard(read);
}

extern "C" void psx_machine_set_paused(int paused) {
  freeze_heartbeat_set_paused(paused);
}

extern "C" int psx_machine_request_safe_point(PsxStateRequestFn fn, void *user) {
  return psx_state_request(fn, user);
}

extern "C" int psx_machine_can_load_states(void) {
  return psx_hle_scheduler_enabled();
}

// The header declares this noreturn, so the scheduler call must not come back. Whatever has to
// follow an applied state goes before this call.
extern "C" void psx_machine_resume_at(u32 pc) {
  psx_scheduler_resume_at(pc);
}

extern "C" void psx_machine_end_load_resume(void) {
  psx_scheduler_top_level_resume_clear();
}

extern "C" void psx_machine_set_cycles_since_vblank(u32 cycles) {
  interrupts_set_cycles_since_vblank(cycles);
}

extern "C" void psx_machine_clear_resume_latches(void) {
  psx_irq_clear_resume_latches();
}

extern "C" void psx_machine_set_vram_row_tracking(int on) {
  gpu_vram_dirty_set_tracking(on);
}

extern "C" void psx_machine_set_snapshot_hooks(const PsxSnapshotHooks *hooks) {
  psx_snapshot_set_hooks(hooks);
}

extern "C" int psx_machine_state_disc_scope(void) {
  // With a roster of three and disc 2 selected this gives 2; with fewer than two discs it is 0
  // whatever is selected.
  return cdrom_disc_roster_count() >= 2 ? cdrom_disc_selected() : 0;
}

extern "C" void psx_machine_boost_cd_after_load(void) {
  cdrom_accelerate_after_savestate();
}

extern "C" void psx_machine_resync_cd_after_restore(void) {
  cdrom_resync_deadlines_after_restore();
}

extern "C" u32 psx_machine_state_section_count(void) {
  return psx_state_section_count();
}

extern "C" const char *psx_machine_state_section_name(u32 index) {
  const PsxStateSection *s = psx_state_section_at(index);
  // This is the section's own string and not a copy, so callers must not free or change it.
  return s ? s->name : nullptr;
}

extern "C" size_t psx_machine_state_section_size(u32 index) {
  const PsxStateSection *s = psx_state_section_at(index);
  return s ? psx_state_section_size(s) : 0;
}

extern "C" size_t psx_machine_state_section_save(u32 index, void *buf, size_t cap) {
  const PsxStateSection *s = psx_state_section_at(index);
  return s ? psx_state_section_save(s, buf, cap) : 0;
}
