// Start-up of precise geometry: the GTE and GPU hooks, geometry correction
// and perspective texturing from "game.toml" and the settings over it, CPU
// mode and the tolerance from "game.toml", each with its environment override.
#ifndef MORV_FRONTEND_STARTUP_PGXP_H
#define MORV_FRONTEND_STARTUP_PGXP_H

namespace MorvathenV4 {
struct RuntimeConfig;
struct UserSettings;
}  // namespace MorvathenV4

void apply_precise_geometry(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings &settings);

#endif
