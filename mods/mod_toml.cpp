#include "mods/mod_toml.h"

#include <stdexcept>

#include "config/toml_read.h"
#include "mods/mod_toml_tree.h"

namespace MorvathenV4 {
namespace {

toml::local_date date_of(const ModTomlNode &n) {
  return toml::local_date(n.year, static_cast<toml::month_t>(n.month - 1), n.day);
}

toml::local_time time_of(const ModTomlNode &n) {
  return toml::local_time(n.hour, n.minute, n.second, n.nanosecond / 1000000, n.nanosecond / 1000 % 1000,
                          n.nanosecond % 1000);
}

toml::value to_value(const ModTomlNode &n) {
  using K = ModTomlNode::Kind;
  switch (n.kind) {
    case K::table: {
      toml::table t;
      for (const auto &[k, v] : n.table) t.emplace(k, to_value(v));
      return toml::value(std::move(t));
    }
    case K::array: {
      toml::array a;
      a.reserve(n.array.size());
      for (const ModTomlNode &v : n.array) a.push_back(to_value(v));
      return toml::value(std::move(a));
    }
    case K::string: return toml::value(n.text);
    case K::integer: return toml::value(toml::integer(n.integer));
    case K::floating: return toml::value(toml::floating(n.floating));
    case K::boolean: return toml::value(n.boolean);
    case K::date: return toml::value(date_of(n));
    case K::time: return toml::value(time_of(n));
    case K::date_time:
      if (n.has_offset)
        return toml::value(toml::offset_datetime(date_of(n), time_of(n),
                                                 toml::time_offset(n.offset_minutes / 60, n.offset_minutes % 60)));
      return toml::value(toml::local_datetime(date_of(n), time_of(n)));
  }
  return toml::value();
}

}  // namespace

toml::value mod_parse_toml_file(const std::filesystem::path &path) {
  std::string text, error;
  if (!toml_read::read_text_file(path, text, error)) throw std::runtime_error(error);
  toml_read::check_text(text);
  return to_value(mod_parse_toml_tree(text));
}

}  // namespace MorvathenV4
