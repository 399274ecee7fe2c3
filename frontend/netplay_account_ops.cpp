#include "frontend/netplay_account_ops.h"

#include "frontend/netplay_identity.h"
#include "net/vosk_account.h"

int ae_np_account_available(void *) {
  return vosk_account_available();
}

int ae_np_account_login_begin(void *) {
  ae_np_account_sync_for_sign_in();
  return vosk_account_login_begin();
}

int ae_np_account_state(void *) {
  return vosk_account_state();
}

const char *ae_np_account_handle(void *) {
  return vosk_account_handle();
}

const char *ae_np_account_username(void *) {
  return vosk_account_username();
}

const char *ae_np_account_error(void *) {
  return vosk_account_error();
}

void ae_np_account_sign_out(void *) {
  vosk_account_sign_out();
}

int ae_np_account_set_handle(void *, const char *handle) {
  return vosk_account_set_handle(handle);
}
