// The program's BIOS launch: the install beside the executable, its
// "bios.cfg" sidecar and the front end's warnings, over two stand-in
// backends (CRC-32 values from zlib).
#include "frontend/launch_media.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/psx_bios_backend.h"
#include "frontend/host_warning.h"
#include "tests/config/temp_files.h"
#include "tests/media/bios/stand_in_bios.h"

namespace fs = std::filesystem;

namespace {

using standin::kRom;
using standin::rom_bytes;
using standin::zcrc;

const std::string kOpen = rom_bytes(1), kRetail = rom_bytes(2), kOther = rom_bytes(3);
PsxBiosImage g_open_image = {0, 0, 0, 0, 0, kRom, zcrc(kOpen), 0, "", "OPENBIOS", 1};
PsxBiosImage g_retail_image = {0, 0, 0, 0, 0, kRom, zcrc(kRetail), 0, "", "SCPH-1001", 0};
const PsxBiosBackend g_open = {&g_open_image, nullptr, nullptr, nullptr, 0, nullptr, 0};
const PsxBiosBackend g_retail = {&g_retail_image, nullptr, nullptr, nullptr, 0, nullptr, 0};

}  // namespace

TEST(LaunchMedia, SiteIsTheInstallBesideTheExecutable) {
  TempDir t;
  g_headless = 1;
  const LaunchSite site = launch_site((t / "morvathen").c_str());
  EXPECT_EQ(site.exe_dir, t.path());
  EXPECT_TRUE(site.headless);
  EXPECT_EQ(site.tell, &launcher_warning);
}

TEST(LaunchMedia, BiosFromTheSidecarWithWarningsOnStandardError) {
  psx_bios_register(&g_open);
  psx_bios_register(&g_retail);
  g_headless = 1;
  TempDir t;
  const std::string argv0 = (t / "morvathen").string();
  t.write("bios/OpenBIOS.BIN", kOpen);
  const fs::path retail = t.write("dumps/retail.bin", kRetail);
  t.write("bios.cfg", retail.string() + "\r\n");
  EXPECT_EQ(launch_bios(nullptr, false, argv0.c_str()), retail);
  EXPECT_EQ(psx_bios_active, &g_retail);

  // A remembered image that does not fit: the user is told, the shipped BIOS boots.
  t.write("bios.cfg", t.write("dumps/other.bin", kOther).string() + "\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(launch_bios(nullptr, false, argv0.c_str()), t / "bios/OpenBIOS.BIN");
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("BIOS Mismatch: That BIOS (524288 bytes, CRC32 ", 0), 0u);
  EXPECT_EQ(psx_bios_active, &g_open);
}
