// Memory-card protocol over SIO0 (read, write, ID), checked in the image and
// in the file, and the SIO snapshot blob.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "devices/memcard.h"
#include "sio_test_util.h"

using namespace siotest;

namespace {

// Runs memory-card transactions over the serial port and checks the replies, the card image file
// and the serialised port state against each other. The Card fixture gives each test a new
// directory, and its sector helpers build full command strings for transact, so reply n belongs to
// sent byte n. Tests that need a transaction left open use ctrl and exchange instead, because
// transact deselects at the end. The snapshot tests patch fixed offsets and compare blobs byte by
// byte, so they depend on the exact layout.
std::vector<u8> read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Clearing the interrupt status last means a test that looks at irq7 starts from zero. No pad is
// connected here; a test that wants one connects it itself.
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
  // File numbers start at 1 and ports at 0: sectors written through kSelectPort0 are looked for in
  // card1.mcd.
  std::string card_file(int n) { return dir + "/card" + std::to_string(n) + ".mcd"; }

  // Ten command bytes, 128 clocks for the data and two for the trailer make 140 bytes. Replies 8
  // and 9 echo the sector number, 10 to 137 are the data, 138 is the checksum and 139 the end
  // status; the tests index by these positions.
  std::vector<u8> read_sector(u16 sector, std::vector<bool> *acks = nullptr, u16 port = kSelectPort0) {
    std::vector<u8> bytes = {0x81, 0x52, 0x00, 0x00, u8(sector >> 8), u8(sector), 0, 0, 0, 0};
    bytes.resize(bytes.size() + 128 + 2, 0);
    return transact(bytes, acks, port);
  }
  // The caller supplies the checksum so that a wrong one can be sent. 6 + 128 + 1 + 3 = 138 bytes,
  // and the final clock fetches the result: 0x47 when stored, 0x4E for a wrong checksum, 0xFF for
  // a sector out of range.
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
  // 0x4D ^ 0x43 = 0x0E, so the last data byte cancels the first two and the checksum of sector 0
  // comes out as zero.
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
  // The odd factor 7 gives 128 different bytes, so a shifted or repeated byte can't pass the
  // comparison.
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
  // 1024 sectors of 128 bytes; sector 0x3F starts at 63 * 128 = 8064 in the file.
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
  // The 128 equal bytes cancel out, leaving 0x40 as the right checksum; flipping its low bit sends
  // 0x41.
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
  // The checksum is right here, so the 0xFF ending is due to the sector number; a mismatch would
  // end in 0x4E.
  EXPECT_EQ(write_sector(0x400, data, checksum_of(0x400, data)).back(), 0xFF);
}

