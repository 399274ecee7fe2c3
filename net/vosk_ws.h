/* RFC 6455 websocket pieces: text frames on a socket, frame headers in a
   receive buffer, the upgrade accept value and SHA-1. 0 success, -1 failure
   unless said otherwise; no logging. */
#ifndef MORV_NET_VOSK_WS_H
#define MORV_NET_VOSK_WS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Largest payload a frame with a 16-bit length can carry; 64-bit lengths
   are refused by both ends of the lobby protocol. */
#define VOSK_WS_MAX_PAYLOAD 65535u
#define VOSK_WS_MAX_HEADER 8u

enum { VOSK_WS_OP_CONT = 0, VOSK_WS_OP_TEXT = 1, VOSK_WS_OP_BINARY = 2, VOSK_WS_OP_CLOSE = 8, VOSK_WS_OP_PING = 9,
       VOSK_WS_OP_PONG = 10 };

typedef struct VoskWsFrame {
  int fin;
  int opcode;
  int masked;
  uint8_t mask_key[4];
  size_t header_len;
  size_t payload_len;
} VoskWsFrame;

/* 1 when a whole frame (header and payload) is buffered, 0 when more bytes
   are needed, -1 for a frame the lobby protocol forbids: a masked frame when
   masked frames are not allowed, a 64-bit length, or a payload above
   max_payload. */
int vosk_ws_parse_frame(const uint8_t *buf, size_t len, int allow_masked, size_t max_payload, VoskWsFrame *out);

/* Writes the header and the (masked) payload of one frame into out; the
   frame's length, or 0 when it does not fit or the payload is too long. */
size_t vosk_ws_build_frame(int opcode, const void *payload, size_t len, int mask, uint8_t *out, size_t cap);

/* Sends every byte, waiting for the socket to drain (at most timeout_ms in
   all) when it is non-blocking; 0 once all bytes went out, -1 otherwise. */
int vosk_ws_send_all(int fd, const void *data, size_t len, int timeout_ms);

int vosk_ws_write_text(int fd, const char *text, int mask);
/* Payload length, 0 (nothing waiting, a lone header byte, a ping), or -1;
   *closed is set on a close frame or the end of the stream. */
int vosk_ws_read_text(int fd, char *buf, size_t buf_len, int *closed);
int vosk_ws_accept_key(const char *key, char out[29]);
void vosk_sha1(const void *data, size_t len, uint8_t out[20]);
/* Standard Base64 with padding; the text's length, or 0 when out is too small. */
size_t vosk_base64_encode(const uint8_t *in, size_t len, char *out, size_t cap);

#ifdef __cplusplus
}
#endif

#endif
