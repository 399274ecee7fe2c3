// Reading the small text files the program keeps (settings, bindings, lobby
// and launcher files) without trusting what the name points at: only a
// regular file is read, it is opened without blocking (a FIFO or a device
// is refused before any read) and never more than kMaxSmallFileBytes.
#ifndef MORV_UTIL_SMALL_FILE_H
#define MORV_UTIL_SMALL_FILE_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace MorvathenV4 {

// Configuration files are small; anything larger is refused unread.
inline constexpr uintmax_t kMaxSmallFileBytes = 1u << 20;

enum class SmallFileRead {
  ok,
  missing,  // nothing under the name
  refused,  // a directory, a FIFO or device, too large or unreadable: `error` says which
};

// A descriptor of the file when it is a regular one, opened read-only
// without blocking; -1 otherwise, with `error` set as read_small_file sets
// it (errno ENOENT for a missing file). The caller closes it.
int open_regular_file(const std::filesystem::path &path, std::string &error);

// The same as a stdio stream for reading bytes; null when it is no regular
// file (or cannot be opened).
std::FILE *open_regular_stream(const std::filesystem::path &path);

// The whole file as bytes in `text`. `error` gets a sentence naming the file
// for `refused` (and "cannot open <path>: No such file or directory" for
// `missing`).
SmallFileRead read_small_file(const std::filesystem::path &path, std::string &text, std::string &error);

// The lines of an INI text: a leading UTF-8 byte order mark dropped, split
// at line feeds, a carriage return before one dropped, no line for the empty
// piece after the last line feed.
std::vector<std::string> ini_text_lines(std::string_view text);

// read_small_file then ini_text_lines; a refused file is reported on stderr
// as "[<tag>] <error>" and gives no lines. `status` (when given) gets the
// outcome, so a caller never replaces a file it could not read.
std::vector<std::string> read_ini_lines(const std::filesystem::path &path, const char *tag,
                                        SmallFileRead *status = nullptr);

// A line of `path` its reader cannot use, on stderr as "[<tag>] <path>:<n>:
// <why>, line left as it is: <line>" (its first 120 bytes, control
// characters shown as "?").
void report_ini_line(const char *tag, const std::string &path, int line_no, std::string_view why,
                     std::string_view line);

// Whether a writer may replace the file whole: nothing is under the name or
// it reads (read_small_file). Else the refusal is reported on stderr as
// "[<tag>] <error>; left as it is" and the file must be kept.
bool small_file_replaceable(const std::filesystem::path &path, const char *tag);

}  // namespace MorvathenV4

#endif
