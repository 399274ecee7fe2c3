// The mod option widgets: a row per option by kind (switch, choice list,
// text, integer), committed through the provider when an edit is finished.
// Stored values are checked before they are shown: an integer outside its
// range shows clamped, one that does not parse shows the minimum.
#include <imgui.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "launcher/launcher_i18n.h"
#include "launcher/launcher_text.h"
#include "launcher/screens/mod_pages.h"

namespace {

constexpr float kWidgetX = 260.0f, kWidgetW = 230.0f, kTooltipWrap = 420.0f;

// What one integer row keeps between frames. The widget edits `value`, and `source` is the stored
// text that `value` was last made from, so a stored text that differs from it means `value` is out
// of date.
struct ModIntegerEditState {
  int64_t value = 0;
  std::string source;
};

// SetNextItemWidth holds for the next widget only, so the caller must submit its widget straight
// after this call.
void label_then_widget(const char *label) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label);
  ImGui::SameLine(kWidgetX);
  ImGui::SetNextItemWidth(kWidgetW);
}

// IsItemHovered asks about the item submitted last, so this has to be called right after the
// widget it describes.
void description_tooltip(const PelmoraLauncherCModOption &o) {
  if (!o.description[0] || !ImGui::IsItemHovered()) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(kTooltipWrap);
  ImGui::TextUnformatted(o.description);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

/* The i-th choice of the option being drawn; false when there is none. */
using ChoiceAt = std::function<bool(int index, PelmoraLauncherCModChoice *out)>;

/* The shown text of a choice option: the label of the current choice (its
   value when the label is empty), else the stored value itself. */
std::string choice_preview(const ChoiceAt &choice_at, const PelmoraLauncherCModOption &o) {
  for (int i = 0; i < o.choice_count; i++) {
    PelmoraLauncherCModChoice c;
    // Zeroed for each call, so a field the callback leaves alone reads as an empty string. With
    // duplicate values the first match gives the preview.
    std::memset(&c, 0, sizeof c);
    if (choice_at(i, &c) && std::strcmp(c.value, o.value) == 0) return c.label[0] ? c.label : c.value;
  }
  return o.value;
}

// Returns true on the frame a choice is clicked, with its value (not its label) in `buf`. Clicking
// the choice that is already current counts as a change too and is committed again.
bool draw_choice(const ChoiceAt &choice_at, const PelmoraLauncherCModOption &o, char *buf, size_t size) {
  label_then_widget(o.label);
  const std::string preview = choice_preview(choice_at, o);
  bool changed = false;
  if (ImGui::BeginCombo("##choice", preview.c_str())) {
    for (int i = 0; i < o.choice_count; i++) {
      PelmoraLauncherCModChoice c;
      std::memset(&c, 0, sizeof c);
      if (!choice_at(i, &c)) continue;
      const bool current = std::strcmp(c.value, o.value) == 0;
      // The index keeps two choices with the same label apart, since ImGui makes a Selectable's id
      // from its text.
      ImGui::PushID(i);
      if (ImGui::Selectable(c.label[0] ? c.label : c.value, current)) {
        safe_copy(buf, size, c.value);
        changed = true;
      }
      if (current) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  description_tooltip(o);
  return changed;
}

/* One option row by kind; a finished change goes to `commit`, whose
   failure is reported. */
void option_row(LauncherModel *m, const PelmoraLauncherCModOption &o, const ChoiceAt &choice_at,
                const std::function<int(const char *value)> &commit) {
  // The widgets below use fixed ids such as "##text" and "##integer". This pushed id tells the
  // rows apart, and the text and integer widgets also find their edit state by the combined id.
  ImGui::PushID(o.id);
  char buf[128];
  safe_copy(buf, sizeof buf, o.value);
  ImGui::BeginDisabled(o.disabled != 0);
  bool changed = false;
  if (o.type == 0) {
    // Only the exact text "true" shows as on; "True" or "1" shows as off.
    bool on = std::strcmp(o.value, "true") == 0;
    if (ImGui::Checkbox(launcher_i18n_text(o.label), &on)) {
      safe_copy(buf, sizeof buf, on ? "true" : "false");
      changed = true;
    }
    description_tooltip(o);
  } else if (o.type == 1) {
    changed = draw_choice(choice_at, o, buf, sizeof buf);
  } else {
    // Type 3 is text, and a type other than 0, 1 and 3 is drawn as an integer.
    changed = o.type == 3 ? draw_mod_text_option(o, buf, sizeof buf) : draw_mod_integer_option(o, buf, sizeof buf);
    description_tooltip(o);
  }
  ImGui::EndDisabled();
  // `commit` returns 0 for failure. `buf` is local, so a refused change is not kept here: the next
  // frame draws from the stored value it is given.
  if (changed && !o.disabled && !commit(buf)) mod_note_error(m);
  ImGui::PopID();
}

}  // namespace

int64_t mod_integer_shown(const char *value, int64_t min, int64_t max) {
  int64_t v = min;
  if (value && *value) {
    // strtoll reports overflow only through errno, which it never clears itself. Text too large
    // for 64 bits therefore gives `min`, not `max`, and the end check turns "12abc" into `min` as
    // well.
    errno = 0;
    char *end = nullptr;
    const long long parsed = std::strtoll(value, &end, 10);
    if (errno == 0 && end && *end == '\0') v = parsed;
  }
  if (max < min) max = min;
  return v < min ? min : v > max ? max : v;
}

// With min 5, max 50 and step 10, 27 has offset 22 and drops by 2 to 25. 60 is first held to 50,
// has offset 45 and ends at 45, so a max that is off the grid is never returned.
int64_t mod_integer_commit(int64_t value, int64_t min, int64_t max, int64_t step) {
  if (max < min) max = min;
  if (step < 1) step = 1;
  const int64_t v = value < min ? min : value > max ? max : value;
  // Unsigned because the distance from `min` to `v` can exceed the int64_t range, where signed
  // subtraction would be undefined. `v` is at least `min` here, so the difference is exact.
  const uint64_t offset = (uint64_t)v - (uint64_t)min;
  return (int64_t)((uint64_t)v - offset % (uint64_t)step);
}

// All text rows share one static buffer, and `owner` is the id of the row whose edit it holds, 0
// for none.
bool draw_mod_text_option(const PelmoraLauncherCModOption &o, char *buf, size_t size) {
  static char edit[128];
  static ImGuiID owner = 0;
  label_then_widget(o.label);
  const ImGuiID id = ImGui::GetID("##text");
  // A row that is not the owner loads its stored value on every frame. The owner skips this, as it
  // would put the stored text back over what is being typed.
  if (owner != id) safe_copy(edit, sizeof edit, o.value);
  ImGui::InputText("##text", edit, sizeof edit);
  if (ImGui::IsItemActivated()) owner = id;
  bool done = false;
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    safe_copy(buf, size, edit);
    done = true;
  }
  if (ImGui::IsItemDeactivated() && owner == id) owner = 0;
  return done;
}

bool draw_mod_integer_option(const PelmoraLauncherCModOption &o, char *buf, size_t size) {
  static std::unordered_map<ImGuiID, ModIntegerEditState> edits;
  label_then_widget(o.label);
  const ImGuiID id = ImGui::GetID("##integer");
  ModIntegerEditState &e = edits[id];
  // Reloads only when the stored text has changed since the last load, so a half-typed number
  // survives from frame to frame.
  if (e.source != o.value) {
    e.value = mod_integer_shown(o.value, o.min, o.max);
    e.source = o.value;
  }
  const int64_t step = o.step > 1 ? o.step : 1;
  const bool changed = ImGui::InputScalar("##integer", ImGuiDataType_S64, &e.value, &step, &step, "%" PRId64);
  const bool ended = ImGui::IsItemDeactivatedAfterEdit();
  // An edit is finished when the field is left after a change, or when a change arrives while the
  // item is not active. Until then the number stays in `e.value` and nothing is committed.
  if (!ended && !(changed && !ImGui::IsItemActive())) return false;
  e.value = mod_integer_commit(e.value, o.min, o.max, step);
  std::snprintf(buf, size, "%lld", (long long)e.value);
  // Records the text about to be committed. If the provider stores just that, the next frame needs
  // no reload; if it refuses "25" and keeps "20", the texts differ and the row goes back to 20.
  e.source = buf;
  return true;
}

void draw_mod_feature_option(LauncherModel *m, const PelmoraLauncherCModFeature &f,
                             const PelmoraLauncherCModOption &o) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  option_row(
      m, o,
      [&](int i, PelmoraLauncherCModChoice *c) {
        return p->feature_choice_get && p->feature_choice_get(p->user_data, f.package_id, f.id, o.id, i, c);
      },
      [&](const char *value) {
        // A missing setter counts as a failed change, so the user gets an error and not a silent
        // no-op. A missing choice getter above just leaves the list empty.
        return p->feature_set_option ? p->feature_set_option(p->user_data, f.package_id, f.id, o.id, value) : 0;
      });
}

void draw_mod_package_option(LauncherModel *m, const PelmoraLauncherCModPackage &pkg,
                             const PelmoraLauncherCModOption &o) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  option_row(
      m, o,
      [&](int i, PelmoraLauncherCModChoice *c) {
        return p->choice_get && p->choice_get(p->user_data, pkg.id, o.id, i, c);
      },
      [&](const char *value) { return p->set_option ? p->set_option(p->user_data, pkg.id, o.id, value) : 0; });
}
