// SIO snapshot blob: port registers, pad protocol, card protocol, pacing,
// interrupt metadata and motors, little-endian, 569 bytes (545 without the
// motor block). A blob is decoded and checked whole before anything changes.
#include <cstring>

#include "devices/sio.h"
#include "devices/sio_bus.h"
#include "snapshots/snap_cursor.h"

namespace {

constexpr u32 kBytes = 569, kLegacyBytes = 545;
constexpr u32 kSectionEnds[5] = {10, 42, 479, 537, 569};

struct Image {
  SioPortSnap port;
  SioPadSnap pad;
  SioCardSnap card;
};

void put_slot(SnapWriter *w, const McSlotSnap &s) {
  snap_put_u32(w, u32(s.state));
  snap_put_u8(w, s.command);
  snap_put_u16(w, s.sector);
  snap_put_u8(w, s.sector_msb);
  snap_put_u8(w, s.sector_lsb);
  snap_put_bytes(w, s.data, 128);
  snap_put_u32(w, u32(s.data_idx));
  snap_put_u8(w, s.checksum);
  snap_put_u8(w, s.flag);
}

void get_slot(SnapReader *r, McSlotSnap &s) {
  s.state = s32(snap_get_u32(r));
  s.command = snap_get_u8(r);
  s.sector = snap_get_u16(r);
  s.sector_msb = snap_get_u8(r);
  s.sector_lsb = snap_get_u8(r);
  snap_get_bytes(r, s.data, 128);
  s.data_idx = s32(snap_get_u32(r));
  s.checksum = snap_get_u8(r);
  s.flag = snap_get_u8(r);
}

void encode(SnapWriter *w, const Image &im) {
  const SioPortSnap &p = im.port;
  const SioPadSnap &pad = im.pad;
  snap_put_u8(w, p.tx_data);
  snap_put_u8(w, p.rx_data);
  snap_put_u16(w, p.stat);
  snap_put_u16(w, p.mode);
  snap_put_u16(w, p.ctrl);
  snap_put_u16(w, p.baud);
  snap_put_bytes(w, pad.analog, 3);
  snap_put_u8(w, pad.connected);
  snap_put_u32(w, u32(pad.state));
  snap_put_u32(w, u32(p.selected_slot));
  snap_put_bytes(w, pad.response, 8);
  snap_put_u8(w, pad.response_len);
  snap_put_u8(w, pad.response_idx);
  snap_put_u8(w, pad.current_cmd);
  snap_put_bytes(w, pad.in_config, 3);
  for (s16 t : pad.type_req) snap_put_u16(w, u16(t));
  const McSlotSnap &c = im.card.live;
  snap_put_u32(w, u32(c.state));
  snap_put_u32(w, u32(im.card.slot));
  snap_put_u8(w, c.command);
  snap_put_u16(w, c.sector);
  snap_put_u8(w, c.sector_msb);
  snap_put_u8(w, c.sector_lsb);
  snap_put_bytes(w, c.data, 128);
  snap_put_u32(w, u32(c.data_idx));
  snap_put_u8(w, c.checksum);
  snap_put_u8(w, c.flag);
  put_slot(w, im.card.records[0]);
  put_slot(w, im.card.records[1]);
  snap_put_u32(w, u32(p.active_device));
  snap_put_u32(w, u32(p.timing_active));
  snap_put_u32(w, u32(p.shift_active));
  snap_put_u8(w, p.shift_byte);
  snap_put_u32(w, u32(p.shift_remaining));
  snap_put_u32(w, u32(p.tx_buffered));
  snap_put_u8(w, p.tx_buffer);
  snap_put_u32(w, u32(p.shift_ack_irq_en));
  snap_put_u32(w, u32(p.tx_buffer_ack_irq_en));
  snap_put_u32(w, u32(p.pending_ack));
  snap_put_u32(w, u32(p.ack_remaining));
  snap_put_u32(w, u32(p.pending_ack_irq_en));
  snap_put_u32(w, u32(p.bus_owner));
  snap_put_u32(w, u32(p.bus_byte_index));
  snap_put_u32(w, u32(p.irq_pending));
  snap_put_u32(w, u32(p.irq_countdown));
  snap_put_u32(w, u32(p.ack_visible_reads));
  snap_put_u8(w, p.irq_source);
  snap_put_u8(w, p.irq_slot);
  snap_put_u8(w, p.irq_delay);
  snap_put_u8(w, p.irq_mc_state);
  snap_put_u32(w, p.irq_byte_seq);
  for (const auto &m : pad.motor_map) snap_put_bytes(w, m, 6);
  snap_put_bytes(w, pad.rumble_small, 3);
  snap_put_bytes(w, pad.rumble_large, 3);
}

bool decode(SnapReader *r, Image &im) {
  SioPortSnap &p = im.port;
  SioPadSnap &pad = im.pad;
  p.tx_data = snap_get_u8(r);
  p.rx_data = snap_get_u8(r);
  p.stat = snap_get_u16(r);
  p.mode = snap_get_u16(r);
  p.ctrl = snap_get_u16(r);
  p.baud = snap_get_u16(r);
  snap_get_bytes(r, pad.analog, 3);
  pad.connected = snap_get_u8(r);
  pad.state = s32(snap_get_u32(r));
  p.selected_slot = s32(snap_get_u32(r));
  snap_get_bytes(r, pad.response, 8);
  pad.response_len = snap_get_u8(r);
  pad.response_idx = snap_get_u8(r);
  pad.current_cmd = snap_get_u8(r);
  snap_get_bytes(r, pad.in_config, 3);
  for (s16 &t : pad.type_req) t = s16(s8(snap_get_u16(r)));  // the low byte carries it
  McSlotSnap &c = im.card.live;
  c.state = s32(snap_get_u32(r));
  im.card.slot = s32(snap_get_u32(r));
  c.command = snap_get_u8(r);
  c.sector = snap_get_u16(r);
  c.sector_msb = snap_get_u8(r);
  c.sector_lsb = snap_get_u8(r);
  snap_get_bytes(r, c.data, 128);
  c.data_idx = s32(snap_get_u32(r));
  c.checksum = snap_get_u8(r);
  c.flag = snap_get_u8(r);
  get_slot(r, im.card.records[0]);
  get_slot(r, im.card.records[1]);
  p.active_device = s32(snap_get_u32(r));
  p.timing_active = s32(snap_get_u32(r));
  p.shift_active = s32(snap_get_u32(r));
  p.shift_byte = snap_get_u8(r);
  p.shift_remaining = s32(snap_get_u32(r));
  p.tx_buffered = s32(snap_get_u32(r));
  p.tx_buffer = snap_get_u8(r);
  p.shift_ack_irq_en = s32(snap_get_u32(r));
  p.tx_buffer_ack_irq_en = s32(snap_get_u32(r));
  p.pending_ack = s32(snap_get_u32(r));
  p.ack_remaining = s32(snap_get_u32(r));
  p.pending_ack_irq_en = s32(snap_get_u32(r));
  p.bus_owner = s32(snap_get_u32(r));
  p.bus_byte_index = s32(snap_get_u32(r));
  p.irq_pending = s32(snap_get_u32(r));
  p.irq_countdown = s32(snap_get_u32(r));
  p.ack_visible_reads = s32(snap_get_u32(r));
  p.irq_source = snap_get_u8(r);
  p.irq_slot = snap_get_u8(r);
  p.irq_delay = snap_get_u8(r);
  p.irq_mc_state = snap_get_u8(r);
  p.irq_byte_seq = snap_get_u32(r);
  if (!r->ok) return false;
  if (r->pos < r->size) {
    for (auto &m : pad.motor_map) snap_get_bytes(r, m, 6);
    snap_get_bytes(r, pad.rumble_small, 3);
    snap_get_bytes(r, pad.rumble_large, 3);
    return snap_reader_done(r);
  }
  static const u8 kDefaultMap[6] = {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
  for (auto &m : pad.motor_map) std::memcpy(m, kDefaultMap, 6);
  std::memset(pad.rumble_small, 0, 3);
  std::memset(pad.rumble_large, 0, 3);
  return r->pos == r->size;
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
bool plausible(const Image &im) {
  if (im.port.selected_slot != 0 && im.port.selected_slot != 1) return false;
  if (im.card.slot != 0 && im.card.slot != 1) return false;
  if (!card_record_ok(im.card.live) || !card_record_ok(im.card.records[0]) || !card_record_ok(im.card.records[1]))
    return false;
  if (im.pad.state < 0 || im.pad.state > 2) return false;
  for (s16 t : im.pad.type_req)
    if (t < -1 || t > 1) return false;
  return true;
}

bool parse(const u8 *buffer, u32 length, Image &im) {
  if (!buffer || (length != kBytes && length != kLegacyBytes)) return false;
  std::memset(&im, 0, sizeof im);
  SnapReader r = snap_reader(buffer, length);
  return decode(&r, im) && plausible(im);
}

}  // namespace

extern "C" {

u32 sio_snapshot_bytes(void) { return kBytes; }

void sio_snapshot_write(u8 *buffer) {
  if (!buffer) return;
  Image im;
  std::memset(&im, 0, sizeof im);
  sio_port_snapshot_save(&im.port);
  pad_snapshot_save(&im.pad);
  mc_snapshot_save(&im.card);
  SnapWriter w = snap_writer(buffer, kBytes);
  encode(&w, im);
}

int sio_snapshot_validate(const u8 *buffer, u32 length) {
  Image im;
  return parse(buffer, length, im) ? 1 : 0;
}

int sio_snapshot_read(const u8 *buffer, u32 length) {
  Image im;
  if (!parse(buffer, length, im)) return 0;
  sio_port_snapshot_load(&im.port);
  pad_snapshot_load(&im.pad, im.port.selected_slot);
  mc_snapshot_load(&im.card);
  return 1;
}

void sio_snapshot_section_ends(u32 *out5) {
  if (out5) std::memcpy(out5, kSectionEnds, sizeof kSectionEnds);
}

}  // extern "C"
