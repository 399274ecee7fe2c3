// The in-game menu model driven by its input actions over a host whose
// callbacks keep the values in a table: sections, wrapping, value steps by
// kind, repeats, statuses and the standard menu.
#include "launcher/runtime_ui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Drives the menu model without a window: each test builds a descriptor over a Host, creates the
// menu, feeds it input actions or direct calls, then checks the model's fields and what reached
// the Host. The descriptor carries the Host as its user pointer, so values, text, log lines and
// counters of one test stay in that test's own Host. A value step asks the Host for the current
// value, and hands back both the new and the old one. The Host must outlive the menu, since
// destroying an open menu still calls back into it.
struct Host {
  std::map<std::string, int> values;
  std::vector<std::string> log;
  std::string text = "Ann";
  int opened = 0, closed = 0, changed = 0;
};

// Clears the whole descriptor first, so fields not set here are zero. The lambdas capture nothing,
// which lets them convert to plain C function pointers; they reach the Host through the user
// argument instead.
PelmoraRuntimeUiDesc desc_for(Host *h, const PelmoraRuntimeUiItem *items, size_t count) {
  PelmoraRuntimeUiDesc d;
  std::memset(&d, 0, sizeof d);
  d.items = items;
  d.item_count = count;
  d.user = h;
  d.get_value = [](void *u, const PelmoraRuntimeUiItem *item, int *out) {
    auto &v = static_cast<Host *>(u)->values;
    // Returning 0 reports that the Host has no value. The count check comes before the lookup
    // because operator[] on a map would insert a zero entry for an unknown id.
    if (!v.count(item->id)) return 0;
    *out = v[item->id];
    return 1;
  };
  // Logs the old value as the menu passed it, not as the table holds it, so a test also sees which
  // starting value the menu believed in.
  d.set_value = [](void *u, const PelmoraRuntimeUiItem *item, int next, int old) {
    Host *host = static_cast<Host *>(u);
    host->log.push_back(std::string(item->id) + " " + std::to_string(old) + "->" + std::to_string(next));
    host->values[item->id] = next;
    return 1;
  };
  d.activate = [](void *u, const PelmoraRuntimeUiItem *item) {
    static_cast<Host *>(u)->log.push_back(std::string("run ") + item->id);
    return 1;
  };
  d.on_changed = [](void *u) { static_cast<Host *>(u)->changed++; };
  // Both branches name an int member, so the conditional yields the counter itself and the
  // increment lands on the chosen one.
  d.on_open_changed = [](void *u, int open) { (open ? static_cast<Host *>(u)->opened : static_cast<Host *>(u)->closed)++; };
  d.get_text = [](void *u, const PelmoraRuntimeUiItem *, char *buf, size_t cap) {
    std::snprintf(buf, cap, "%s", static_cast<Host *>(u)->text.c_str());
    return 1;
  };
  d.set_text = [](void *u, const PelmoraRuntimeUiItem *, const char *text) {
    static_cast<Host *>(u)->text = text;
    return 1;
  };
  return d;
}

const char *const kColours[] = {"Red", "Green", "Blue"};
// Runs parallel to kColours: index 2 is "Blue" and stores 30. A choice with such a list keeps the
// listed value, not the index.
const int32_t kColourValues[] = {10, 20, 30};

// The three numbers after the kind are minimum, maximum and step. The last three items name their
// section as null, "Settings" and "", which should all end up in one section. The range has step 0
// to exercise the fallback step.
const PelmoraRuntimeUiItem kItems[] = {
    {"a.range", "A", "Range", "", PelmoraRuntimeUiKind_Range, 0, 3, 0, nullptr, 0, nullptr},
    {"a.toggle", "A", "Toggle", "", PelmoraRuntimeUiKind_Toggle, 0, 1, 1, nullptr, 0, nullptr},
    {"b.choice", "B", "Choice", "", PelmoraRuntimeUiKind_Choice, 0, 2, 1, kColours, 3, kColourValues},
    {"n.plain", nullptr, "Plain", "", PelmoraRuntimeUiKind_Choice, 5, 7, 1, nullptr, 0, nullptr},
    {"s.action", "Settings", "Act", "", PelmoraRuntimeUiKind_Action, 0, 0, 0, nullptr, 0, nullptr},
    {"s.name", "", "Name", "", PelmoraRuntimeUiKind_Text, 0, 0, 0, nullptr, 0, nullptr},
};

