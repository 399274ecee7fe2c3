// Steps of building a mod plan: patch encoding into guarded writes, the
// consistency checks over the assembled plan, and its canonical text.
#ifndef MORV_MODS_MOD_PLAN_H
#define MORV_MODS_MOD_PLAN_H

#include <string>
#include <vector>

#include "mods/mod_records.h"

namespace MorvathenV4 {

// Appends the writes of the package's selected patches; encoding failures
// become errors.
void encode_patches(const ModPackage &package, const ModSelection &selection,
                    std::vector<ModResolution::Write> &writes, std::vector<std::string> &errors);

// Drops duplicate and colliding plug-ins, writes and overlays (with
// diagnostics) and reports malformed writes as errors, in that order.
void check_plan_plugins(ModResolution &plan);
void check_plan_writes(ModResolution &plan);
void check_plan_overlays(ModResolution &plan);

std::string canonical_resolution(const std::vector<const ModPackage *> &packages, const ModSelections &selections,
                                 const std::vector<ModResolution::Write> &writes,
                                 const std::vector<ModResolution::Overlay> &overlays,
                                 const std::vector<ModResolution::DerivedDisc> &derived_discs,
                                 const std::vector<ModResolution::Plugin> &plugins,
                                 const std::vector<ModResolution::Resource> &resources,
                                 const std::string &disc_sha256);

}  // namespace MorvathenV4

#endif
