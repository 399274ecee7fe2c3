// A typed handle on the record member a setting fills: the record it belongs
// to, the member's type and the way to reach it in a record, made from a
// member pointer so that a row naming a member its record lacks does not build.
#ifndef MORV_CONFIG_SETTING_FIELD_H
#define MORV_CONFIG_SETTING_FIELD_H

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace MorvathenV4 {
struct RuntimeConfig;
struct UserSettings;
struct GameConfig;
}  // namespace MorvathenV4
struct PsxRunOptions;
struct PsxHostOptions;
struct LaunchOptions;
struct PsxNetplayConfig;

enum SettingRecord : unsigned char {
  SETTING_RECORD_NONE,
  SETTING_RECORD_RUNTIME_CONFIG,  // game.toml's run-time tables
  SETTING_RECORD_USER_SETTINGS,   // settings.toml
  SETTING_RECORD_GAME_CONFIG,     // game.toml's [game], [netplay], [load_accel], [data_shards]
  SETTING_RECORD_RUN_OPTIONS,     // the machine's switches
  SETTING_RECORD_HOST_OPTIONS,    // the host side's switches
  SETTING_RECORD_LAUNCH_OPTIONS,  // the command line
  SETTING_RECORD_NETPLAY_CONFIG,  // the netplay session's configuration
};

template <class R>
inline constexpr SettingRecord setting_record_of = SETTING_RECORD_NONE;
template <>
inline constexpr SettingRecord setting_record_of<MorvathenV4::RuntimeConfig> = SETTING_RECORD_RUNTIME_CONFIG;
template <>
inline constexpr SettingRecord setting_record_of<MorvathenV4::UserSettings> = SETTING_RECORD_USER_SETTINGS;
template <>
inline constexpr SettingRecord setting_record_of<MorvathenV4::GameConfig> = SETTING_RECORD_GAME_CONFIG;
template <>
inline constexpr SettingRecord setting_record_of<PsxRunOptions> = SETTING_RECORD_RUN_OPTIONS;
template <>
inline constexpr SettingRecord setting_record_of<PsxHostOptions> = SETTING_RECORD_HOST_OPTIONS;
template <>
inline constexpr SettingRecord setting_record_of<LaunchOptions> = SETTING_RECORD_LAUNCH_OPTIONS;
template <>
inline constexpr SettingRecord setting_record_of<PsxNetplayConfig> = SETTING_RECORD_NETPLAY_CONFIG;

// One object per member type; its address is the type's identity.
template <class T>
inline constexpr char setting_type_tag = 0;

struct SettingField {
  SettingRecord record = SETTING_RECORD_NONE;  // NONE: the consumer reads the variable itself
  const void *type = nullptr;                  // &setting_type_tag<member type>
  const char *name = nullptr;                  // "Record::member", for messages
  void *(*address)(void *record) = nullptr;

  constexpr explicit operator bool() const { return record != SETTING_RECORD_NONE; }
};

template <class>
struct SettingMemberOf;
template <class R, class T>
struct SettingMemberOf<T R::*> {
  using Record = R;
  using Type = T;
};

template <auto Member>
void *setting_member_address(void *record) {
  using Of = SettingMemberOf<decltype(Member)>;
  return &(static_cast<typename Of::Record *>(record)->*Member);
}

template <auto Member, int Index>
void *setting_element_address(void *record) {
  using Of = SettingMemberOf<decltype(Member)>;
  return &(static_cast<typename Of::Record *>(record)->*Member)[Index];
}

template <auto Member>
constexpr SettingField setting_field(const char *name) {
  using Of = SettingMemberOf<decltype(Member)>;
  static_assert(setting_record_of<typename Of::Record> != SETTING_RECORD_NONE, "not a settings record");
  return {setting_record_of<typename Of::Record>, &setting_type_tag<typename Of::Type>, name,
          &setting_member_address<Member>};
}

// Element `Index` of an array member (one per player).
template <auto Member, int Index>
constexpr SettingField setting_element(const char *name) {
  using Of = SettingMemberOf<decltype(Member)>;
  using Element = std::remove_reference_t<decltype(std::declval<typename Of::Type &>()[Index])>;
  static_assert(setting_record_of<typename Of::Record> != SETTING_RECORD_NONE, "not a settings record");
  static_assert(Index >= 0 && std::size_t(Index) < std::tuple_size_v<typename Of::Type>, "no such element");
  return {setting_record_of<typename Of::Record>, &setting_type_tag<Element>, name,
          &setting_element_address<Member, Index>};
}

// The member `field` names in `record` (const when the record is), or nullptr
// when the field belongs to another record or is not a T.
template <class T, class R>
std::conditional_t<std::is_const_v<R>, const T, T> *setting_member(const SettingField &field, R &record) {
  using Plain = std::remove_const_t<R>;
  if (field.record != setting_record_of<Plain> || field.type != &setting_type_tag<T>) return nullptr;
  return static_cast<T *>(field.address(const_cast<Plain *>(&record)));
}

#endif
