/* Raw 2,352-byte CD sectors: sync, header, subheader, EDC and ECC.
   Shared by the image reader (which rebuilds what CHD codecs strip) and the
   disc-image writer.

   | offset | Mode 1            | Mode 2 Form 1       | Mode 2 Form 2       |
   |--------|-------------------|---------------------|---------------------|
   | 0x000  | sync (12)         | sync                | sync                |
   | 0x00C  | header MSF+mode 1 | header, mode 2      | header, mode 2      |
   | 0x010  | data (2048)       | subheader x2 (8)    | subheader x2 (8)    |
   | 0x018  |                   | data (2048)         | data (2324)         |
   | 0x810  | EDC over 0-80F    |                     |                     |
   | 0x814  | 8 zero bytes      |                     |                     |
   | 0x818  |                   | EDC over 10-817     |                     |
   | 0x81C  | ECC P (172), Q (104) over 0C-81B (Form 1: header as zero) |  |
   | 0x92C  |                   |                     | EDC over 10-92B     | */
#ifndef MORV_MEDIA_CD_SECTOR_H
#define MORV_MEDIA_CD_SECTOR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  CD_SECTOR_RAW = 2352,
  CD_SECTOR_USER = 2048,
  CD_FORM2_USER = 2324,
  CD_SECTOR_MODE2 = 2336, /* raw bytes 0x10-0x92F */
  CD_LEADIN_FRAMES = 150,
  CD_SUBMODE_EOR = 0x01,
  CD_SUBMODE_VIDEO = 0x02,
  CD_SUBMODE_AUDIO = 0x04,
  CD_SUBMODE_DATA = 0x08,
  CD_SUBMODE_FORM2 = 0x20,
  CD_SUBMODE_EOF = 0x80,
};

extern const uint8_t cd_sector_sync[12];

static inline uint8_t cd_to_bcd(uint32_t v) {
  return (uint8_t)(((v / 10) << 4) | (v % 10));
}
static inline uint32_t cd_from_bcd(uint8_t b) {
  return (uint32_t)(b >> 4) * 10u + (b & 0x0Fu);
}

/* EDC: CRC-32 with the reflected polynomial 0xD8018001, preset 0, no final
   inversion. */
uint32_t cd_edc_compute(const uint8_t *data, size_t length);

/* 1 when the first 12 bytes are the sync pattern. */
int cd_sector_has_sync(const uint8_t *sector);
/* Sync and the header of image LBA `lba` (absolute time lba + 150, BCD). */
void cd_sector_write_sync_header(uint8_t *sector, uint32_t lba, uint8_t mode);
/* P and Q parity at 0x81C from bytes 0x0C-0x81B; the header counts as zero
   when the mode byte (0x0F) is 2. */
void cd_sector_ecc_generate(uint8_t *sector);
/* 1 when the stored P and Q parity equal what cd_sector_ecc_generate makes. */
int cd_sector_ecc_verify(const uint8_t *sector);
/* 0 when a data sector (sync, mode 1 or 2) carries an EDC that does not
   match its bytes; 1 otherwise, also for audio and for a Form 2 sector whose
   EDC field is 0 (not computed). */
int cd_sector_edc_ok(const uint8_t *sector);

/* Whole sectors; `lba` is the image LBA the header names. */
void cd_sector_build_mode1(uint8_t *sector, uint32_t lba, const uint8_t *user2048);
void cd_sector_build_mode2_form1(uint8_t *sector, uint32_t lba, const uint8_t subheader[4], const uint8_t *user2048);
/* Form 2 carries 2,324 data bytes and an EDC; the submode's Form 2 bit is set. */
void cd_sector_build_mode2_form2(uint8_t *sector, uint32_t lba, const uint8_t subheader[4], const uint8_t *user2324);

#ifdef __cplusplus
}
#endif

#endif
