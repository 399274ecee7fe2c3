// The exception the C++ classes throw: one type whose text is formatted at
// the throw and shown by the boundary that catches it (a std::runtime_error,
// so every `catch (const std::exception &)` takes it).
#ifndef MORV_UTIL_ERROR_H
#define MORV_UTIL_ERROR_H

#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace MorvathenV4 {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string &message) : std::runtime_error(message) {}
  explicit Error(const char *message) : std::runtime_error(message) {}
  // Error("{} is {} bytes", path, size): the text as fmt::format writes it.
  template <typename... Args>
  requires(sizeof...(Args) > 0) explicit Error(fmt::format_string<Args...> format, Args &&...args)
      : std::runtime_error(fmt::format(format, std::forward<Args>(args)...)) {}
};

}  // namespace MorvathenV4

#endif