constexpr int kMenu = PelmoraRuntimeUiAction_Menu, kBack = PelmoraRuntimeUiAction_Back, kUp = PelmoraRuntimeUiAction_Up,
              kDown = PelmoraRuntimeUiAction_Down, kLeft = PelmoraRuntimeUiAction_Left,
              kRight = PelmoraRuntimeUiAction_Right, kAccept = PelmoraRuntimeUiAction_Accept;

// Six items give three sections: two in A, one in B, and n.plain, s.action and s.name together in
// Settings. Item positions inside a section follow the table, so s.action is at 1. A section index
// equal to the count yields null, and a descriptor without items creates no menu.
TEST(RuntimeUi, SectionsInOrderOfFirstUseAndTheUnnamedOnesAreSettings) {
  Host h;
  PelmoraRuntimeUiDesc d = desc_for(&h, kItems, 6);
  PelmoraRuntimeUi *ui = pelmora_runtime_ui_create(&d);
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(ui->section_count, 3u);
  EXPECT_STREQ(ui->sections[0], "A");
  EXPECT_STREQ(ui->sections[1], "B");
  EXPECT_STREQ(ui->sections[2], "Settings");
  EXPECT_EQ(pelmora_runtime_ui_section_item_count(ui, 2), 3u);
  EXPECT_STREQ(pelmora_runtime_ui_section_item(ui, 2, 1)->id, "s.action");
  EXPECT_EQ(pelmora_runtime_ui_section_item(ui, 3, 0), nullptr);
  // The descriptor left the dimming at zero, so this is the model's own default.
  EXPECT_FLOAT_EQ(ui->backdrop_dim, 150.0f / 255.0f);
  pelmora_runtime_ui_destroy(ui);
  d.item_count = 0;
  EXPECT_EQ(pelmora_runtime_ui_create(&d), nullptr);
}

// Follows one menu through its whole life, with the Host's table empty, since moving around needs
// no values.
TEST(RuntimeUi, InputOpensNavigatesWrapsAndCloses) {
  Host h;
  PelmoraRuntimeUiDesc d = desc_for(&h, kItems, 6);
  PelmoraRuntimeUi *ui = pelmora_runtime_ui_create(&d);
  // The last two arguments are pressed and repeat. The result says whether the menu took the
  // event, so 0 leaves it to the game.
  EXPECT_EQ(pelmora_runtime_ui_handle_input(ui, kDown, 1, 0), 0) << "closed: the game sees it";
  EXPECT_EQ(pelmora_runtime_ui_handle_input(ui, kMenu, 1, 1), 0) << "a held Menu does not open";
  EXPECT_EQ(pelmora_runtime_ui_handle_input(ui, kMenu, 1, 0), 1);
  EXPECT_EQ(h.opened, 1);
  EXPECT_EQ(pelmora_runtime_ui_handle_input(ui, kUp, 1, 0), 1);
  EXPECT_EQ(ui->section_index, 2u) << "up from the first of three sections";
  pelmora_runtime_ui_handle_input(ui, kDown, 1, 1);
  EXPECT_EQ(ui->section_index, 0u) << "down from the third, repeats allowed";
  EXPECT_EQ(pelmora_runtime_ui_handle_input(ui, kAccept, 0, 0), 1) << "a release is taken and does nothing";
  EXPECT_EQ(ui->in_section, 0);
  pelmora_runtime_ui_handle_input(ui, kAccept, 1, 1);
  EXPECT_EQ(ui->in_section, 0) << "a held Accept does not enter";
  pelmora_runtime_ui_handle_input(ui, kAccept, 1, 0);
  EXPECT_EQ(ui->in_section, 1);
  // Section A holds two items, so Up from item 0 wraps to item 1.
  pelmora_runtime_ui_handle_input(ui, kUp, 1, 0);
  EXPECT_EQ(ui->item_index, 1u);
  // Back leaves one level at a time: first the section, then, with the next press, the menu
  // itself.
  pelmora_runtime_ui_handle_input(ui, kBack, 1, 0);
  EXPECT_EQ(ui->in_section, 0);
  EXPECT_EQ(ui->open, 1);
  pelmora_runtime_ui_handle_input(ui, kBack, 1, 0);
  EXPECT_EQ(ui->open, 0);
  EXPECT_EQ(h.closed, 1);
  pelmora_runtime_ui_open(ui);
  pelmora_runtime_ui_destroy(ui);
  EXPECT_EQ(h.closed, 2) << "destroying an open menu closes it first";
}

