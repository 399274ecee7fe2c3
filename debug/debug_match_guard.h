/* Commands that would change the machine on one seat of a netplay match
   refuse while a match runs. */
#ifndef MORV_DEBUG_DEBUG_MATCH_GUARD_H
#define MORV_DEBUG_DEBUG_MATCH_GUARD_H

/* True (the error reply sent) while a match runs; `what` names the command. */
bool debug_refuse_in_match(int id, const char *what);

#endif
