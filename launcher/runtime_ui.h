/* A small in-game settings menu a game host can overlay on the running game:
   sections of items (toggles, ranges, choice lists, actions, text fields)
   driven by seven input actions. It owns no settings: every value is read
   and written through the host's callbacks; it keeps only the navigation,
   a status line, a toast, two opacities and a text-editing buffer. */
#ifndef MORV_LAUNCHER_RUNTIME_UI_H
#define MORV_LAUNCHER_RUNTIME_UI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum PelmoraRuntimeUiKind {
  PelmoraRuntimeUiKind_Toggle = 0,
  PelmoraRuntimeUiKind_Range = 1,
  PelmoraRuntimeUiKind_Choice = 2,
  PelmoraRuntimeUiKind_Action = 3,
  PelmoraRuntimeUiKind_Text = 4,
} PelmoraRuntimeUiKind;

typedef enum PelmoraRuntimeUiAction {
  PelmoraRuntimeUiAction_Menu = 0,
  PelmoraRuntimeUiAction_Back = 1,
  PelmoraRuntimeUiAction_Up = 2,
  PelmoraRuntimeUiAction_Down = 3,
  PelmoraRuntimeUiAction_Left = 4,
  PelmoraRuntimeUiAction_Right = 5,
  PelmoraRuntimeUiAction_Accept = 6,
} PelmoraRuntimeUiAction;

typedef struct PelmoraRuntimeUiItem {
  const char *id;
  const char *section; /* null or empty: "Settings" */
  const char *label;
  const char *help;
  int32_t kind;
  int32_t min, max, step; /* step <= 0 counts as 1 */
  const char *const *choice_labels;
  size_t choice_count; /* 0: a choice cycles through max - min + 1 values */
  const int32_t *choice_values; /* null: choice k is min + k */
} PelmoraRuntimeUiItem;

#define PELMORA_RUNTIME_UI_DESC_FIELDS                                                          \
  const char *title;                                                                            \
  const char *subtitle;                                                                         \
  const PelmoraRuntimeUiItem *items;                                                            \
  size_t item_count;                                                                            \
  void *user;                                                                                   \
  int (*get_value)(void *user, const PelmoraRuntimeUiItem *item, int *out);                     \
  int (*set_value)(void *user, const PelmoraRuntimeUiItem *item, int new_value, int old_value); \
  int (*activate)(void *user, const PelmoraRuntimeUiItem *item);                                \
  int (*is_enabled)(void *user, const PelmoraRuntimeUiItem *item);                              \
  void (*on_changed)(void *user);                                                               \
  void (*on_open_changed)(void *user, int open);                                                \
  int (*get_text)(void *user, const PelmoraRuntimeUiItem *item, char *buf, size_t cap);         \
  int (*set_text)(void *user, const PelmoraRuntimeUiItem *item, const char *text);              \
  const char *system_id;                                                                        \
  const char *accept_label;                                                                     \
  const char *back_label;                                                                       \
  uint32_t flags; /* bit 0: touch layout */

/* What the host fills; copied at creation (what it points to must outlive the menu). */
typedef struct PelmoraRuntimeUiDesc {
  PELMORA_RUNTIME_UI_DESC_FIELDS
} PelmoraRuntimeUiDesc;

/* The standard menu: the descriptor's fields (items ignored), then the
   items chosen by `standard_items` and copies of `extra_items`. */
typedef struct PelmoraRuntimeUiStandardDesc {
  PELMORA_RUNTIME_UI_DESC_FIELDS
  uint64_t standard_items;
  int32_t view_modes; /* 0x2 fixed widescreen, 0x4 adaptive */
  const char *native_label, *widescreen_label, *adaptive_label;
  int32_t window_scale_max, resolution_scale_max;
  const PelmoraRuntimeUiItem *extra_items;
  size_t extra_item_count;
} PelmoraRuntimeUiStandardDesc;

typedef struct PelmoraRuntimeUi {
  PelmoraRuntimeUiDesc desc;
  const char **sections;
  size_t section_count;
  size_t section_index, item_index;
  int32_t open, in_section;
  int32_t status_frames;
  char status_text[48];
  PelmoraRuntimeUiItem *owned_items;
  const char **owned_labels;
  int32_t *owned_values;
  int32_t text_editing;
  char text_buffer[128];
  float backdrop_dim, panel_opacity;
  char toast_title[96];
  char toast_body[320];
} PelmoraRuntimeUi;

PelmoraRuntimeUi *pelmora_runtime_ui_create(const PelmoraRuntimeUiDesc *desc);
PelmoraRuntimeUi *pelmora_runtime_ui_create_standard(const PelmoraRuntimeUiStandardDesc *desc);
void pelmora_runtime_ui_destroy(PelmoraRuntimeUi *ui);
int pelmora_runtime_ui_is_open(const PelmoraRuntimeUi *ui);
void pelmora_runtime_ui_open(PelmoraRuntimeUi *ui);
void pelmora_runtime_ui_close(PelmoraRuntimeUi *ui);

/* 1 when the menu took the input, 0 when the game should see it. */
int pelmora_runtime_ui_handle_input(PelmoraRuntimeUi *ui, int action, int pressed, int repeat);
void pelmora_runtime_ui_enter_section(PelmoraRuntimeUi *ui, size_t section);
void pelmora_runtime_ui_leave_section(PelmoraRuntimeUi *ui);
size_t pelmora_runtime_ui_section_item_count(const PelmoraRuntimeUi *ui, size_t section);
const PelmoraRuntimeUiItem *pelmora_runtime_ui_section_item(const PelmoraRuntimeUi *ui, size_t section, size_t n);
int pelmora_runtime_ui_item_enabled(const PelmoraRuntimeUi *ui, const PelmoraRuntimeUiItem *item);
int pelmora_runtime_ui_current_value(const PelmoraRuntimeUi *ui, const PelmoraRuntimeUiItem *item, int *out);
void pelmora_runtime_ui_adjust_current(PelmoraRuntimeUi *ui, int delta, int activate, int repeat);

void pelmora_runtime_ui_current_text(const PelmoraRuntimeUi *ui, const PelmoraRuntimeUiItem *item, char *buf,
                                     size_t cap);
int pelmora_runtime_ui_commit_text(PelmoraRuntimeUi *ui, const PelmoraRuntimeUiItem *item, const char *text);
int pelmora_runtime_ui_wants_text_input(const PelmoraRuntimeUi *ui);

void pelmora_runtime_ui_set_backdrop(PelmoraRuntimeUi *ui, float dim, float opacity);
void pelmora_runtime_ui_set_status(PelmoraRuntimeUi *ui, const char *text);
void pelmora_runtime_ui_set_toast(PelmoraRuntimeUi *ui, const char *title, const char *body);
int pelmora_runtime_ui_toast_visible(const PelmoraRuntimeUi *ui);

#ifdef __cplusplus
}
#endif

#endif