// Checks the order and content of the writes through the log. Start values are picked at the
// edges: 3 is the range's maximum, 99 is not among the colours' values, and 7 is the plain
// choice's last number.
TEST(RuntimeUi, ValuesStepByKind) {
  Host h;
  h.values = {{"a.range", 3}, {"a.toggle", 0}, {"b.choice", 99}, {"n.plain", 7}};
  PelmoraRuntimeUiDesc d = desc_for(&h, kItems, 6);
  PelmoraRuntimeUi *ui = pelmora_runtime_ui_create(&d);
  pelmora_runtime_ui_open(ui);
  pelmora_runtime_ui_enter_section(ui, 0);
  pelmora_runtime_ui_handle_input(ui, kRight, 1, 0); /* at max: new equals old, nothing is called */
  pelmora_runtime_ui_handle_input(ui, kLeft, 1, 1);  /* step 0 moves by 1; repeats move ranges */
  // Set directly to reach a.toggle without sending navigation input.
  ui->item_index = 1;
  pelmora_runtime_ui_handle_input(ui, kRight, 1, 1); /* a held toggle does not flip */
  pelmora_runtime_ui_handle_input(ui, kLeft, 1, 0);  /* either direction flips */
  pelmora_runtime_ui_enter_section(ui, 1);
  pelmora_runtime_ui_handle_input(ui, kLeft, 1, 0); /* 99 is no choice: from index 0 back to the last */
  pelmora_runtime_ui_handle_input(ui, kRight, 1, 0);
  // Entering starts at the section's first item, here n.plain.
  pelmora_runtime_ui_enter_section(ui, 2);
  pelmora_runtime_ui_handle_input(ui, kRight, 1, 0); /* 5..7 without a list: 7 wraps to 5 */
  // The first Right and the held toggle left no line. The choice reports the raw 99 as old
  // although it stepped from index 0; the next Right wraps from 30, the last value, to 10, the
  // first.
  EXPECT_EQ(h.log, (std::vector<std::string>{"a.range 3->2", "a.toggle 0->1", "b.choice 99->30", "b.choice 30->10",
                                              "n.plain 7->5"}));
  // One change notice for each of the five logged writes, and none for the inputs that changed
  // nothing.
  EXPECT_EQ(h.changed, 5);
  EXPECT_STREQ(ui->status_text, "Saved");
  EXPECT_EQ(ui->status_frames, 90);
  pelmora_runtime_ui_destroy(ui);
}

