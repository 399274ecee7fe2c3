/*
 * Puts a PS1::ISOReader behind an opaque handle, so that C code can mount an image, read sectors
 * and query tracks through plain functions. The reads check the handle and the length before the
 * reader touches the buffer, and data sectors go through the mod patch hook only after a
 * successful read. One handle owns one reader, and iso_close frees both.
 */
#include "media/iso_reader_c.h"

#include <cstdio>
#include <new>

#include "core/psx_mod_hooks.h"
#include "media/iso_reader.h"

struct IsoReaderHandle {
  PS1::ISOReader reader;
};

IsoReaderOwner iso_handle_new() {
  return IsoReaderOwner(new IsoReaderHandle);
}

PS1::ISOReader &iso_handle_reader(IsoReaderHandle *h) {
  return h->reader;
}

extern "C" {

IsoReaderHandle *iso_open_report(const char *path, PsxError *error) {
  if (error) error->text[0] = '\0';
  // A null path or a failed allocation leaves the error text empty, so callers must test the
  // returned handle.
  if (!path) return nullptr;
  IsoReaderHandle *h = new (std::nothrow) IsoReaderHandle;
  if (!h) return nullptr;
  if (!h->reader.Open(path)) {
    // The message lives inside the reader, so it is copied out before the handle is deleted.
    psx_error_set(error, "%s", h->reader.LastError().c_str());
    delete h;
    return nullptr;
  }
  return h;
}

IsoReaderHandle *iso_open(const char *path) {
  return iso_open_report(path, nullptr);
}

int iso_read_sector(IsoReaderHandle *h, int32_t lba, uint8_t *buffer, int32_t length) {
  if (!h || length < 2048 || !h->reader.ReadSector(uint32_t(lba), buffer)) return 0;
  psx_mod_patch_disc_sector(uint32_t(lba), 0, buffer, 2048);
  return 1;
}

int iso_read_raw_sector(IsoReaderHandle *h, int32_t lba, uint8_t *buffer, int32_t length) {
  if (!h || length < 2352 || !h->reader.ReadRawSector(uint32_t(lba), buffer)) return 0;
  psx_mod_patch_disc_sector(uint32_t(lba), 1, buffer, 2352);
  return 1;
}

int iso_read_subq(IsoReaderHandle *h, int32_t lba, uint8_t *buffer, int32_t length, int *valid) {
  if (!h || !buffer || length < 12 || !valid) return 0;
  bool ok = false;
  // `*valid` is written only when the read succeeds.
  if (!h->reader.ReadSubChannelQ(uint32_t(lba), buffer, &ok)) return 0;
  *valid = ok ? 1 : 0;
  return 1;
}

int32_t iso_sector_count(IsoReaderHandle *h) {
  return h ? int32_t(h->reader.GetSectorCount()) : 0;
}
int32_t iso_track_count(IsoReaderHandle *h) {
  return h ? int32_t(h->reader.TrackCount()) : 1;
}
int32_t iso_track_start_lba(IsoReaderHandle *h, int32_t track) {
  return h ? int32_t(h->reader.TrackStartLBA(track)) : 0;
}
int32_t iso_track_pregap_lba(IsoReaderHandle *h, int32_t track) {
  return h ? int32_t(h->reader.TrackPregapLBA(track)) : 0;
}
int iso_track_is_audio(IsoReaderHandle *h, int32_t track) {
  return h && h->reader.TrackIsAudio(track) ? 1 : 0;
}
// The pointer refers to the reader's own string and dies with the handle.
const char *iso_last_error(IsoReaderHandle *h) {
  return h ? h->reader.LastError().c_str() : "";
}

void iso_close(IsoReaderHandle *h) {
  delete h;
}

}  // extern "C"
