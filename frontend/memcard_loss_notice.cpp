#include "frontend/memcard_loss_notice.h"

#include <cstdio>

#include "devices/memcard.h"
#include "frontend/host_osd.h"

namespace {

/* Frames between two looks at the cards (half a second). */
constexpr int kCheckFrames = 30;
/* Long enough to be read. */
constexpr int kNoticeMs = 6000;

int s_frames;
bool s_told[2];

}  // namespace

extern "C" {

void memcard_loss_notice_frame(void) {
  if (++s_frames < kCheckFrames) return;
  s_frames = 0;
  for (int slot = 0; slot < 2; slot++) {
    const char *path = "", *why = "";
    const bool failing = memcard_unsaved_sectors(slot, &path, &why) > 0 && why && *why;
    if (failing && !s_told[slot]) {
      char text[HOST_OSD_TEXT_MAX + 1];
      std::snprintf(text, sizeof text, "Memory card %d not saved: %s", slot + 1, why);
      host_osd_push(text, kNoticeMs);
    }
    s_told[slot] = failing;
  }
}

void memcard_loss_notice_reset(void) {
  s_frames = 0;
  s_told[0] = s_told[1] = false;
}

}  // extern "C"
