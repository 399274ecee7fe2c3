/*
 * Keeps the state of a settings menu with two levels, a list of sections and the items inside one,
 * and changes item values through the caller's callbacks. Input enters at
 * pelmora_runtime_ui_handle_input, which opens or closes the menu, moves the cursor, or hands over
 * to pelmora_runtime_ui_adjust_current to read a value, work out the next one and store it. The
 * values themselves stay with the caller; the shared PelmoraRuntimeUi holds the cursor, the open
 * and editing flags and the messages to show.
 */
#include "launcher/runtime_ui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The shorter count goes with the menu's own "Saved" and "Done", the longer with text the caller
// sets.
constexpr int kSavedFrames = 90, kStatusFrames = 180;

// Items with a null or empty section share "Settings" with items that name it outright, since
// sections are compared by text. The result points into the item or at the literal and is not a
// copy.
const char *section_of(const PelmoraRuntimeUiItem &item) {
  return item.section && *item.section ? item.section : "Settings";
}

// Null becomes an empty string, and text that is too long is cut to cap - 1 characters and still
// terminated.
void copy_text(char *out, size_t cap, const char *text) {
  std::snprintf(out, cap, "%s", text ? text : "");
}

void flash_status(PelmoraRuntimeUi *ui, const char *text) {
  copy_text(ui->status_text, sizeof ui->status_text, text);
  ui->status_frames = kSavedFrames;
}

/* The n-th item of a section in item order. */
const PelmoraRuntimeUiItem *nth_item(const PelmoraRuntimeUi *ui, size_t section, size_t n) {
  if (!ui || section >= ui->section_count) return nullptr;
  const char *name = ui->sections[section];
  // `n--` runs only when the section matches, so it counts matches alone. With sections A, B, A
  // and n = 1 for A, the first item lowers n to 0, B leaves it, and the third item is returned.
  for (size_t i = 0; i < ui->desc.item_count; i++)
    if (std::strcmp(section_of(ui->desc.items[i]), name) == 0 && n-- == 0) return &ui->desc.items[i];
  return nullptr;
}

/* One step of `index` over `count` entries, wrapping at both ends. */
size_t wrap_step(size_t index, size_t count, bool up) {
  if (count == 0) return 0;
  // An index past the end counts as the last entry: index 7 of 3 becomes 2, and a step down then
  // wraps to 0.
  if (index >= count) index = count - 1;
  return up ? (index == 0 ? count - 1 : index - 1) : (index + 1 == count ? 0 : index + 1);
}

// Moves whichever cursor is active, the section's or the item's. Disabled items are not skipped;
// pelmora_runtime_ui_adjust_current refuses them instead.
void move(PelmoraRuntimeUi *ui, bool up) {
  if (!ui->in_section) {
    ui->section_index = wrap_step(ui->section_index, ui->section_count, up);
    return;
  }
  if (ui->section_index >= ui->section_count || ui->desc.item_count == 0) {
    ui->item_index = 0;
    return;
  }
  ui->item_index = wrap_step(ui->item_index, pelmora_runtime_ui_section_item_count(ui, ui->section_index), up);
}

