/* The user's list of online players whose chat is hidden (ignored, level 1)
   or who are hidden everywhere and not to be matched with (blocked, level
   2), keyed by the lobby server's account id; the name beside it is only a
   label. Kept in "moderation.ini" of the directory given to the load,
   rewritten whole through a temporary file after every change. Process-wide
   state of the launcher's UI thread; not locked. */
#ifndef MORV_LAUNCHER_LAUNCHER_MODERATION_H
#define MORV_LAUNCHER_LAUNCHER_MODERATION_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PELMORA_MODERATION_FILE "moderation.ini"
#define PELMORA_MODERATION_MAX 512

/* Empties the list and reads `dir`/moderation.ini (null or empty: "."); a
   missing file is an empty list. Saving is refused before the first load. */
void pelmora_moderation_load(const char *dir);
/* 0 after replacing the file; -1 before a load or when it cannot be written
   (the old file is then unchanged). */
int pelmora_moderation_save(void);
/* 0, 1 or 2; 0 for a null or empty id. */
int pelmora_moderation_level(const char *account);
int pelmora_moderation_is_ignored(const char *account);
int pelmora_moderation_is_blocked(const char *account);
/* Level 0 removes the entry (the last one takes its place); another level
   adds or updates it and replaces the label when one is given. The label
   loses control characters and '=' and is cut to 63 bytes; an id of more
   than 39 bytes, or one holding blanks, control characters or '=', or
   beginning with '[', '#' or ';' (it could not be read back), is refused.
   Saves after every change. */
void pelmora_moderation_set(const char *account, const char *label, int level);
int pelmora_moderation_count(void);
/* 1 with the entry's fields (each output may be null or of size 0). */
int pelmora_moderation_get(int index, char *id, size_t id_size, char *label, size_t label_size, int *level);
/* The blocked ids joined with ';' in table order, as far as whole ids fit
   (like snprintf: a null buffer only counts); the length of the whole list. */
int pelmora_moderation_blocked_list(char *buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif
