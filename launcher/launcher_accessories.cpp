/* What is plugged into the console: the two memory cards with their files,
   the multitap and the analog pads behind it, and the accessories of the
   other console profiles (stylus, Transfer Paks, battery save, MSU-1, the
   solar sensor, integer scaling, HD packs, the audio device). */
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "util/atomic_file.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_text.h"
#include "launcher/launcher_worker.h"

namespace fs = std::filesystem;

namespace {

// Guards the two-element memory card arrays of the settings and the model.
bool valid_slot(int slot) {
  return slot == 0 || slot == 1;
}

// A model without a profile counts as not PSX, so the multitap rules do not apply to it.
bool is_psx(const LauncherModel *m) {
  return m->profile && std::strcmp(m->profile->id, "psx") == 0;
}

int players(const LauncherModel *m) {
  return m->game.max_players;
}

/* The game pins its pads to digital: no mode switching and mode 2. */
bool pads_locked_digital(const LauncherModel *m) {
  return !m->game.pad_modes_offered && m->game.default_pad_mode == 2;
}

// True for a directory or any other entry as well, not just a regular file.
bool exists(const char *path) {
  struct stat st;
  return stat(path, &st) == 0;
}

/* A copy of `from` in place of `to`, through a temporary file. */
bool copy_whole(const std::string &from, const std::string &to) {
  uint8_t *bytes = nullptr;
  size_t size = 0;
  if (!lm_read_whole_file(from.c_str(), &bytes, &size)) return false;
  const std::string text(reinterpret_cast<const char *>(bytes), size);
  std::free(bytes);
  std::string error;
  return MorvathenV4::write_file_atomically(to, text, &error);
}

std::string backup_name(const char *save) {
  char name[600];
  std::snprintf(name, sizeof name, "%s.bak", save);
  return name;
}

// Null, empty and all-blank text give an empty string; only spaces and tabs at the ends go, so "
// New York " keeps its inner space.
void trimmed_copy(char *out, size_t size, const char *text) {
  std::string s = text ? text : "";
  const size_t first = s.find_first_not_of(" \t");
  s = first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(" \t") - first + 1);
  safe_copy(out, size, s.c_str());
}

// Starts from the player count held to 1..8, drops to 2 on a PSX without its multitap, then takes
// the game's own port count as a further limit unless the profile has pak ports. The last clamp
// keeps ports within 0..3, the range lm_inspect_tpak accepts. Six players on a profile with pak
// ports give 4.
int pak_port_count(const LauncherModel *m) {
  int count = std::max(1, std::min(players(m), 8));
  if (players(m) > 2 && is_psx(m) && !m->settings.multitap) count = 2;
  if (!m->profile || !m->profile->pak_ports) count = std::min(count, m->game.pak_port_count);
  return std::clamp(count, 0, 4);
}

// Also the null check for the Transfer Pak setters, which use the model right after it.
bool pak_port_ok(const LauncherModel *m, int port) {
  return m && port >= 0 && port < pak_port_count(m);
}

}  // namespace

