/*
 * Carries guest variables across runs through a table in one static state. Configuring fills the
 * slots and reads the options file straight away; after that a store hook swaps in loaded values,
 * and saving reads guest memory afresh. The C functions share that state, so configuring has to
 * come first, and doing it again replaces the earlier set. The C++ part parses the TOML list and
 * flattens it into parallel arrays for the C entry point.
 */
#include "config/game_options.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config_values.h"
#include "util/atomic_file.h"
#include "util/error.h"
#include "util/toml_read.h"

namespace {

// `loaded` counts only while `valid` is 1, which takes a line in the file with this name and a
// value inside min..max.
struct OptionSlot {
  uint32_t addr;
  uint8_t size;
  char name[32];
  int32_t min;
  int32_t max;
  int32_t loaded;
  uint8_t valid;
};

// `opened` says the file could be opened, `have_file` that at least one value was accepted, so a
// file holding only rejected lines leaves `have_file` at 0.
struct OptionsState {
  std::string path;
  int count;
  OptionSlot slots[GAME_OPTIONS_MAX];
  int have_file;
  int opened;
  int matched;
  int rejected;
  int version_rejected;
};

OptionsState s_opts;

constexpr uint32_t kPhysMask = 0x1FFFFFFFu;

// Names must match exactly up to the '=', so a blank before it makes the line match nothing. A
// name repeated in the file counts in `matched` each time, and the last value in range wins.
void read_options_file() {
  FILE *f = std::fopen(s_opts.path.c_str(), "r");
  if (!f) return;
  s_opts.opened = 1;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '#' || line[0] == '\r' || line[0] == '\n') continue;
    char *eq = std::strchr(line, '=');
    if (!eq) continue;
    *eq = '\0';
    // Base 0 goes by the prefix: "0x10" reads as 16 and "010" as 8; text without digits reads as
    // 0.
    const long long value = std::strtoll(eq + 1, nullptr, 0);
    if (std::strcmp(line, "format_version") == 0) {
      // Options above the version line may already be loaded, so they are invalidated too; with
      // `matched` back at 0, `have_file` ends as 0.
      if (value > 1) {
        s_opts.version_rejected = 1;
        s_opts.matched = 0;
        for (int i = 0; i < s_opts.count; ++i) s_opts.slots[i].valid = 0;
        break;
      }
      continue;
    }
    for (int i = 0; i < s_opts.count; ++i) {
      OptionSlot &slot = s_opts.slots[i];
      if (std::strcmp(line, slot.name) != 0) continue;
      if (value >= slot.min && value <= slot.max) {
        slot.loaded = int32_t(value);
        slot.valid = 1;
        ++s_opts.matched;
      } else {
        ++s_opts.rejected;
      }
      break;
    }
  }
  std::fclose(f);
  s_opts.have_file = s_opts.matched > 0;
}

// Little-endian, as the guest stores it: bytes 0x34, 0x12 give 0x1234.
uint32_t current_value(const OptionSlot &slot, GameOptionsReadByte read_byte) {
  uint32_t v = 0;
  for (int k = 0; k < slot.size; ++k) v |= (read_byte(slot.addr + uint32_t(k)) & 0xFFu) << (8 * k);
  return v;
}

// JSON string body: the caller's text with backslashes as slashes; quotes and
// control characters escaped so the object always parses.
std::string json_text(const char *text) {
  std::string out;
  for (const char *p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\')
      out += '/';
    else if (c == '"')
      out += "\\\"";
    else if (c < 0x20)
      out += fmt::format("\\u{:04x}", c);
    else
      out += char(c);
  }
  return out;
}

}  // namespace

extern "C" void game_options_configure(const char *path, const uint32_t *addrs, const uint8_t *sizes,
                                       const char *const *names, const int32_t *mins, const int32_t *maxs, int count) {
  // Cleared before the early return, so a null path or an empty list disarms the store hook and
  // the save.
  s_opts.count = 0;
  if (!path || count <= 0) return;
  s_opts.path = path;
  s_opts.count = count < GAME_OPTIONS_MAX ? count : GAME_OPTIONS_MAX;
  for (int i = 0; i < s_opts.count; ++i) {
    OptionSlot &slot = s_opts.slots[i];
    slot = OptionSlot{};
    slot.addr = addrs ? addrs[i] : 0;
    slot.size = sizes && sizes[i] == 2 ? 2 : 1;
    // Names are cut to 31 bytes; saving writes the cut name too, so the next run's lookup still
    // matches.
    std::snprintf(slot.name, sizeof slot.name, "%s", names && names[i] ? names[i] : "f");
    slot.min = mins ? mins[i] : INT32_MIN;
    slot.max = maxs ? maxs[i] : INT32_MAX;
  }
  s_opts.have_file = s_opts.opened = s_opts.matched = s_opts.rejected = s_opts.version_rejected = 0;
  read_options_file();
}

extern "C" uint32_t psx_game_option_store(uint32_t address, uint32_t value) {
  if (!s_opts.have_file) return value;
  for (int i = 0; i < s_opts.count; ++i) {
    const OptionSlot &slot = s_opts.slots[i];
    // Segment bits are dropped, so 0x80012340 and 0xA0012340 hit the same slot. The first slot at
    // the address decides; without a loaded value the guest's own goes through.
    if ((slot.addr & kPhysMask) == (address & kPhysMask)) return slot.valid ? uint32_t(slot.loaded) : value;
  }
  return value;
}

