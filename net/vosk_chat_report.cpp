/*
 * Builds the JSON body of a chat report in the caller's buffer. Values are escaped into a scratch
 * buffer, which may shorten them, and then appended through a writer that remembers the first
 * overflow. One check at the end therefore decides between a complete document and an empty
 * string.
 */
#include <stdio.h>
#include <string.h>

#include "net/vosk_chat.h"

namespace {

/* JSON string escape with \u00XX for other control characters; stops before
   a character that would not fit. */
void escape(const char *in, char *out, size_t size) {
  size_t o = 0;
  for (const unsigned char *p = (const unsigned char *)(in ? in : ""); *p; p++) {
    char tmp[8];
    unsigned char c = *p;
    if (c == '"' || c == '\\')
      snprintf(tmp, sizeof tmp, "\\%c", c);
    else if (c == '\n')
      strcpy(tmp, "\\n");
    else if (c == '\r')
      strcpy(tmp, "\\r");
    else if (c == '\t')
      strcpy(tmp, "\\t");
    else if (c < 0x20)
      snprintf(tmp, sizeof tmp, "\\u%04x", c);
    else {
      tmp[0] = (char)c;
      tmp[1] = '\0';
    }
    size_t l = strlen(tmp);
    // An escape is copied whole or not at all, so no lone backslash can swallow the closing quote.
    if (o + l + 1 > size) break;
    memcpy(out + o, tmp, l);
    o += l;
  }
  out[o] = '\0';
}

// While ok holds, len excludes the terminator and the text is terminated after each add. After one
// failure later pieces are refused too, even if they would fit, so nothing follows a gap.
struct Writer {
  char *out;
  size_t size, len;
  bool ok;
  void add(const char *s) {
    size_t l = strlen(s);
    if (!ok || len + l + 1 > size) {
      ok = false;
      return;
    }
    memcpy(out + len, s, l + 1);
    len += l;
  }
};

}  // namespace

extern "C" size_t vosk_chat_report_build(char *out, size_t size, const char *const *mids, int count,
                                         const char *reason, const char *note, const VoskChatReportContext *ctx) {
  if (!out || size < 64 || !mids || count <= 0) return 0;
  static const VoskChatReportContext empty{};
  // The empty context holds null pointers, which escape turns into empty strings, so the keys are
  // present either way.
  if (!ctx) ctx = &empty;
  char cut_note[501];
  snprintf(cut_note, sizeof cut_note, "%s", note ? note : "");
  const char *pairs[][2] = {{"reason", reason && *reason ? reason : "other"},
                            {"note", cut_note},
                            {"game", ctx->game},
                            {"game_version", ctx->game_version},
                            {"platform", ctx->platform},
                            {"server", ctx->server},
                            {"lobby", ctx->lobby},
                            {"scope", ctx->scope}};
  Writer w{out, size, 0, true};
  w.add("{\"op\":\"chat_report\",\"v\":1,");
  char esc[1024];
  for (auto &p : pairs) {
    escape(p[1], esc, sizeof esc);
    w.add("\"");
    w.add(p[0]);
    w.add("\":\"");
    w.add(esc);
    w.add("\",");
  }
  w.add("\"mids\":[");
  int written = 0;
  for (int i = 0; i < count && written < 16; i++) {
    // Blank ids are skipped and do not count towards the 16.
    if (!mids[i] || !mids[i][0]) continue;
    escape(mids[i], esc, 96);
    // Depends on written, not i, so a skipped first id leaves no leading comma.
    if (written) w.add(",");
    w.add("\"");
    w.add(esc);
    w.add("\"");
    written++;
  }
  w.add("]}");
  if (!w.ok || !written) {
    out[0] = '\0';
    return 0;
  }
  return w.len;
}
