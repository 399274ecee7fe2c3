/* The chat filter's built-in word list (UTF-8, one entry per line). */
#ifndef MORV_NET_VOSK_CHAT_WORDS_H
#define MORV_NET_VOSK_CHAT_WORDS_H

#ifdef __cplusplus
extern "C" {
#endif

extern const char k_words_text[];

#ifdef __cplusplus
}
#endif

#endif
