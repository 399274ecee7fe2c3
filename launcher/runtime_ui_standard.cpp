// The ready-made in-game menu: display, graphics, audio and system items
// chosen by a bit set, in a fixed order, followed by the host's own items.
// The host's callbacks act on the items' ids.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "launcher/runtime_ui.h"

namespace {

// These numbers are stored unchanged in an item's kind, so they must equal the
// PelmoraRuntimeUiKind values.
enum Kind { kToggle = 0, kRange = 1, kChoice = 2, kAction = 3 };

// One row of the table of ready-made items. After the bit, the fields follow the order of
// PelmoraRuntimeUiItem, less its final choice_values.
struct StandardItem {
  uint64_t bit;
  const char *id, *section, *label, *help;
  int kind;
  int32_t min, max, step;
  const char *const *choices;
  size_t choice_count;
};

// The position in each of these lists is the value the host sees, because their items start at 0
// and carry no value list: "Exclusive" is 2. Reordering the labels would change what a stored
// value means.
const char *const kFullscreen[] = {"Windowed", "Borderless", "Exclusive"};
const char *const kTextureFilter[] = {"Nearest", "Linear"};
const char *const kFmvFilter[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

/* Window scale, view mode and resolution scale are completed from the descriptor. */
const StandardItem kStandard[] = {
    {0x1, "display.fullscreen", "Display", "Fullscreen", "Choose windowed or fullscreen output.", kChoice, 0, 2, 1,
     kFullscreen, 3},
    {0x2, "display.window_scale", "Display", "Window scale", "Resize the window in native-size steps.", kRange, 1, 0,
     1, nullptr, 0},
    {0x4, "display.view_mode", "Display", "View mode", "Native, fixed widescreen, or live window aspect.", kChoice, 0,
     2, 1, nullptr, 0},
    {0x8, "display.widescreen_hud", "Display", "Edge HUD", "Anchor status groups to widescreen edges.", kToggle, 0, 1,
     1, nullptr, 0},
    {0x10, "graphics.integer_scale", "Graphics", "Integer scaling", "Snap output to whole native-pixel multiples.",
     kToggle, 0, 1, 1, nullptr, 0},
    {0x20, "graphics.linear_filter", "Graphics", "Linear filter", "Smooth the final game image.", kToggle, 0, 1, 1,
     nullptr, 0},
    {0x40, "graphics.texture_filter", "Graphics", "Texture filtering", "Choose nearest or linear sampling.", kChoice, 0,
     1, 1, kTextureFilter, 2},
    {0x10000, "graphics.fmv_filter", "Graphics", "FMV filtering", "Choose how full-motion video is scaled up.", kChoice,
     0, 3, 1, kFmvFilter, 4},
    {0x80, "graphics.resolution_scale", "Graphics", "Resolution scale", "Set the internal rendering resolution.", kRange,
     1, 0, 1, nullptr, 0},
    {0x100, "graphics.color_correction", "Graphics", "Color correction", "Use display-aware handheld color correction.",
     kToggle, 0, 1, 1, nullptr, 0},
    {0x200, "graphics.lcd_ghosting", "Graphics", "LCD ghosting", "Simulate the original LCD response.", kToggle, 0, 1,
     1, nullptr, 0},
    {0x400, "audio.enabled", "Audio", "Audio", "Enable or mute game audio output.", kToggle, 0, 1, 1, nullptr, 0},
    {0x800, "audio.volume", "Audio", "Volume", "Set the in-game mixer volume.", kRange, 0, 100, 5, nullptr, 0},
    {0x1000, "system.resume", "System", "Resume game", "Close settings and return to the game.", kAction, 0, 0, 0,
     nullptr, 0},
    {0x2000, "system.save_state", "System", "Save state", "Save the current state.", kAction, 0, 0, 0, nullptr, 0},
    {0x4000, "system.load_state", "System", "Load state", "Load the current state slot.", kAction, 0, 0, 0, nullptr, 0},
    {0x8000, "system.reset", "System", "Reset game", "Reset the emulated machine.", kAction, 0, 0, 0, nullptr, 0},
};

// Replaces just a null label; an empty string is kept as given.
const char *or_default(const char *text, const char *fallback) {
  return text ? text : fallback;
}

}  // namespace

// Builds the item array and the view-mode lists on the heap, then hands them to the ordinary
// create function. The result is null for a null descriptor, a failed allocation or a menu without
// items.
extern "C" PelmoraRuntimeUi *pelmora_runtime_ui_create_standard(const PelmoraRuntimeUiStandardDesc *desc) {
  if (!desc) return nullptr;
  // An upper bound, since a set bit without a table row adds no item. With 0 the array stays null
  // and the call ends in the failure path.
  const size_t cap = (size_t)std::popcount(desc->standard_items) + desc->extra_item_count;
  PelmoraRuntimeUiItem *items = cap ? (PelmoraRuntimeUiItem *)std::calloc(cap, sizeof *items) : nullptr;
  const char **labels = (const char **)std::calloc(3, sizeof *labels);
  int32_t *values = (int32_t *)std::calloc(3, sizeof *values);
  size_t n = 0, modes = 0;
  if (items && labels && values) {
    // Native is offered in every case. The values stay fixed while positions close up: with
    // view_modes 0x4 the labels are Native and Adaptive and the values 0 and 2, so adaptive is 2
    // whether or not widescreen is offered.
    labels[modes] = or_default(desc->native_label, "Native");
    values[modes++] = 0;
    if (desc->view_modes & 0x2) {
      labels[modes] = or_default(desc->widescreen_label, "16:9 fixed");
      values[modes++] = 1;
    }
    if (desc->view_modes & 0x4) {
      labels[modes] = or_default(desc->adaptive_label, "Adaptive");
      values[modes++] = 2;
    }
    // Walking the table, not the bits, fixes the menu order: the FMV filter with bit 0x10000 comes
    // before the resolution scale with 0x80.
    for (const StandardItem &s : kStandard) {
      if (!(desc->standard_items & s.bit)) continue;
      PelmoraRuntimeUiItem &item = items[n++];
      item = {s.id, s.section, s.label, s.help, s.kind, s.min, s.max, s.step, s.choices, s.choice_count, nullptr};
      // The table leaves both scale limits at 0; a descriptor limit below 1 becomes 8.
      if (s.bit == 0x2) item.max = desc->window_scale_max < 1 ? 8 : desc->window_scale_max;
      if (s.bit == 0x80) item.max = desc->resolution_scale_max < 1 ? 8 : desc->resolution_scale_max;
      if (s.bit == 0x4) {
        item.choice_labels = labels;
        item.choice_count = modes;
        item.choice_values = values;
      }
    }
    // Copies the structures but not the strings and lists they point to, which must outlive the
    // menu.
    for (size_t i = 0; i < desc->extra_item_count && desc->extra_items; i++) items[n++] = desc->extra_items[i];
  }
  PelmoraRuntimeUiDesc base;
  // Works because both descriptors begin with the same macro's fields. A field placed before that
  // macro in the standard descriptor would shift everything copied here.
  std::memcpy(&base, desc, sizeof base);
  base.items = items;
  base.item_count = n;
  PelmoraRuntimeUi *ui = n ? pelmora_runtime_ui_create(&base) : nullptr;
  // Until the menu exists the arrays belong to this function. Freeing a null pointer does nothing,
  // so one path serves a partly failed allocation too.
  if (!ui) {
    std::free(items);
    std::free(labels);
    std::free(values);
    return nullptr;
  }
  // The menu's items point into these arrays, so they pass to the menu and have to live as long as
  // it does.
  ui->owned_items = items;
  ui->owned_labels = labels;
  ui->owned_values = values;
  return ui;
}
