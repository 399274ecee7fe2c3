// The committed plan in the running game: guarded executable writes at the
// game's entry and after save-state loads, plug-in activation, VBlank hooks
// and function-entry hooks.
#include <algorithm>
#include <cstdio>
#include <map>

#include "core/dirty_ram.h"
#include "machine/machine_inspect.h"
#include "core/psx_mod_hooks.h"
#include "core/psx_ram_arenas.h"
#include "mods/mod_host_settings.h"
#include "mods/mod_runtime_hooks.h"
#include "mods/mod_texture_banks.h"
#include "mods/text_xlate.h"
#include "util/psx_log.h"

namespace MorvathenV4 {

namespace {

// A counter rather than a flag: if one hook leads to another, the end of the inner call must not
// make the outer one look finished.
int s_function_entry_depth = 0;

// A write with fields touches just those ranges and leaves the bytes between them as the game has
// them; one without fields copies its whole replacement.
void apply_main_write(const ModResolution::Write &w) {
  const uint32_t address = uint32_t(w.address);
  if (w.fields.empty()) {
    for (size_t i = 0; i < w.replacement.size(); ++i) psx_host_write_byte(address + uint32_t(i), w.replacement[i]);
    // Bytes are written at the full address, but the range is marked by its address without
    // segment bits: 0x80012340 is marked as 0x00012340.
    dirty_ram_mark_executable_range(address & 0x1FFFFFFF, uint32_t(w.replacement.size()));
    return;
  }
  for (const ModResolution::Write::Field &f : w.fields) {
    // Field offsets count from the write's address. For a write at 0x80010000, a field of 2 bytes
    // at offset 4 changes 0x80010004 and 0x80010005.
    const uint32_t start = address + uint32_t(f.offset);
    for (size_t i = 0; i < f.bytes.size(); ++i) psx_host_write_byte(start + uint32_t(i), f.bytes[i]);
    dirty_ram_mark_executable_range(start & 0x1FFFFFFF, uint32_t(f.bytes.size()));
  }
}

// Applies every main_exe write; true when at least one was made.
bool apply_main_writes(const ModResolution &plan) {
  bool any = false;
  for (const ModResolution::Write &w : plan.writes) {
    if (w.target != ModPatchTarget::main_exe) continue;
    apply_main_write(w);
    any = true;
  }
  return any;
}

// Both flags are needed: initialized is true before the first commit, and stays true when netplay
// clearing drops the plan.
bool plan_live(const RuntimeMods &mods) { return mods.initialized && mods.plan.ok; }

// The pointer belongs to the stored path and is good only until a commit, a clear or a new
// initialization changes it.
const char *effective_disc_path() {
  const std::filesystem::path &path = state().effective_disc_path;
  return path.empty() ? nullptr : path.c_str();
}

// A negative count becomes 0 first, because the cast alone would turn -1 into 4294967295 words.
u16 texture_packet_bank(u32 address, const u32 *words, int count) {
  return u16(mod_texture_packet_bank(address, words, count < 0 ? 0 : uint32_t(count)));
}

// The text hooks do not depend on the mod runtime and are set even before it is initialized.
// Members not assigned here stay null through the empty braces.
PsxModHooks runtime_hooks() {
  PsxModHooks hooks{};
  if (text_xlate_active()) {
    hooks.text_on_dispatch = text_xlate_on_dispatch;
    hooks.text_vram_upload = text_xlate_vram_upload;
  }
  if (!state().initialized) return hooks;
  hooks.function_entry = mod_runtime_function_entry;
  hooks.on_dispatch = mod_runtime_on_dispatch;
  hooks.on_vblank = mod_runtime_on_vblank;
  hooks.effective_disc_path = effective_disc_path;
  hooks.patch_disc_sector = mod_runtime_patch_disc_sector;
  hooks.on_savestate_loaded = mod_runtime_on_savestate_loaded;
  hooks.texture_packet_bank = texture_packet_bank;
  hooks.texture_packet_precision = mod_texture_packet_precision;
  return hooks;
}

}  // namespace

// Must be sorted by masked address whenever it is in use, since mod_runtime_function_entry does a
// binary search on it.
std::vector<ActiveFunctionEntryHook> &active_function_entry_hooks() {
  static std::vector<ActiveFunctionEntryHook> hooks;
  return hooks;
}

// The global count is reset together with the table; mod_runtime_function_entry tests it first and
// returns at once when it is 0.
void mods_runtime_clear_function_entry_hooks() {
  active_function_entry_hooks().clear();
  g_psx_mod_function_entry_hooks = 0;
}

void mods_runtime_register_hooks() {
  const PsxModHooks hooks = runtime_hooks();
  psx_mod_set_hooks(&hooks);
  mod_texture_banks_register_gpu();
}

}  // namespace MorvathenV4

