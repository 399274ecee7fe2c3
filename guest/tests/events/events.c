/* The kernel's event calls as the console's kernel documents them: OpenEvent
   hands out the first free block as F1000000h + index, a block starts
   disabled, DeliverEvent marks enabled blocks of its class and spec ready
   (mode 2000h) or calls their handler (mode 1000h), TestEvent consumes a
   ready event, WaitEvent returns at once on a ready one, UnDeliverEvent
   takes an occurrence back, only the handle's low half names the block.
   No interrupt is enabled, so a run ends in the same machine state whether
   the kernel's own code or the runtime's native calls performed them. */
#include "psx.h"

#define USER_CLASS_A 0xF4000001u
#define USER_CLASS_B 0xF4000002u
#define MODE_CALL 0x1000u
#define MODE_MARK 0x2000u
#define KERNEL_EVENTS 16u

static volatile u32 s_handler_calls;

static void on_event(void) { s_handler_calls++; }

void clear_dead_stack(void);

static void mark_mode(void) {
  const u32 ev = bios_open_event(USER_CLASS_A, 0x0001u, MODE_MARK, 0);
  check_eq("open_first_free_block", ev, 0xF1000000u);
  check_eq("opened_disabled_not_ready", (u32)bios_test_event(ev), 0u);
  bios_deliver_event(USER_CLASS_A, 0x0001u);
  check_eq("disabled_ignores_delivery", (u32)bios_test_event(ev), 0u);
  check_eq("enable_returns_1", (u32)bios_enable_event(ev), 1u);
  check_eq("enabled_not_occurred", (u32)bios_test_event(ev), 0u);
  bios_deliver_event(USER_CLASS_A, 0x0002u);
  check_eq("other_spec_not_delivered", (u32)bios_test_event(ev), 0u);
  bios_deliver_event(USER_CLASS_B, 0x0001u);
  check_eq("other_class_not_delivered", (u32)bios_test_event(ev), 0u);
  bios_deliver_event(USER_CLASS_A, 0x0001u);
  check_eq("delivered_ready", (u32)bios_test_event(ev), 1u);
  check_eq("test_consumes_occurrence", (u32)bios_test_event(ev), 0u);
  bios_deliver_event(USER_CLASS_A, 0x0001u);
  check_eq("wait_on_ready_returns_1", (u32)bios_wait_event(ev), 1u);
  check_eq("wait_consumes_occurrence", (u32)bios_test_event(ev), 0u);
  bios_deliver_event(USER_CLASS_A, 0x0001u);
  bios_undeliver_event(USER_CLASS_A, 0x0001u);
  check_eq("undeliver_takes_back", (u32)bios_test_event(ev), 0u);
  check_eq("disable_returns_1", (u32)bios_disable_event(ev), 1u);
  check_eq("wait_on_disabled_returns_0", (u32)bios_wait_event(ev), 0u);
  bios_enable_event(ev);
  bios_deliver_event(USER_CLASS_A, 0x0001u);
  check_eq("low_half_names_block", (u32)bios_test_event(ev & 0xFFFFu), 1u);
  check_eq("close_returns_1", (u32)bios_close_event(ev), 1u);
  check_eq("enable_closed_returns_1", (u32)bios_enable_event(ev), 1u);
  bios_deliver_event(USER_CLASS_A, 0x0001u);
  check_eq("closed_stays_free", (u32)bios_test_event(ev), 0u);
  check_eq("reopen_same_block", bios_open_event(USER_CLASS_A, 0x0001u, MODE_MARK, 0), 0xF1000000u);
  bios_close_event(0xF1000000u);
}

static void call_mode(void) {
  const u32 plain = bios_open_event(USER_CLASS_B, 0x0001u, MODE_MARK, 0);
  const u32 ev = bios_open_event(USER_CLASS_B, 0x0001u, MODE_CALL, on_event);
  const u32 none = bios_open_event(USER_CLASS_B, 0x0001u, MODE_CALL, 0);
  check_eq("handles_in_order", (ev - plain) | ((none - ev) << 8), 0x0101u);
  bios_enable_event(plain);
  bios_enable_event(ev);
  bios_enable_event(none);
  bios_deliver_event(USER_CLASS_B, 0x0001u);
  check_eq("handler_called_once", s_handler_calls, 1u);
  check_eq("handler_event_not_marked", (u32)bios_test_event(ev), 0u);
  check_eq("mark_event_beside_handler", (u32)bios_test_event(plain), 1u);
  bios_disable_event(ev);
  bios_deliver_event(USER_CLASS_B, 0x0001u);
  check_eq("disabled_handler_not_called", s_handler_calls, 1u);
  bios_close_event(plain);
  bios_close_event(ev);
  bios_close_event(none);
}

static void table_limits(void) {
  u32 handles[KERNEL_EVENTS];
  u32 in_order = 1;
  for (u32 i = 0; i < KERNEL_EVENTS; i++) {
    handles[i] = bios_open_event(USER_CLASS_A, i, MODE_MARK, 0);
    in_order &= handles[i] == (0xF1000000u | i);
  }
  check_true("every_block_opens", in_order);
  check_eq("full_table_open_fails", bios_open_event(USER_CLASS_A, 99, MODE_MARK, 0), 0xFFFFFFFFu);
  /* Handles beyond the table touch nothing. */
  check_eq("test_beyond_table", (u32)bios_test_event(0xF1000000u | KERNEL_EVENTS), 0u);
  check_eq("enable_beyond_table", (u32)bios_enable_event(0xF100FFFFu), 1u);
  check_eq("close_beyond_table", (u32)bios_close_event(0xF1000000u | KERNEL_EVENTS), 1u);
  bios_close_event(handles[5]);
  check_eq("freed_block_reused", bios_open_event(USER_CLASS_A, 5, MODE_MARK, 0), 0xF1000005u);
  for (u32 i = 0; i < KERNEL_EVENTS; i++) bios_close_event(handles[i]);
}

int main(void) {
  mark_mode();
  call_mode();
  table_limits();
  const int failures = test_failures();
  clear_dead_stack();
  return failures;
}
