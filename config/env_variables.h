/* The environment readers' parts: how a variable's text reads (switches,
   decimals, ports, texts) and the walk over a table of variables, each one
   set replacing its member of the record. */
#ifndef MORV_CONFIG_ENV_VARIABLES_H
#define MORV_CONFIG_ENV_VARIABLES_H

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/psx_log.h"

namespace env_text {

/* The three readings of a switch's text. */
inline int first_is_one(const char *v) {
  return v[0] == '1';
}
inline int on_unless_zero(const char *v) {
  return v[0] != '0';
}
inline int not_zero(const char *v) {
  return v[0] && v[0] != '0';
}

template <class T>
T clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

/* A decimal that is the whole text. */
inline bool whole_decimal(const char *v, long long *out) {
  char *end = nullptr;
  *out = std::strtoll(v, &end, 10);
  return *v && !*end;
}

/* An unsigned decimal that is the whole text. */
inline bool whole_unsigned(const char *v, unsigned long long *out) {
  char *end = nullptr;
  *out = std::strtoull(v, &end, 10);
  return *v && !*end;
}

/* A whole decimal sets the flag to n != 0; any other text leaves it. */
template <class Flag>
inline void flag_of_decimal(Flag &flag, const char *v) {
  long long n;
  if (whole_decimal(v, &n)) flag = n != 0;
}

/* The whole decimal in lo..hi, else `fallback`. */
inline int ranged(const char *v, long long lo, long long hi, int fallback) {
  long long n;
  return whole_decimal(v, &n) && n >= lo && n <= hi ? int(n) : fallback;
}

/* A leading decimal clamped into lo..hi, a negative one counting as hi. */
inline int clamped_decimal(const char *v, long lo, long hi) {
  long n = std::strtol(v, nullptr, 10);
  if (n < 0 || n > hi) n = hi;
  return int(n < lo ? lo : n);
}

/* A leading decimal, 0 when there is none, at most 0xFFFFFFFF. */
inline unsigned leading_u32(const char *v) {
  char *end = nullptr;
  const unsigned long long n = std::strtoull(v, &end, 10);
  if (end == v) return 0;
  return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : unsigned(n);
}

/* A leading decimal as a 32-bit integer, 0 when there is none. */
inline int32_t leading_i32(const char *v) {
  return int32_t(std::strtol(v, nullptr, 10));
}

/* A port 1..65535 from a leading decimal, else 0. */
inline int port_of(const char *v) {
  const unsigned long long n = std::strtoull(v, nullptr, 10);
  return n >= 1 && n <= 65535 ? int(n) : 0;
}

/* "1", "true", "yes" or "on", in any case, blanks around allowed. */
inline int names_yes(const char *v) {
  std::string t = v;
  const std::size_t a = t.find_first_not_of(" \t\n\v\f\r");
  if (a == std::string::npos) return 0;
  t = t.substr(a, t.find_last_not_of(" \t\n\v\f\r") - a + 1);
  for (char &c : t) c = char(std::tolower((unsigned char)c));
  return t == "1" || t == "true" || t == "yes" || t == "on";
}

template <std::size_t N>
inline void copy_text(char (&field)[N], const char *v) {
  std::snprintf(field, N, "%s", v);
}

/* An environment variable and how its text sets a record's members; the
   reader calls `apply` only when the variable is set (even empty). A
   variable renamed keeps its `old_name` as an alias. */
template <class Record>
struct EnvVariable {
  const char *name;
  void (*apply)(Record &o, const char *value);
  const char *old_name = nullptr;
};

/* The one reader of the program's variables: the text of `name`, else
   (when that is unset or empty) the text of `old_name` when it is set and
   not empty; a set, non-empty `old_name` is reported as deprecated on
   standard error. Null when neither is set. */
inline const char *env_value(const char *name, const char *old_name = nullptr) {
  const char *v = std::getenv(name);
  if (!old_name) return v;
  const char *old = std::getenv(old_name);
  if (!old || !*old) return v;
  psx_log(PSX_LOG_WARN, "morvathen: warning: %s is deprecated; use %s\n", old_name, name);
  return v && *v ? v : old;
}

template <class Record, std::size_t N>
inline void apply_variables(const EnvVariable<Record> (&table)[N], Record &record) {
  for (const EnvVariable<Record> &var : table)
    if (const char *v = env_value(var.name, var.old_name)) var.apply(record, v);
}

}  // namespace env_text

#endif
