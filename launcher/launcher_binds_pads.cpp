/* The pads input.ini remembers, as the launcher uses them: listed, matched
   with the plugged-in pads, named, given the player's dead zone, forgotten,
   and made ready for PLAY, through the PlayStation pad store
   (psx_pad_binds.h). A pad met for the first time gets its name in
   [gamepads] and a [mapping.<guid>] section of its own, holding its dead
   zone, whether the user named it and its map. */
#include "launcher/launcher_binds_pads.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "input/host_text.h"
#include "launcher/binds_file.h"
#include "launcher/launcher_binds.h"
#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_text.h"
#include "launcher/pad_binds.h"
#include "launcher/psx_pad_binds.h"

namespace {

// Null, empty and the placeholder "Gamepad" all count as having no name.
bool named(const char *name) {
  return name && *name && std::strcmp(name, "Gamepad") != 0;
}

/* What input.ini holds of a pad: whether it is remembered, its name ("" when
   none), whether the user chose that name, and its dead zone (the default
   one for a pad not remembered). */
struct StoredPad {
  bool known = false;
  std::string name;
  bool custom = false;
  int deadzone = 0;
};

// The GUID is lower-cased so that both spellings reach the same section, and null is looked up as
// empty. The lookup's result sets only `known`; the other fields are copied either way, which is
// how a new pad gets the default dead zone.
StoredPad stored_pad(const char *guid_text) {
  const std::string guid = lower_copy(guid_text ? guid_text : "");
  ZelPadProfile p;
  StoredPad k;
  k.known = zel_psx_pad_binds_profile(binds_psx_pad_path(), guid.c_str(), &p) != 0;
  k.name = p.name;
  k.custom = p.name_custom != 0;
  k.deadzone = p.deadzone;
  return k;
}

/* Stores a pad's name (trimmed, unless empty; at most 63 bytes), whether
   the user chose it, and its dead zone in percent (below 0: kept). False
   when the pad is new and the file holds the most it lists. */
bool store_pad(const char *guid_text, const std::string &full_name, bool custom, int deadzone) {
  const std::string name = binds_trim(full_name).substr(0, 63), guid = lower_copy(guid_text);
  const StoredPad k = stored_pad(guid.c_str());
  // Only a new pad can be refused; one already in the file can still be updated when the list is
  // full.
  if (!k.known && zel_psx_pad_binds_known_count(binds_psx_pad_path()) >= ZEL_PAD_MAX_PADS) return false;
  const int zone = deadzone < 0 ? k.deadzone : std::min(deadzone, 100);
  // Skips the write when nothing would change. For a known pad an empty name counts as unchanged,
  // so an empty name, the same custom flag and dead zone -1 touch nothing.
  if (k.known && (name.empty() || name == k.name) && custom == k.custom && zone == k.deadzone) return true;
  zel_psx_pad_binds_save_profile(binds_psx_pad_path(), guid.c_str(), name.c_str(), custom ? 1 : 0, zone);
  return true;
}

// Here p is 0-based.
int deadzone_of(const LauncherModel *m, int p) {
  return std::clamp(m->settings.deadzone_pct[p], 0, 100);
}

/* The plugged-in pad of `guid`, null when it is not one. */
const LauncherPadInfo *row_of(const LauncherPadInfo *pads, int count, const char *guid) {
  for (int i = 0; i < count; i++)
    if (std::strcmp(pads[i].guid, guid) == 0) return &pads[i];
  return nullptr;
}

}  // namespace

// Uses the last eight characters of a long GUID: "0123456789abcdef" gives "Controller …89abcdef".
// A shorter one is shown whole if with_guid is set, so "abc" gives "Controller abc" or just
// "Controller". The GUID must not be null.
std::string binds_fallback_pad_name(const char *guid, bool with_guid) {
  const size_t n = std::strlen(guid);
  if (n >= 8) return std::string("Controller \u2026") + (guid + n - 8);
  return n && with_guid ? std::string("Controller ") + guid : "Controller";
}

bool binds_psx_remember_pad(const char *guid, const char *name) {
  const StoredPad k = stored_pad(guid);
  if (!k.known) return store_pad(guid, named(name) ? name : "", false, -1);
  // A name the user chose is not replaced by the one the pad reports. The comparison uses the
  // trimmed, 63-byte form because that is what store_pad keeps; otherwise a long name would look
  // changed every time.
  if (named(name) && !(k.custom && !k.name.empty()) && k.name != binds_trim(name).substr(0, 63))
    store_pad(guid, name, k.custom, -1);
  return true;
}

