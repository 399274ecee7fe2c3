/*
 * Reads and writes websocket text frames directly on a socket, and parses or builds single frames
 * in memory. Writing builds the whole frame in a per-thread buffer and then sends it against one
 * deadline; reading takes the header, the optional extended length and mask key, then the payload,
 * in that order. Both directions stop at 16-bit lengths. The accept value for the upgrade is a
 * SHA-1 digest put through the Base64 encoder.
 */
#include "net/vosk_ws.h"

#include <errno.h>
#include <openssl/sha.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include <chrono>

#include "net/vosk_platform.h"

extern "C" {

int vosk_ws_parse_frame(const uint8_t *buf, size_t len, int allow_masked, size_t max_payload, VoskWsFrame *out) {
  if (!buf || !out || len < 2) return 0;
  VoskWsFrame f{};
  f.fin = (buf[0] & 0x80) != 0;
  f.opcode = buf[0] & 0x0F;
  f.masked = (buf[1] & 0x80) != 0;
  size_t n = buf[1] & 0x7F;
  size_t header = 2;
  if (f.masked && !allow_masked) return -1;
  if (n == 127) return -1;
  // The bytes 81 7E 01 00 announce a final text frame of 256 bytes: n becomes 0x0100 and header 4,
  // or 8 with a mask key.
  if (n == 126) {
    if (len < 4) return 0;
    n = ((size_t)buf[2] << 8) | buf[3];
    header = 4;
  }
  // Tested before the payload has arrived, so an oversized frame is refused from its header
  // instead of being waited for.
  if (n > max_payload) return -1;
  if (f.masked) {
    if (len < header + 4) return 0;
    memcpy(f.mask_key, buf + header, 4);
    header += 4;
  }
  if (len < header + n) return 0;
  // out is written only for a whole frame. The payload stays masked in buf, and the next frame
  // starts at header_len + payload_len.
  f.header_len = header;
  f.payload_len = n;
  *out = f;
  return 1;
}

size_t vosk_ws_build_frame(int opcode, const void *payload, size_t len, int mask, uint8_t *out, size_t cap) {
  if (!out || len > VOSK_WS_MAX_PAYLOAD || (len && !payload)) return 0;
  // A masked text payload of 300 bytes gets 8 header bytes: 81, FE (mask bit and 126), 01 2C for
  // the length, then the four key bytes.
  size_t header = len < 126 ? 2 : 4;
  if (mask) header += 4;
  if (cap < header + len) return 0;
  out[0] = (uint8_t)(0x80 | (opcode & 0x0F));
  if (len < 126) {
    out[1] = (uint8_t)len;
  } else {
    out[1] = 126;
    out[2] = (uint8_t)(len >> 8);
    out[3] = (uint8_t)len;
  }
  const uint8_t *src = (const uint8_t *)payload;
  uint8_t *dst = out + header;
  if (mask) {
    out[1] |= 0x80;
    uint8_t key[4] = {0, 0, 0, 0};
    (void)vosk_os_random_bytes(key, sizeof key);
    memcpy(out + header - 4, key, 4);
    for (size_t i = 0; i < len; i++) dst[i] = (uint8_t)(src[i] ^ key[i & 3]);
  } else if (len) {
    memcpy(dst, src, len);
  }
  return header + len;
}

// The deadline is tested only when the socket cannot take more, so a send that keeps progressing
// is not cut off. After -1 part of the data may already be out, which leaves the peer in the
// middle of a frame.
int vosk_ws_send_all(int fd, const void *data, size_t len, int timeout_ms) {
  if (fd < 0) return -1;
  const uint8_t *p = (const uint8_t *)data;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (len > 0) {
    ssize_t n = send(fd, p, len, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      len -= (size_t)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return -1;
      pollfd pfd{fd, POLLOUT, 0};
      (void)poll(&pfd, 1, (int)left.count());
      continue;
    }
    return -1;
  }
  return 0;
}

int vosk_ws_write_text(int fd, const char *text, int mask) {
  if (!text) return -1;
  size_t len = strlen(text);
  if (len > VOSK_WS_MAX_PAYLOAD) return -1;
  static thread_local uint8_t frame[VOSK_WS_MAX_PAYLOAD + VOSK_WS_MAX_HEADER];
  size_t n = vosk_ws_build_frame(VOSK_WS_OP_TEXT, text, len, mask, frame, sizeof frame);
  if (!n) return -1;
  return vosk_ws_send_all(fd, frame, n, 5000);
}

// The 5 seconds apply to each wait, not to the whole read; an end of stream before len bytes is a
// failure.
static int read_exact(int fd, uint8_t *buf, size_t len) {
  while (len > 0) {
    ssize_t n = recv(fd, buf, len, MSG_WAITALL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd, POLLIN, 0};
      if (poll(&pfd, 1, 5000) <= 0) return -1;
      continue;
    }
    if (n <= 0) return -1;
    buf += n;
    len -= (size_t)n;
  }
  return 0;
}