// Works out the value one step from `v` without storing it. `ok` turns false only for a choice
// with an empty range.
int next_value(const PelmoraRuntimeUiItem &item, int v, int delta, bool *ok) {
  *ok = true;
  if (item.kind == PelmoraRuntimeUiKind_Toggle) return v == 0 ? 1 : 0;
  if (item.kind == PelmoraRuntimeUiKind_Choice) {
    // Widened before the subtraction, so a range spanning most of int cannot overflow.
    const long long n = item.choice_count ? (long long)item.choice_count : (long long)item.max - item.min + 1;
    if (n <= 0) {
      *ok = false;
      return v;
    }
    const long long d = delta < 0 ? -1 : 1;
    if (item.choice_values) {
      long long k = 0;
      // A value missing from the table leaves k at 0, so it steps as if the first entry were
      // current.
      for (long long i = 0; i < n; i++)
        if (item.choice_values[i] == v) {
          k = i;
          break;
        }
      // Adding n keeps the index from going negative: with values 10, 20, 40 and v = 10, a step
      // left gives (0 - 1 + 3) % 3 = 2, hence 40.
      return item.choice_values[(k + d + n) % n];
    }
    // Choices without a table wrap over min..max: for 1..4 and v = 1, a step left gives 1 + 3 = 4.
    // The second `+ n` covers a v far below min, whose first remainder is negative.
    return (int)(item.min + (((long long)v - item.min + n + d) % n + n) % n);
  }
  const long long s = item.step > 0 ? item.step : 1;
  // Numbers stop at the limits instead of wrapping. With max 100 and step 15, 95 goes up to 100,
  // and the next step down gives 85. The wide type keeps v + s from overflowing near the ends of
  // int.
  long long next = delta < 0 ? (long long)v - s : (long long)v + s;
  if (next < item.min) next = item.min;
  if (next > item.max) next = item.max;
  return (int)next;
}

}  // namespace

