// Compares the member a settings row names in two records, through the row's
// member pointer, for every member type the rows use.
#ifndef MORV_TESTS_CONFIG_SETTINGS_TABLE_MEMBER_COMPARE_H
#define MORV_TESTS_CONFIG_SETTINGS_TABLE_MEMBER_COMPARE_H

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/settings_table.h"

namespace member_compare {

// 1 when the members differ, 0 when equal, -1 when the member is no T.
template <class T, class R>
int differs_as(const SettingField &f, const R &a, const R &b) {
  const T *x = setting_member<T>(f, a), *y = setting_member<T>(f, b);
  if (!x || !y) return -1;
  if constexpr (std::is_array_v<T>)
    return std::strcmp(*x, *y) != 0;
  else
    return !(*x == *y);
}

template <class T, class R>
int setting_differs(const SettingField &f, const R &a, const R &b) {
  const MorvathenV4::Setting<T> *x = setting_member<MorvathenV4::Setting<T>>(f, a);
  const MorvathenV4::Setting<T> *y = setting_member<MorvathenV4::Setting<T>>(f, b);
  if (!x || !y) return -1;
  return x->present != y->present || !(x->value == y->value);
}

template <class T, class R>
int size_differs(const SettingField &f, const R &a, const R &b) {
  const T *x = setting_member<T>(f, a), *y = setting_member<T>(f, b);
  if (!x || !y) return -1;
  return x->size() != y->size();
}

template <class R, class... T>
int first_of(const SettingField &f, const R &a, const R &b) {
  int out = -1;
  ((out = out >= 0 ? out : differs_as<T>(f, a, b)), ...);
  return out;
}

// 1 differs, 0 equal, -1 a member type this comparison does not know.
template <class R>
int member_differs(const SettingField &f, const R &a, const R &b) {
  using Path = std::filesystem::path;
  int out = first_of<R, bool, int, unsigned, uint16_t, long, long long, unsigned long long, double, std::string, Path, std::optional<std::string>, char[32],
                     char[64], char[128], char[192], char[256], char[512], char[1024], char[2048], char[4096]>(f, a, b);
  for (int s : {setting_differs<bool>(f, a, b), setting_differs<int>(f, a, b), setting_differs<double>(f, a, b),
                setting_differs<std::string>(f, a, b), setting_differs<Path>(f, a, b),
                size_differs<std::vector<uint32_t>>(f, a, b), size_differs<std::vector<std::string>>(f, a, b),
                size_differs<std::vector<Path>>(f, a, b),
                size_differs<std::vector<MorvathenV4::RuntimeConfig::LanguageOption>>(f, a, b),
                size_differs<std::vector<MorvathenV4::RuntimeConfig::WarmCdRoute>>(f, a, b)})
    out = out >= 0 ? out : s;
  return out;
}

}  // namespace member_compare

#endif
