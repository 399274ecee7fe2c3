/*
 * Reads and changes single values of a UserSettings record through the rows of the settings table,
 * with one value type for all kinds. setting_plain_rule sorts the rows, and those with a plain
 * rule go straight to their member. The others take a round trip through TOML text: a get formats
 * the record and parses the result, while a set parses a one-key document into a copy. A value the
 * record leaves out is answered from the row's default text.
 */
#include "config/user_setting_values.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "config/user_settings.h"
#include "util/toml_read.h"

namespace MorvathenV4 {
namespace {

// "video.low_latency_input" as its section and key.
std::pair<std::string, std::string> split_key(std::string_view key) {
  const size_t dot = key.find('.');
  if (dot == std::string_view::npos) return {"", std::string(key)};
  return {std::string(key.substr(0, dot)), std::string(key.substr(dot + 1))};
}

// Fills the one field that fits the TOML type and leaves the others at zero or empty, which the
// comparison of all fields in read_in relies on. An array, table or date comes back with `present`
// false.
UserSettingValue from_toml(const toml::value &v) {
  UserSettingValue out;
  if (v.is_boolean()) {
    out.integer = v.as_boolean() ? 1 : 0;
  } else if (v.is_integer()) {
    out.integer = v.as_integer();
  } else if (v.is_floating()) {
    out.number = v.as_floating();
  } else if (v.is_string()) {
    out.text = v.as_string().str;
  } else {
    return out;
  }
  out.present = true;
  return out;
}

// `present` is set only at the end, so an early return means no usable default even where a number
// was already stored: "60 fps" on an integer row leaves 60 in `integer` with `present` false.
UserSettingValue fallback_of(const SettingEntry &row) {
  UserSettingValue out;
  const std::string text = row.fallback ? row.fallback : "";
  switch (row.type) {
    case SETTING_BOOL:
      if (text != "true" && text != "false") return out;
      out.integer = text == "true" ? 1 : 0;
      break;
    case SETTING_INT: {
      char *end = nullptr;
      out.integer = std::strtoll(text.c_str(), &end, 10);
      // For an empty text strtoll leaves `end` on the terminator, so `*end` alone would take "" as
      // 0.
      if (text.empty() || *end) return out;
      break;
    }
    case SETTING_FLOAT: {
      char *end = nullptr;
      out.number = std::strtod(text.c_str(), &end);
      if (text.empty() || *end) return out;
      break;
    }
    case SETTING_WORD:
      if (text == "none") return out;
      out.text = text.substr(0, text.find(' '));
      break;
    case SETTING_TEXT:
    case SETTING_PATH:
      if (text == "none") return out;
      out.text = text;
      break;
    default: return out;
  }
  out.present = true;
  return out;
}

UserSettingValue integer_value(int64_t n) {
  UserSettingValue out;
  out.present = true;
  out.integer = n;
  return out;
}

UserSettingValue text_value(std::string text) {
  UserSettingValue out;
  out.present = true;
  out.text = std::move(text);
  return out;
}

// A row with a reading rule of its own: what the file's writer puts down.
UserSettingValue written_value(const UserSettings &settings, const SettingEntry &row) {
  const auto [section, key] = split_key(row.key);
  // Parsing back the formatted record picks up what the writer does to a value: write_video, for
  // one, gives every positive vsync code the name of code 1.
  const toml::value doc = toml_read::parse_text_unlined(format_user_settings(settings));
  if (doc.is_table() && doc.contains(section)) {
    const toml::value &t = doc.at(section);
    if (t.is_table() && t.contains(key)) return from_toml(t.at(key));
  }
  return fallback_of(row);
}

// A row with a reading rule of its own: through the file's reader.
bool read_in(UserSettings &settings, const SettingEntry &row, const UserSettingValue &value) {
  const auto [section, key] = split_key(row.key);
  toml::value v;
  switch (row.type) {
    case SETTING_BOOL: v = toml::value(value.integer != 0); break;
    case SETTING_INT: v = toml::value(value.integer); break;
    case SETTING_FLOAT: v = toml::value(value.number); break;
    case SETTING_WORD:
    case SETTING_TEXT:
    case SETTING_PATH: v = toml::value(value.text); break;
    default: return false;
  }
  toml::value doc(toml::table{{section, toml::table{{key, v}}}});
  // The reader works on a copy, so a refusal below leaves the caller's record as it was.
  UserSettings next = settings;
  if (!read_user_settings_text(toml::format(doc), next)) return false;
  // The reader skips what it refuses: the record is then written as before.
  const UserSettingValue now = written_value(next, row);
  const bool same = now.present && now.integer == value.integer && now.number == value.number && now.text == value.text;
  // Only a mismatch together with unchanged text counts as refused. A rewind_depth of 130 is
  // snapped to 150: that is not the value asked for, but over an earlier 50 it changes the text
  // and is accepted.
  if (!same && format_user_settings(next) == format_user_settings(settings)) return false;
  settings = std::move(next);
  return true;
}

}  // namespace

const SettingEntry *user_setting_row(std::string_view key) {
  return setting_find(SETTING_USER_TOML, key);
}

std::vector<std::string> user_setting_words(const SettingEntry &row) {
  std::vector<std::string> words;
  if (row.type != SETTING_WORD || !row.range) return words;
  const std::string_view range = row.range;
  size_t start = 0;
  // For "nearest|bilinear" the words start at 0 and 8; then `start` is 17, past the size of 16,
  // and the loop ends. A trailing '|' gives one more pass, stopped by the empty word.
  while (start <= range.size()) {
    size_t end = range.find('|', start);
    if (end == std::string_view::npos) end = range.size();
    const std::string_view word = range.substr(start, end - start);
    if (word.empty() || word.find(' ') != std::string_view::npos) break;  // "... or 2..8640 lines"
    words.emplace_back(word);
    start = end + 1;
  }
  return words;
}

UserSettingValue user_setting_get(const UserSettings &settings, const SettingEntry &row) {
  long long lo = 0, hi = 0;
  // A null member leaves the switch by `break`, so the row is still answered, by written_value.
  switch (setting_plain_rule(row, lo, hi)) {
    case SETTING_RULE_BOOL:
      if (const Setting<bool> *m = setting_member<Setting<bool>>(row.field, settings))
        return m->present ? integer_value(m->value ? 1 : 0) : fallback_of(row);
      break;
    case SETTING_RULE_INT:
      if (const Setting<int> *m = setting_member<Setting<int>>(row.field, settings))
        return m->present ? integer_value(m->value) : fallback_of(row);
      break;
    case SETTING_RULE_TEXT:
      if (const Setting<std::string> *m = setting_member<Setting<std::string>>(row.field, settings))
        return m->present ? text_value(m->value) : fallback_of(row);
      break;
    case SETTING_RULE_PATH:
      if (const Setting<std::filesystem::path> *m = setting_member<Setting<std::filesystem::path>>(row.field, settings))
        return m->present ? text_value(m->value.string()) : fallback_of(row);
      break;
    case SETTING_RULE_OWN: break;
  }
  return written_value(settings, row);
}

bool user_setting_set(UserSettings &settings, const SettingEntry &row, const UserSettingValue &value) {
  if (!value.present) return false;
  long long lo = 0, hi = 0;
  switch (setting_plain_rule(row, lo, hi)) {
    case SETTING_RULE_BOOL:
      if (Setting<bool> *m = setting_member<Setting<bool>>(row.field, settings)) {
        m->set(value.integer != 0);
        return true;
      }
      break;
    case SETTING_RULE_INT:
      if (Setting<int> *m = setting_member<Setting<int>>(row.field, settings)) {
        // Compared as 64 bits before the narrowing to int; 4294967297 would otherwise be tested as
        // 1.
        if (value.integer < lo || value.integer > hi) return false;
        m->set(int(value.integer));
        return true;
      }
      break;
    case SETTING_RULE_TEXT:
      if (Setting<std::string> *m = setting_member<Setting<std::string>>(row.field, settings)) {
        // The file's reader ignores an empty text, so one stored here would be lost at the next
        // load.
        if (value.text.empty()) return false;
        m->set(value.text);
        return true;
      }
      break;
    case SETTING_RULE_PATH:
      if (Setting<std::filesystem::path> *m = setting_member<Setting<std::filesystem::path>>(row.field, settings)) {
        if (value.text.empty()) return false;
        m->set(std::filesystem::path(value.text));
        return true;
      }
      break;
    case SETTING_RULE_OWN: break;
  }
  return read_in(settings, row, value);
}

}  // namespace MorvathenV4
