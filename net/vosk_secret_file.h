/* The account secret at rest: one line, the player id, one blank, the
   secret, a line feed, in the file "netplay_secret" of the user's state
   directory ($XDG_STATE_HOME/morvathen, else ~/.local/state/morvathen).
   Written owner-only (0600) to a temporary name, flushed and renamed over the
   old file, so a crash never leaves half a secret. Nothing here logs the
   secret or the player id. */
#ifndef MORV_NET_VOSK_SECRET_FILE_H
#define MORV_NET_VOSK_SECRET_FILE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_SECRET_FILE_NAME "netplay_secret"

/* The secret file's path in the user's state directory; -1 when neither
   XDG_STATE_HOME nor HOME names an absolute directory, or it does not fit. */
int vosk_secret_file_path(char *out, size_t cap);
/* Stores the line, creating the state directory (0700) when missing. 0, or
   -1 with the old file unchanged. */
int vosk_secret_file_write(const char *path, const char *player_id, const char *secret);
/* Reads the first line (at most 167 bytes), split at its first blank; the
   player id is cut to 63 characters and the secret to 95 (or the
   capacities). 0, or -1 for a missing, unreadable or unsplittable file, a
   link or anything but a regular file. A file others could read is made
   owner-only. */
int vosk_secret_file_read(const char *path, char *player_id, size_t id_cap, char *secret, size_t secret_cap);
/* 0 when the file is gone afterwards. */
int vosk_secret_file_remove(const char *path);

#ifdef __cplusplus
}
#endif

#endif
