// A memory card whose saves fail is told on the on-screen display once, the
// reason in the text, and again only after saving worked in between; what
// was lost by the end is kept for the next launcher, which is told it once.
#include "frontend/memcard_loss_notice.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/memcard.h"
#include "frontend/host_osd.h"

namespace {

// Drives the save-failure notice and the loss record through real card files. Deleting a card's
// folder makes its next flush fail, and recreating it lets the flush succeed. The first test polls
// the notice through frames() and compares toast pixels under a frozen clock. The second writes
// and takes the record file. Card slots, display and clock are shared state, so each test sets up
// the slots before writing sectors.
uint32_t s_now;
uint32_t fake_now() {
  return s_now;
}

/* The toast's pixels, empty when none shows. */
std::vector<uint32_t> toast() {
  // The pixels are copied out, so one toast can still be compared after another is pushed.
  uint32_t *px = nullptr;
  int w = 0, h = 0;
  if (!host_osd_image(&px, &w, &h)) return {};
  return std::vector<uint32_t>(px, px + size_t(w) * size_t(h));
}

/* Half a second of frames. */
void frames() {
  for (int i = 0; i < 30; i++) memcard_loss_notice_frame();
}

TEST(MemcardLossNotice, AFailingCardIsToldOnceWithItsReason) {
  char tmpl[] = "/tmp/morv_card_notice_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  // The card sits in a subfolder, so removing that folder breaks its saves while the outer one
  // stays for cleanup.
  const std::string dir = tmpl, sub = dir + "/sub", card = sub + "/a.mcd";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  s_now = 1000;
  host_osd_set_clock(fake_now);
  host_osd_reset();
  memcard_loss_notice_reset();
  const MemcardSlotConfig cfg = {card.c_str(), 1, nullptr, 0};
  memcard_init_slots(nullptr, &cfg);
  frames();
  EXPECT_TRUE(toast().empty()) << "a card that saves says nothing";

  std::system(("rm -rf '" + sub + "'").c_str());  // the card's folder goes away
  u8 data[128] = {};
  // The write succeeds although the folder is gone; only the flush reports the failure.
  ASSERT_EQ(memcard_write_sector(0, 64, data), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(memcard_flush(0), -1);
  testing::internal::GetCapturedStderr();
  frames();
  const std::vector<uint32_t> told = toast();
  ASSERT_FALSE(told.empty()) << "the failing card is told on screen";
  // Slot 0 is card 1 in the text. Pushing the expected words and comparing pixels checks the
  // message without reading text from the image.
  host_osd_push("Memory card 1 not saved: No such file or directory", 1000);
  EXPECT_EQ(toast(), told) << "the text names the card and the reason";

  // Clearing the display first means a toast found afterwards must be a new one.
  host_osd_reset();
  frames();
  EXPECT_TRUE(toast().empty()) << "told once, not every half second";

  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  EXPECT_EQ(memcard_flush(0), 0);
  // These frames run between the good flush and the next failure, so the notice is polled while
  // the card is saved.
  frames();
  std::system(("rm -rf '" + sub + "'").c_str());
  ASSERT_EQ(memcard_write_sector(0, 65, data), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(memcard_flush(0), -1);
  testing::internal::GetCapturedStderr();
  frames();
  EXPECT_FALSE(toast().empty()) << "a new failure after a good save is told again";

  host_osd_reset();
  host_osd_set_clock(nullptr);
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(MemcardLossRecord, SavesThatDidNotReachTheFileAreKeptForTheNextLauncherOnce) {
  char tmpl[] = "/tmp/morv_card_record_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, sub = dir + "/sub", card1 = sub + "/a.mcd", card2 = dir + "/b.mcd";
  const std::filesystem::path record = std::filesystem::path(dir) / "card_losses.txt";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  // Only card 1 lives in the folder that is deleted; card 2 keeps saving.
  const MemcardSlotConfig cfg = {card1.c_str(), 1, card2.c_str(), 1};
  memcard_init_slots(nullptr, &cfg);
  memcard_loss_record_save(dir);
  EXPECT_FALSE(std::filesystem::exists(record)) << "saved cards leave no record";
  EXPECT_EQ(memcard_loss_record_take(dir), "");

  std::system(("rm -rf '" + sub + "'").c_str());  // card 1's folder goes away
  u8 data[128] = {};
  // Two different sectors on card 1 give the count of 2 in the record, while card 2's single
  // sector is flushed successfully and goes unmentioned.
  ASSERT_EQ(memcard_write_sector(0, 64, data), 0);
  ASSERT_EQ(memcard_write_sector(0, 65, data), 0);
  ASSERT_EQ(memcard_write_sector(1, 64, data), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(memcard_flush(0), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(memcard_flush(1), 0);
  memcard_loss_record_save(dir);
  const std::string told = "Memory card 1 (a.mcd) lost 2 sectors of the last game's saves: No such file or directory.";
  EXPECT_EQ(memcard_loss_record_take(dir), told) << "only the card that lost saves, with the count and the reason";
  EXPECT_FALSE(std::filesystem::exists(record)) << "told once";
  EXPECT_EQ(memcard_loss_record_take(dir), "");

  // Card 1's sectors are still unsaved, so the record is written again without new writes. The
  // save after the good flush has no loss to report and must not erase it.
  memcard_loss_record_save(dir);
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  EXPECT_EQ(memcard_flush(0), 0);
  memcard_loss_record_save(dir);
  EXPECT_EQ(memcard_loss_record_take(dir), told) << "a later good save leaves the record for the launcher";
  memcard_init_slots(nullptr, nullptr);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
