// The machine-state capture hook table and its forwarders.
#include "core/psx_snapshot_hooks.h"

#include "core/psx_hook_call.h"

namespace {
PsxSnapshotHooks s_hooks;
}  // namespace

extern "C" {

void psx_snapshot_set_hooks(const PsxSnapshotHooks *hooks) {
  s_hooks = hooks ? *hooks : PsxSnapshotHooks{};
}

void psx_snapshot_boot_state_capture(CPUState *ctx) {
  psx_hook_or_zero(s_hooks.boot_state_capture, ctx);
}
void psx_snapshot_set_disc_scope(int disc) {
  psx_hook_or_zero(s_hooks.set_disc_scope, disc);
}

}  // extern "C"
