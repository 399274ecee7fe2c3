/* Control flow the recompiler must find without symbols: a dense switch that
   the compiler turns into a jump table, calls through a table of function
   pointers, recursion, and a loop whose body calls back into the caller's
   function. Expected values are plain arithmetic. */
#include "psx.h"

static volatile u32 s_sink;

__attribute__((noinline)) static u32 add3(u32 x) { return x + 3; }
__attribute__((noinline)) static u32 twice(u32 x) { return x * 2; }
__attribute__((noinline)) static u32 square(u32 x) { return x * x; }

static u32 (*const s_ops[3])(u32) = {add3, twice, square};

__attribute__((noinline)) static u32 fib(u32 n);

/* Every case does something else, so the compiler dispatches through a table
   of code addresses. */
__attribute__((noinline)) static u32 classify(u32 v) {
  switch (v) {
    case 0: return add3(v);          /* 3 */
    case 1: return twice(v) + 7;     /* 9 */
    case 2: return square(v + 3);    /* 25 */
    case 3: return fib(v + 7);       /* fib(10) = 55 */
    case 4: s_sink = v; return 100;  /* 100 */
    case 5: return add3(twice(v));   /* 13 */
    case 6: return square(v) - 1;    /* 35 */
    case 7: return fib(v) + 1;       /* 14 */
    default: return 99;
  }
}


__attribute__((noinline)) static u32 fib(u32 n) {
  return n < 2 ? n : fib(n - 1) + fib(n - 2); }

__attribute__((noinline)) static u32 sum_classes(u32 n) {
  u32 total = 0;
  for (u32 i = 0; i < n; i++) total += classify(i % 10);
  return total;
}

int main(void) {
  check_eq("switch_case_0", classify(0), 3);
  check_eq("switch_case_3", classify(3), 55);
  check_eq("switch_case_5", classify(5), 13);
  check_eq("switch_case_7", classify(7), 14);
  check_eq("switch_default", classify(8), 99);
  u32 x = 5;
  for (int i = 0; i < 3; i++) x = s_ops[i](x); /* (5 + 3) * 2 = 16, squared = 256 */
  check_eq("function_pointer_table", x, 256);
  check_eq("recursion_fib_15", fib(15), 610);
  /* one decade: 3+9+25+55+100+13+35+14+99+99 = 452, three of them */
  check_eq("loop_with_calls", sum_classes(30), 3 * 452);
  s_sink = x;
  return test_failures();
}
