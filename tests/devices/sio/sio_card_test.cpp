// Memory-card protocol over SIO0 (read, write, ID), checked in the image and
// in the file, and the SIO snapshot blob.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "devices/memcard.h"
#include "sio_test_util.h"

using namespace siotest;

namespace {

std::vector<u8> read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Card : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/morv_sio_card_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    memcard_init(dir.c_str());
    sio_init();
    clear_irqs();
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string card_file(int n) { return dir + "/card" + std::to_string(n) + ".mcd"; }

  std::vector<u8> read_sector(u16 sector, std::vector<bool> *acks = nullptr, u16 port = kSelectPort0) {
    std::vector<u8> bytes = {0x81, 0x52, 0x00, 0x00, u8(sector >> 8), u8(sector), 0, 0, 0, 0};
    bytes.resize(bytes.size() + 128 + 2, 0);
    return transact(bytes, acks, port);
  }
  std::vector<u8> write_sector(u16 sector, const u8 *data, u8 checksum, std::vector<bool> *acks = nullptr) {
    std::vector<u8> bytes = {0x81, 0x57, 0x00, 0x00, u8(sector >> 8), u8(sector)};
    bytes.insert(bytes.end(), data, data + 128);
    bytes.push_back(checksum);
    bytes.insert(bytes.end(), {0, 0, 0});
    return transact(bytes, acks);
  }
};

u8 checksum_of(u16 sector, const u8 *data) {
  u8 x = u8(sector >> 8) ^ u8(sector);
  for (int i = 0; i < 128; ++i) x ^= data[i];
  return x;
}

TEST_F(Card, ReadFormattedHeaderSector) {
  std::vector<bool> acks;
  const std::vector<u8> r = read_sector(0, &acks);
  ASSERT_EQ(r.size(), 140u);
  const std::vector<u8> head = {0xFF, 0x08, 0x5A, 0x5D, 0x00, 0x00, 0x5C, 0x5D, 0x00, 0x00};
  EXPECT_EQ(std::vector<u8>(r.begin(), r.begin() + 10), head);
  EXPECT_EQ(r[10], 0x4D);
  EXPECT_EQ(r[11], 0x43);
  for (int i = 12; i < 137; ++i) EXPECT_EQ(r[i], 0) << i;
  EXPECT_EQ(r[137], 0x0E);
  EXPECT_EQ(r[138], 0x00);  // checksum: sector bytes and data XOR to zero
  EXPECT_EQ(r[139], 0x47);
  for (size_t i = 0; i + 1 < acks.size(); ++i) EXPECT_TRUE(acks[i]) << i;
  EXPECT_FALSE(acks.back());
  EXPECT_EQ(sio_get_mc_read_done(), 1u);
  EXPECT_EQ(sio_card_protocol_active(), 0);
}

TEST_F(Card, WriteThenReadBackThroughProtocolAndFile) {
  u8 data[128];
  for (int i = 0; i < 128; ++i) data[i] = u8(i * 7 + 3);
  const u16 sector = 0x3F;
  std::vector<bool> acks;
  const std::vector<u8> w = write_sector(sector, data, checksum_of(sector, data), &acks);
  ASSERT_EQ(w.size(), 138u);
  EXPECT_EQ(w[1], 0x08);                          // FLAG before the first write
  EXPECT_EQ(w[5], 0x00);                          // MSB echoed
  EXPECT_EQ(w[6], 0x3F);                          // LSB echoed with the first data byte
  EXPECT_EQ(std::vector<u8>(w.end() - 3, w.end()), (std::vector<u8>{0x5C, 0x5D, 0x47}));
  EXPECT_FALSE(acks.back());

  const std::vector<u8> file = read_file(card_file(1));
  ASSERT_EQ(file.size(), 131072u);
  EXPECT_EQ(std::memcmp(file.data() + sector * 128, data, 128), 0);
  EXPECT_FALSE(std::ifstream(card_file(1) + ".tmp").good());  // replaced atomically

  const std::vector<u8> r = read_sector(sector);
  EXPECT_EQ(r[1], 0x00);  // FLAG cleared by the completed write, kept across deselects
  EXPECT_EQ(std::memcmp(r.data() + 10, data, 128), 0);
  EXPECT_EQ(r[138], checksum_of(sector, data));
  EXPECT_EQ(read_sector(0, nullptr, kSelectPort1)[1], 0x08);  // the other slot is still new
}

TEST_F(Card, BadChecksumStoresNothing) {
  const std::vector<u8> before = read_file(card_file(1));
  u8 data[128];
  std::memset(data, 0x5A, 128);
  const std::vector<u8> w = write_sector(0x40, data, u8(checksum_of(0x40, data) ^ 1));
  EXPECT_EQ(w.back(), 0x4E);
  EXPECT_EQ(read_file(card_file(1)), before);
  const std::vector<u8> r = read_sector(0x40);
  EXPECT_EQ(r[10], 0xFF);  // data block still formatted
}

TEST_F(Card, SectorOutOfRange) {
  const std::vector<u8> r = read_sector(0x400);
  for (int i = 10; i < 138; ++i) EXPECT_EQ(r[i], 0xFF);
  EXPECT_EQ(r[139], 0xFF);
  u8 data[128] = {};
  EXPECT_EQ(write_sector(0x400, data, checksum_of(0x400, data)).back(), 0xFF);
}

