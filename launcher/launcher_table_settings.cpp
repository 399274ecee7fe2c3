// The settings the host keeps by their settings-table key: the launcher edits
// them by key and kind, with no record field or operation of their own.
#include <cstdio>
#include <cstring>

#include "launcher/launcher_clamp.h"
#include "launcher/launcher_model.h"

namespace {

const PelmoraLauncherCTableSetting *find(const LauncherModel *m, const char *key) {
  if (!m || !key) return nullptr;
  const PelmoraLauncherCSettings &s = m->settings;
  // Bounded by the array as well as by table_count, so a count above the array's size cannot lead
  // past its end. The first entry with the key wins.
  for (int i = 0; i < s.table_count && i < LAUNCHER_MAX_TABLE_SETTINGS; i++)
    if (s.table[i].key && std::strcmp(s.table[i].key, key) == 0) return &s.table[i];
  return nullptr;
}

PelmoraLauncherCTableSetting *find(LauncherModel *m, const char *key) {
  // The cast to const selects the overload above; without it this function would call itself.
  return const_cast<PelmoraLauncherCTableSetting *>(find(static_cast<const LauncherModel *>(m), key));
}

/* The value within what the kind allows. */
int kept(const PelmoraLauncherCTableSetting &t, int v) {
  // With three choices, 7 becomes 2 and -1 becomes 0; a switch turns any nonzero value into 1.
  switch (t.kind) {
    case LAUNCHER_TABLE_SWITCH: return v != 0;
    case LAUNCHER_TABLE_CHOICE: return t.choice_count < 1 ? 0 : clampi(v, 0, t.choice_count - 1);
    case LAUNCHER_TABLE_NUMBER: return clampi(v, t.lo, t.hi);
  }
  return v;
}

}  // namespace

extern "C" {

int launcher_model_table_offered(const LauncherModel *m, const char *key) {
  return find(m, key) ? 1 : 0;
}

int launcher_model_table_value(const LauncherModel *m, const char *key) {
  const PelmoraLauncherCTableSetting *t = find(m, key);
  return t ? t->value : 0;
}

void launcher_model_toggle_table(LauncherModel *m, const char *key) {
  PelmoraLauncherCTableSetting *t = find(m, key);
  if (t && t->kind == LAUNCHER_TABLE_SWITCH) t->value = !t->value;
}

void launcher_model_cycle_table(LauncherModel *m, const char *key) {
  PelmoraLauncherCTableSetting *t = find(m, key);
  if (!t || t->kind != LAUNCHER_TABLE_CHOICE || t->choice_count < 1) return;
  // Three choices run 0, 1, 2, 0. A stored value outside the list also goes to 0.
  t->value = t->value >= 0 && t->value < t->choice_count - 1 ? t->value + 1 : 0;
}

void launcher_model_set_table(LauncherModel *m, const char *key, int value) {
  PelmoraLauncherCTableSetting *t = find(m, key);
  if (t) t->value = kept(*t, value);
}

const char *launcher_model_table_label(const LauncherModel *m, const char *key) {
  // Number and switch labels share this buffer, so such a text holds only until the next call that
  // formats one.
  static char buf[16];
  const PelmoraLauncherCTableSetting *t = find(m, key);
  if (!t) return "";
  if (t->kind == LAUNCHER_TABLE_CHOICE) {
    // The index is clamped for reading only; the stored value stays as it is.
    const int i = kept(*t, t->value);
    return t->choice_count >= 1 && t->choices[i] ? t->choices[i] : "";
  }
  std::snprintf(buf, sizeof buf, "%d", t->value);
  return buf;
}

}  // extern "C"
