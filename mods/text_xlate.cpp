// Translation tables: every ".toml" file of the folder, read for one language.
#include "mods/text_xlate.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "config/host_options.h"
#include "mods/mod_runtime_hooks.h"
#include "mods/mod_toml.h"
#include "mods/text_xlate_state.h"
#include "util/psx_log.h"

namespace fs = std::filesystem;

namespace text_xlate {

// State shared with the capture, report and dispatch code. g_mtx guards the strings, the lists,
// the table and the captures, and functions ending in _locked expect it to be held already. The
// atomics are separate so the dispatch hook can test and count without taking the lock. A load
// fills the lists from disk, sets the pending counts, then publishes a lock-free copy of g_table
// for dispatch, so a change to g_table reaches the game only through that publish step.
std::string g_dir;
std::string g_lang = "en";
std::atomic<bool> g_capture_on{false};
std::atomic<bool> g_apply_armed{false};
std::mutex g_mtx;
std::unordered_map<uint64_t, TableEntry> g_table;
std::vector<GlyphLabel> g_glyph_labels;
std::vector<VramPatch> g_vram_patches;
std::vector<MsgInplace> g_msg_inplace;
std::vector<NulSep> g_msg_seps;
// Three of these count entries still waiting to be patched in RAM and fall to zero as patches
// land. g_vram_patch_n is the number loaded and does not fall, because the same font can be
// uploaded again.
int32_t g_glyph_pending = 0, g_vram_patch_n = 0, g_msg_inplace_pending = 0, g_msg_sep_pending = 0;
// Captures outlive a table reload; only their in_table marks are recomputed.
std::unordered_map<uint64_t, CapRec> g_inv;
std::atomic<uint64_t> g_calls{0}, g_hits{0};

}  // namespace text_xlate

using namespace text_xlate;

