/*
 * Turns key names into SDL scancodes and back, and carries binding files between the disk and
 * lists of lines. Names are tried with SDL first and a small alias table second; parsing the lines
 * is left to the callers, and no state is kept between calls.
 */
#include "launcher/binds_file.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "util/atomic_file.h"
#include "util/small_file.h"

int binds_key_from_name(const std::string &name) {
  if (name.empty()) return 0;
  // SDL's own names win; an alias counts only where SDL knows no such name, as with "lshift",
  // which gives 225.
  const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
  if (code != SDL_SCANCODE_UNKNOWN) return (int)code;
  std::string lower = name.substr(0, 31);
  for (char &c : lower) c = (char)std::tolower((unsigned char)c);
  static const struct {
    const char *alias;
    int code;
  } kAliases[] = {{"enter", 40},  {"return", 40}, {"tab", 43},       {"space", 44},  {"lshift", 225},
                  {"rshift", 229}, {"lctrl", 224}, {"rctrl", 228},    {"backslash", 49}, {"escape", 41},
                  {"esc", 41},     {"backspace", 42}};
  for (const auto &a : kAliases)
    if (lower == a.alias) return a.code;
  return 0;
}

std::string binds_key_name(int code) {
  if (code <= 0 || code >= SDL_NUM_SCANCODES) return "None";
  const char *name = SDL_GetScancodeName((SDL_Scancode)code);
  return name && *name ? name : "None";
}

std::string binds_trim(const std::string &text) {
  const size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = text.find_last_not_of(" \t\r\n");
  return text.substr(a, b - a + 1);
}

std::vector<std::string> binds_read_lines(const std::string &path) {
  return MorvathenV4::read_ini_lines(path, "Bindings");
}

bool binds_write_lines(const std::string &path, const std::vector<std::string> &lines) {
  // Has to come before the write, which replaces the whole file: a refused file reads as no lines,
  // and saving over it would lose its content.
  if (!MorvathenV4::small_file_replaceable(path, "Bindings")) return false;
  std::string text;
  for (const std::string &l : lines) text += l + "\n";
  return MorvathenV4::write_file_atomically(path, text);
}

int binds_number(const std::string &text) {
  return (int)std::strtol(text.c_str(), nullptr, 10);
}
