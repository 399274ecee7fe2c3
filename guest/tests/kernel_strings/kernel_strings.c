/* The kernel's string functions, qsort, setjmp and longjmp (A(13h)-A(1Bh),
   A(31h)): results as the C library defines them. */
#include "psx.h"

int k_setjmp(u32 *buf);
void k_longjmp(u32 *buf, int value);
char *k_strcat(char *d, const char *s);
char *k_strncat(char *d, const char *s, u32 n);
int k_strcmp(const char *a, const char *b);
int k_strncmp(const char *a, const char *b, u32 n);
char *k_strcpy(char *d, const char *s);
char *k_strncpy(char *d, const char *s, u32 n);
u32 k_strlen(const char *s);
void k_qsort(void *base, u32 count, u32 size, int (*cmp)(const void *, const void *));

/* Subtraction gives the right sign only while the difference fits an int; the widest here is 1000
   - (-50) = 1050. */
static int by_value(const void *a, const void *b) { return *(const int *)a - *(const int *)b; }

/* Joins four bytes with the lowest address in the low bits. The u8 casts stop bytes from 0x80 up
   from sign-extending over the others. */
static u32 bytes_word(const char *b) { return (u32)(u8)b[0] | (u32)(u8)b[1] << 8 | (u32)(u8)b[2] << 16 | (u32)(u8)b[3] << 24; }

static u32 s_jmp[12];
/* Volatile keeps the count in memory, so the registers restored by longjmp cannot roll it back. */
static volatile int s_passes;

int main(void) {
  check_true("strcmp_less", k_strcmp("A", "B") < 0);
  check_true("strcmp_prefix_less", k_strcmp("ABC", "ABCD") < 0);
  check_true("strcmp_greater", k_strcmp("b", "a") > 0);
  /* As signed chars these would be -128 and 1, and the order would be reversed. */
  check_true("strcmp_high_bytes_unsigned", k_strcmp("\x80", "\x01") > 0);
  check_eq("strcmp_equal", (u32)k_strcmp("ABCD", "ABCD"), 0u);
  check_eq("strncmp_stops_at_n", (u32)k_strncmp("abcX", "abcY", 3), 0u);
  check_eq("strlen", k_strlen("hello"), 5u);

  char b[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  check_eq("strncpy_returns_dest", (u32)k_strncpy(b, "abc", 8), (u32)b);
  /* The second word must be all zero for the XOR to leave "abc" unchanged; an unwritten 'x' would
     show. */
  check_eq("strncpy_pads_zeros", bytes_word(b) ^ bytes_word(b + 4), 0x00636261u);
  char c[8] = {'0', '1', '2', '3', '4', '5', '6', 'x'};
  k_strncpy(c, "ABCDEFGHIJ", 4);
  /* Only c[0] to c[3] may change, so c[4] still holds '4' rather than a terminator. */
  check_eq("strncpy_no_terminator_at_n", bytes_word(c + 4), 0x78363534u);
  char d[8] = {'a', 'b', 'c', 0, 'x', 'x', 'x', 'x'};
  check_eq("strncat_returns_dest", (u32)k_strncat(d, "123456", 3), (u32)d);
  /* The limit counts appended characters, not the terminator: "abc123" and its 0 fill seven bytes,
     leaving the last 'x'. */
  check_eq("strncat_appends_n", bytes_word(d + 4), 0x78003332u);
  char e[8] = {'a', 0, 'x', 'x', 'x', 'x', 'x', 'x'};
  k_strcat(e, "bc");
  check_eq("strcat", bytes_word(e), 0x00636261u);
  char f[8];
  check_eq("strcpy_returns_dest", (u32)k_strcpy(f, "xyz"), (u32)f);
  check_eq("strcpy_copies_terminator", bytes_word(f), 0x007A7978u);

  int v[7] = {40, -3, 7, 1000, 7, 0, -50};
  k_qsort(v, 7, sizeof v[0], by_value);
  const int sorted[7] = {-50, -3, 0, 7, 7, 40, 1000};
  u32 in_order = 0;
  for (int i = 0; i < 7; i++) in_order += v[i] == sorted[i];
  check_eq("qsort_ints", in_order, 7u);

  s_passes = 0;
  const int r = k_setjmp(s_jmp);
  s_passes++;
  /* The first pass has r = 0 and jumps back; the second has r = 42, so it falls through with two
     passes counted. */
  if (r == 0) k_longjmp(s_jmp, 42);
  check_eq("longjmp_value", (u32)r, 42u);
  check_eq("setjmp_returned_twice", (u32)s_passes, 2u);
  return test_failures();
}
