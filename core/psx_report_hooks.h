/* Sections of the run report that other modules write when they have
   something to say: the dirty-RAM dispatch hot-site counters, the host's
   stack profile and the debug server's profile.
   Each writer fills buf (at most cap - 1 bytes and a terminating zero) and
   returns the length; with no table, a null member or 0 the report leaves
   the section out. */
#ifndef MORV_CORE_PSX_REPORT_HOOKS_H
#define MORV_CORE_PSX_REPORT_HOOKS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef size_t (*PsxReportWriter)(char *buf, size_t cap);

typedef struct PsxReportHooks {
  PsxReportWriter hot_sites;     /* report members, inserted as written */
  PsxReportWriter stack_profile; /* JSON value of "stack_profile" */
  PsxReportWriter ce_profile;    /* JSON value of "ce_profile" */
} PsxReportHooks;

/* Copies the table; NULL removes every writer. */
void psx_report_set_hooks(const PsxReportHooks *hooks);

/* Absent: 0 (buf empty). */
size_t psx_report_hot_sites(char *buf, size_t cap);
size_t psx_report_stack_profile(char *buf, size_t cap);
size_t psx_report_ce_profile(char *buf, size_t cap);

#ifdef __cplusplus
}
#endif

#endif
