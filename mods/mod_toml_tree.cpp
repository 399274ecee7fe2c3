/*
 * Parses TOML text with toml++ and copies the result into a ModTomlNode tree that owns its data,
 * so callers need no toml++ types. One recursive function does the copying, and the node's kind
 * tells which of its fields were filled. Syntax errors leave as std::runtime_error with the
 * position in the message.
 */
#include "mods/mod_toml_tree.h"

#include <stdexcept>
#include <toml++/toml.h>

namespace MorvathenV4 {
namespace {

// Recurses once per nesting level of tables and arrays. Fields that do not belong to the node's
// kind keep their defaults.
ModTomlNode convert(const toml::node &n) {
  ModTomlNode out;
  using K = ModTomlNode::Kind;
  const auto set_date = [&](const toml::date &d) {
    out.has_date = true;
    out.year = d.year;
    out.month = d.month;
    out.day = d.day;
  };
  const auto set_time = [&](const toml::time &t) {
    out.has_time = true;
    out.hour = t.hour;
    out.minute = t.minute;
    out.second = t.second;
    out.nanosecond = int(t.nanosecond);
  };
  switch (n.type()) {
    case toml::node_type::table:
      out.kind = K::table;
      // Entries follow toml++'s own table order, which is sorted by key and not the order in the
      // text.
      for (const auto &[key, value] : *n.as_table()) out.table.push_back({std::string(key.str()), convert(value)});
      break;
    case toml::node_type::array:
      out.kind = K::array;
      for (const toml::node &value : *n.as_array()) out.array.push_back(convert(value));
      break;
    case toml::node_type::string:
      out.kind = K::string;
      out.text = n.as_string()->get();
      break;
    case toml::node_type::integer:
      out.kind = K::integer;
      out.integer = n.as_integer()->get();
      break;
    case toml::node_type::floating_point:
      out.kind = K::floating;
      out.floating = n.as_floating_point()->get();
      break;
    case toml::node_type::boolean:
      out.kind = K::boolean;
      out.boolean = n.as_boolean()->get();
      break;
    case toml::node_type::date:
      out.kind = K::date;
      set_date(n.as_date()->get());
      break;
    case toml::node_type::time:
      out.kind = K::time;
      set_time(n.as_time()->get());
      break;
    case toml::node_type::date_time: {
      out.kind = K::date_time;
      const toml::date_time &dt = n.as_date_time()->get();
      set_date(dt.date);
      set_time(dt.time);
      // The offset is optional in TOML. The flag tells a local date-time from one at offset zero;
      // +01:30 gives 90 minutes.
      if (dt.offset) {
        out.has_offset = true;
        out.offset_minutes = dt.offset->minutes;
      }
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace

ModTomlNode mod_parse_toml_tree(const std::string &text) {
  try {
    const toml::table doc = toml::parse(std::string_view(text));
    return convert(doc);
  } catch (const toml::parse_error &e) {
    const auto &at = e.source().begin;
    throw std::runtime_error(std::string(e.description()) + " at line " + std::to_string(at.line) + ", column " +
                             std::to_string(at.column));
  }
}

}  // namespace MorvathenV4
