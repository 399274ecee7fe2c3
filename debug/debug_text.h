/* Replies built whole before they are sent: formatted text appended to one
   string. */
#ifndef MORV_DEBUG_DEBUG_TEXT_H
#define MORV_DEBUG_DEBUG_TEXT_H

#include <string>

/* Appends the formatted text to `out`; 0 when it could not grow. */
int debug_text_appendf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));

#endif