using namespace MorvathenV4;

// Acts once per commit, the first time the game reaches its entry while the plan is pending. After
// that the state is applied or rejected, and further dispatches return at the first test.
extern "C" void mod_runtime_on_dispatch(uint32_t pc) {
  RuntimeMods &mods = state();
  if (!mods.initialized || mods.exe_plan_state != ModExePlanState::pending || (pc & 0x1FFFFFFF) != mods.entry_pc)
    return;
  if (mods.plan.writes.empty()) {
    mods.exe_plan_state = ModExePlanState::applied;
    return;
  }
  // All guards are compared before the first byte is written, so a mismatch leaves RAM unmodified
  // rather than half patched.
  for (const ModResolution::Write &w : mods.plan.writes) {
    if (w.target != ModPatchTarget::main_exe) continue;
    for (size_t i = 0; i < w.guard.size(); ++i) {
      const uint32_t at = uint32_t(w.address) + uint32_t(i);
      if (psx_machine_read_byte(at) != w.guard[i]) {
        psx_log(PSX_LOG_ERROR,
                "morvathen: mod plan %s rejected at 0x%08X (expected-byte guard failed; booting unmodified)\n",
                mods.plan.fingerprint.c_str(), at);
        mods.exe_plan_state = ModExePlanState::rejected;
        return;
      }
    }
  }
  apply_main_writes(mods.plan);
  mods.exe_plan_state = ModExePlanState::applied;
  std::printf("morvathen: applied mod plan %s\n", mods.plan.fingerprint.c_str());
}

// A loaded state brings back its own RAM, so the writes are made again even when the plan was
// already applied. Guards are checked only while it is pending, and a rejected plan stays off.
extern "C" void mod_runtime_on_savestate_loaded(void) {
  RuntimeMods &mods = state();
  if (!plan_live(mods) || mods.exe_plan_state == ModExePlanState::rejected) return;
  if (mods.exe_plan_state == ModExePlanState::pending) {
    // RAM that already holds this plan's own bytes passes the guard.
    std::map<uint32_t, uint8_t> owned;
    // Collects the bytes the plan would leave in RAM; where writes overlap, the later one wins, as
    // it does when they are applied. With guard byte 0x10 and replacement 0x24, a RAM byte of
    // either value passes and 0x30 fails.
    for (const ModResolution::Write &w : mods.plan.writes) {
      if (w.target != ModPatchTarget::main_exe) continue;
      const uint32_t address = uint32_t(w.address);
      if (w.fields.empty()) {
        for (size_t i = 0; i < w.replacement.size(); ++i) owned[address + uint32_t(i)] = w.replacement[i];
      } else {
        for (const ModResolution::Write::Field &f : w.fields)
          for (size_t i = 0; i < f.bytes.size(); ++i) owned[address + uint32_t(f.offset) + uint32_t(i)] = f.bytes[i];
      }
    }
    for (const ModResolution::Write &w : mods.plan.writes) {
      if (w.target != ModPatchTarget::main_exe) continue;
      for (size_t i = 0; i < w.guard.size(); ++i) {
        const uint32_t at = uint32_t(w.address) + uint32_t(i);
        const uint32_t byte = psx_machine_read_byte(at);
        const auto mine = owned.find(at);
        if (byte == w.guard[i] || (mine != owned.end() && byte == mine->second)) continue;
        psx_log(PSX_LOG_ERROR,
                "morvathen: mod plan %s rejected after savestate restore at 0x%08X (expected-byte guard failed)\n",
                mods.plan.fingerprint.c_str(), at);
        // Unlike the dispatch path this leaves the plan pending, so another load or a pass through
        // the entry can still apply it.
        return;
      }
    }
  }
  if (mods.plan.writes.empty()) {
    mods.exe_plan_state = ModExePlanState::applied;
    return;
  }
  const bool any = apply_main_writes(mods.plan);
  mods.exe_plan_state = ModExePlanState::applied;
  if (any) std::printf("morvathen: reapplied mod plan %s after savestate restore\n", mods.plan.fingerprint.c_str());
}

