/* Flat C interface over the disc reader, used by the CD-ROM controller.
   Sectors read here pass through the mod runtime's disc patches. */
#ifndef MORV_MEDIA_ISO_READER_C_H
#define MORV_MEDIA_ISO_READER_C_H

#include <stddef.h>
#include <stdint.h>

#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct IsoReaderHandle IsoReaderHandle;

/* Mounts an image; null when it does not mount (or for a null path). */
IsoReaderHandle *iso_open(const char *path);
/* As iso_open, and on failure writes why (naming the file) into `error`. */
IsoReaderHandle *iso_open_report(const char *path, PsxError *error);
/* 1 with 2,048 bytes of user data (length at least 2,048), else 0. */
int iso_read_sector(IsoReaderHandle *h, int32_t lba, uint8_t *buffer, int32_t length);
/* 1 with the whole 2,352-byte sector (length at least 2,352); 0 for images
   of 2,048-byte sectors, which hold no raw data. */
int iso_read_raw_sector(IsoReaderHandle *h, int32_t lba, uint8_t *buffer, int32_t length);
/* 1 with the 12-byte sub-channel Q record of the LBA and its validity. */
int iso_read_subq(IsoReaderHandle *h, int32_t lba, uint8_t *buffer, int32_t length, int *valid);
int32_t iso_sector_count(IsoReaderHandle *h);
int32_t iso_track_count(IsoReaderHandle *h);
int32_t iso_track_start_lba(IsoReaderHandle *h, int32_t track);
int32_t iso_track_pregap_lba(IsoReaderHandle *h, int32_t track);
int iso_track_is_audio(IsoReaderHandle *h, int32_t track);
/* Why the last read failed, naming the file; "" when none did. */
const char *iso_last_error(IsoReaderHandle *h);
void iso_close(IsoReaderHandle *h);

#ifdef __cplusplus
}
#endif

#endif
