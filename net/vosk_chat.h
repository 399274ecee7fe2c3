/* Lobby chat: the word filter that masks listed words (seeing through case,
   accents, full-width letters, look-alike digits, stretched letters and
   separators) and the JSON body of a chat report. One thread at a time. */
#ifndef MORV_NET_VOSK_CHAT_H
#define MORV_NET_VOSK_CHAT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VoskChatReportContext {
  const char *game;
  const char *game_version;
  const char *platform;
  const char *server;
  const char *lobby;
  const char *scope;
} VoskChatReportContext;

int vosk_chat_filter_apply(char *text, size_t size);
int vosk_chat_filter_copy(const char *src, char *dst, size_t size);
int vosk_chat_filter_enabled(void);
int vosk_chat_filter_word_count(void);
size_t vosk_chat_report_build(char *out, size_t size, const char *const *mids, int count, const char *reason,
                              const char *note, const VoskChatReportContext *ctx);

#ifdef __cplusplus
}
#endif

#endif
