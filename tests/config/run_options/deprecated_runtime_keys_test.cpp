// The note for the load-acceleration keys game.toml still carries but that
// no longer act: it names exactly the keys present.
#include "config/deprecated_runtime_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "config/runtime_config.h"

namespace {

TEST(DeprecatedRuntimeKeys, TheNoteNamesTheKeysPresent) {
  const std::string tail =
      " is DEPRECATED and ignored; load acceleration is off unless the player enables the \"Fast Loading (host "
      "pacing)\" mod. Remove the key from game.toml.\n";
  struct Case {
    bool turbo, offer;
    std::string want;
  };
  const Case cases[] = {
      {false, false, ""},
      {true, false, "morvathen: game.toml [runtime] turbo_loads" + tail},
      {false, true, "morvathen: game.toml [runtime] offer_turbo_loads" + tail},
      {true, true, "morvathen: game.toml [runtime] turbo_loads / offer_turbo_loads" + tail},
  };
  for (const Case &k : cases) {
    MorvathenV4::RuntimeConfig rc;
    rc.has_turbo_loads = k.turbo;
    rc.turbo_loads = false;  // the value does not matter: present is enough
    rc.has_offer_turbo_loads = k.offer;
    rc.offer_turbo_loads = true;
    EXPECT_EQ(MorvathenV4::deprecated_runtime_keys_note(rc), k.want) << k.turbo << k.offer;
  }
}

}  // namespace
