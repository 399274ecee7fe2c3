// What the overlay tests read from the commands they run: the output of a
// shell command, the end-of-run digest lines and the native dispatch count.
#pragma once

#include <cstdio>
#include <string>

namespace overlaytest {

/* Standard output and error of `cmd`; a failed exit adds "[exit status N]". */
inline std::string run(const std::string &cmd) {
  std::string out;
  FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  if (status != 0) out += "\n[exit status " + std::to_string(status) + "]";
  return out;
}

/* The lines of the end-of-run digest. */
inline std::string digest(const std::string &out) {
  std::string d;
  size_t at = 0;
  while (at < out.size()) {
    size_t nl = out.find('\n', at);
    if (nl == std::string::npos) nl = out.size();
    const std::string line = out.substr(at, nl - at);
    if (line.rfind("morvathen: run digest ", 0) == 0) d += line + "\n";
    at = nl + 1;
  }
  return d;
}

/* The count of "overlay: native N"; all ones without that line. */
inline unsigned long long native_count(const std::string &out) {
  const size_t at = out.find("overlay: native ");
  return at == std::string::npos ? ~0ull : std::stoull(out.substr(at + 16));
}

}  // namespace overlaytest
