/* Code that occurs twice: each copy must see its own addresses (its link
   values), whichever native body runs it. */
#include "psx.h"

u32 twin_a(void);
u32 twin_b(void);
extern const u32 twin_a_link[], twin_b_link[];

int main(void) {
  check_eq("first_copy_links_to_itself", twin_a(), (u32)twin_a_link);
  check_eq("second_copy_links_to_itself", twin_b(), (u32)twin_b_link);
  check_eq("first_copy_again", twin_a(), (u32)twin_a_link);
  return test_failures();
}
