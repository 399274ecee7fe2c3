/*
 * Formats a memory-card file through the device code, folding any nonzero result into -1.
 */
#include "launcher/launcher_memcard_format.h"

#include "devices/memcard.h"

extern "C" int pelmoraui_memcard_format_file(const char *path) {
  return memcard_format_file(path) == 0 ? 0 : -1;
}