int vosk_ws_read_text(int fd, char *buf, size_t buf_len, int *closed) {
  if (closed) *closed = 0;
  uint8_t h[2];
  ssize_t n;
  // Only this first read may report that nothing is waiting; the later parts of a text frame are
  // waited for.
  do {
    n = recv(fd, h, 2, 0);
  } while (n < 0 && errno == EINTR);
  if (n == 0) {
    if (closed) *closed = 1;
    return -1;
  }
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  if (n == 1 && read_exact(fd, h + 1, 1) != 0) return -1;
  int opcode = h[0] & 0x0F;
  if (opcode == VOSK_WS_OP_CLOSE) {
    if (closed) *closed = 1;
    return -1;
  }
  if (opcode == VOSK_WS_OP_PING) return 0;
  if (opcode != VOSK_WS_OP_TEXT) return -1;
  size_t len = h[1] & 0x7F;
  if (len == 127) return -1;
  if (len == 126) {
    uint8_t ext[2];
    if (read_exact(fd, ext, 2) != 0) return -1;
    len = ((size_t)ext[0] << 8) | ext[1];
  }
  uint8_t key[4] = {0, 0, 0, 0};
  int masked = (h[1] & 0x80) != 0;
  if (masked && read_exact(fd, key, 4) != 0) return -1;
  // The terminator needs one byte beyond the payload. An empty text frame gives 0, the same result
  // as nothing waiting.
  if (!buf || buf_len < len + 1) return -1;
  if (read_exact(fd, (uint8_t *)buf, len) != 0) return -1;
  if (masked)
    for (size_t i = 0; i < len; i++) buf[i] = (char)(buf[i] ^ key[i & 3]);
  buf[len] = '\0';
  return (int)len;
}

void vosk_sha1(const void *data, size_t len, uint8_t out[20]) { SHA1((const unsigned char *)data, len, out); }

size_t vosk_base64_encode(const uint8_t *in, size_t len, char *out, size_t cap) {
  static const char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Rounds up to whole groups: 20 bytes make 7 groups, so 28 characters plus the terminator. The
  // single byte 4D becomes TQ==.
  size_t need = (len + 2) / 3 * 4;
  if (!out || cap < need + 1) return 0;
  size_t o = 0;
  for (size_t i = 0; i < len; i += 3) {
    uint32_t v = (uint32_t)in[i] << 16;
    if (i + 1 < len) v |= (uint32_t)in[i + 1] << 8;
    if (i + 2 < len) v |= in[i + 2];
    out[o++] = k[(v >> 18) & 63];
    out[o++] = k[(v >> 12) & 63];
    out[o++] = i + 1 < len ? k[(v >> 6) & 63] : '=';
    out[o++] = i + 2 < len ? k[v & 63] : '=';
  }
  out[o] = '\0';
  return o;
}

int vosk_ws_accept_key(const char *key, char out[29]) {
  static const char guid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  if (!key || !out) return -1;
  char joined[128];
  size_t kl = strlen(key);
  size_t total = kl + sizeof guid - 1;
  // The GUID has 36 characters, so a key may have up to 91; that leaves the last byte of joined
  // for the terminator, which is not hashed.
  if (total < 1 || total > 127) return -1;
  memcpy(joined, key, kl);
  memcpy(joined + kl, guid, sizeof guid);
  uint8_t d[20];
  vosk_sha1(joined, total, d);
  return vosk_base64_encode(d, 20, out, 29) == 28 ? 0 : -1;
}

}  // extern "C"
