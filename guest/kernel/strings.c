/* The C-library functions of the A0 table that work on strings and arrays:
   strcat A(15h), strncat A(16h), strcmp A(17h), strncmp A(18h), strcpy
   A(19h), strncpy A(1Ah), strlen A(1Bh) and qsort A(31h). Comparisons are
   of unsigned characters, their sign that of the first difference. A copy
   stops where guest memory ends (its string then unterminated). */
#include "kernel.h"

/* Up to the terminator, at most `room` characters. */
static void copy_string(char *d, const char *s, u32 room) {
  for (u32 i = 0; i < room; i++)
    if (!(d[i] = s[i])) return;
}

char *k_strcpy(char *d, const char *s) {
  copy_string(d, s, k_ram_room(d));
  return d;
}

/* At most n characters, the rest of the n filled with zeros. */
char *k_strncpy(char *d, const char *s, u32 n) {
  n = k_ram_clip(d, n);
  u32 i = 0;
  for (; i < n && s[i]; i++) d[i] = s[i];
  for (; i < n; i++) d[i] = 0;
  return d;
}

u32 k_strlen(const char *s) {
  u32 n = 0;
  while (s[n]) n++;
  return n;
}

char *k_strcat(char *d, const char *s) {
  char *e = d + k_strlen(d);
  copy_string(e, s, k_ram_room(e));
  return d;
}

/* At most n characters of s after d, then the terminator. */
char *k_strncat(char *d, const char *s, u32 n) {
  char *e = d + k_strlen(d);
  const u32 room = k_ram_room(e);
  if (!room) return d;
  if (n > room - 1) n = room - 1;
  u32 i = 0;
  for (; i < n && s[i]; i++) e[i] = s[i];
  e[i] = 0;
  return d;
}

int k_strncmp(const char *a, const char *b, u32 n) {
  for (u32 i = 0; i < n; i++) {
    const int x = (u8)a[i], y = (u8)b[i];
    if (x != y || !x) return x - y;
  }
  return 0;
}

int k_strcmp(const char *a, const char *b) { return k_strncmp(a, b, 0xFFFFFFFFu); }

static void swap_bytes(u8 *a, u8 *b, u32 size) {
  for (u32 i = 0; i < size; i++) {
    const u8 t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

/* An insertion sort: stable, in place, any element size. */
void k_qsort(void *base, u32 count, u32 size, int (*cmp)(const void *, const void *)) {
  u8 *const a = base;
  if (size && count > k_ram_room(a) / size) count = k_ram_room(a) / size;
  for (u32 i = 1; i < count; i++)
    for (u32 j = i; j > 0 && cmp(a + (j - 1) * size, a + j * size) > 0; j--)
      swap_bytes(a + (j - 1) * size, a + j * size, size);
}
