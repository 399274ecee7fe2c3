/* The desktop's own file dialog (zenity, else kdialog) run as a child
   process with a fixed argument vector and no shell. A pick is started once
   and polled every frame, so the launcher window keeps drawing while the
   dialog is open; the chosen path is read from the child's standard output.
   The child's environment drops the variables a self-contained package sets
   for its own libraries. */
#ifndef MORV_LAUNCHER_LAUNCHER_FILES_H
#define MORV_LAUNCHER_LAUNCHER_FILES_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LAUNCHER_PICK_OPEN = 0,
  LAUNCHER_PICK_SAVE = 1,
  LAUNCHER_PICK_FOLDER = 2,
};

/* Answers of launcher_pick_poll. */
enum {
  LAUNCHER_PICK_FAILED = -1,    /* no dialog could be used: fall back to the built-in browser */
  LAUNCHER_PICK_CANCELLED = 0,  /* the user closed the dialog */
  LAUNCHER_PICK_CHOSEN = 1,     /* a path is in the caller's buffer */
  LAUNCHER_PICK_RUNNING = 2,    /* the dialog is still open */
  LAUNCHER_PICK_WRONG_TYPE = 3, /* an open-file pick whose extension matches no pattern */
};

enum { LAUNCHER_PICKER_MAX_ARGS = 8, LAUNCHER_PICKER_ARG_SIZE = 768 };

/* One dialog program's argument vector. */
typedef struct LauncherPickerArgv {
  int count;
  char arg[LAUNCHER_PICKER_MAX_ARGS][LAUNCHER_PICKER_ARG_SIZE];
} LauncherPickerArgv;

/* One pick in progress: the programs still to try and the running child. */
typedef struct LauncherPickSession {
  int active;
  int kind;
  char title[512];
  char filter_name[256];
  const char *const *patterns; /* borrowed: valid until the pick ends */
  int pattern_count;
  int programs[2]; /* 1 kdialog, 0 zenity, in the order to try */
  int program_count, next_program;
  pid_t pid;
  int out_fd, err_fd;
  char out[4096];
  size_t out_len;
  char err[512];
  size_t err_len;
  char program[16];
} LauncherPickSession;

/* 1 when `name` is an executable file in a folder of PATH. */
int linux_have_cmd(const char *name);
/* 1 when the desktop (XDG_SESSION_DESKTOP, else XDG_CURRENT_DESKTOP) is a KDE, Plasma or LXQt one. */
int linux_desktop_prefers_kdialog(void);
/* The patterns joined with blanks (at most 255 characters); "*" for none. */
void linux_append_patterns(const char *const *patterns, int count, char *out, size_t size);
/* The argument vector of zenity (`kdialog` 0) or kdialog for a pick of `kind`. */
void launcher_picker_build_argv(int kdialog, int kind, const char *title, const char *const *patterns, int count,
                                const char *filter_name, LauncherPickerArgv *out);
/* The child's environment: `env` without the package's loader and toolkit
   variables, plus LD_LIBRARY_PATH from PELMORA_HOST_LD_LIBRARY_PATH. Null
   ended; free it with linux_free_spawn_env. */
char **linux_build_spawn_env(char *const *env);
void linux_free_spawn_env(char **env);
/* Whether the last extension of `path` is allowed by `patterns` (no patterns: any). */
int launcher_pick_type_allowed(const char *path, const char *const *patterns, int count);

/* 1 when zenity or kdialog is on the search path. */
int launcher_native_file_picker_available(void);
/* Starts a pick (a null or empty title: the kind's default). Answers
   LAUNCHER_PICK_RUNNING, or LAUNCHER_PICK_FAILED when no dialog could start. */
int launcher_pick_begin(LauncherPickSession *session, int kind, const char *title, const char *const *patterns,
                        int count, const char *filter_name);
/* Reads the dialog's output, waiting up to `timeout_ms` (0 never waits, -1
   until it ends); one of the answers above. */
int launcher_pick_poll(LauncherPickSession *session, char *out, size_t size, int timeout_ms);
/* Ends a pick still running: the dialog is terminated and reaped. */
void launcher_pick_abort(LauncherPickSession *session);
/* With PELMORA_UI_PICKER_SELFTEST on: one dialog, its outcome on standard
   output, and 1 (the launcher then opens no window); else 0. */
int launcher_file_picker_selftest(void);

#ifdef __cplusplus
}
#endif

#endif
