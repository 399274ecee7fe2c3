/*
 * Explains in the log why the BIOS named by the user is not the one that boots. The given file is
 * identified by the backend that matches it, if there is one; that result, compared with
 * psx_bios_active, selects between silence, an informational line and a warning with its reason.
 * The active backend must already be settled when this runs, or the comparison means nothing.
 */
#include "frontend/bios_not_used.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "core/psx_bios_backend.h"
#include "core/psx_bios_module.h"
#include "media/bios_resolve.h"
#include "util/psx_log.h"

namespace fs = std::filesystem;

void tell_bios_not_used(const char *given, const fs::path &chosen, const fs::path &exe_dir) {
  if (!given || !*given) return;
  const fs::path file = resolve_bios_path(given, exe_dir);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return;  // "not found" was said where it was looked for
  uint32_t crc = 0;
  uint64_t size = 0;
  const PsxBiosBackend *b = bios_backend_for_file(file, &crc, &size);
  if (b && b == psx_bios_active) {  // the same image boots
    // A longer file matches by its start: said, so that it does not pass for a BIOS image.
    if (size != b->image->size)
      psx_log(PSX_LOG_INFO,
              "morvathen: BIOS %s is %llu bytes where a BIOS image is %u (512 KiB); its first %u bytes are the "
              "%s image: booting %s\n",
              given, (unsigned long long)size, b->image->size, b->image->size,
              b->image->image_id ? b->image->image_id : "known", chosen.string().c_str());
    return;
  }
  // On an error equivalent returns false through ec instead of throwing, so the warning is still
  // given.
  if (!chosen.empty() && fs::equivalent(file, chosen, ec)) return;
  std::string why;
  if (b) {
    why = "its backend did not activate";
  } else {
    char id[64];
    std::snprintf(id, sizeof id, "%llu bytes, CRC32 %08X", (unsigned long long)size, crc);
    const std::string accepted = bios_accepted_images(exe_dir);
    // A list that already opens with a parenthesis is used as it is; another is wrapped in a pair.
    why = std::string(id) + " is no image this build runs " +
          (accepted[0] == '(' ? accepted : "(accepts: " + accepted + ")");
    if (!psx_bios_module_supported(exe_dir.c_str()))
      why +=
          ", and no native BIOS module can be built for it here (no overlay_toolchain folder with a compiler "
          "beside the executable)";
  }
  psx_log(PSX_LOG_WARN, "morvathen: BIOS %s is not used: %s; %s\n", given, why.c_str(),
          chosen.empty() ? "no BIOS boots" : ("booting " + chosen.string() + " instead").c_str());
}