extern "C" {

// Clears the slot's results first, so that a missing inspector, an empty path or a failed read
// leaves no state of the previous card. The caller must pass a valid model and slot 0 or 1, as
// nothing is checked here.
void lm_inspect_memcard(LauncherModel *m, int slot) {
  m->memcard_created[slot] = m->memcard_inspected[slot] = m->memcard_formatted[slot] = 0;
  m->memcard_used_mask[slot] = 0;
  if (!m->game.memcard_inspect || !m->settings.memcard_path[slot][0]) return;
  PelmoraLauncherCMemcard card{};
  if (!m->game.memcard_inspect(m->settings.memcard_path[slot], &card)) return;
  uint16_t mask = 0;
  // Block i becomes bit i, so used blocks 0 and 3 give 0x09; bit 15 stays clear.
  for (int i = 0; i < 15; i++)
    if (card.block_used[i]) mask = (uint16_t)(mask | 1u << i);
  m->memcard_used_mask[slot] = mask;
  m->memcard_inspected[slot] = 1;
  m->memcard_formatted[slot] = card.formatted ? 1 : 0;
}

// An inspected card gives its real mask. A card just created, or one the host's inspector has not
// read, counts as empty. Only without an inspector do the fixed masks appear: 0x25 marks blocks 0,
// 2 and 5, and 0x09 blocks 0 and 3.
uint16_t launcher_model_memcard_blocks_used(const LauncherModel *m, int slot) {
  if (!m || !valid_slot(slot)) return 0;
  if (m->memcard_inspected[slot]) return m->memcard_used_mask[slot];
  if (m->memcard_created[slot] || m->game.memcard_inspect) return 0;
  /* A host without card support still shows the card pages populated. */
  return slot == 0 ? 0x25 : 0x09;
}

// Refuses a name already in use, so that formatting cannot overwrite an existing card, and reports
// that through job_error. Otherwise the work is handed to the format job.
void launcher_model_new_memcard(LauncherModel *m, int slot, const char *path) {
  if (!m || !valid_slot(slot) || !path || !*path) return;
  if (exists(path)) {
    safe_copy(m->job_error, sizeof m->job_error, "A file of that name exists already; a new card needs a new name.");
    return;
  }
  launcher_model_start_format_memcard(m, slot, path);
}

// Any non-zero value counts as enabled and turns to 0.
void launcher_model_toggle_memcard(LauncherModel *m, int slot) {
  if (!m || !valid_slot(slot)) return;
  m->settings.memcard_enabled[slot] = m->settings.memcard_enabled[slot] == 0 ? 1 : 0;
}

// Two controller ports serve two players, so the multitap is offered only to PSX games with more.
int launcher_model_multitap_available(const LauncherModel *m) {
  return m && players(m) > 2 && is_psx(m) ? 1 : 0;
}

// The stored setting survives a switch to a game without multitap support, hence the availability
// test before it.
int launcher_model_multitap_enabled(const LauncherModel *m) {
  return launcher_model_multitap_available(m) && m->settings.multitap ? 1 : 0;
}

void launcher_model_toggle_multitap(LauncherModel *m) {
  if (!launcher_model_multitap_available(m)) return;
  m->settings.multitap = m->settings.multitap ? 0 : 1;
  const int limit = m->settings.multitap ? std::min(players(m), 8) : 2;
  // The selected player is zero-based and must stay among the visible ones: with player 4
  // selected, unplugging the multitap moves the selection from 3 to 1.
  if (m->current_player >= limit) m->current_player = limit - 1;
}

// Gives 1 to 8, so a caller has at least one player to show even for a null model or a count of 0.
int launcher_model_visible_player_count(const LauncherModel *m) {
  if (!m) return 1;
  int count = players(m) > 8 ? 8 : std::max(players(m), 1);
  if (count > 2 && is_psx(m) && !m->settings.multitap) count = 2;
  return count;
}

// A game that pins its pads to digital gets no analog choice, even with the multitap available.
int launcher_model_multitap_analog_available(const LauncherModel *m) {
  return launcher_model_multitap_available(m) && !pads_locked_digital(m) ? 1 : 0;
}

int launcher_model_multitap_analog_enabled(const LauncherModel *m) {
  return launcher_model_multitap_analog_available(m) && m->settings.multitap_analog ? 1 : 0;
}

void launcher_model_toggle_multitap_analog(LauncherModel *m) {
  if (launcher_model_multitap_analog_available(m)) m->settings.multitap_analog = m->settings.multitap_analog ? 0 : 1;
}

int launcher_model_netplay_room_max_players(const LauncherModel *m, int kind) {
  (void)kind;  // LAN and online rooms hold the same players in this build
  if (!m) return 2;
  // A room needs two seats, so a single-player game still gives 2.
  return players(m) <= 1 ? 2 : std::min(players(m), 8);
}

int launcher_model_virtual_stylus_available(const LauncherModel *m) {
  return m && m->game.virtual_stylus_offered ? 1 : 0;
}

// The setting has three states: negative is off, while 0 (never chosen) and positive are on.
int launcher_model_virtual_stylus_enabled(const LauncherModel *m) {
  return launcher_model_virtual_stylus_available(m) && m->settings.virtual_stylus >= 0 ? 1 : 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel *m) {
  // Writes 1 or -1 and never 0, so a choice made by the user stays distinct from the default.
  if (launcher_model_virtual_stylus_available(m)) m->settings.virtual_stylus = m->settings.virtual_stylus < 0 ? 1 : -1;
}

int launcher_model_pak_ports(const LauncherModel *m) {
  return m ? pak_port_count(m) : 0;
}

// Reads the port's cartridge into tpak_info. The old data is wiped before anything can fail, and
// an empty save path is passed to the inspector as null.
void lm_inspect_tpak(LauncherModel *m, int port) {
  if (port < 0 || port > 3) return;
  std::memset(m->tpak_info[port], 0, sizeof m->tpak_info[port]);
  m->tpak_info_ok[port] = 0;
  if (!m->game.tpak_inspect || !m->settings.tpak_rom[port][0]) return;
  const char *save = m->settings.tpak_save[port][0] ? m->settings.tpak_save[port] : nullptr;
  m->tpak_info_ok[port] = m->game.tpak_inspect(m->settings.tpak_rom[port], save, m->tpak_info[port], 0) ? 1 : 0;
  // A failed inspector may have filled part of the buffer, so it is wiped again.
  if (!m->tpak_info_ok[port]) std::memset(m->tpak_info[port], 0, sizeof m->tpak_info[port]);
}

// Choosing a ROM also switches the port on, even if the user had turned it off; an empty path
// leaves the switch alone. The inspection comes last because it reads the path just stored.
void launcher_model_set_tpak_rom(LauncherModel *m, int port, const char *path) {
  if (!pak_port_ok(m, port)) return;
  safe_copy(m->settings.tpak_rom[port], 512, path);
  if (path && *path) m->settings.tpak_enabled[port] = 1;
  lm_inspect_tpak(m, port);
}

void launcher_model_set_tpak_save(LauncherModel *m, int port, const char *path) {
  if (!pak_port_ok(m, port)) return;
  safe_copy(m->settings.tpak_save[port], 512, path);
  lm_inspect_tpak(m, port);
}

void launcher_model_clear_tpak(LauncherModel *m, int port) {
  if (!pak_port_ok(m, port)) return;
  m->settings.tpak_rom[port][0] = m->settings.tpak_save[port][0] = 0;
  // 0 rather than -1: the port is back at its default, where it counts as on once a ROM is set.
  m->settings.tpak_enabled[port] = 0;
  lm_inspect_tpak(m, port);
}

// Positive is on and negative is off; 0 follows the ROM path, so a port with a cartridge is on
// without an explicit choice.
int launcher_model_tpak_enabled(const LauncherModel *m, int port) {
  if (!pak_port_ok(m, port)) return 0;
  const int e = m->settings.tpak_enabled[port];
  return e > 0 || (e == 0 && m->settings.tpak_rom[port][0]) ? 1 : 0;
}

void launcher_model_toggle_tpak(LauncherModel *m, int port) {
  if (!pak_port_ok(m, port)) return;
  // Flips the effective state, not the stored number: a port at 0 with a ROM counts as on and goes
  // to -1, one without goes to 1.
  m->settings.tpak_enabled[port] = launcher_model_tpak_enabled(m, port) ? -1 : 1;
}

void launcher_model_set_audio_device(LauncherModel *m, const char *name) {
  if (m) safe_copy(m->settings.audio_device, sizeof m->settings.audio_device, name);
}

const char *launcher_model_audio_device_label(const LauncherModel *m) {
  return m && m->settings.audio_device[0] ? m->settings.audio_device : "(system default)";
}

// Needs both paths. The present save is copied to its ".bak" name before the import replaces it.
void launcher_model_import_sram(LauncherModel *m, const char *path) {
  if (!m || !m->game.sram_path || !*m->game.sram_path || !path || !*path) return;
  if (exists(m->game.sram_path)) copy_whole(m->game.sram_path, backup_name(m->game.sram_path));
  copy_whole(path, m->game.sram_path);
}

void launcher_model_clear_sram(LauncherModel *m) {
  if (!m || !m->game.sram_path || !*m->game.sram_path || !exists(m->game.sram_path)) return;
  /* Never delete a save that could not be kept as the backup first. */
  if (!copy_whole(m->game.sram_path, backup_name(m->game.sram_path))) return;
  std::error_code ec;
  fs::remove(m->game.sram_path, ec);
}

// Acts only where the game offers MSU-1, so a stray call cannot change the setting for other
// games.
void launcher_model_toggle_msu1(LauncherModel *m) {
  if (m && m->game.msu1_offered) m->settings.msu1_enabled = m->settings.msu1_enabled == 0 ? 1 : 0;
}

void launcher_model_set_msu1_dir(LauncherModel *m, const char *dir) {
  if (m) safe_copy(m->settings.msu1_dir, sizeof m->settings.msu1_dir, dir);
}

// The text is stored trimmed, so blanks alone clear the field.
void launcher_model_set_solar_zip(LauncherModel *m, const char *text) {
  if (m && m->game.solar_offered) trimmed_copy(m->settings.solar_zip, sizeof m->settings.solar_zip, text);
}

void launcher_model_set_solar_country(LauncherModel *m, const char *text) {
  if (m && m->game.solar_offered) trimmed_copy(m->settings.solar_country, sizeof m->settings.solar_country, text);
}

void launcher_model_set_solar_source(LauncherModel *m, int value) {
  if (m && m->game.solar_offered) m->settings.solar_source = value ? 1 : 0;
}

void launcher_model_set_solar_manual_step(LauncherModel *m, int step) {
  // Out-of-range steps go to the nearest end: 12 becomes 8, -1 becomes 0.
  if (m && m->game.solar_offered) m->settings.solar_manual_step = std::clamp(step, 0, 8);
}

void launcher_model_set_solar_full_sun(LauncherModel *m, int value) {
  // Held to 300..1200, so 100 is stored as 300.
  if (m && m->game.solar_offered) m->settings.solar_full_sun = std::clamp(value, 300, 1200);
}

void launcher_model_toggle_integer_scale(LauncherModel *m) {
  if (m && m->game.integer_scale_offered) m->settings.integer_scale = m->settings.integer_scale == 0 ? 1 : 0;
}

void launcher_model_toggle_hdpack(LauncherModel *m) {
  if (m && m->game.hdpack_offered) m->settings.hdpack_enabled = m->settings.hdpack_enabled == 0 ? 1 : 0;
}

void launcher_model_set_hdpack_dir(LauncherModel *m, const char *dir) {
  if (m) safe_copy(m->settings.hdpack_dir, sizeof m->settings.hdpack_dir, dir);
}

}  // extern "C"
