// "state.toml": the user's selections, written line by line and read with
// the TOML library.
#include <cstdio>

#include "mods/mod_packages.h"
#include "mods/mod_selection_rules.h"
#include "mods/mod_toml.h"
#include "mods/mod_values.h"
#include "util/atomic_file.h"
#include "util/error.h"
#include "util/toml_read.h"

namespace MorvathenV4 {
namespace fs = std::filesystem;
namespace {

// Option and resource ids may hold '.', which a bare key would split.
std::string key_text(const std::string &key) {
  // Written bare, the key a.b would be read as a table a holding b, and read_values would reject
  // that table as a non-scalar value.
  return key.find('.') == std::string::npos ? key : ModPackageManager::quote_toml(key);
}

void write_map(std::string &out, const char *header, const std::map<std::string, std::string> &values) {
  // An empty map leaves out its header too; the readers treat a missing table as no values.
  if (values.empty()) return;
  out += header;
  out += "\n";
  for (const auto &[k, v] : values) out += key_text(k) + " = " + ModPackageManager::quote_toml(v) + "\n";
}

// Turns each scalar into the text form in which option values are compared: true becomes "true"
// and the integer 5 becomes "5". Other types, such as floats, arrays and tables, throw the
// caller's message.
ModValueMap read_values(const toml::value &table, const char *key, const char *non_scalar) {
  ModValueMap values;
  if (!table.contains(key)) return values;
  for (const auto &[k, v] : toml_read::table_at(table, key)) {
    if (v.is_string()) values[k] = v.as_string().str;
    else if (v.is_boolean()) values[k] = v.as_boolean() ? "true" : "false";
    else if (v.is_integer()) values[k] = std::to_string(v.as_integer());
    else
      throw Error(non_scalar);
  }
  return values;
}

void read_state(const toml::value &doc, ModSelections &selections) {
  const int64_t format = toml_read::get<int64_t>(doc, "format_version");
  if (format != 1 && format != 2) throw Error("unsupported state format_version");
  if (doc.contains("package"))
    for (const toml::value &t : toml_read::array_at(doc, "package")) {
      const std::string id = toml_read::get<std::string>(t, "id");
      if (!valid_id(id)) throw Error("invalid state package id");
      ModSelection sel;
      sel.enabled = toml_read::get_or_lenient<bool>(t, "enabled", false);
      sel.version = toml_read::get_or_lenient<std::string>(t, "version", "");
      sel.values = read_values(t, "values", "state option values must be scalar");
      // The entry is touched only after all its fields were read. A repeated package id replaces
      // the earlier one.
      ModSelection &stored = selections[id];
      stored.enabled = sel.enabled;
      stored.version = sel.version;
      stored.values = std::move(sel.values);
      stored.features.clear();
    }
  // Format 1 knows only package-level choices, so a feature array in such a file is ignored.
  if (format != 2 || !doc.contains("feature")) return;
  for (const toml::value &t : toml_read::array_at(doc, "feature")) {
    const std::string package = toml_read::get<std::string>(t, "package_id");
    const std::string id = toml_read::get<std::string>(t, "id");
    if (!valid_id(package) || !valid_id(id)) throw Error("invalid state feature identity");
    ModFeatureSelection fs;
    fs.enabled = toml_read::get<bool>(t, "enabled");
    // Being listed makes the state an explicit choice, which is why state_text has to write a
    // meaningful enabled value for every feature.
    fs.enabled_set = true;
    fs.values = read_values(t, "values", "state feature option values must be scalar");
    if (t.contains("resources"))
      for (const auto &[k, v] : toml_read::table_at(t, "resources")) {
        if (!valid_id(k)) throw Error("invalid state feature resource id");
        if (!v.is_string()) throw Error("state feature resource paths must be strings");
        fs.resources[k] = v.as_string().str;
      }
    // Creates the package entry if the file had no package table for it; a repeated feature
    // replaces the earlier one.
    selections[package].features[id] = std::move(fs);
  }
}

}  // namespace

std::string ModPackageManager::quote_toml(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

void ModPackageManager::load_state() {
  selections.clear();
  const fs::path state = root / "state.toml";
  std::error_code ec;
  // Without a state file the selections stay empty, which is no error.
  if (!fs::exists(state, ec)) return;
  std::string reason;
  try {
    mod_read_toml_file(state, [&](const toml::value &doc) {
      selections.clear();
      read_state(doc, selections);
    });
    return;
  } catch (const std::exception &e) {
    reason = e.what();
  }
  // A bad file must not turn every mod off for good: it is kept aside for the
  // user and the next save writes a fresh one.
  fs::path aside = state;
  aside += ".bad";
  // Uses the error_code form so that a failed move does not hide the reason the file was rejected;
  // the exception below reports both.
  fs::rename(state, aside, ec);
  throw Error("{}: {}{}", state.string(), reason,
              ec ? "; it could not be moved aside: " + ec.message() : "; moved aside to " + aside.string());
}

std::string ModPackageManager::state_text() const {
  std::string out = "format_version = 2\n";
  for (const auto &[id, sel] : selections) {
    out += "\n[[package]]\nid = " + quote_toml(id) + "\n";
    if (!sel.version.empty()) out += "version = " + quote_toml(sel.version) + "\n";
    const ModPackage *p = find_selected(catalog, id, sel);
    if (p && is_legacy_package(*p)) {
      out += std::string("enabled = ") + (sel.enabled ? "true" : "false") + "\n";
      // In TOML this header belongs to the latest [[package]] entry, so it must be written before
      // the next one starts.
      write_map(out, "[package.values]", sel.values);
    }
  }
  for (const auto &[id, sel] : selections) {
    const ModPackage *p = find_selected(catalog, id, sel);
    for (const auto &[fid, fs] : sel.features) {
      bool enabled = fs.enabled;
      // A feature with only options or resources set has no choice of its own, but reading it back
      // will make one. Its default is written so that a save and load does not change its state.
      if (!fs.enabled_set && p)
        if (const ModFeature *f = find_feature(*p, fid)) enabled = f->default_enabled;
      out += "\n[[feature]]\npackage_id = " + quote_toml(id) + "\nid = " + quote_toml(fid) + "\n";
      out += std::string("enabled = ") + (enabled ? "true" : "false") + "\n";
      write_map(out, "[feature.values]", fs.values);
      write_map(out, "[feature.resources]", fs.resources);
    }
  }
  return out;
}

void ModPackageManager::save_state() const {
  std::error_code ec;
  // An existing directory is not an error here, so this also works on later saves.
  fs::create_directories(root, ec);
  if (ec) throw Error("cannot create mods directory: " + ec.message());
  std::string message;
  // The full text is built before the write begins, and a failed write reaches the caller as an
  // Error.
  if (!write_file_atomically(root / "state.toml", state_text(), &message)) throw Error(message);
}

}  // namespace MorvathenV4
