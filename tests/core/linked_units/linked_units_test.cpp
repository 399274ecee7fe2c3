// What linked units record before main: the registry seeds from it (bundled
// images first, again after a reset), the game bridge uses the linked tables
// unless overridden, and the embedded program is found.
#include <gtest/gtest.h>

#include "core/psx_bios_backend.h"

extern "C" {
extern int g_linked_records_taken;
extern const PsxBiosBackend Retail_psx_bios_backend;
extern const PsxBiosBackend Open_psx_bios_backend;
}

namespace {

TEST(LinkedUnits, EveryRecordWasTakenBeforeMain) {
  EXPECT_EQ(g_linked_records_taken, 4);
}

TEST(LinkedUnits, RegistrySeedsBundledImagesFirstAndAgainAfterAReset) {
  // The second round sees the registry after a reset, which must bring back the same two backends
  // in the same order from the records made before main.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(psx_bios_registry_seeded_count(), 2u);
    EXPECT_EQ(psx_bios_registry_at(0), &Open_psx_bios_backend);
    EXPECT_EQ(psx_bios_registry_at(1), &Retail_psx_bios_backend);
    EXPECT_EQ(psx_bios_bundled(), &Open_psx_bios_backend);
    EXPECT_EQ(psx_bios_find("RETAIL"), &Retail_psx_bios_backend);
    EXPECT_EQ(psx_bios_has_selectable(), 1);
    psx_bios_registry_reset();
  }
}

TEST(LinkedUnits, RecordingAgainIsAcceptedOnceAndMissingRecordsAreRefused) {
  // Recording the same backend twice reports success but adds no entry, as the count of 2 after
  // the reset shows.
  EXPECT_EQ(psx_unit_register_bios_backend(&Open_psx_bios_backend), 1);
  // Zero initialisation leaves the image pointer null, and a backend without an image is refused
  // just as a null backend is.
  PsxBiosBackend no_image{};
  EXPECT_EQ(psx_unit_register_bios_backend(&no_image), 0);
  EXPECT_EQ(psx_unit_register_bios_backend(nullptr), 0);
  psx_bios_registry_reset();
  EXPECT_EQ(psx_bios_registry_seeded_count(), 2u);
}

TEST(LinkedUnits, GameBridgeUsesTheLinkedTablesUnlessOverridden) {
  const PsxGameTables *linked = psx_game_tables();
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked, &k_psx_game_tables);
  EXPECT_EQ(psx_game_is_function_entry(0x80010000u), 1);
  // 0x80010004 lies inside the 8-byte code range but is not where the function starts.
  EXPECT_EQ(psx_game_address_in_text(0x80010004u), 1);

  // Tables without any entries still replace the linked ones. The bridge hands back the address of
  // this local, so the override has to be removed before the test ends.
  const PsxGameTables empty{};
  psx_game_tables_override(&empty);
  EXPECT_EQ(psx_game_tables(), &empty);
  EXPECT_EQ(psx_game_is_function_entry(0x80010000u), 0);
  psx_game_tables_override(nullptr);
  EXPECT_EQ(psx_game_tables(), linked);
  EXPECT_EQ(psx_game_is_function_entry(0x80010000u), 1);
}

TEST(LinkedUnits, ASecondGameOrProgramIsRefused) {
  const PsxGameTables other{};
  // The first game recorded wins. Other tables return 0 and displace nothing, while the same
  // pointer again returns 1; the embedded program below refuses a second one in the same way.
  EXPECT_EQ(psx_unit_register_game_tables(&other), 0);
  EXPECT_EQ(psx_unit_register_game_tables(&k_psx_game_tables), 1);
  EXPECT_EQ(psx_game_tables(), &k_psx_game_tables);

  static const u8 bytes[1] = {0};
  const PsxEmbeddedExe another{bytes, 1};
  EXPECT_EQ(psx_unit_register_embedded_exe(&another), 0);
  const PsxEmbeddedExe *exe = psx_embedded_exe();
  ASSERT_NE(exe, nullptr);
  EXPECT_EQ(exe, &k_psx_embedded_exe);
  EXPECT_EQ(exe->size, 4u);
}

}  // namespace
