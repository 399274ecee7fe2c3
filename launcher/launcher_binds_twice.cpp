/*
 * Lists the current player's controls whose key label equals the label in one given slot,
 * comparing the shown text, not key codes.
 */
#include <cstring>
#include <string>

#include "launcher/launcher_binds.h"

namespace {

bool bound(const char *label) {
  return label[0] && std::strcmp(label, "(unbound)") != 0;
}

const char *slot_label(const LauncherModel *m, int player, int control, int slot) {
  return slot ? m->key2_label[player][control] : m->key_label[player][control];
}

}  // namespace

extern "C" int launcher_binds_key_also_bound(const LauncherModel *m, int control, int slot, char *out, size_t size) {
  if (size) out[0] = '\0';
  if (!m || !size) return 0;
  const int p = m->current_player;
  const int count = launcher_model_active_button_count(m, p);
  if (control < 0 || control >= count || slot < 0 || slot > 1) return 0;
  const char *label = slot_label(m, p, control, slot);
  if (!bound(label)) return 0;
  int found = 0;
  for (int c = 0; c < count; c++) {
    // Just the asked slot is skipped, so a key held in both slots of one control reports that
    // control itself.
    const bool in_slot0 = !(c == control && slot == 0) && std::strcmp(slot_label(m, p, c, 0), label) == 0;
    const bool in_slot1 = !(c == control && slot == 1) && std::strcmp(slot_label(m, p, c, 1), label) == 0;
    if (!in_slot0 && !in_slot1) continue;
    found = 1;
    const std::string next = (out[0] ? std::string(out) + ", " : std::string()) + m->profile->pad_buttons[c].label;
    // A name that does not fit whole with its NUL ends the list; the result stays 1 even if `out`
    // is still empty.
    if (next.size() + 1 > size) break;
    std::memcpy(out, next.c_str(), next.size() + 1);
  }
  return found;
}