// The three resets come before the plan test, so they also take place in a session without mods.
// Activation calls run next, in plan order, and the hook table is rebuilt last.
extern "C" void mod_runtime_activate_plugins(void) {
  psx_ram_reset_size_request();
  mod_texture_banks_reset_plugin_settings();
  mod_host_settings_reset();
  RuntimeMods &mods = state();
  if (!plan_live(mods)) return;
  for (const ModResolution::Plugin &p : mods.plan.plugins) {
    mods.current_plugin = &p;
    mod_invoke_activation_plugin(p.id);
    mods.current_plugin = nullptr;
  }
  std::vector<ActiveFunctionEntryHook> &hooks = active_function_entry_hooks();
  mods_runtime_clear_function_entry_hooks();
  // Each entry keeps a pointer to its plug-in inside plan.plugins, so that vector must not change
  // while the table is in use.
  for (const ModResolution::Plugin &p : mods.plan.plugins)
    for (const ModFunctionEntryHook &h : mod_function_entry_hooks(p.id))
      hooks.push_back({h.address & 0x1FFFFFFF, h.entry, h.filter, &p});
  // Stable, so hooks on the same address run in plan order.
  std::stable_sort(hooks.begin(), hooks.end(),
                   [](const ActiveFunctionEntryHook &a, const ActiveFunctionEntryHook &b) { return a.address < b.address; });
  g_psx_mod_function_entry_hooks = int(hooks.size());
}

extern "C" void mod_runtime_on_vblank(void) {
  RuntimeMods &mods = state();
  if (!plan_live(mods)) return;
  for (const ModResolution::Plugin &p : mods.plan.plugins) {
    mods.current_plugin = &p;
    mod_invoke_vblank_plugin(p.id);
    mods.current_plugin = nullptr;
  }
}

// Runs the hooks registered for this address and returns 1 once a filter takes the call over;
// later hooks on the address are then skipped. 0 means that no filter claimed it.
extern "C" int mod_runtime_function_entry(CPUState *ctx, uint32_t pc) {
  if (!g_psx_mod_function_entry_hooks || !ctx) return 0;
  RuntimeMods &mods = state();
  const std::vector<ActiveFunctionEntryHook> &hooks = active_function_entry_hooks();
  const uint32_t key = pc & 0x1FFFFFFF;
  // Finds the first hook at the address. With hooks at 0x1000, 0x2000, 0x2000 and 0x3000, a pc of
  // 0x80002000 starts at index 1 and the loop ends at index 3.
  auto it = std::lower_bound(hooks.begin(), hooks.end(), key,
                             [](const ActiveFunctionEntryHook &h, uint32_t a) { return h.address < a; });
  // Index, not iterator: a hook may not change the table, but stay safe if it grows.
  for (size_t i = size_t(it - hooks.begin()); i < hooks.size() && hooks[i].address == key; ++i) {
    // A copy, because a reference would dangle if the table were reallocated during the calls.
    const ActiveFunctionEntryHook hook = hooks[i];
    // The previous value is saved and put back instead of null, because the hook may fire while
    // another plug-in's call is in progress.
    const ModResolution::Plugin *caller = mods.current_plugin;
    ++s_function_entry_depth;
    mods.current_plugin = hook.plugin;
    if (hook.entry) hook.entry(ctx, pc);
    const bool took_over = hook.filter && hook.filter(ctx, pc);
    // Register 31 holds the MIPS return address, so the game carries on in the caller as if the
    // function had returned. Any result the caller expects has to be set by the filter.
    if (took_over) ctx->pc = ctx->gpr[31];
    mods.current_plugin = caller;
    --s_function_entry_depth;
    if (took_over) return 1;
  }
  return 0;
}

extern "C" int psx_mod_function_entry_active(void) { return s_function_entry_depth != 0; }
