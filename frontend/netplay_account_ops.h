/* The account operations of the launcher's table: the account client's
   sign-in, state and texts as they are (a sign-in first sets the client up
   for the lobby address in use). Each takes the table's user pointer first
   and ignores it. Launcher thread only. */
#ifndef MORV_FRONTEND_NETPLAY_ACCOUNT_OPS_H
#define MORV_FRONTEND_NETPLAY_ACCOUNT_OPS_H

int ae_np_account_available(void *user);
int ae_np_account_login_begin(void *user);
int ae_np_account_state(void *user);
const char *ae_np_account_handle(void *user);
const char *ae_np_account_username(void *user);
const char *ae_np_account_error(void *user);
void ae_np_account_sign_out(void *user);
int ae_np_account_set_handle(void *user, const char *handle);

#endif
