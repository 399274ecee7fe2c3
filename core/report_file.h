/* Where the run's report files ("psx_last_run_report.json", "psx_crash.txt")
   are written and how: whole or not at all (temporary file, then rename), a
   failure said on standard error. Safe to call from a signal handler. */
#ifndef MORV_CORE_REPORT_FILE_H
#define MORV_CORE_REPORT_FILE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The folder the reports go to (the front end's output folder); null or ""
   for the working directory. */
void psx_report_set_dir(const char *dir);
/* The path a report `name` is written to (valid until the next call). */
const char *psx_report_path(const char *name);
/* Replaces the report `name` with `len` bytes. 0, or -1 after
   "psx: cannot write <path>: <reason>" on standard error (once a file). */
int psx_report_write(const char *name, const char *data, size_t len);
/* 1 once any report of this run could not be written. */
int psx_report_write_failed(void);

#ifdef __cplusplus
}
#endif

#endif
