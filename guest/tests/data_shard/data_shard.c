/* A sharded function (shard_sum) called with the same arguments: the first
   call is recorded, the second replayed from its shard (the body does not
   run, its output is still written), a changed input byte runs it again and
   records a second shard, which the next equal call replays. */
#include "psx.h"

u32 shard_call(const u8 *bytes, u32 count, u32 *out, u32 *ran);

static u8 s_bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
static u32 s_out, s_ran;

int main(void) {
  /* An interrupt taken inside the recorded call would spoil the recording. */
  bios_enter_critical_section();
  const u32 first = shard_call(s_bytes, 16, &s_out, &s_ran);
  check_eq("first_call_sum", first, 136);
  check_eq("first_call_ran", s_ran, 1);
  s_out = 0;
  const u32 second = shard_call(s_bytes, 16, &s_out, &s_ran);
  check_eq("second_call_sum", second, 136);
  check_eq("second_call_output_written", s_out, 136);
  check_eq("second_call_replayed", s_ran, 0);
  s_bytes[5] = 100; /* 6 -> 100 */
  const u32 third = shard_call(s_bytes, 16, &s_out, &s_ran);
  check_eq("changed_input_sum", third, 230);
  check_eq("changed_input_ran", s_ran, 1);
  s_out = 0;
  const u32 fourth = shard_call(s_bytes, 16, &s_out, &s_ran);
  check_eq("second_shard_sum", fourth, 230);
  check_eq("second_shard_output_written", s_out, 230);
  check_eq("second_shard_replayed", s_ran, 0);
  bios_exit_critical_section();
  return test_failures();
}
