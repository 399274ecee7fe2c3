// Calls a hook table member when it is set, else answers the zero value of
// its result type (the "hook absent" answer of most hooks).
#pragma once

#include <type_traits>
#include <utility>

template <typename R, typename... P, typename... A>
inline R psx_hook_or_zero(R (*fn)(P...), A &&...args) {
  if (fn) return fn(std::forward<A>(args)...);
  if constexpr (!std::is_void_v<R>) return R{};
}