TEST_F(Card, IdCommand) {
  std::vector<bool> acks;
  EXPECT_EQ(transact({0x81, 0x53, 0, 0, 0, 0, 0, 0}, &acks),
            (std::vector<u8>{0xFF, 0x08, 0x5A, 0x5D, 0x04, 0x00, 0x00, 0x80}));
  EXPECT_FALSE(acks.back());
}

TEST_F(Card, EmptySlotIsNotAnswered) {
  memcard_rebind_path(1, "");
  std::vector<bool> acks;
  EXPECT_EQ(transact({0x81, 0x52, 0x00, 0x00}, &acks, kSelectPort1), (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(acks, (std::vector<bool>{false, false, false, false}));
}

TEST_F(Card, CardByteTakesOneByteTimeAndRaisesInterrupt) {
  ctrl(kSelectPort0);
  tx(0x81);
  sio_advance(1257);
  EXPECT_FALSE(irq7());
  sio_advance(1);
  EXPECT_TRUE(irq7());
}

TEST_F(Card, PresentHoldWhileBytesFlow) {
  ctrl(kSelectPort0);
  exchange(0x81);
  exchange(0x52);
  EXPECT_EQ(sio_card_protocol_active(), 1);
  EXPECT_EQ(sio_hold_present_for_card(), 1);  // arms
  EXPECT_EQ(sio_hold_present_for_card(), 1);
  ctrl(0x0001);
  EXPECT_EQ(sio_hold_present_for_card(), 0);
}

TEST(SioSnapshot, LayoutSizesAndSectionEnds) {
  EXPECT_EQ(sio_snapshot_bytes(), 569u);
  u32 ends[5];
  sio_snapshot_section_ends(ends);
  EXPECT_EQ(ends[0], 10u);
  EXPECT_EQ(ends[4], 569u);
  std::vector<u8> blob(569);
  EXPECT_EQ(sio_snapshot_validate(blob.data(), 568), 0);
  EXPECT_EQ(sio_snapshot_validate(blob.data(), 570), 0);
  EXPECT_EQ(sio_snapshot_read(blob.data(), 568), 0);
  EXPECT_EQ(sio_snapshot_validate(nullptr, 569), 0);
}

TEST_F(Card, SnapshotMidReadResumesTheTransfer) {
  sio_connect_pad(0);
  sio_set_pad_state(0x1234);
  ctrl(kSelectPort0);
  for (u8 b : {0x81, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}) exchange(b);  // next: data
  std::vector<u8> blob(sio_snapshot_bytes());
  sio_snapshot_write(blob.data());
  ctrl(0x0001);  // the live transaction goes away
  sio_set_pad_state(0xFFFF);
  ASSERT_EQ(sio_snapshot_validate(blob.data(), 569), 1);
  ASSERT_EQ(sio_snapshot_read(blob.data(), 569), 1);
  EXPECT_EQ(sio_get_pad_buttons(), 0xFFFF);  // host input is not part of the blob
  EXPECT_EQ(sio_get_pad_connected(0), 1);
  EXPECT_EQ(sio_peek_ctrl() & 2, 2);
  EXPECT_EQ(exchange(0).reply, 0x4D);  // the sector's first bytes, "MC"
  EXPECT_EQ(exchange(0).reply, 0x43);
  sio_snapshot_read(blob.data(), 569);
  std::vector<u8> same(569);
  sio_snapshot_write(same.data());
  EXPECT_EQ(same, blob);  // write after read reproduces the blob byte for byte
}

TEST_F(Card, OlderBlobGetsDefaultMotorMap) {
  std::vector<u8> blob(569);
  sio_snapshot_write(blob.data());
  ASSERT_EQ(sio_snapshot_read(blob.data(), 545), 1);
  std::vector<u8> now(569);
  sio_snapshot_write(now.data());
  for (int s = 0; s < 3; ++s)
    EXPECT_EQ(std::vector<u8>(now.begin() + 545 + 6 * s, now.begin() + 551 + 6 * s),
              (std::vector<u8>{0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Card, HostileBlobIsRefusedWhole) {
  ctrl(kSelectPort0);
  exchange(0x81);
  std::vector<u8> good(569);
  sio_snapshot_write(good.data());
  auto patched = [&](size_t off, u32 v) {
    std::vector<u8> b = good;
    std::memcpy(&b[off], &v, 4);
    return b;
  };
  const std::vector<std::vector<u8>> bad = {
      [&] {  // card state 10 with its buffer index past the sector
        auto b = patched(42, 10);
        std::memcpy(&b[183], "\xC8\0\0\0", 4);
        return b;
      }(),
      patched(46, 5),        // card slot 5
      patched(42, 23),       // unknown card state
      patched(189, 30),      // slot record 0 in an unknown state
      patched(18, 2),        // selected port 2
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(sio_snapshot_validate(bad[i].data(), 569), 0) << i;
    EXPECT_EQ(sio_snapshot_read(bad[i].data(), 569), 0) << i;
    std::vector<u8> now(569);
    sio_snapshot_write(now.data());
    EXPECT_EQ(now, good) << "blob " << i << " changed the machine";
  }
}

}  // namespace