extern "C" {

int launcher_binds_psx_known_count(void) {
  return zel_psx_pad_binds_known_count(binds_psx_pad_path());
}

int launcher_binds_psx_known_at(int index, char *guid, size_t guid_size, char *name, size_t name_size) {
  return zel_psx_pad_binds_known_at(binds_psx_pad_path(), index, guid, guid_size, name, name_size);
}

int launcher_binds_psx_name_is_custom(const char *guid) {
  return guid && *guid && stored_pad(guid).custom ? 1 : 0;
}

void launcher_binds_delete_psx_gamepad(LauncherModel *m, int player) {
  if (!m || !binds_player_ok(player) || launcher_binds_other_profile(m)) return;
  // Copied because launcher_model_set_source may rewrite the model's GUID during the loop below.
  // That loop ignores case, since the file's key is lower-cased while the model's GUID may not be.
  const std::string guid = m->settings.pad_guid[player - 1];
  if (guid.empty()) return;
  zel_psx_pad_binds_delete(binds_psx_pad_path(), lower_copy(guid).c_str());
  for (int p = 0; p < LAUNCHER_MAX_PLAYERS; p++)
    if (m->settings.player_source[p] == 2 && lps_streq_ci(m->settings.pad_guid[p], guid.c_str()))
      launcher_model_set_source(m, p, 1, 0, nullptr, nullptr);
  launcher_binds_refresh(m);
}

// Fills in missing names only, from the file or else from the GUID. It changes the model and
// writes nothing to the file.
void launcher_binds_hydrate_psx_pad_names(LauncherModel *m) {
  if (!m || launcher_binds_other_profile(m)) return;
  for (int p = 0; p < LAUNCHER_MAX_PLAYERS; p++) {
    const char *guid = m->settings.pad_guid[p];
    if (m->settings.player_source[p] != 2 || !*guid || named(m->pad_name[p])) continue;
    const std::string name = stored_pad(guid).name;
    safe_copy(m->pad_name[p], sizeof m->pad_name[p],
              !name.empty() ? name.c_str() : binds_fallback_pad_name(guid, true).c_str());
  }
}

// Brings gamepad players in line with the plugged-in pads: a player without a GUID is given a pad,
// then the instance id and name are updated. It runs for every profile, but the pad file is used
// only on the PlayStation.
void launcher_binds_sync_psx_pad_sources(LauncherModel *m, const LauncherPadInfo *pads, int count) {
  if (!m) return;
  if (!pads) count = 0;
  const bool psx = !launcher_binds_other_profile(m);
  const int players = launcher_model_visible_player_count(m);
  // Looks at players on both sides of p, so a pad that a later player already holds is not handed
  // out again.
  const auto held_by_other = [&](int p, const char *guid) {
    for (int q = 0; q < players; q++)
      if (q != p && m->settings.player_source[q] == 2 && std::strcmp(m->settings.pad_guid[q], guid) == 0) return true;
    return false;
  };
  for (int p = 0; p < players; p++) {
    if (m->settings.player_source[p] != 2) continue;
    if (!m->settings.pad_guid[p][0] && count > 0) {
      // The first pad is the fallback when all are taken. With one pad and two players without a
      // GUID, the first player gets it and the second, finding it held, shares it.
      const LauncherPadInfo *pick = &pads[0];
      for (int i = 0; i < count; i++)
        if (pads[i].guid[0] && !held_by_other(p, pads[i].guid)) {
          pick = &pads[i];
          break;
        }
      launcher_model_set_source(m, p, 2, pick->instance_id, pick->name, pick->guid);
      binds_psx_reload_player(m, p + 1);
    } else if (!m->settings.pad_guid[p][0] && psx) {
      char guid[40];
      // With nothing plugged in, the player gets the first remembered pad nobody else holds, with
      // instance id 0. The loop ends when the store has no entry at index i.
      for (int i = 0; zel_psx_pad_binds_known_at(binds_psx_pad_path(), i, guid, sizeof guid, nullptr, 0); i++)
        if (!held_by_other(p, guid)) {
          const std::string stored = stored_pad(guid).name;
          const std::string name = named(stored.c_str()) ? stored : binds_fallback_pad_name(guid, true);
          launcher_model_set_source(m, p, 2, 0, name.c_str(), guid);
          binds_psx_reload_player(m, p + 1);
          break;
        }
      if (!m->settings.pad_guid[p][0]) continue;
    }
    const char *guid = m->settings.pad_guid[p];
    const LauncherPadInfo *row = row_of(pads, count, guid);
    // Other profiles get a blank record, so the tests on k.known below fail and only the reported
    // name can apply.
    const StoredPad k = psx ? stored_pad(guid) : StoredPad{};
    m->pad_instance_id[p] = row ? row->instance_id : 0;
    // Order of names: a plugged-in pad shows the user's chosen name, else the one it reports; an
    // unplugged pad shows its stored name, else one made from the GUID.
    if (row && k.known && k.custom) {
      if (!k.name.empty()) safe_copy(m->pad_name[p], sizeof m->pad_name[p], k.name.c_str());
    } else if (row && row->name[0]) {
      // Compares only as much as pad_name can hold. A longer reported name was cut when copied,
      // and a full comparison would treat it as new on each call.
      if (std::strncmp(m->pad_name[p], row->name, sizeof m->pad_name[p] - 1) == 0) continue;
      safe_copy(m->pad_name[p], sizeof m->pad_name[p], row->name);
      if (psx) binds_psx_remember_pad(guid, m->pad_name[p]);
    } else if (!row && k.known && !k.name.empty()) {
      safe_copy(m->pad_name[p], sizeof m->pad_name[p], k.name.c_str());
    } else if (!row && psx && !named(m->pad_name[p])) {
      safe_copy(m->pad_name[p], sizeof m->pad_name[p], binds_fallback_pad_name(guid, true).c_str());
    }
  }
}

// Unlike the functions around it, this takes a 0-based player and clamps it into range, hence the
// + 1 for the reload.
void launcher_binds_apply_psx_pad_profile(LauncherModel *m, int player) {
  if (!m || launcher_binds_other_profile(m)) return;
  const int p = std::clamp(player, 0, LAUNCHER_MAX_PLAYERS - 1);
  const char *guid = m->settings.pad_guid[p];
  if (m->settings.player_source[p] != 2 || !*guid) return;
  const StoredPad k = stored_pad(guid);
  if (k.known && named(k.name.c_str())) safe_copy(m->pad_name[p], sizeof m->pad_name[p], k.name.c_str());
  // Set for an unknown pad too, which then gets the store's default dead zone.
  m->settings.deadzone_pct[p] = k.deadzone;
  binds_psx_reload_player(m, p + 1);
}

void launcher_binds_rename_psx_gamepad(LauncherModel *m, int player, const char *name) {
  if (!m || !binds_player_ok(player) || launcher_binds_other_profile(m) || !name || !*name) return;
  const char *guid = m->settings.pad_guid[player - 1];
  if (!*guid) return;
  // The -1 keeps the stored dead zone, and true marks the name as the user's, so
  // binds_psx_remember_pad will not replace it later.
  store_pad(guid, name, true, -1);
  safe_copy(m->pad_name[player - 1], sizeof m->pad_name[player - 1], name);
}

void launcher_binds_save_psx_gamepad(LauncherModel *m, int player) {
  if (!m || !binds_player_ok(player) || launcher_binds_other_profile(m)) return;
  const int p = player - 1;
  const char *guid = m->settings.pad_guid[p];
  if (m->settings.player_source[p] != 2 || !*guid) return;
  const std::string name = named(m->pad_name[p]) ? m->pad_name[p] : binds_fallback_pad_name(guid, true);
  // The custom flag is taken from the file, so saving an automatic name leaves it automatic.
  store_pad(guid, name, launcher_binds_psx_name_is_custom(guid) != 0, deadzone_of(m, p));
  safe_copy(m->pad_name[p], sizeof m->pad_name[p], name.c_str());
  binds_psx_reload_player(m, player);
}

// Goes through every player slot, not just the visible ones, so that each gamepad player with a
// GUID has its pad, name and current dead zone stored before play.
void launcher_binds_prepare_psx_launch(LauncherModel *m, const LauncherPadInfo *pads, int count) {
  if (!m || launcher_binds_other_profile(m)) return;
  if (!pads) count = 0;
  const auto held_before = [&](int p, const char *guid) {
    for (int q = 0; q < p; q++)
      if (m->settings.player_source[q] == 2 && m->settings.pad_guid[q][0] &&
          std::strcmp(m->settings.pad_guid[q], guid) == 0)
        return true;
    return false;
  };
  for (int p = 0; p < LAUNCHER_MAX_PLAYERS; p++) {
    if (m->settings.player_source[p] != 2) continue;
    if (!m->settings.pad_guid[p][0] && count > 0) {
      const LauncherPadInfo *pick = &pads[0];
      for (int i = 0; i < count; i++)
        if (!held_before(p, pads[i].guid)) {
          pick = &pads[i];
          break;
        }
      launcher_model_set_source(m, p, 2, pick->instance_id, pick->name, pick->guid);
    }
    const char *guid = m->settings.pad_guid[p];
    // With no pad plugged in, a player without a GUID is skipped; remembered pads are not handed
    // out here.
    if (!*guid) continue;
    const StoredPad k = stored_pad(guid);
    const bool custom = k.known && k.custom;
    std::string name;
    if (custom) {
      name = k.name.empty() ? binds_fallback_pad_name(guid, true) : k.name;
    } else {
      name = named(m->pad_name[p]) ? m->pad_name[p] : binds_fallback_pad_name(guid, true);
      if (const LauncherPadInfo *row = row_of(pads, count, guid); row && row->name[0]) {
        safe_copy(m->pad_name[p], sizeof m->pad_name[p], row->name);
        // Taken back from pad_name so that the file gets the same, possibly shortened, name the
        // model shows.
        name = m->pad_name[p];
        m->pad_instance_id[p] = row->instance_id;
      }
    }
    // This writes only if something differs from the file, so repeated launches with the same
    // setup leave it alone.
    store_pad(guid, name, custom, deadzone_of(m, p));
  }
}

}  // extern "C"