extern "C" void game_options_save(GameOptionsReadByte read_byte) {
  if (s_opts.count < 1) return;
  uint32_t values[GAME_OPTIONS_MAX];
  bool any = false;
  for (int i = 0; i < s_opts.count; ++i) {
    values[i] = current_value(s_opts.slots[i], read_byte);
    any = any || values[i] != 0;
  }
  if (!any && !s_opts.have_file) return;  // a game that never set its options leaves no file
  std::string text = "# Persistent game options. Written by the runtime on exit.\nformat_version=1\n";
  // Values are written as unsigned raw bits: a halfword of 0xFFFF becomes 65535, and that number
  // is what the range is tested against on the next read.
  for (int i = 0; i < s_opts.count; ++i) text += fmt::format("{}={}\n", s_opts.slots[i].name, values[i]);
  MorvathenV4::write_file_atomically(s_opts.path, text);
}

extern "C" int game_options_debug_json(char *buffer, size_t capacity, GameOptionsReadByte read_byte) {
  std::string head = fmt::format(
      "{{\"count\":{},\"have_file\":{},\"fopen\":{},\"matched\":{},\"rejected\":{},\"version_rejected\":{},"
      "\"format_version\":1,\"path\":\"{}\",\"fields\":[",
      s_opts.count, s_opts.have_file, s_opts.opened, s_opts.matched, s_opts.rejected, s_opts.version_rejected,
      json_text(s_opts.path.c_str()));
  std::string full = head;
  size_t fitted = head.size();  // length of the prefix made of whole fields
  const char *tail = "]}";
  for (int i = 0; i < s_opts.count; ++i) {
    const OptionSlot &slot = s_opts.slots[i];
    full += fmt::format(
        "{}{{\"name\":\"{}\",\"addr\":\"0x{:08X}\",\"size\":{},\"min\":{},\"max\":{},\"loaded\":{},\"valid\":{},"
        "\"cur\":{}}}",
        i ? "," : "", json_text(slot.name), slot.addr, slot.size, slot.min, slot.max, uint32_t(slot.loaded), slot.valid,
        current_value(slot, read_byte));
    // The 3 is "]}" plus the terminating NUL. `full` only grows, so once a field does not fit, no
    // later one does, and the copied prefix still closes as a complete object.
    if (full.size() + 3 <= capacity) fitted = full.size();
  }
  if (buffer && capacity > 0) {
    if (head.size() + 3 > capacity) {
      buffer[0] = '\0';
    } else {
      std::memcpy(buffer, full.data(), fitted);
      std::memcpy(buffer + fitted, tail, 3);
    }
  }
  return int(full.size() + 2);
}

namespace MorvathenV4 {

std::vector<GameOption> load_game_options(const std::filesystem::path &path) {
  std::vector<GameOption> options;
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec) || ec) return options;
  const toml::value doc = toml_read::parse_file(path);
  for (const toml::value &t : toml_read::array_or_empty(doc, "option")) {
    GameOption o;
    o.name = toml_read::get<std::string>(t, "name");
    o.addr =
        parse_hex32(toml_read::get<std::string>(t, "addr"), fmt::format("game_options [[option]] '{}' addr", o.name));
    const int64_t size = toml_read::get<int64_t>(t, "size");
    if (size != 1 && size != 2) throw Error("game_options [[option]] '{}' size must be 1 or 2: {}", o.name, size);
    o.size = int32_t(size);
    if (t.contains("init_store_pc"))
      o.init_store_pc = parse_hex32(toml_read::get<std::string>(t, "init_store_pc"),
                                    fmt::format("game_options '{}' init_store_pc", o.name));
    // A range exists only through `max`: `min` alone is not read, and `max` alone gives 0..max.
    if (t.contains("max")) {
      o.max = toml_read::get<int64_t>(t, "max");
      o.min = toml_read::get_or<int64_t>(t, "min", 0);
      if (o.max < o.min) throw Error("game_options '{}' max ({}) < min ({})", o.name, o.max, o.min);
      o.has_range = true;
    }
    options.push_back(std::move(o));
  }
  return options;
}

std::filesystem::path game_options_file(const std::filesystem::path &state_dir, const std::string &game_id) {
  return state_dir / ((game_id.empty() ? std::string("game") : game_id) + ".options");
}

void game_options_configure_all(const std::vector<GameOption> &options, const std::filesystem::path &file) {
  std::vector<uint32_t> addrs;
  std::vector<uint8_t> sizes;
  // Borrowed from the strings in `options`; they need to live just through the call below, which
  // copies them into the slots.
  std::vector<const char *> names;
  std::vector<int32_t> mins, maxs;
  for (const GameOption &o : options) {
    addrs.push_back(o.addr);
    sizes.push_back(uint8_t(o.size));
    names.push_back(o.name.c_str());
    mins.push_back(o.has_range ? int32_t(o.min) : INT32_MIN);
    maxs.push_back(o.has_range ? int32_t(o.max) : INT32_MAX);
  }
  game_options_configure(file.string().c_str(), addrs.data(), sizes.data(), names.data(), mins.data(), maxs.data(),
                         int(options.size()));
}

}  // namespace MorvathenV4
