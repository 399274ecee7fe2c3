/* RIFF/WAVE writer: a 44-byte canonical header and little-endian samples. */
#include "devices/spu_wav.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "util/psx_log.h"

namespace {

void put16(unsigned char *p, u32 v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}
// Stores the low byte first whatever the host's byte order; put16 keeps just the low 16 bits, so v
// needs no mask. A rate of 44100 (0xAC44) becomes the bytes 44 AC 00 00.
void put32(unsigned char *p, u32 v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// Returns 0, the writer's failure value, so a caller can report and leave in one statement. A
// message over 511 characters is cut.
int fail(const char *path, const char *what, PsxError *err) {
  char msg[512];
  std::snprintf(msg, sizeof msg, "cannot write WAV %s: %s", path, what);
  psx_error_set(err, "%s", msg);
  psx_log(PSX_LOG_ERROR, "morvathen: %s\n", msg);
  return 0;
}

}  // namespace

extern "C" int spu_wav_write(const char *path, const s16 *frames, u32 count, u32 rate, PsxError *err) {
  if (!path || !*path) return fail("(none)", "no path", err);
  if (!frames && count) return fail(path, "no samples", err);
  const u64 data_bytes = (u64)count * 4u;
  // The RIFF size field is 32 bits wide and holds 36 + data_bytes, so 1,073,741,814 frames is the
  // most that fits.
  if (data_bytes > 0xFFFFFFFFull - 36u) return fail(path, "too many frames for one WAV file", err);
  unsigned char h[44];
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, (u32)(36u + data_bytes));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);       /* fmt chunk size */
  put16(h + 20, 1);        /* PCM */
  put16(h + 22, 2);        /* channels */
  put32(h + 24, rate);
  put32(h + 28, rate * 4); /* byte rate */
  put16(h + 32, 4);        /* block align */
  put16(h + 34, 16);       /* bits per sample */
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, (u32)data_bytes);

  const std::string tmp = std::string(path) + ".tmp";
  std::FILE *f = std::fopen(tmp.c_str(), "wb");
  if (!f) return fail(path, std::strerror(errno), err);
  bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
  /* Samples are little-endian on the host as in the file. */
  if (ok && count) ok = std::fwrite(frames, 4, count, f) == count;
  // The data is forced out before the rename, so path does not come to name a file whose samples
  // are still unwritten.
  ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  const int saved = errno;
  // fclose stands first so that the stream is closed even after a failed write.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path) != 0) {
    const char *why = std::strerror(ok ? errno : saved);
    std::remove(tmp.c_str());
    return fail(path, why, err);
  }
  return 1;
}
