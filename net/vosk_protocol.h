/* Session datagrams: little-endian, at most 1200 bytes, a 14-byte header
   (magic, u16 type, u32 session id, four per-type bytes) and a 32-bit FNV-1a
   trailer over everything before it. A pure codec: the writers fill a
   caller's buffer and return the datagram's length or -1, the reader checks
   a received datagram and unpacks it; neither allocates nor logs. */
#ifndef MORV_NET_VOSK_PROTOCOL_H
#define MORV_NET_VOSK_PROTOCOL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_PROTO_MAGIC 0x564F534Bu
#define VOSK_PROTO_MAX_DATAGRAM 1200u
#define VOSK_PROTO_HEADER 14u
#define VOSK_PROTO_TRAILER 4u
#define VOSK_PROTO_MAX_PAYLOAD 32u
#define VOSK_PROTO_MAX_INPUT_ENTRIES 21u
#define VOSK_PROTO_MAX_ACKS 8u
#define VOSK_PROTO_CHUNK_BYTES 1120u
#define VOSK_PROTO_MAX_SEAL_ROWS 24u
#define VOSK_PROTO_MODSET_TEXT 1024u
#define VOSK_PROTO_VERDICT_TEXT 96u
#define VOSK_STATE_MAX_BYTES 8388608u

enum VoskMsgType {
  VOSK_MSG_HELLO = 1,
  VOSK_MSG_READY = 2,
  VOSK_MSG_START = 3,
  VOSK_MSG_INPUT = 4,
  VOSK_MSG_DELAY_SYNC = 5,
  VOSK_MSG_INPUT_CONFIRM = 6,
  VOSK_MSG_BYE = 7,
  VOSK_MSG_STATE_BEGIN = 8,
  VOSK_MSG_STATE_CHUNK = 9,
  VOSK_MSG_STATE_ACK = 10,
  VOSK_MSG_STATE_PROBE = 11,
  VOSK_MSG_STATE_PROBE_REPLY = 12,
  VOSK_MSG_SIO_MULTI_XFER = 13,
  VOSK_MSG_INPUT_NACK = 14,
  VOSK_MSG_RB_SYNC = 20,
  VOSK_MSG_RB_SEAL_ROWS = 21,
  VOSK_MSG_RB_BASELINE = 22,
  VOSK_MSG_RB_POST = 23,
  VOSK_MSG_RB_FRAME_COMMIT = 24,
  VOSK_MSG_RB_RESOLVED = 25,
  VOSK_MSG_MODSET = 26,
  VOSK_MSG_MODSET_ACK = 27,
  VOSK_MSG_KEEPALIVE = 28
};

/* One tick of one seat's input; the payload is opaque here. */
typedef struct VoskInputSlot {
  uint32_t tick;
  uint16_t length; /* 0..32 */
  uint8_t payload[VOSK_PROTO_MAX_PAYLOAD];
  uint8_t valid;
} VoskInputSlot;

/* A sealed input row as the writer takes it (8 bytes; 7 on the wire). */
typedef struct VoskSealRow {
  uint16_t buttons;
  uint8_t stick_x;
  uint8_t stick_y;
  uint8_t analog;
  uint8_t invented;
  uint8_t valid;
  uint8_t spare;
} VoskSealRow;

/* One decoded datagram; only the fields of its type are filled. */
typedef struct VoskMessage {
  uint16_t type;
  uint32_t session_id;
  uint8_t seat;
  uint8_t hello_seats;
  uint8_t hello_delay;
  uint8_t hello_mode; /* VOSK_HELLO_* bits */
  uint32_t start_tick;
  uint32_t ack_tick;
  uint8_t ack_count;
  uint32_t acks[VOSK_PROTO_MAX_ACKS];
  uint8_t delay_sync_delay;
  uint32_t delay_sync_tick;
  uint32_t confirm_tick;
  uint32_t confirm_hash;
  uint32_t nack_tick;
  uint8_t nack_flags; /* VOSK_NACK_* bits */
  uint16_t resync_epoch;
  uint32_t input_count;
  VoskInputSlot inputs[VOSK_PROTO_MAX_INPUT_ENTRIES];
  uint8_t state_kind;
  uint8_t state_slot;
  uint32_t transfer_id;
  uint32_t state_size;
  uint32_t state_checksum;
  uint32_t chunk_offset;
  uint16_t chunk_length;
  uint32_t acked_bytes;
  uint8_t chunk_data[VOSK_PROTO_CHUNK_BYTES];
  uint8_t probe_match;
  uint8_t probe_replied_mask;
  uint32_t rb_epoch;
  uint32_t rb_mismatch_tick;
  uint32_t rb_load_tick;
  uint32_t rb_target_tick;
  uint8_t rb_slot;
  uint8_t rb_kind;
  uint8_t rb_flags;
  uint8_t seal_slot;
  uint32_t seal_first_row;
  uint16_t seal_row_count;
  VoskSealRow seal_rows[VOSK_PROTO_MAX_SEAL_ROWS];
  uint32_t rb_digest;
  uint32_t baseline_ready;
  uint32_t baseline_av_digest;
  uint32_t baseline_aux_digest;
  uint32_t post_av_digest;
  uint8_t post_flag;
  uint32_t commit_tick;
  uint32_t commit_digest;
  uint32_t resolved_tick;
  char modset_text[VOSK_PROTO_MODSET_TEXT];
  uint16_t text_length;
  uint8_t modset_status;
  char verdict_text[VOSK_PROTO_VERDICT_TEXT];
  uint8_t value_a;
  uint32_t value_b;
  uint16_t value_c;
  uint16_t value_d;
} VoskMessage;

