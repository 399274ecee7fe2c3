// A memory card whose saves fail is told on the on-screen display once, the
// reason in the text, and again only after saving worked in between.
#include "frontend/memcard_loss_notice.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "devices/memcard.h"
#include "frontend/host_osd.h"

namespace {

uint32_t s_now;
uint32_t fake_now() {
  return s_now;
}

/* The toast's pixels, empty when none shows. */
std::vector<uint32_t> toast() {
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
  ASSERT_EQ(memcard_write_sector(0, 64, data), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(memcard_flush(0), -1);
  testing::internal::GetCapturedStderr();
  frames();
  const std::vector<uint32_t> told = toast();
  ASSERT_FALSE(told.empty()) << "the failing card is told on screen";
  host_osd_push("Memory card 1 not saved: No such file or directory", 1000);
  EXPECT_EQ(toast(), told) << "the text names the card and the reason";

  host_osd_reset();
  frames();
  EXPECT_TRUE(toast().empty()) << "told once, not every half second";

  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  EXPECT_EQ(memcard_flush(0), 0);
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

}  // namespace
