// SIO0 port timing and the pad protocol, byte by byte, against the public
// controller documentation: 1,088 cycles per byte, ACK 170 cycles later.
#include "sio_test_util.h"

using namespace siotest;

namespace {

// Checks the port's timing at register level, then whole pad conversations. The fixture resets the
// port, switches legacy configuration replies off and clears the interrupt registers before each
// test, because this state is global. Timing tests step sio_advance to the cycle before an
// expected event and then onto it. Protocol tests go through transact, where reply n answers byte
// n and a missing acknowledge marks the last byte or an absent device.
struct Sio : ::testing::Test {
  void SetUp() override {
    sio_init();
    sio_set_legacy_cfg(0);
    clear_irqs();
    interrupts_write_i_mask(0);
  }
};

TEST_F(Sio, PadAddressByteTimingAndAcknowledgeInterrupt) {
  sio_connect_pad(0);
  ctrl(kSelectPort0);
  tx(0x01);
  EXPECT_EQ(sio_peek_stat() & 0x5, 0);  // transmitter busy
  // The forecast covers the next step and not the whole wait: 1088 to the end of the byte, then
  // 170 to the acknowledge. 0xFFFFFFFF means nothing is due.
  EXPECT_EQ(sio_cycles_to_irq(0xFF), 1088u);
  EXPECT_EQ(sio_cycles_to_irq(0), 0xFFFFFFFFu);
  sio_advance(1087);
  EXPECT_EQ(sio_peek_stat() & 0x2, 0);
  sio_advance(1);
  EXPECT_EQ(sio_peek_stat() & 0x7, 0x7);
  EXPECT_EQ(sio_peek_rx_data(), 0xFF);
  EXPECT_EQ(sio_peek_stat() & 0x80, 0);
  EXPECT_EQ(sio_cycles_to_irq(0xFF), 170u);
  sio_advance(169);
  EXPECT_FALSE(irq7());
  sio_advance(1);
  EXPECT_EQ(sio_peek_stat() & 0x280, 0x280);
  EXPECT_TRUE(irq7());
  clear_irqs();
  sio_advance(5000);
  EXPECT_FALSE(irq7());  // raised once
  EXPECT_EQ(sio_cycles_to_irq(0xFF), 0xFFFFFFFFu);
}

TEST_F(Sio, AckWithoutInterruptEnable) {
  sio_connect_pad(0);
  // 0x0003 is kSelectPort0 without bit 0x1000, the acknowledge interrupt enable. Status bit 0x80
  // still appears at cycle 1258, but request bit 0x200 and IRQ 7 stay clear.
  ctrl(0x0003);
  tx(0x01);
  sio_advance(1257);
  EXPECT_EQ(sio_peek_stat() & 0x80, 0);
  sio_advance(1);
  EXPECT_EQ(sio_peek_stat() & 0x80, 0x80);
  EXPECT_EQ(sio_peek_stat() & 0x200, 0);
  EXPECT_FALSE(irq7());
}

TEST_F(Sio, AckBitVisibleForTwoStatusReadsAndClearedByAcknowledge) {
  sio_connect_pad(0);
  ctrl(kSelectPort0);
  tx(0x01);
  sio_advance(1258);
  // The acknowledge bit survives two calls of sio_read and is gone at the third, while request bit
  // 0x200 stays until 0x10 is written to the control register.
  EXPECT_EQ(sio_read(kStat) & 0x80, 0x80u);
  EXPECT_EQ(sio_read(kStat) & 0x80, 0x80u);
  EXPECT_EQ(sio_read(kStat) & 0x80, 0u);
  EXPECT_EQ(sio_peek_stat() & 0x200, 0x200);
  ctrl(kSelectPort0 | 0x10);
  EXPECT_EQ(sio_peek_stat() & 0x280, 0);
}

TEST_F(Sio, SecondWriteQueuesThirdIsDropped) {
  sio_connect_pad(0);
  ctrl(kSelectPort0);
  tx(0x01);
  tx(0x42);
  tx(0x00);  // dropped: one shifting, one queued
  SioPaceState ps;
  sio_get_pace_state(&ps);
  EXPECT_EQ(ps.v[10], 1u);
  sio_advance(1088);
  EXPECT_EQ(sio_peek_rx_data(), 0xFF);
  sio_get_pace_state(&ps);
  EXPECT_EQ(ps.v[2], 1u);     // the queued byte shifts at once
  EXPECT_EQ(ps.v[3], 1088u);
  sio_advance(1088);
  EXPECT_EQ(sio_peek_rx_data(), 0x41);
}

TEST_F(Sio, DeselectCancelsShiftAndRestartsTransaction) {
  sio_connect_pad(0);
  ctrl(kSelectPort0);
  tx(0x01);
  sio_advance(1258);
  tx(0x42);
  // 588 of the 1088 cycles remain, so the 2000 cycles after the deselect would have finished the
  // byte and left 0x41 in the receiver.
  sio_advance(500);
  ctrl(0x0001);  // deselect mid-byte
  EXPECT_EQ(sio_peek_stat() & 0x5, 0x5);
  sio_advance(2000);
  EXPECT_EQ(sio_peek_rx_data(), 0xFF);  // the 0x42 never completed
  std::vector<bool> acks;
  EXPECT_EQ(transact({0x01, 0x42, 0x00, 0x00, 0x00}, &acks),
            (std::vector<u8>{0xFF, 0x41, 0x5A, 0xFF, 0xFF}));
}

TEST_F(Sio, TransmitDisabledDropsWrites) {
  sio_connect_pad(0);
  ctrl(0x1002);
  const u32 gated = sio_get_tx_gated();
  tx(0x01);
  EXPECT_EQ(sio_get_tx_gated(), gated + 1);
  EXPECT_EQ(sio_cycles_to_irq(0xFF), 0xFFFFFFFFu);
}

TEST_F(Sio, DigitalPollByteByByte) {
  sio_connect_pad(0);
  sio_set_pad_state(0xBEEF);
  std::vector<bool> acks;
  EXPECT_EQ(transact({0x01, 0x42, 0x00, 0x00, 0x00}, &acks), (std::vector<u8>{0xFF, 0x41, 0x5A, 0xEF, 0xBE}));
  EXPECT_EQ(acks, (std::vector<bool>{true, true, true, true, false}));
}

TEST_F(Sio, EmptyPortAnswersNothing) {
  sio_connect_pad(0);
  std::vector<bool> acks;
  EXPECT_EQ(transact({0x01, 0x42, 0x00}, &acks, kSelectPort1), (std::vector<u8>{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(acks, (std::vector<bool>{false, false, false}));
}

TEST_F(Sio, AnalogPollEndsWithUnacknowledgedLy) {
  sio_connect_pad(0);
  sio_set_pad_analog(0, 1, 0x11, 0x22, 0x33, 0x44);
  std::vector<bool> acks;
  // The right stick pair is sent before the left: arguments 0x11, 0x22, 0x33, 0x44 return as 0x33,
  // 0x44, 0x11, 0x22.
  EXPECT_EQ(transact({0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}, &acks),
            (std::vector<u8>{0xFF, 0x73, 0x5A, 0xFF, 0xFF, 0x33, 0x44, 0x11, 0x22}));
  EXPECT_EQ(acks.back(), false);
  EXPECT_EQ(acks[7], true);
}

TEST_F(Sio, ConfigurationModeStatusAndAnalogLock) {
  sio_connect_pad(0);
  transact({0x01, 0x43, 0x00, 0x01, 0x00});  // enter configuration
  EXPECT_EQ(transact({0x01, 0x45, 0, 0, 0, 0, 0, 0, 0}),
            (std::vector<u8>{0xFF, 0xF3, 0x5A, 0x03, 0x00, 0x01, 0x02, 0x01, 0x00}));
  // Sent between the enter and leave commands. Byte 3 chooses the mode (1 is analog) and byte 4
  // the lock (3 locks, 2 unlocks).
  transact({0x01, 0x44, 0x00, 0x01, 0x03, 0, 0, 0, 0});  // analog, locked
  transact({0x01, 0x43, 0x00, 0x00, 0, 0, 0, 0, 0});     // leave configuration
  EXPECT_EQ(sio_get_pad_analog(0), 1);
  sio_request_pad_type(0, 0);  // host wants digital: held while locked
  EXPECT_EQ(transact({0x01, 0x42, 0, 0, 0})[1], 0x73);
  EXPECT_EQ(sio_get_pad_analog(0), 1);
  transact({0x01, 0x43, 0x00, 0x01, 0x00});
  transact({0x01, 0x44, 0x00, 0x01, 0x02, 0, 0, 0, 0});  // unlock (the guest's own mode wins)
  transact({0x01, 0x43, 0x00, 0x00, 0, 0, 0, 0, 0});
  // The host has to ask again, because the guest's mode change replaced the held request. The next
  // poll already shows the result: its ID goes from 0x73 to 0x41.
  sio_request_pad_type(0, 0);
  EXPECT_EQ(transact({0x01, 0x42, 0, 0, 0})[1], 0x41);
  EXPECT_EQ(sio_get_pad_analog(0), 0);
}

TEST_F(Sio, RumbleMotorMapAndPollBytes) {
  sio_connect_pad(0);
  transact({0x01, 0x43, 0x00, 0x01, 0x00});
  // The reply carries the old map while the sent bytes store the new one: 0x00 assigns the small
  // motor, 0x01 the large, 0xFF none. Bytes 3 and 4 of the later poll then drive them.
  EXPECT_EQ(transact({0x01, 0x4D, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}),
            (std::vector<u8>{0xFF, 0xF3, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));  // the old map
  transact({0x01, 0x43, 0x00, 0x00, 0, 0, 0, 0, 0});
  transact({0x01, 0x42, 0x00, 0x01, 0xC0});
  u8 small = 0, large = 0;
  EXPECT_EQ(sio_get_pad_rumble(0, &small, &large), 0xC0);
  EXPECT_EQ(small, 0x01);
  EXPECT_EQ(large, 0xC0);
  sio_set_pad_config_capable(0, 0);
  EXPECT_EQ(sio_get_pad_rumble(0, &small, &large), 0);
  EXPECT_EQ(small, 0);
}

TEST_F(Sio, NoMotorRunsBeforeTheGuestSetsAMap) {
  sio_connect_pad(0);
  transact({0x01, 0x42, 0x00, 0xFF, 0xFF});
  EXPECT_EQ(sio_get_pad_rumble(0, nullptr, nullptr), 0);
}

TEST_F(Sio, LegacyConfigurationReplies) {
  sio_connect_pad(0);
  sio_set_legacy_cfg(1);
  // Legacy mode answers 0x43 with the configuration ID at once but doesn't change mode, and it
  // leaves 0x44 without reply or acknowledge.
  EXPECT_EQ(transact({0x01, 0x43, 0x00, 0x01, 0, 0, 0, 0, 0})[1], 0xF3);
  EXPECT_EQ(transact({0x01, 0x42, 0, 0, 0})[1], 0x41);  // never entered configuration
  std::vector<bool> acks;
  EXPECT_EQ(transact({0x01, 0x44, 0x00, 0x01}, &acks)[1], 0xFF);
  EXPECT_EQ(acks[1], false);
  EXPECT_EQ(transact({0x01, 0x45, 0, 0, 0, 0, 0, 0, 0}),
            (std::vector<u8>{0xFF, 0xF3, 0x5A, 0x03, 0x00, 0x01, 0x02, 0x01, 0x00}));
  EXPECT_EQ(transact({0x01, 0x4C, 0, 0, 0, 0, 0, 0, 0})[6], 0x04);
}

TEST_F(Sio, HostRequestMatchingCurrentModeCancels) {
  sio_connect_pad(0);
  // No poll runs between the two requests, so this one is still pending when the second withdraws
  // it; otherwise the ID would be 0x73.
  sio_request_pad_type(0, 1);
  sio_request_pad_type(0, 0);  // equals the current (digital) mode
  EXPECT_EQ(transact({0x01, 0x42, 0, 0, 0})[1], 0x41);
}

TEST_F(Sio, NetplayCanonicalisation) {
  // Slot 2 connected and pad 0 analog are states the call must undo: a session of 2 keeps slots 0
  // and 1 and recentres the sticks at 0x80.
  sio_set_pad_connected(2, 1);
  sio_set_pad_analog(0, 1, 1, 2, 3, 4);
  sio_netplay_canonicalize_session_pads(2);
  EXPECT_EQ(sio_get_pad_connected(0), 1);
  EXPECT_EQ(sio_get_pad_connected(1), 1);
  EXPECT_EQ(sio_get_pad_connected(2), 0);
  EXPECT_EQ(sio_get_pad_analog(0), 0);
  u8 st[4];
  sio_get_pad_sticks(0, st);
  EXPECT_EQ(st[0], 0x80);
  sio_netplay_canonicalize_session_pads(3);
  EXPECT_EQ(sio_get_pad_connected(2), 1);
}

TEST_F(Sio, SettersIgnoreBadSlots) {
  sio_set_pad_state_slot(3, 0);
  sio_connect_pad(-1);
  EXPECT_EQ(sio_get_pad_buttons_slot(3), -1);
  EXPECT_EQ(sio_get_pad_connected(7), 0);
  // Starting from zeros shows that a bad slot still gets the centre value written to its output.
  u8 st[4] = {0, 0, 0, 0};
  sio_get_pad_sticks(9, st);
  EXPECT_EQ(st[3], 0x80);
}

}  // namespace
