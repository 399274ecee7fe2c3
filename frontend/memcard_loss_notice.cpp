/*
 * Watches both memory cards for sectors that have not reached their files, and reports them as an
 * on-screen notice, as text and as a record file. The frame check and the text both ask
 * memcard_unsaved_sectors afresh, so they follow the cards' present state. The record carries the
 * text from one run to the next reader, who removes it by taking it.
 */
#include "frontend/memcard_loss_notice.h"

#include <cstdio>
#include <system_error>

#include "devices/memcard.h"
#include "frontend/host_osd.h"
#include "util/atomic_file.h"
#include "util/psx_log.h"
#include "util/small_file.h"

namespace {

/* Frames between two looks at the cards (half a second). */
constexpr int kCheckFrames = 30;
/* Long enough to be read. */
constexpr int kNoticeMs = 6000;

constexpr const char *kRecordName = "card_losses.txt";
/* Two cards' sentences with long paths fit; a longer file is cut. */
constexpr size_t kMaxShown = 2048;

int s_frames;
// Per slot, whether the failure in progress has been announced. A check that finds the card saving
// again clears it, so a later failure is announced anew.
bool s_told[2];

}  // namespace

extern "C" {

void memcard_loss_notice_frame(void) {
  if (++s_frames < kCheckFrames) return;
  s_frames = 0;
  for (int slot = 0; slot < 2; slot++) {
    const char *path = "", *why = "";
    // Unsaved sectors without a reason raise no notice here, whereas memcard_loss_text reports
    // them as "no file bound".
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

std::string memcard_loss_text() {
  std::string text;
  for (int slot = 0; slot < 2; slot++) {
    const char *path = "", *why = "";
    const int lost = memcard_unsaved_sectors(slot, &path, &why);
    if (lost == 0) continue;
    if (!text.empty()) text += " ";
    text += "Memory card " + std::to_string(slot + 1) + " (" + std::filesystem::path(path).filename().string() +
            ") lost " + std::to_string(lost) + (lost == 1 ? " sector" : " sectors") + " of the last game's saves: " +
            (*why ? why : "no file bound") + ".";
  }
  return text;
}

void memcard_loss_record_save(const std::filesystem::path &folder) {
  const std::string text = memcard_loss_text();
  if (text.empty()) return;
  std::string error;
  if (!MorvathenV4::write_file_atomically(folder / kRecordName, text + "\n", &error))
    psx_log(PSX_LOG_WARN, "morvathen: the memory-card loss could not be kept for the launcher: %s\n", error.c_str());
}

std::string memcard_loss_record_take(const std::filesystem::path &folder) {
  const std::filesystem::path record = folder / kRecordName;
  std::string text, error;
  if (MorvathenV4::read_small_file(record, text, error) != MorvathenV4::SmallFileRead::ok) return {};
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing; the text is still returned.
  std::filesystem::remove(record, ec);
  if (text.size() > kMaxShown) text.resize(kMaxShown);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}
