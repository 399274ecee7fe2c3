// SIO state (machine-state section 13, version 2): the version word, then
// port registers, pad protocol, card protocol, pacing, interrupt metadata and
// motors, little-endian, 573 bytes. Version 1 blobs (549 bytes) end before
// the motor block, which then takes its power-on values.
//
// state: the port (SioPortSnap), the pads (SioPadSnap) and the card protocol
// with its parked slot records (SioCardSnap), gathered from their files;
// derived: nothing; host side, not saved: the present hold for card
// transactions and the pad inputs; diagnostics: the port's trace, pacing and
// card counters (sio_diag.h), never saved.
#include <cstring>

#include "core/state_device.h"
#include "devices/sio.h"
#include "devices/sio_bus.h"

namespace {

constexpr u32 kVersionBytes = 4;
constexpr u32 kSectionEnds[5] = {14, 46, 483, 541, 573};

struct Image {
  SioPortSnap port;
  SioPadSnap pad;
  SioCardSnap card;
};

void visit_slot(PsxStateVisitor *v, McSlotSnap &s) {
  psx_state_s32(v, &s.state);
  psx_state_u8(v, &s.command);
  psx_state_u16(v, &s.sector);
  psx_state_u8(v, &s.sector_msb);
  psx_state_u8(v, &s.sector_lsb);
  psx_state_bytes(v, s.data, 128);
  psx_state_s32(v, &s.data_idx);
  psx_state_u8(v, &s.checksum);
  psx_state_u8(v, &s.flag);
}

void visit_fields(PsxStateVisitor *v, Image &im) {
  SioPortSnap &p = im.port;
  SioPadSnap &pad = im.pad;
  psx_state_u8(v, &p.tx_data);
  psx_state_u8(v, &p.rx_data);
  psx_state_u16(v, &p.stat);
  psx_state_u16(v, &p.mode);
  psx_state_u16(v, &p.ctrl);
  psx_state_u16(v, &p.baud);
  psx_state_bytes(v, pad.analog, 3);
  psx_state_u8(v, &pad.connected);
  psx_state_s32(v, &pad.state);
  psx_state_s32(v, &p.selected_slot);
  psx_state_bytes(v, pad.response, 8);
  psx_state_u8(v, &pad.response_len);
  psx_state_u8(v, &pad.response_idx);
  psx_state_u8(v, &pad.current_cmd);
  psx_state_bytes(v, pad.in_config, 3);
  for (s16 &t : pad.type_req) psx_state_s16(v, &t);
  McSlotSnap &c = im.card.live;
  psx_state_s32(v, &c.state);
  psx_state_s32(v, &im.card.slot);
  psx_state_u8(v, &c.command);
  psx_state_u16(v, &c.sector);
  psx_state_u8(v, &c.sector_msb);
  psx_state_u8(v, &c.sector_lsb);
  psx_state_bytes(v, c.data, 128);
  psx_state_s32(v, &c.data_idx);
  psx_state_u8(v, &c.checksum);
  psx_state_u8(v, &c.flag);
  visit_slot(v, im.card.records[0]);
  visit_slot(v, im.card.records[1]);
  psx_state_s32(v, &p.active_device);
  psx_state_s32(v, &p.timing_active);
  psx_state_s32(v, &p.shift_active);
  psx_state_u8(v, &p.shift_byte);
  psx_state_s32(v, &p.shift_remaining);
  psx_state_s32(v, &p.tx_buffered);
  psx_state_u8(v, &p.tx_buffer);
  psx_state_s32(v, &p.shift_ack_irq_en);
  psx_state_s32(v, &p.tx_buffer_ack_irq_en);
  psx_state_s32(v, &p.pending_ack);
  psx_state_s32(v, &p.ack_remaining);
  psx_state_s32(v, &p.pending_ack_irq_en);
  psx_state_s32(v, &p.bus_owner);
  psx_state_s32(v, &p.bus_byte_index);
  psx_state_s32(v, &p.irq_pending);
  psx_state_s32(v, &p.irq_countdown);
  psx_state_s32(v, &p.ack_visible_reads);
  psx_state_u8(v, &p.irq_source);
  psx_state_u8(v, &p.irq_slot);
  psx_state_u8(v, &p.irq_delay);
  psx_state_u8(v, &p.irq_mc_state);
  psx_state_u32(v, &p.irq_byte_seq);
  if (v->version >= 2) {
    for (auto &m : pad.motor_map) psx_state_bytes(v, m, 6);
    psx_state_bytes(v, pad.rumble_small, 3);
    psx_state_bytes(v, pad.rumble_large, 3);
    return;
  }
  static const u8 kDefaultMap[6] = {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
  for (auto &m : pad.motor_map) std::memcpy(m, kDefaultMap, 6);
  std::memset(pad.rumble_small, 0, 3);
  std::memset(pad.rumble_large, 0, 3);
}

/* A card record the protocol can index safely: a known state, and a buffer
   index inside the 128-byte sector where the state reads or writes it. */
bool card_record_ok(const McSlotSnap &s) {
  if (s.state < 0 || s.state > MC_MAX_STATE) return false;
  if (s.data_idx < 0 || s.data_idx > 128) return false;
  if ((s.state == 10 || s.state == 13 || s.state == 14) && s.data_idx >= 128) return false;
  return true;
}

/* Values that the port, the pads and the card use as indices or states. */
void check(PsxStateVisitor *v, const Image &im) {
  if (im.port.selected_slot != 0 && im.port.selected_slot != 1) return psx_state_fail(v, "selected slot not 0 or 1");
  if (im.card.slot != 0 && im.card.slot != 1) return psx_state_fail(v, "card slot not 0 or 1");
  if (!card_record_ok(im.card.live) || !card_record_ok(im.card.records[0]) || !card_record_ok(im.card.records[1]))
    return psx_state_fail(v, "card protocol state or buffer index out of range");
  if (im.pad.state < 0 || im.pad.state > 2) return psx_state_fail(v, "pad protocol state out of range");
  for (s16 t : im.pad.type_req)
    if (t < -1 || t > 1) return psx_state_fail(v, "pad type request out of range");
}

void gather(Image &im) {
  std::memset(&im, 0, sizeof im);
  sio_port_snapshot_save(&im.port);
  pad_snapshot_save(&im.pad);
  mc_snapshot_save(&im.card);
}

void visit(PsxStateVisitor *v) {
  Image im;
  gather(im);
  if (!psx_state_staged(v, im, visit_fields, check)) return;
  sio_port_snapshot_load(&im.port);
  pad_snapshot_load(&im.pad, im.port.selected_slot);
  mc_snapshot_load(&im.card);
}

const PsxStateSection kSection = {PSX_STATE_ID_SIO, "SIO", 2, 1, visit, nullptr};

}  // namespace

extern "C" {

void sio_state_register(void) {
  psx_state_register(&kSection);
}

u32 sio_snapshot_bytes(void) {
  return psx_state_device_bytes(&kSection);
}

void sio_snapshot_write(u8 *buffer) {
  psx_state_device_write(&kSection, buffer);
}

int sio_snapshot_validate(const u8 *buffer, size_t length, PsxError *err) {
  return psx_state_device_validate(&kSection, buffer, length, err);
}

int sio_snapshot_read(const u8 *buffer, size_t length) {
  return psx_state_device_read(&kSection, buffer, length);
}

void sio_snapshot_section_ends(u32 *out5) {
  if (out5) std::memcpy(out5, kSectionEnds, sizeof kSectionEnds);
}

}  // extern "C"
