// The plug-in operations over the committed plan, guest memory and video.
#include "mods/mod_plugin_api.h"

#include <cstring>
#include <string>

#include "core/dirty_ram.h"
#include "machine/machine_inspect.h"
#include "core/psx_generated.h"
#include "core/psx_ram_arenas.h"
#include "gpu/gpu.h"
#include "gpu/gpu_ws.h"
#include "mods/mod_runtime.h"

using namespace MorvathenV4;

namespace {

// Empties a usable buffer; false when there is none.
bool clear_buffer(char *buf, uint32_t size) {
  if (!buf || size == 0) return false;
  buf[0] = '\0';
  return true;
}

// The extra byte is the terminator: a five-character text needs size 6, and with size 5 the result
// is 0 and the buffer stays as clear_buffer left it. An empty text gives 0 as well, so callers
// cannot tell an empty value from a missing one.
int copy_out(const std::string &text, char *buf, uint32_t size) {
  if (text.empty() || text.size() + 1 > size) return 0;
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return 1;
}

bool plan_committed() { return state().initialized && state().plan.ok; }

}  // namespace

extern "C" {

int psx_mod_game_started(void) { return fntrace_is_game_started() ? 1 : 0; }

int psx_mod_option_value(const char *package, const char *feature, const char *option, char *buf, uint32_t size) {
  // The buffer is cleared before the other tests, so each later failure leaves an empty string
  // rather than the caller's old contents.
  if (!clear_buffer(buf, size) || !package || !feature || !option || !plan_committed()) return 0;
  const RuntimeMods &mods = state();
  return copy_out(mods.manager.feature_option_value(mods.plan, package, feature, option), buf, size);
}

int psx_mod_current_resource_path(const char *resource, char *buf, uint32_t size) {
  if (!clear_buffer(buf, size) || !resource || !*resource || !plan_committed()) return 0;
  const RuntimeMods &mods = state();
  // Null while no plug-in is current; there is then no package and feature to search under, and
  // the call fails.
  const ModResolution::Plugin *plugin = mods.current_plugin;
  if (!plugin) return 0;
  // Matching package and feature as well as the id limits a plug-in to its own feature's resources
  // and lets other features reuse the id.
  for (const ModResolution::Resource &r : mods.plan.resources)
    if (r.package == plugin->package && r.feature == plugin->feature && r.id == resource)
      return copy_out(r.path.string(), buf, size);
  return 0;
}

uint32_t psx_mod_read_byte(uint32_t address) { return psx_machine_read_byte(address); }
uint32_t psx_mod_read_half(uint32_t address) { return psx_machine_read_half(address); }
uint32_t psx_mod_read_word(uint32_t address) { return psx_machine_read_word(address); }
// Only the low byte counts: 0x1FF stores 0xFF. The half store below likewise keeps the low 16
// bits.
void psx_mod_write_byte(uint32_t address, uint32_t value) { psx_host_write_byte(address, value & 0xFFu); }
void psx_mod_write_half(uint32_t address, uint32_t value) { psx_host_write_half(address, value & 0xFFFFu); }
void psx_mod_write_word(uint32_t address, uint32_t value) { psx_host_write_word(address, value); }

void psx_mod_write_code_word(uint32_t address, uint32_t value) {
  psx_host_write_word(address, value);
  // The store comes first, so the range is marked with the new word already in place. The mask
  // strips the segment bits: 0x80010000 is marked as physical 0x00010000, for the 4 bytes of one
  // instruction.
  dirty_ram_mark_executable_range(address & 0x1FFFFFFFu, 4);
}

uint32_t psx_mod_alloc_guest_memory(uint32_t size, uint32_t alignment) {
  return psx_mod_memory_alloc(size, alignment);
}
uint32_t psx_mod_alloc_gpu_dma_memory(uint32_t size, uint32_t alignment) {
  return psx_mod_gpu_dma_memory_alloc(size, alignment);
}

int psx_mod_widescreen_x_margin(void) { return psx_ws_x_margin(); }
void psx_mod_tag_hud_primitive(uint32_t address, int side) { gpu_ws_tag_hud_primitive(address, side); }
void psx_mod_tag_world_primitive(uint32_t address, int flag) { gpu_ws_tag_world_primitive(address, flag); }
void psx_mod_set_adaptive_backdrop_preload(int on) { gpu_ws_set_adaptive_backdrop_preload(on); }

uint32_t psx_mod_display_width(void) {
  // Zeroed first, so the width reads as 0 if the query leaves it unset.
  GpuDisplayInfo info{};
  gpu_get_display_info(&info);
  return info.width;
}

uint32_t psx_mod_display_height(void) {
  GpuDisplayInfo info{};
  gpu_get_display_info(&info);
  return info.height;
}

}  // extern "C"