namespace {

// The -1 result lets hex_to_bytes tell a bad character from the digit 0.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Values of the wrong type count as absent.
std::string str_or(const toml::value &t, const std::string &key, const std::string &fallback = "") {
  if (!t.contains(key) || !t.at(key).is_string()) return fallback;
  return t.at(key).as_string().str;
}
int64_t int_or(const toml::value &t, const std::string &key, int64_t fallback) {
  if (!t.contains(key) || !t.at(key).is_integer()) return fallback;
  return t.at(key).as_integer();
}
// The text for the language, else the English one.
std::string localized(const toml::value &t, const std::string &suffix) {
  // The suffix joins the language code: with "fr" and "_hex" the keys tried are "fr_hex", then
  // "en_hex". A string that is present but empty still counts as found, so it does not fall back
  // to English and the callers drop that element.
  if (t.contains(g_lang + suffix) && t.at(g_lang + suffix).is_string()) return t.at(g_lang + suffix).as_string().str;
  return str_or(t, "en" + suffix);
}

template <class F>
void each_table(const toml::value &doc, const char *key, F &&f) {
  if (!doc.is_table() || !doc.contains(key) || !doc.at(key).is_array()) return;
  for (const toml::value &element : doc.at(key).as_array())
    if (element.is_table()) f(element);
}

// An unknown word gives the NUL kind. For redirected messages that kind means "end as the game's
// own record ended", so it also serves as the neutral default.
int term_kind(const std::string &text) {
  if (text == "ffff" || text == "FFFF") return TEXT_XLATE_TERM_FFFF;
  if (text == "none") return TEXT_XLATE_TERM_NONE;
  return TEXT_XLATE_TERM_NUL;
}

// The tables are still read for these values, but nothing is applied to the game.
bool language_armed() { return !g_lang.empty() && g_lang != "jp" && g_lang != "off"; }

// Message entries load even when unarmed, so captures can be marked as translated or not. The
// three other lists matter only when patching, hence the early return between them.
void read_file_tables(const toml::value &doc, bool armed, size_t &entries) {
  each_table(doc, "entry", [&](const toml::value &e) {
    const std::vector<uint8_t> src = hex_to_bytes(str_or(e, "src_hex"));
    const std::string text = localized(e, "");
    if (src.empty() || text.empty()) return;
    const int term = term_kind(str_or(e, "term", "nul"));
    // A later entry with the same source bytes replaces the earlier one, while the entry count
    // rises for both and can therefore exceed the table size. Between files, the later one in
    // directory order wins, and the standard leaves that order unspecified.
    g_table[text_xlate_message_hash(src.data(), src.size())] = {text, term};
    ++entries;
    // Address 0 means the message has no fixed place in RAM and is handled only through redirected
    // pointers.
    const uint32_t addr = uint32_t(int_or(e, "ram_addr", 0));
    if (addr) g_msg_inplace.push_back({addr, src, text, term, false});
  });
  if (!armed) return;
  each_table(doc, "glyph_label", [&](const toml::value &e) {
    const uint32_t addr = uint32_t(int_or(e, "addr", 0));
    const std::vector<uint8_t> src = hex_to_bytes(str_or(e, "src_hex"));
    const std::string text = localized(e, "");
    if (!addr || src.empty() || text.empty()) return;
    // Width defaults to the source length and may only be larger: with 8 source bytes, 12 leaves
    // room for a longer label and 6 is refused.
    const uint32_t width = uint32_t(int_or(e, "width", int64_t(src.size())));
    if (width == 0 || width < src.size()) return;
    g_glyph_labels.push_back({addr, width, src, text, false});
  });
  each_table(doc, "vram_patch", [&](const toml::value &e) {
    VramPatch p;
    // The defaults are out of range on purpose, so a patch lacking a position or size fails the
    // check below.
    p.x = int32_t(int_or(e, "x", -1));
    p.y = int32_t(int_or(e, "y", -1));
    p.w = int32_t(int_or(e, "w", 0));
    p.h = int32_t(int_or(e, "h", 0));
    p.src = hex_to_halfwords(str_or(e, "src_hex"));
    p.repl = hex_to_halfwords(localized(e, "_hex"));
    // Sums and products are made in 64 bits so large values from a file cannot wrap past the
    // check. The limits are the 1024 by 512 halfwords of VRAM: x 1000 with w 24 ends at 1024 and
    // passes, w 25 does not. A 16 by 2 patch needs exactly 32 halfwords in both pixel lists.
    const int64_t pixels = int64_t(p.w) * p.h;
    if (p.w < 1 || p.h < 1 || p.x < 0 || p.y < 0 || int64_t(p.x) + p.w > 1024 || int64_t(p.y) + p.h > 512 ||
        int64_t(p.src.size()) != pixels || int64_t(p.repl.size()) != pixels)
      return;
    g_vram_patches.push_back(std::move(p));
  });
  each_table(doc, "msg_sep", [&](const toml::value &e) {
    const uint32_t addr = uint32_t(int_or(e, "addr", 0));
    if (addr) g_msg_seps.push_back({addr, false});
  });
}

}  // namespace

// Needs g_mtx held. Everything is cleared first, so a vanished folder leaves no stale
// translations, and both exits publish a table so dispatch drops the old one.
void text_xlate::load_tables_locked() {
  g_table.clear();
  g_glyph_labels.clear();
  g_vram_patches.clear();
  g_msg_inplace.clear();
  g_msg_seps.clear();
  g_glyph_pending = g_vram_patch_n = g_msg_inplace_pending = g_msg_sep_pending = 0;
  for (auto &[hash, rec] : g_inv) rec.in_table = false;
  std::error_code ec;
  if (g_dir.empty() || !fs::exists(g_dir, ec)) {
    g_apply_armed = false;
    publish_dispatch_table_locked();
    return;
  }
  const bool armed = language_armed();
  size_t entries = 0, files = 0;
  // The error-code forms keep a directory failure from throwing; the loop then ends with the files
  // read so far.
  for (fs::directory_iterator it(g_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".toml" || !fs::is_regular_file(it->path(), ec)) continue;
    toml::value doc;
    try {
      doc = MorvathenV4::mod_parse_toml_file(it->path());
    } catch (const std::exception &) {
      // An unparsable file is skipped and the others still load.
      continue;
    }
    read_file_tables(doc, armed, entries);
    ++files;
  }
  g_glyph_pending = int32_t(g_glyph_labels.size());
  g_vram_patch_n = int32_t(g_vram_patches.size());
  g_msg_inplace_pending = int32_t(g_msg_inplace.size());
  g_msg_sep_pending = int32_t(g_msg_seps.size());
  g_apply_armed = armed && (!g_table.empty() || !g_glyph_labels.empty() || !g_vram_patches.empty() ||
                            !g_msg_inplace.empty() || !g_msg_seps.empty());
  for (auto &[hash, rec] : g_inv) rec.in_table = g_table.count(hash) != 0;
  publish_dispatch_table_locked();
  psx_log(PSX_LOG_INFO,
          "[xlate] loaded %zu entries + %zu glyph-labels + %zu vram-patches + %zu msg-inplace from %zu file(s) in %s "
          "(lang=%s apply=%s)\n",
          entries, g_glyph_labels.size(), g_vram_patches.size(), g_msg_inplace.size(), files, g_dir.c_str(),
          g_lang.c_str(), g_apply_armed ? "on" : "off");
}

