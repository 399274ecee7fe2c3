// The request line: what counts as one JSON object, and what the key
// readers take from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "debug/debug_protocol.h"

namespace {

TEST(DebugProtocol, OnlyOneWellFormedObjectIsARequest) {
  const struct {
    const char *line;
    int ok;
  } rows[] = {
      {"{\"cmd\":\"frame\",\"id\":3}", 1},
      {"  {\"cmd\":\"x\",\"a\":[1,2.5e3,-0,true,null,{\"b\":\"\\u00e9\\n\"}]}  ", 1},
      {"{}", 1},
      {"frame", 0},
      {"{\"cmd\":\"frame\"", 0},
      {"{\"cmd\":\"frame\",}", 0},
      {"{\"cmd\":frame}", 0},
      {"{\"cmd\":\"frame\"} {}", 0},
      {"[{\"cmd\":\"frame\"}]", 0},
      {"{\"cmd\":\"a\tb\"}", 0},    // raw control character in a string
      {"{\"n\":01}", 0},            // leading zero
      {"{\"s\":\"\\x41\"}", 0},     // unknown escape
      {"{'cmd':'frame'}", 0},
  };
  for (const auto &r : rows) EXPECT_EQ(debug_request_is_json_object(r.line, std::strlen(r.line)), r.ok) << r.line;
}

TEST(DebugProtocol, DeeplyNestedValuesAreRefusedWithoutRecursingForever) {
  std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  EXPECT_EQ(debug_request_is_json_object(deep.data(), deep.size()), 0);
}

TEST(DebugProtocol, IntegersReadInAnyBaseAndQuoted) {
  EXPECT_EQ(debug_json_get_int("{\"id\":\"0x1F\"}", "id", 0), 31);
  EXPECT_EQ(debug_json_get_int("{\"id\":010}", "id", 0), 8);
  EXPECT_EQ(debug_json_get_int("{\"id\": -5}", "id", 0), -5);
  EXPECT_EQ(debug_json_get_int("{\"cmd\":\"frame\"}", "id", 7), 7);
  EXPECT_EQ(debug_json_get_int("{\"id\":true}", "id", 7), 7);
  const struct {
    const char *line;
    int want;
  } switches[] = {{"{\"on\":1}", 1}, {"{\"on\":\"0\"}", 0}, {"{\"on\":2}", -1}, {"{\"on\":-1}", -1}, {"{}", -1}};
  for (const auto &s : switches) EXPECT_EQ(debug_json_get_switch(s.line, "on"), s.want) << s.line;
}

TEST(DebugProtocol, TextsAndHexadecimalKeys) {
  char out[32];
  EXPECT_EQ(debug_json_get_str("{\"addr\":4096}", "addr", out, sizeof out), 1);
  EXPECT_STREQ(out, "0x1000");  // a bare decimal number becomes hexadecimal text
  uint32_t v = 0;
  EXPECT_EQ(debug_json_get_hex("{\"addr\":\"100\"}", "addr", &v), 1);
  EXPECT_EQ(v, 0x100u);  // quoted text is read as hexadecimal
  EXPECT_EQ(debug_json_get_hex("{\"addr\":\"0x80010000\"}", "addr", &v), 1);
  EXPECT_EQ(v, 0x80010000u);
  EXPECT_EQ(debug_json_get_hex("{\"addr\":2147549184}", "addr", &v), 1);
  EXPECT_EQ(v, 0x80010000u);
  EXPECT_EQ(debug_json_get_hex("{\"addr\":\"zz\"}", "addr", &v), 0);
  EXPECT_EQ(debug_json_get_hex("{\"addr\":\"0x100000000\"}", "addr", &v), 0);
  EXPECT_EQ(debug_json_get_str("{\"path\":\"a very long name\"}", "path", out, 7), 1);
  EXPECT_STREQ(out, "a very");  // cut to the capacity
  EXPECT_EQ(debug_json_get_str("{\"path\":\"a \\\"b\\\"\\\\\\u00e9\"}", "path", out, sizeof out), 1);
  EXPECT_STREQ(out, "a \"b\"\\\xC3\xA9");  // escapes decoded, the closing quote found past them
  EXPECT_EQ(debug_json_get_str("{\"cmd\":\"x\"}", "path", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

}  // namespace
