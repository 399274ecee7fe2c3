/*
 * Tests file names against patterns, reads one folder into a cached listing and joins a typed name
 * to a folder. A listing call returns at once when the cache already holds the same folder and
 * kind; otherwise it rereads the folder, filters it and sorts it. Patterns affect files alone, so
 * folders stay reachable whatever the filter. File-system errors end up in flags or skipped
 * entries, not exceptions from the directory calls.
 */
#include "launcher/screens/browser_listing.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
  for (char &c : s) c = (char)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  return s;
}

bool ends_with(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool builtin_picker_matches(const std::string &path, const std::vector<std::string> &patterns) {
  if (patterns.empty()) return true;
  const std::string name = lower(fs::path(path).filename().string());
  for (const std::string &raw : patterns) {
    const std::string p = lower(raw);
    if (p.empty() || p == "*" || p == "*.*") return true;
    // A leading star turns the rest into a required ending: "*.BIN" is lowered to "*.bin" and its
    // tail ".bin" accepts "Game.BIN".
    if (p[0] == '*' && ends_with(name, p.substr(1))) return true;
    if (name == p) return true;
  }
  return false;
}

std::string builtin_picker_resolve(const std::string &folder, const std::string &name) {
  const fs::path n(name);
  if (n.is_absolute() || folder.empty()) return name;
  return (fs::path(folder) / n).string();
}

void builtin_picker_list(PickerListing *l, const std::string &folder, int kind,
                         const std::vector<std::string> &patterns) {
  if (l->valid && l->folder == folder && l->kind == kind) return;
  l->folder = folder;
  l->kind = kind;
  l->valid = true;
  l->entries.clear();
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  l->opened = !ec;
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry &e = *it;
    std::error_code sec;
    bool dir = false;
    // A plain directory is settled without following links. Anything else is asked again through
    // status(), so a link to a folder counts as a folder, and an entry whose status fails is left
    // out.
    const fs::file_type cached = e.symlink_status(sec).type();
    if (!sec && cached == fs::file_type::directory) {
      dir = true;
    } else {
      const fs::file_status st = e.status(sec);
      if (sec) continue;
      dir = st.type() == fs::file_type::directory;
    }
    if (!dir && (kind == 2 || !builtin_picker_matches(e.path().string(), patterns))) continue;
    l->entries.push_back({e.path().string(), dir});
  }
  std::sort(l->entries.begin(), l->entries.end(), [](const PickerEntry &a, const PickerEntry &b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return lower(fs::path(a.path).filename().string()) < lower(fs::path(b.path).filename().string());
  });
}
