// Inside the text translation: the tables, the capture records and the
// counters that the loader, the run-time hooks and the report share.
#ifndef MORV_MODS_TEXT_XLATE_STATE_H
#define MORV_MODS_TEXT_XLATE_STATE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace text_xlate {

struct TableEntry {
  std::string text;
  int term = 1;
};
struct GlyphLabel {
  uint32_t addr = 0;
  uint32_t width = 0;
  std::vector<uint8_t> src;
  std::string text;
  bool patched = false;
};
struct VramPatch {
  int32_t x = 0, y = 0, w = 0, h = 0;
  std::vector<uint16_t> src, repl;
  uint64_t applied = 0;
};
struct MsgInplace {
  uint32_t addr = 0;
  std::vector<uint8_t> src;
  std::string text;
  int term = 1;
  bool patched = false;
};
struct NulSep {
  uint32_t addr = 0;
  bool done = false;
};
// One message seen at dispatch while capture is on.
struct CapRec {
  uint8_t bytes[96] = {};
  uint8_t stored = 0;
  uint16_t len = 0;
  uint32_t addr = 0, pc = 0, ra = 0, frame = 0;
  uint64_t count = 0;
  uint32_t term = 1;
  bool in_table = false;
};
constexpr size_t kMaxCaptured = 60000;

extern std::string g_dir;
extern std::string g_lang;
extern std::atomic<bool> g_capture_on;
extern std::atomic<bool> g_apply_armed;
extern std::mutex g_mtx;
extern std::unordered_map<uint64_t, TableEntry> g_table;
extern std::vector<GlyphLabel> g_glyph_labels;
extern std::vector<VramPatch> g_vram_patches;
extern std::vector<MsgInplace> g_msg_inplace;
extern std::vector<NulSep> g_msg_seps;
extern int32_t g_glyph_pending, g_vram_patch_n, g_msg_inplace_pending, g_msg_sep_pending;
extern std::unordered_map<uint64_t, CapRec> g_inv;
extern std::atomic<uint64_t> g_calls, g_hits;

// Rebuilds every table from the folder; g_mtx held.
void load_tables_locked();
// Publishes the dispatch hook's view of g_table; g_mtx held.
void publish_dispatch_table_locked();
// Patches whose rectangle lies inside the given one (every patch with `all`)
// and whose VRAM pixels match get their replacement; g_mtx held.
int vram_patches_apply_locked(int x, int y, int w, int h, bool all);
// The capture step for a message record read at guest address v.
void capture_record(const uint8_t *bytes, uint32_t len, int term, uint64_t hash, uint32_t v, uint32_t pc,
                    uint32_t ra);

}  // namespace text_xlate

#endif