extern "C" {

// Returns null for a missing or empty item list or when memory runs out. The desc is copied but
// its item array and strings are not, so they must outlive the menu.
PelmoraRuntimeUi *pelmora_runtime_ui_create(const PelmoraRuntimeUiDesc *desc) {
  if (!desc || !desc->items || desc->item_count == 0) return nullptr;
  PelmoraRuntimeUi *ui = (PelmoraRuntimeUi *)std::calloc(1, sizeof(PelmoraRuntimeUi));
  if (!ui) return nullptr;
  // Each item adds at most one section, so item_count slots always suffice.
  ui->sections = (const char **)std::calloc(desc->item_count, sizeof(const char *));
  if (!ui->sections) {
    std::free(ui);
    return nullptr;
  }
  ui->desc = *desc;
  // Collects the distinct section names in order of first appearance, which is the order the
  // section indexes follow.
  for (size_t i = 0; i < desc->item_count; i++) {
    const char *name = section_of(desc->items[i]);
    bool seen = false;
    for (size_t s = 0; s < ui->section_count && !seen; s++) seen = std::strcmp(ui->sections[s], name) == 0;
    if (!seen) ui->sections[ui->section_count++] = name;
  }
  ui->backdrop_dim = 150.0f / 255.0f;
  ui->panel_opacity = 1.0f;
  return ui;
}

void pelmora_runtime_ui_destroy(PelmoraRuntimeUi *ui) {
  if (!ui) return;
  // An open menu reports its closing first, while `ui` is still intact, so a listener told of the
  // opening also hears of the end.
  if (ui->open && ui->desc.on_open_changed) ui->desc.on_open_changed(ui->desc.user, 0);
  // Only the pointer array is freed here; the names in it belong to the items or are literals.
  std::free(ui->sections);
  std::free(ui->owned_items);
  std::free(ui->owned_labels);
  std::free(ui->owned_values);
  std::free(ui);
}

int pelmora_runtime_ui_is_open(const PelmoraRuntimeUi *ui) {
  return ui && ui->open ? 1 : 0;
}

// On a menu already open this just returns to the section list, without a second callback.
// section_index is kept, so the cursor reappears on the section used last.
void pelmora_runtime_ui_open(PelmoraRuntimeUi *ui) {
  if (!ui) return;
  ui->in_section = 0;
  ui->item_index = 0;
  if (ui->open) return;
  ui->open = 1;
  if (ui->desc.on_open_changed) ui->desc.on_open_changed(ui->desc.user, 1);
}

void pelmora_runtime_ui_close(PelmoraRuntimeUi *ui) {
  if (!ui) return;
  ui->text_editing = 0;
  if (!ui->open) return;
  // The state changes before the callback, so a listener that asks whether the menu is open gets
  // the new answer.
  ui->open = 0;
  ui->in_section = 0;
  if (ui->desc.on_open_changed) ui->desc.on_open_changed(ui->desc.user, 0);
}

// Returns 1 when the menu takes the input. Closed, it takes only a fresh Menu press; open, it
// takes everything, including releases and unknown actions, so nothing reaches whatever lies
// behind it.
int pelmora_runtime_ui_handle_input(PelmoraRuntimeUi *ui, int action, int pressed, int repeat) {
  if (!ui) return 0;
  if (!ui->open) {
    if (action != PelmoraRuntimeUiAction_Menu || !pressed || repeat) return 0;
    pelmora_runtime_ui_open(ui);
    return 1;
  }
  if (!pressed || action < 0 || action > PelmoraRuntimeUiAction_Accept) return 1;
  switch (action) {
    case PelmoraRuntimeUiAction_Menu:
      if (!repeat) pelmora_runtime_ui_close(ui);
      break;
    case PelmoraRuntimeUiAction_Back:
      if (repeat) break;
      if (ui->in_section)
        pelmora_runtime_ui_leave_section(ui);
      else
        pelmora_runtime_ui_close(ui);
      break;
    case PelmoraRuntimeUiAction_Up:
    case PelmoraRuntimeUiAction_Down:
      move(ui, action == PelmoraRuntimeUiAction_Up);
      break;
    case PelmoraRuntimeUiAction_Left:
    case PelmoraRuntimeUiAction_Right:
      // Repeats are passed on, because whether holding a key may act depends on the item's kind.
      if (ui->in_section) pelmora_runtime_ui_adjust_current(ui, action == PelmoraRuntimeUiAction_Left ? -1 : 1, 0, repeat);
      break;
    default:
      if (ui->in_section)
        pelmora_runtime_ui_adjust_current(ui, 1, 1, repeat);
      else if (!repeat)
        pelmora_runtime_ui_enter_section(ui, ui->section_index);
      break;
  }
  return 1;
}

void pelmora_runtime_ui_enter_section(PelmoraRuntimeUi *ui, size_t section) {
  // An index out of range changes nothing, so entering never leaves the cursor in a section that
  // does not exist.
  if (!ui || section >= ui->section_count) return;
  ui->section_index = section;
  ui->item_index = 0;
  ui->in_section = 1;
}

void pelmora_runtime_ui_leave_section(PelmoraRuntimeUi *ui) {
  if (!ui) return;
  ui->in_section = 0;
  ui->item_index = 0;
}

size_t pelmora_runtime_ui_section_item_count(const PelmoraRuntimeUi *ui, size_t section) {
  if (!ui || section >= ui->section_count) return 0;
  size_t n = 0;
  for (size_t i = 0; i < ui->desc.item_count; i++) n += std::strcmp(section_of(ui->desc.items[i]), ui->sections[section]) == 0;
  return n;
}

const PelmoraRuntimeUiItem *pelmora_runtime_ui_section_item(const PelmoraRuntimeUi *ui, size_t section, size_t n) {
  return nth_item(ui, section, n);
}

// Without an is_enabled callback every item counts as enabled. `ui` must not be null here.
int pelmora_runtime_ui_item_enabled(const PelmoraRuntimeUi *ui, const PelmoraRuntimeUiItem *item) {
  if (!ui->desc.is_enabled) return 1;
  return ui->desc.is_enabled(ui->desc.user, item) ? 1 : 0;
}

int pelmora_runtime_ui_current_value(const PelmoraRuntimeUi *ui, const PelmoraRuntimeUiItem *item, int *out) {
  if (!out || !ui->desc.get_value) return 0;
  return ui->desc.get_value(ui->desc.user, item, out) ? 1 : 0;
}

// Applies a step or an activation to the item under the cursor. Actions and text items respond
// only to a first Accept press, while toggles, choices and numbers also respond to Left and Right.
void pelmora_runtime_ui_adjust_current(PelmoraRuntimeUi *ui, int delta, int activate, int repeat) {
  const PelmoraRuntimeUiItem *item = nth_item(ui, ui->section_index, ui->item_index);
  if (!item || !pelmora_runtime_ui_item_enabled(ui, item)) return;
  const PelmoraRuntimeUiDesc &d = ui->desc;
  if (item->kind == PelmoraRuntimeUiKind_Action) {
    if (activate && !repeat && d.activate && d.activate(d.user, item)) flash_status(ui, "Done");
    return;
  }
  if (item->kind == PelmoraRuntimeUiKind_Text) {
    if (!activate || repeat) return;
    ui->text_buffer[0] = '\0';
    // A failed read may leave partial text behind, so editing then starts from an empty buffer.
    if (d.get_text && !d.get_text(d.user, item, ui->text_buffer, sizeof ui->text_buffer)) ui->text_buffer[0] = '\0';
    ui->text_buffer[sizeof ui->text_buffer - 1] = '\0';
    ui->text_editing = 1;
    return;
  }
  int v = 0;
  if (!d.get_value || !d.set_value || !d.get_value(d.user, item, &v)) return;
  // A held key would flip a toggle back and forth, so only its first press counts; choices and
  // numbers keep stepping.
  if (item->kind == PelmoraRuntimeUiKind_Toggle && repeat) return;
  bool ok = false;
  const int next = next_value(*item, v, delta, &ok);
  // A number already at its limit yields next == v and is not stored again. When set_value
  // refuses, neither "Saved" nor on_changed follows.
  if (!ok || next == v || !d.set_value(d.user, item, next, v)) return;
  flash_status(ui, "Saved");
  if (d.on_changed) d.on_changed(d.user);
}

void pelmora_runtime_ui_current_text(const PelmoraRuntimeUi *ui, const PelmoraRuntimeUiItem *item, char *buf,
                                     size_t cap) {
  if (!buf || cap == 0) return;
  buf[0] = '\0';
  if (!ui || !item || !ui->desc.get_text) return;
  if (!ui->desc.get_text(ui->desc.user, item, buf, cap)) buf[0] = '\0';
  // Forces a terminator in case the callback filled the whole buffer.
  buf[cap - 1] = '\0';
}

// Returns 1 only when set_text accepted the text; the status and on_changed follow just then, as
// for a stepped value.
int pelmora_runtime_ui_commit_text(PelmoraRuntimeUi *ui, const PelmoraRuntimeUiItem *item, const char *text) {
  if (!ui || !item || !text || !ui->desc.set_text || !ui->desc.set_text(ui->desc.user, item, text)) return 0;
  flash_status(ui, "Saved");
  if (ui->desc.on_changed) ui->desc.on_changed(ui->desc.user);
  return 1;
}

int pelmora_runtime_ui_wants_text_input(const PelmoraRuntimeUi *ui) {
  return ui && ui->open && ui->text_editing ? 1 : 0;
}

void pelmora_runtime_ui_set_backdrop(PelmoraRuntimeUi *ui, float dim, float opacity) {
  if (!ui) return;
  ui->backdrop_dim = dim < 0.0f ? 0.0f : dim > 1.0f ? 1.0f : dim;
  ui->panel_opacity = opacity < 0.0f ? 0.0f : opacity > 1.0f ? 1.0f : opacity;
}

void pelmora_runtime_ui_set_status(PelmoraRuntimeUi *ui, const char *text) {
  if (!ui) return;
  copy_text(ui->status_text, sizeof ui->status_text, text);
  // Null or empty text clears the message at once, since the test reads the copied buffer.
  ui->status_frames = ui->status_text[0] ? kStatusFrames : 0;
}

// A toast has no frame count of its own: it remains visible until both title and body are set to
// null or empty.
void pelmora_runtime_ui_set_toast(PelmoraRuntimeUi *ui, const char *title, const char *body) {
  if (!ui) return;
  copy_text(ui->toast_title, sizeof ui->toast_title, title);
  copy_text(ui->toast_body, sizeof ui->toast_body, body);
}

int pelmora_runtime_ui_toast_visible(const PelmoraRuntimeUi *ui) {
  return ui && (ui->toast_title[0] || ui->toast_body[0]) ? 1 : 0;
}

}  // extern "C"
