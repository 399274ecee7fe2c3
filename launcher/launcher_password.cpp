// Game passwords of the cartridge profiles: the first line of a text file,
// or a 22-byte record in the game's save file (tag, version 1, twelve
// digits 1..8, checksum). New contents replace the file whole.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "util/atomic_file.h"
#include "util/small_file.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_text.h"

namespace {

constexpr size_t kRecord = 22, kDigits = 12;

bool has_save(const LauncherModel *m) {
  return m->game.password_save_path && *m->game.password_save_path;
}

size_t record_offset(const LauncherModel *m) {
  return m->game.password_save_offset > 0 ? (size_t)m->game.password_save_offset : 0;
}

/* The tag's 8 bytes: its letters, then zeros. */
void tag_bytes(const LauncherModel *m, uint8_t out[8]) {
  std::memset(out, 0, 8);
  const char *tag = m->game.password_record_tag ? m->game.password_record_tag : "";
  std::memcpy(out, tag, std::min<size_t>(std::strlen(tag), 7));
}

uint8_t checksum(const uint8_t digits[kDigits], int seed) {
  uint32_t h = (uint32_t)digits[0] ^ (uint32_t)(seed & 0xFF);
  for (size_t i = 1; i < kDigits; i++) h = h * 33u ^ digits[i];
  return (uint8_t)(h & 0xFF);
}

/* The save's bytes; false, with `error` set, for a save that is there but
   cannot be read (it must then be kept). */
bool read_all(const char *path, std::string &data, std::string &error) {
  return MorvathenV4::read_small_file(path ? path : "", data, error) != MorvathenV4::SmallFileRead::refused;
}

void reload_from_save(LauncherModel *m) {
  std::string data, error;
  if (!read_all(m->game.password_save_path, data, error)) return;
  const size_t at = record_offset(m);
  if (data.size() < at + kRecord) return;
  const uint8_t *r = reinterpret_cast<const uint8_t *>(data.data()) + at;
  uint8_t tag[8];
  tag_bytes(m, tag);
  if (std::memcmp(r, tag, 8) != 0 || r[8] != 1) return;
  for (size_t i = 0; i < kDigits; i++)
    if (r[9 + i] < 1 || r[9 + i] > 8) return;
  if (r[21] != checksum(r + 9, m->game.password_checksum_seed)) return;
  const uint8_t *d = r + 9;
  std::snprintf(m->password_text, sizeof m->password_text, "%u%u%u%u-%u%u%u%u-%u%u%u%u", d[0], d[1], d[2], d[3], d[4],
                d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
}

/* Twelve digits 1..8 from `text` (tab, line feeds, blanks and "-" skipped). */
bool parse_digits(const char *text, uint8_t out[kDigits]) {
  size_t n = 0;
  for (const char *p = text; *p; p++) {
    if (std::strchr("\t\n\r -", *p)) continue;
    if (*p < '1' || *p > '8' || n == kDigits) return false;
    out[n++] = (uint8_t)(*p - '0');
  }
  return n == kDigits;
}

/* The write's outcome; a text that is no password writes nothing (false, no error). */
bool commit_to_save(LauncherModel *m, const char *text, std::string *error) {
  uint8_t digits[kDigits];
  if (!text || !*text || !parse_digits(text, digits)) return false;
  const size_t at = record_offset(m);
  const int min = m->game.password_save_min_size < 1 ? 2048 : m->game.password_save_min_size;
  std::string data, problem;
  if (!read_all(m->game.password_save_path, data, problem)) {
    if (error) *error = problem;
    return false;
  }
  const size_t size = std::max((size_t)min, at + kRecord);
  if (data.size() < size) data.resize(size, '\0');
  uint8_t record[kRecord];
  tag_bytes(m, record);
  record[8] = 1;
  std::memcpy(record + 9, digits, kDigits);
  record[21] = checksum(digits, m->game.password_checksum_seed);
  std::memcpy(&data[at], record, kRecord);
  return MorvathenV4::write_file_atomically(m->game.password_save_path, data, error);
}

}  // namespace

extern "C" void launcher_model_password_reload(LauncherModel *m) {
  if (!m) return;
  m->password_text[0] = 0;
  if (has_save(m)) {
    reload_from_save(m);
    return;
  }
  if (m->game.password_text_path && *m->game.password_text_path) {
    char line[1024];
    lm_read_first_line(m->game.password_text_path, line, sizeof line);
    safe_copy(m->password_text, sizeof m->password_text, line);
  }
}

extern "C" int launcher_model_password_commit(LauncherModel *m, const char *text) {
  if (!m) return 0;
  std::string error;
  bool stored = false;
  if (has_save(m)) {
    stored = commit_to_save(m, text, &error);
  } else if (m->game.password_text_path && *m->game.password_text_path) {
    stored =
        MorvathenV4::write_file_atomically(m->game.password_text_path, std::string(text ? text : "") + "\n", &error);
  }
  if (!error.empty()) safe_copy(m->job_error, sizeof m->job_error, ("The password was not saved: " + error).c_str());
  launcher_model_password_reload(m);
  return stored ? 1 : 0;
}