uint32_t vosk_proto_checksum(const void *data, size_t size);

int vosk_proto_encode_hello(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat, uint8_t seats,
                            uint8_t delay);
/* HELLO's last byte: the sender's play mode and whether it still waits to
   hear a seat (asks a running peer to answer with its own HELLO). */
#define VOSK_HELLO_ROLLBACK 0x01u
#define VOSK_HELLO_ANSWER_ME 0x02u
int vosk_proto_encode_hello_mode(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                 uint8_t seats, uint8_t delay, uint8_t mode);
int vosk_proto_encode_ready(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat);
int vosk_proto_encode_start(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint32_t start_tick);
int vosk_proto_encode_input(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat, uint16_t epoch,
                            uint32_t ack_tick, const VoskInputSlot *entries, uint32_t count);
int vosk_proto_encode_input_acks(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                 uint16_t epoch, uint32_t ack_tick, const VoskInputSlot *entries, uint32_t count,
                                 const uint32_t *acks, uint32_t ack_count);
int vosk_proto_encode_delay_sync(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t delay,
                                 uint32_t tick);
int vosk_proto_encode_input_confirm(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                    uint16_t epoch, uint32_t tick, uint32_t hash);
/* A spectator's catch-up message: the first tick it has not played, and
   whether it is waiting for that tick's inputs or confirms (else it only
   reports its progress). */
#define VOSK_NACK_MISSING 0x01u
int vosk_proto_encode_input_nack(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                 uint16_t epoch, uint32_t tick, uint8_t flags);
int vosk_proto_encode_bye(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat);
/* A running seat that has sent nothing else for a while: only its arrival
   counts (a receiver that does not know the type drops it). */
int vosk_proto_encode_keepalive(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat);
int vosk_proto_encode_state_begin(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                  uint8_t kind, uint8_t slot, uint32_t id, uint32_t size, uint32_t checksum);
int vosk_proto_encode_state_chunk(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                  uint32_t id, uint32_t offset, const void *data, uint32_t length);
int vosk_proto_encode_state_ack(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat, uint32_t id,
                                uint32_t bytes);
int vosk_proto_encode_state_probe(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                  uint8_t kind, uint8_t slot, uint32_t size, uint32_t digest);
int vosk_proto_encode_state_probe_ex(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                     uint8_t kind, uint8_t slot, uint32_t size, uint32_t digest, uint8_t replied);
int vosk_proto_encode_state_probe_reply(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                        uint8_t kind, uint8_t slot, uint8_t match, uint32_t size, uint32_t digest);
int vosk_proto_encode_sio_multi_xfer(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                     uint8_t a, uint32_t b, uint16_t c, uint16_t d);
int vosk_proto_encode_rb_sync(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat, uint32_t epoch,
                              uint32_t mismatch_tick, uint32_t load_tick, uint32_t target_tick, uint8_t slot,
                              uint8_t kind, uint8_t flags);
int vosk_proto_encode_rb_seal_rows(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                   uint32_t epoch, uint32_t seal_base_tick, uint32_t target_tick, uint8_t slot,
                                   uint32_t first_row, const VoskSealRow *rows, uint32_t count);
int vosk_proto_encode_rb_baseline(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                  uint32_t epoch, uint32_t load_tick, uint32_t core_digest, uint32_t ready,
                                  uint32_t av_digest, uint32_t aux_digest);
int vosk_proto_encode_rb_post(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat, uint32_t epoch,
                              uint32_t tick, uint32_t core_digest, uint32_t av_digest, uint8_t flag);
int vosk_proto_encode_rb_frame_commit(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                      uint32_t tick, uint32_t core_digest);
int vosk_proto_encode_rb_resolved(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                  uint32_t tick);
int vosk_proto_encode_modset(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                             const char *text);
int vosk_proto_encode_modset_ack(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                 uint8_t status, const char *text);

/* 0 for a well-formed datagram of a known type, -1 otherwise. The session id
   is not compared here. */
int vosk_proto_decode(const uint8_t *data, size_t length, uint32_t magic, VoskMessage *out);

#ifdef __cplusplus
}
#endif

#endif
