// Small text helpers of the binding and settings files.
#ifndef MORV_INPUT_HOST_TEXT_H
#define MORV_INPUT_HOST_TEXT_H

#include <stdint.h>

#ifdef __cplusplus
#include <string>
#include <string_view>

// `text` without leading and trailing space, tab, LF, CR, VT and FF.
std::string trim_copy(std::string_view text);
// `text` with ASCII letters in lower case.
std::string lower_copy(std::string text);
// Whether a line of a settings file is text a person could have written: no
// NUL or other control byte but tab and a final CR.
bool is_text_line(std::string_view line);
// The whole of `text` as a decimal integer (an optional sign, then digits)
// in lo..hi; false for anything else, `out` then untouched.
bool decimal_in_range(std::string_view text, int64_t lo, int64_t hi, int64_t &out);
#endif

#endif
