/*
 * Locates, reads and writes the key=value file of the netplay pages' network choices, keeping no
 * state between calls. Reading lays the keys it finds over the caller's record, so defaults go in
 * first. Writing builds the whole text in memory before the file is replaced.
 */
#include "launcher/launcher_network_settings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "util/atomic_file.h"
#include "util/small_file.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_text.h"

namespace {

// A line end inside a value would start a new line in the file and could be read back as another
// key. The unsigned cast keeps UTF-8 bytes from 0x80 up, which are negative where char is signed.
std::string clean(const char *value) {
  std::string out;
  for (const char *p = value; *p; p++)
    if ((unsigned char)*p >= 0x20 && *p != 0x7f) out += *p;
  return out;
}

}  // namespace

extern "C" int launcher_network_settings_path(char *out, size_t size) {
  const char *dir = launcher_exe_dir();
  if (!out || !size || !dir || !*dir) return -1;
  // snprintf returns the length the full path needs, so n >= size means it was cut.
  const int n = std::snprintf(out, size, "%s/saves/netplay/%s", dir, LAUNCHER_NETWORK_SETTINGS_NAME);
  return n > 0 && (size_t)n < size ? 0 : -1;
}

extern "C" int launcher_network_settings_read(const char *path, LauncherNetworkSettings *s) {
  if (!path || !s) return 0;
  MorvathenV4::SmallFileRead status;
  const std::vector<std::string> lines = MorvathenV4::read_ini_lines(path, "Network", &status);
  if (status != MorvathenV4::SmallFileRead::ok) return 0;
  for (const std::string &text : lines) {
    char line[320];
    safe_copy(line, sizeof line, text.c_str());
    char *eq = std::strchr(line, '=');
    // An empty value, such as the "preferred_ip=" written for an empty field, does not clear the
    // caller's field.
    if (!eq || !eq[1]) continue;
    *eq = '\0';
    const char *value = eq + 1;
    if (std::strcmp(line, "lobby_url") == 0)
      safe_copy(s->lobby_url, sizeof s->lobby_url, value);
    else if (std::strcmp(line, "preferred_ip") == 0)
      safe_copy(s->preferred_ip, sizeof s->preferred_ip, value);
    else if (std::strcmp(line, "preferred_port") == 0)
      safe_copy(s->preferred_port, sizeof s->preferred_port, value);
    else if (std::strcmp(line, "ip_echo") == 0)
      safe_copy(s->ip_echo, sizeof s->ip_echo, value);
  }
  return 1;
}

extern "C" int launcher_network_settings_write(const char *path, const LauncherNetworkSettings *s) {
  if (!path || !*path || !s) return -1;
  const std::filesystem::path file(path);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return -1;
  std::string text = "lobby_url=" + clean(s->lobby_url) + "\npreferred_ip=" + clean(s->preferred_ip) +
                     "\npreferred_port=" + clean(s->preferred_port) + "\n";
  if (s->ip_echo[0]) text += "ip_echo=" + clean(s->ip_echo) + "\n";
  return MorvathenV4::write_file_atomically(file, text) ? 0 : -1;
}
