// The request line: what counts as a request, and what the key readers take
// from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "debug/debug_protocol.h"

namespace {

// Feeds request lines to the checker and the key readers as plain strings, without a server or a
// connection. The checker judges a whole line and gives a reason when it refuses one. The readers
// take one key at a time, and report a missing or unfit value through their return code or through
// the default the caller passed. They are called here on lines that did not go through the checker
// first, so they have to cope with bad values themselves.
TEST(DebugProtocol, OnlyOneWellFormedObjectIsARequest) {
  // An empty object passes, so a well-formed request may still name no command, and the code that
  // runs it has to expect that.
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
  for (const auto &r : rows) EXPECT_EQ(debug_request_check(r.line, std::strlen(r.line), nullptr), r.ok) << r.line;
}

TEST(DebugProtocol, DeeplyNestedValuesAreRefusedWithoutRecursingForever) {
  // The brackets are balanced, so depth is the only thing wrong with this line. The refusal has to
  // come at the level limit during the descent, since 5000 levels of recursion would use up stack
  // for nothing.
  std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  const char *reason = nullptr;
  EXPECT_EQ(debug_request_check(deep.data(), deep.size(), &reason), 0);
  EXPECT_STREQ(reason, "request nested too deeply (at most 32 levels)");
}

TEST(DebugProtocol, RequestsThatCannotMeanOneThingAreRefusedWithTheirReason) {
  // The doubled backslash leaves the escape as six plain characters, so the line itself holds no
  // NUL byte. One would appear only on decoding, where a C string ends, and the command would then
  // read as frame.
  const std::string nul_cmd = std::string("{\"cmd\":\"frame\\u0000junk\"}");
  // Several rows sit just past a limit: 2147483648 is one more than a signed 32-bit id can hold,
  // and a cmd of 64 bytes is one over 63. The second row repeats a key inside a nested object, so
  // the check has to work at each level.
  const struct {
    std::string line;
    const char *reason;
  } rows[] = {
      {"{\"cmd\":\"frame\",\"token\":\"a\",\"token\":\"b\"}", "request names a key twice"},
      {"{\"cmd\":\"frame\",\"x\":{\"k\":1,\"k\":2}}", "request names a key twice"},
      {nul_cmd, "request text holds a NUL character"},
      {"{\"cmd\":\"screenshot\",\"path\":\"nul\\u0000.png\"}", "request text holds a NUL character"},
      {"{\"cmd\":\"frame\",\"id\":1e999999}", "malformed JSON request"},  // no double holds it
      {"{\"cmd\":\"frame\",\"id\":1180591620717411303424}", "id must be a whole number of 32 bits"},  // 2^70
      {"{\"cmd\":\"frame\",\"id\":2147483648}", "id must be a whole number of 32 bits"},
      {"{\"cmd\":\"frame\",\"id\":1.5}", "id must be a whole number of 32 bits"},
      {"{\"cmd\":\"frame\",\"id\":\"7x\"}", "id must be a whole number of 32 bits"},
      {"{\"cmd\":[\"frame\"]}", "cmd must be a text of at most 63 bytes"},
      {"{\"cmd\":\"" + std::string(64, 'a') + "\"}", "cmd must be a text of at most 63 bytes"},
      {"[1]", "request is not one JSON object"},
      {"{\"cmd\":\"frame\"} {}", "malformed JSON request"},
  };
  for (const auto &r : rows) {
    const char *reason = nullptr;
    EXPECT_EQ(debug_request_check(r.line.data(), r.line.size(), &reason), 0) << r.line;
    EXPECT_STREQ(reason ? reason : "", r.reason) << r.line;
  }
  // The lowest 32-bit value is still accepted. The default passed to the reader is 0, so INT32_MIN
  // can only have come from the line.
  const std::string good = "{\"cmd\":\"frame\",\"id\":-2147483648}";
  EXPECT_EQ(debug_request_check(good.data(), good.size(), nullptr), 1);
  EXPECT_EQ(debug_json_get_int(good.c_str(), "id", 0), INT32_MIN);
}

TEST(DebugProtocol, OnlyTheRequestsOwnKeysCount) {
  // A reader that merely searched the text for a key name would find the inner token and the inner
  // id 9. Both must count as absent, while cmd is the outer one.
  const char *nested = "{\"cmd\":\"frame\",\"opts\":{\"token\":\"t\",\"cmd\":\"quit\",\"id\":9}}";
  char out[32];
  EXPECT_EQ(debug_json_get_str(nested, "token", out, sizeof out), 0);
  EXPECT_EQ(debug_json_get_str(nested, "cmd", out, sizeof out), 1);
  EXPECT_STREQ(out, "frame");
  EXPECT_EQ(debug_json_get_int(nested, "id", -1), -1);
  // A key named inside a text value is no key either.
  EXPECT_EQ(debug_json_get_int("{\"note\":\"\\\"id\\\":4\"}", "id", -1), -1);
}

TEST(DebugProtocol, NumbersThatDoNotFitAreNotReadAsOthers) {
  // 7 is the default and marks a value that was not taken. Numbers up to 2^32 - 1 are accepted as
  // bit patterns, which is why 4294967295 reads as -1, while one more falls back to 7. 3.0 is
  // whole and reads as 3.
  const struct {
    const char *line;
    int want;
  } rows[] = {
      {"{\"n\":4294967295}", -1},  // all 32 bits
      {"{\"n\":4294967296}", 7},   // 2^32: does not fit
      {"{\"n\":-2147483649}", 7},
      {"{\"n\":1e999999}", 7},
      {"{\"n\":3.0}", 3},
      {"{\"n\":\"0x100000000\"}", 7},
      {"{\"n\":\"12abc\"}", 7},
  };
  for (const auto &r : rows) EXPECT_EQ(debug_json_get_int(r.line, "n", 7), r.want) << r.line;
  uint64_t v = 0;
  // A double cannot hold 2^64 - 1 exactly, so this value must not be read by way of one. The next
  // larger number and a negative one are refused.
  EXPECT_EQ(debug_json_get_u64("{\"n\":18446744073709551615}", "n", &v), 1);
  EXPECT_EQ(v, UINT64_MAX);
  EXPECT_EQ(debug_json_get_u64("{\"n\":18446744073709551616}", "n", &v), 0);
  EXPECT_EQ(debug_json_get_u64("{\"n\":-1}", "n", &v), 0);
}

TEST(DebugProtocol, IntegersReadInAnyBaseAndQuoted) {
  EXPECT_EQ(debug_json_get_int("{\"id\":\"0x1F\"}", "id", 0), 31);
  // A leading zero in quoted text means octal here, so "010" is 8. The hexadecimal reader differs:
  // it takes "100" as 0x100.
  EXPECT_EQ(debug_json_get_int("{\"id\":\"010\"}", "id", 0), 8);
  EXPECT_EQ(debug_json_get_int("{\"id\": -5}", "id", 0), -5);
  EXPECT_EQ(debug_json_get_int("{\"cmd\":\"frame\"}", "id", 7), 7);
  EXPECT_EQ(debug_json_get_int("{\"id\":true}", "id", 7), 7);
  const struct {
    const char *line;
    int want;
  } switches[] = {{"{\"on\":1}", 1}, {"{\"on\":\"0\"}", 0}, {"{\"on\":2}", -1}, {"{\"on\":-1}", -1}, {"{}", -1}};
  // A switch is 0 or 1, bare or quoted. A wrong value and a missing key both give -1, so the
  // caller cannot tell them apart by the result.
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
  // 2147549184 is 0x80010000 in decimal. A bare number keeps its value; only quoted digits are
  // taken as hexadecimal.
  EXPECT_EQ(debug_json_get_hex("{\"addr\":2147549184}", "addr", &v), 1);
  EXPECT_EQ(v, 0x80010000u);
  EXPECT_EQ(debug_json_get_hex("{\"addr\":\"zz\"}", "addr", &v), 0);
  EXPECT_EQ(debug_json_get_hex("{\"addr\":\"0x100000000\"}", "addr", &v), 0);
  // A capacity of 7 leaves six characters and the closing NUL. The result 2 sets a cut text apart
  // from a whole one, so a caller must not treat each nonzero result as success.
  EXPECT_EQ(debug_json_get_str("{\"path\":\"a very long name\"}", "path", out, 7), 2);
  EXPECT_STREQ(out, "a very");  // cut to the capacity, and said so
  EXPECT_EQ(debug_json_get_str("{\"path\":\"a \\\"b\\\"\\\\\\u00e9\"}", "path", out, sizeof out), 1);
  EXPECT_STREQ(out, "a \"b\"\\\xC3\xA9");  // escapes decoded, the closing quote found past them
  EXPECT_EQ(debug_json_get_str("{\"cmd\":\"x\"}", "path", out, sizeof out), 0);
  // A missing key still empties the buffer, so the text of an earlier read cannot pass for this
  // one.
  EXPECT_STREQ(out, "");
}

}  // namespace