TEST_F(Card, IdCommand) {
  std::vector<bool> acks;
  // The last four replies read as 0x0400 sectors of 0x0080 bytes: 1024 * 128 = 131072, the file
  // size expected in the write test.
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

// Uses tx and sio_advance directly because exchange clears the interrupt before it returns. The
// request is due after 1088 cycles of shifting plus 170 of acknowledge delay, so it must be absent
// at 1257 and present at 1258.
TEST_F(Card, CardByteTakesOneByteTimeAndRaisesInterrupt) {
  ctrl(kSelectPort0);
  tx(0x81);
  sio_advance(1257);
  EXPECT_FALSE(irq7());
  sio_advance(1);
  EXPECT_TRUE(irq7());
}

// The transaction stays open so that the card protocol is active when the hold is queried. The
// first query arms the hold, the second finds it still on, and deselecting ends it at once.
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

/* Version 2: a version word and 569 bytes of fields; version 1 ends before
   the 24-byte motor block. Field offsets below count from the blob start. */
constexpr size_t kSioBytes = 573, kSioV1Bytes = 549;

TEST(SioSnapshot, LayoutSizesAndSectionEnds) {
  EXPECT_EQ(sio_snapshot_bytes(), kSioBytes);
  u32 ends[5];
  sio_snapshot_section_ends(ends);
  EXPECT_EQ(ends[0], 14u);
  EXPECT_EQ(ends[4], kSioBytes);
  std::vector<u8> blob(kSioBytes + 1);
  sio_snapshot_write(blob.data());
  EXPECT_EQ(blob[0], 2u);
  struct Bad {
    size_t length;
    u8 version;
    const char *reason;
  };
  // The length has to match the version: 549 bytes marked 2 are too short, 573 marked 1 too long.
  // The reason text is compared too, so a refusal on other grounds fails the test.
  const Bad cases[] = {{kSioBytes - 1, 2, "truncated"}, {kSioBytes + 1, 2, "trailing bytes"},
                       {kSioBytes, 0, "version 0"},     {kSioBytes, 3, "version 3"},
                       {kSioV1Bytes, 2, "truncated"},   {kSioBytes, 1, "trailing bytes"}};
  for (const Bad &c : cases) {
    std::vector<u8> b = blob;
    b[0] = c.version;
    PsxError why{};
    EXPECT_EQ(sio_snapshot_validate(b.data(), c.length, &why), 0) << c.length;
    EXPECT_NE(std::strstr(why.text, c.reason), nullptr) << why.text;
    EXPECT_EQ(sio_snapshot_read(b.data(), c.length), 0) << c.length;
  }
  EXPECT_EQ(sio_snapshot_validate(nullptr, kSioBytes, nullptr), 0);
}

TEST_F(Card, SnapshotMidReadResumesTheTransfer) {
  sio_connect_pad(0);
  sio_set_pad_state(0x1234);
  ctrl(kSelectPort0);
  // Ten exchanges bring the read up to its first data byte. With transact, the deselect would end
  // the transfer before the snapshot.
  for (u8 b : {0x81, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}) exchange(b);  // next: data
  std::vector<u8> blob(sio_snapshot_bytes());
  sio_snapshot_write(blob.data());
  ctrl(0x0001);  // the live transaction goes away
  sio_set_pad_state(0xFFFF);
  ASSERT_EQ(sio_snapshot_validate(blob.data(), blob.size(), nullptr), 1);
  ASSERT_EQ(sio_snapshot_read(blob.data(), blob.size()), 1);
  EXPECT_EQ(sio_get_pad_buttons(), 0xFFFF);  // host input is not part of the blob
  EXPECT_EQ(sio_get_pad_connected(0), 1);
  EXPECT_EQ(sio_peek_ctrl() & 2, 2);
  EXPECT_EQ(exchange(0).reply, 0x4D);  // the sector's first bytes, "MC"
  EXPECT_EQ(exchange(0).reply, 0x43);
  sio_snapshot_read(blob.data(), blob.size());
  std::vector<u8> same(kSioBytes);
  sio_snapshot_write(same.data());
  EXPECT_EQ(same, blob);  // write after read reproduces the blob byte for byte
}

TEST_F(Card, VersionOneBlobGetsDefaultMotorMap) {
  std::vector<u8> blob(kSioBytes);
  sio_snapshot_write(blob.data());
  for (size_t at = kSioV1Bytes; at < kSioBytes; ++at) blob[at] = 0x55;  // would show if read
  blob[0] = 1;
  ASSERT_EQ(sio_snapshot_read(blob.data(), kSioV1Bytes), 1);
  std::vector<u8> now(kSioBytes);
  sio_snapshot_write(now.data());
  EXPECT_EQ(now[0], 2u);
  EXPECT_TRUE(std::equal(now.begin() + 4, now.begin() + kSioV1Bytes, blob.begin() + 4));
  // Three six-byte motor maps fill 18 of the 24 added bytes; 549 + 18 = 567 leaves six zero bytes
  // up to 573.
  for (int s = 0; s < 3; ++s)
    EXPECT_EQ(std::vector<u8>(now.begin() + kSioV1Bytes + 6 * s, now.begin() + kSioV1Bytes + 6 + 6 * s),
              (std::vector<u8>{0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<u8>(now.begin() + kSioV1Bytes + 18, now.end()), std::vector<u8>(6, 0));
}

TEST_F(Card, HostileBlobIsRefusedWhole) {
  // The open transaction gives a refused blob live state to disturb, which the comparison with
  // good after each attempt would show.
  ctrl(kSelectPort0);
  exchange(0x81);
  std::vector<u8> good(kSioBytes);
  sio_snapshot_write(good.data());
  auto patched = [&](size_t off, u32 v) {
    std::vector<u8> b = good;
    std::memcpy(&b[off], &v, 4);
    return b;
  };
  const std::vector<std::vector<u8>> bad = {
      [&] {  // card state 10 with its buffer index past the sector
        auto b = patched(46, 10);
        std::memcpy(&b[187], "\xC8\0\0\0", 4);
        return b;
      }(),
      patched(50, 5),    // card slot 5
      patched(46, 23),   // unknown card state
      patched(193, 30),  // slot record 0 in an unknown state
      patched(22, 2),    // selected port 2
      patched(18, 3),    // pad protocol state 3
      [&] {              // pad type request 2
        auto b = good;
        b[40] = 2;
        b[41] = 0;
        return b;
      }(),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(sio_snapshot_validate(bad[i].data(), kSioBytes, nullptr), 0) << i;
    EXPECT_EQ(sio_snapshot_read(bad[i].data(), kSioBytes), 0) << i;
    std::vector<u8> now(kSioBytes);
    sio_snapshot_write(now.data());
    EXPECT_EQ(now, good) << "blob " << i << " changed the machine";
  }
}

}  // namespace
