/* Account sign-in with the lobby service: a device sign-in through the
   browser, then challenge-response proofs over a per-player secret kept in
   the secret file (the user's state directory unless a path is set). Every request runs on one worker thread at a time; no
   call waits for the network. */
#ifndef MORV_NET_VOSK_ACCOUNT_H
#define MORV_NET_VOSK_ACCOUNT_H

#ifdef __cplusplus
extern "C" {
#endif

/* States: 0 signed out, 1 working, 2 signed in, 3 failed (error text set). */
enum { VOSK_ACCOUNT_SIGNED_OUT = 0, VOSK_ACCOUNT_WORKING = 1, VOSK_ACCOUNT_SIGNED_IN = 2, VOSK_ACCOUNT_FAILED = 3 };

/* Opens a web address for the user; 1 when an opener started. */
typedef int (*VoskUrlOpener)(const char *url);

void vosk_account_set_secret_path(const char *path);
/* The browser opener (vosk_open_url unless set). */
void vosk_account_set_url_opener(VoskUrlOpener open);
/* ws:// and wss:// lobby URLs; wss:// (or a plain host) sends the requests
   over TLS, ws:// only to loopback unless PSX_NET_LOBBY_ALLOW_PLAIN=1. */
void vosk_account_init(const char *lobby_url);
/* Waits for a running request, then forgets everything but the settings. */
void vosk_account_shutdown(void);
void vosk_account_pump(void);
int vosk_account_available(void);
int vosk_account_login_begin(void);
int vosk_account_state(void);
int vosk_account_busy(void);
const char *vosk_account_handle(void);
const char *vosk_account_username(void);
const char *vosk_account_error(void);
const char *vosk_account_session(void);
int vosk_account_sign_out(void);
/* Starts the request; the result shows as a changed handle or an error. */
int vosk_account_set_handle(const char *handle);
/* Lower-case hex HMAC-SHA256 of the nonce keyed by the hex SHA-256 of the
   secret (65 bytes out). */
void vosk_account_proof(const char *secret, const char *nonce, char out[65]);

#ifdef __cplusplus
}
#endif

#endif