// Accept runs an action but starts editing on a text item, whose buffer is filled from the Host's
// get_text. Committing goes through set_text, while closing the menu is what ends the editing
// here.
TEST(RuntimeUi, ActionsAndTextItems) {
  Host h;
  PelmoraRuntimeUiDesc d = desc_for(&h, kItems, 6);
  PelmoraRuntimeUi *ui = pelmora_runtime_ui_create(&d);
  pelmora_runtime_ui_open(ui);
  pelmora_runtime_ui_enter_section(ui, 2);
  ui->item_index = 1;
  pelmora_runtime_ui_handle_input(ui, kRight, 1, 0); /* actions run only on Accept */
  pelmora_runtime_ui_handle_input(ui, kAccept, 1, 1);
  EXPECT_TRUE(h.log.empty());
  pelmora_runtime_ui_handle_input(ui, kAccept, 1, 0);
  EXPECT_EQ(h.log, std::vector<std::string>{"run s.action"});
  EXPECT_STREQ(ui->status_text, "Done");
  ui->item_index = 2;
  pelmora_runtime_ui_handle_input(ui, kAccept, 1, 0);
  EXPECT_EQ(pelmora_runtime_ui_wants_text_input(ui), 1);
  EXPECT_STREQ(ui->text_buffer, "Ann");
  EXPECT_EQ(pelmora_runtime_ui_commit_text(ui, &kItems[5], "Bea"), 1);
  EXPECT_EQ(h.text, "Bea");
  EXPECT_EQ(pelmora_runtime_ui_wants_text_input(ui), 1) << "committing does not end the editing";
  pelmora_runtime_ui_set_status(ui, "");
  EXPECT_EQ(ui->status_frames, 0) << "an empty status hides at once";
  // A toast shows with one of its two texts missing; it takes two empty ones to hide it.
  pelmora_runtime_ui_set_toast(ui, "T", nullptr);
  EXPECT_EQ(pelmora_runtime_ui_toast_visible(ui), 1);
  pelmora_runtime_ui_set_toast(ui, "", "");
  EXPECT_EQ(pelmora_runtime_ui_toast_visible(ui), 0);
  // Both amounts are clamped to 0..1, so 2 becomes 1 and -1 becomes 0.
  pelmora_runtime_ui_set_backdrop(ui, 2.0f, -1.0f);
  EXPECT_EQ(ui->backdrop_dim, 1.0f);
  EXPECT_EQ(ui->panel_opacity, 0.0f);
  pelmora_runtime_ui_close(ui);
  EXPECT_EQ(pelmora_runtime_ui_wants_text_input(ui), 0);
  pelmora_runtime_ui_destroy(ui);
}

// Six bits select six built-in items and the extra one is appended, which makes seven. The order
// of the ids comes from the standard menu, not from the order in which the bits are combined here.
TEST(RuntimeUi, TheStandardMenuMakesTheChosenItemsInItsOrder) {
  Host h;
  PelmoraRuntimeUiStandardDesc d;
  std::memset(&d, 0, sizeof d);
  d.user = &h;
  d.standard_items = 0x1 | 0x4 | 0x80 | 0x800 | 0x10000 | 0x8000;
  // 0x4 is bit 2, and the mode it adds carries the value 2. Native is offered beside it without
  // being the only choice.
  d.view_modes = 0x4;
  d.resolution_scale_max = 0;
  const PelmoraRuntimeUiItem extra = {"x.extra", "Extra", "Extra", "", PelmoraRuntimeUiKind_Toggle, 0, 1, 1,
                                      nullptr, 0, nullptr};
  d.extra_items = &extra;
  d.extra_item_count = 1;
  PelmoraRuntimeUi *ui = pelmora_runtime_ui_create_standard(&d);
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(ui->desc.item_count, 7u);
  std::string ids;
  for (size_t i = 0; i < ui->desc.item_count; i++) ids += std::string(ui->desc.items[i].id) + " ";
  EXPECT_EQ(ids,
            "display.fullscreen display.view_mode graphics.fmv_filter graphics.resolution_scale audio.volume "
            "system.reset x.extra ");
  const PelmoraRuntimeUiItem &view = ui->desc.items[1];
  ASSERT_EQ(view.choice_count, 2u);
  EXPECT_STREQ(view.choice_labels[0], "Native");
  EXPECT_STREQ(view.choice_labels[1], "Adaptive");
  EXPECT_EQ(view.choice_values[1], 2);
  EXPECT_EQ(ui->desc.items[3].max, 8) << "a resolution maximum below 1 is 8";
  EXPECT_EQ(ui->desc.items[4].step, 5);
  EXPECT_EQ(ui->section_count, 5u);
  pelmora_runtime_ui_destroy(ui);
  // With neither standard nor extra items there is nothing to show, so creation fails as it does
  // for an empty item table.
  d.standard_items = 0;
  d.extra_item_count = 0;
  EXPECT_EQ(pelmora_runtime_ui_create_standard(&d), nullptr);
}

}  // namespace