std::vector<uint8_t> hex_to_bytes(const std::string &text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
    // One bad digit, a space included, discards the whole string.
    if (hi < 0 || lo < 0) return {};
    out.push_back(uint8_t(hi << 4 | lo));
  }
  return out;
}

std::vector<uint16_t> hex_to_halfwords(const std::string &text) {
  const std::vector<uint8_t> bytes = hex_to_bytes(text);
  if (bytes.size() % 2) return {};
  std::vector<uint16_t> out;
  // The low byte comes first: "3412" gives 0x1234.
  for (size_t i = 0; i < bytes.size(); i += 2) out.push_back(uint16_t(bytes[i] | bytes[i + 1] << 8));
  return out;
}

// Either output may be null. The text is copied under the lock, so it stays valid after a reload.
bool text_xlate_find(uint64_t hash, std::string *text, int *term) {
  std::lock_guard<std::mutex> lock(g_mtx);
  const auto it = g_table.find(hash);
  if (it == g_table.end()) return false;
  if (text) *text = it->second.text;
  if (term) *term = it->second.term;
  return true;
}

TextXlateCounts text_xlate_counts() {
  std::lock_guard<std::mutex> lock(g_mtx);
  return {g_table.size(), g_glyph_labels.size(), g_vram_patches.size(), g_msg_inplace.size(), g_msg_seps.size(),
          g_apply_armed};
}

std::string text_xlate_language() {
  std::lock_guard<std::mutex> lock(g_mtx);
  return g_lang;
}

extern "C" uint64_t text_xlate_message_hash(const uint8_t *bytes, size_t length) {
  uint64_t hash = 0x14650fb0739d0383ull;
  // The product wraps modulo 2^64 by design. Loader and dispatch hook must hash the same bytes
  // through this function, or no message is found.
  for (size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

extern "C" void text_xlate_init(const char *dir, const char *lang) {
  std::lock_guard<std::mutex> lock(g_mtx);
  const PsxHostOptions *o = psx_host_options();
  if (o->lang[0])
    g_lang = o->lang;
  else if (lang && *lang)
    g_lang = lang;
  if (dir && *dir) g_dir = (fs::path(dir) / "translations").string();
  if (o->xlate_capture >= 0) g_capture_on = o->xlate_capture != 0;
  load_tables_locked();
  // The mutex is not recursive and is still held here, so hook registration must not take it. It
  // follows the load because the load settles g_apply_armed, which text_xlate_active reports.
  MorvathenV4::mods_runtime_register_hooks();
}

extern "C" void text_xlate_set_language(const char *lang) {
  const char *env = psx_host_options()->lang;
  const std::string wanted = *env ? env : (lang ? lang : "");
  std::lock_guard<std::mutex> lock(g_mtx);
  // An unchanged language returns early, since a reload would rebuild the lists with their patched
  // marks cleared.
  if (wanted == g_lang) return;
  g_lang = wanted;
  load_tables_locked();
  MorvathenV4::mods_runtime_register_hooks();
}
