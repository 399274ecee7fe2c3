// Whole-file replacement that never leaves a half-written file behind: the
// new content goes to a temporary file in the same directory, is flushed to
// disk and then renamed over the old name.
#ifndef MORV_UTIL_ATOMIC_FILE_H
#define MORV_UTIL_ATOMIC_FILE_H

#include <filesystem>
#include <string>
#include <string_view>

namespace MorvathenV4 {

// True when the whole content was written and the rename succeeded. On any
// failure the temporary file is removed, `path` keeps its old content and
// `error` (when given) holds a sentence naming the file and the cause.
bool write_file_atomically(const std::filesystem::path &path, std::string_view content, std::string *error = nullptr);

// The same for secrets: the temporary file is owner-only (mode 0600) from
// its creation, whatever the old file's permissions were.
bool write_private_file_atomically(const std::filesystem::path &path, std::string_view content,
                                   std::string *error = nullptr);

}  // namespace MorvathenV4

#endif
