// printf-style formatting into a std::string, for the emitted source and the
// recompiler's messages.
#ifndef MORV_TOOLS_RECOMP_TEXT_H
#define MORV_TOOLS_RECOMP_TEXT_H

#include <string>

namespace recomp {

std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));

}  // namespace recomp

#endif
