/* Automatch operations of the launcher's netplay table: the lobby server's
   queues, the offer of a match and its answer, forwarded to the online
   lobby client. Nothing in a LAN room or while not connected. Each takes
   the table's user pointer first and ignores it. */
#ifndef MORV_FRONTEND_NETPLAY_AUTOMATCH_OPS_H
#define MORV_FRONTEND_NETPLAY_AUTOMATCH_OPS_H

#include "launcher/launcher_netplay_table.h"

/* Whether the server's queues are known (asked for the first time). */
int ae_np_automatch_available(void *user);
int ae_np_automatch_ruleset_count(void *user);
int ae_np_automatch_ruleset_get(void *user, int index, PelmoraLauncherCNetplayRuleset *row);
/* 0 when the queue request was sent, -1 when refused. */
int ae_np_automatch_queue(void *user, const char *ruleset_id);
int ae_np_automatch_cancel(void *user);
int ae_np_automatch_state(void *user);
int ae_np_automatch_queued_secs(void *user);
int ae_np_automatch_pool(void *user);
/* 1 with the offered match copied, 0 without an offer. */
int ae_np_automatch_found_get(void *user, PelmoraLauncherCNetplayFound *row);
int ae_np_automatch_accept(void *user, int accept);
const char *ae_np_automatch_error(void *user);

#endif
