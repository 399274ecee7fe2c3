/* What guards the debug server: the per-run token and the one folder every
   file a command writes goes to. The token is random, written owner-only as
   "debug_token" in the user's state folder (a client reads it there) and
   carried by every request but the I/O thread's ping as the "token" key.
   Files go to "debug" under the state folder; a request names a relative
   path below it and never one that leaves it. */
#ifndef MORV_DEBUG_DEBUG_FILES_H
#define MORV_DEBUG_DEBUG_FILES_H

#include <stddef.h>

#include <string>

#define DEBUG_TOKEN_FILE_NAME "debug_token"
#define DEBUG_FILES_DIR_NAME "debug"

/* A new token, written to the state folder; false with a sentence in
   `error` when no random bytes or no file could be had. */
bool debug_token_create(std::string *error);
/* Forgets the token and removes its file (shutdown). */
void debug_token_forget();
/* 0 when the request's "token" matches; -1 when it has none, -2 when it
   differs. */
int debug_token_check(const char *line);
/* The token of this run (tests and the benchmark). */
const std::string &debug_token_value();

/* Longest path a request may name. */
#define DEBUG_FILES_PATH_MAX 1023

/* The folder files are written to (absolute). */
std::string debug_files_dir();
/* `requested` (or `fallback` when empty) resolved below the folder: every
   folder of it that exists resolved and checked first, then the missing
   ones created. True with the full path, false with the reason ("path must
   be relative", "path leaves the debug folder", "path too long", ...);
   nothing is created for a path refused. */
bool debug_files_resolve(const char *requested, const char *fallback, std::string *full, const char **reason);
/* The same for the text of the request's `key`; a text longer than
   DEBUG_FILES_PATH_MAX is refused as too long, never cut. */
bool debug_files_resolve_key(const char *line, const char *key, const char *fallback, std::string *full,
                             const char **reason);

#endif
