// CHD branch of the disc reader: the track layout from the CD track metadata
// and sector reads through a one-hunk cache.
#include <cstring>
#include <optional>

#include "media/cd_sector.h"
#include "media/iso_reader.h"

namespace PS1 {

namespace {

// MountChd asks for CHT2 at each index first and falls back to CHTR.
constexpr uint32_t kTagCht2 = chd_tag("CHT2");
constexpr uint32_t kTagChtr = chd_tag("CHTR");
// 450,000 frames. It caps frames and pregap separately, so 99 tracks add up to at most 89,100,000
// LBAs, which fits the 32-bit casts in MountChd.
constexpr uint32_t kMaxTrackFrames = 100u * 60u * 75u;  // longer than any CD

struct TrackMeta {
  int32_t number = 0;
  CHDTrackMode mode = CHDTrackMode::MODE1;
  uint32_t frames = 0;
  uint32_t pregap = 0;
  bool pregap_stored = false;
};

std::optional<CHDTrackMode> mode_from_name(const std::string &s) {
  // The position in this list becomes the enum value, so the order and count must match
  // CHDTrackMode.
  static const char *const names[] = {"MODE1",       "MODE1_RAW",      "MODE2",     "MODE2_FORM1",
                                      "MODE2_FORM2", "MODE2_FORM_MIX", "MODE2_RAW", "AUDIO"};
  for (int i = 0; i < 8; ++i)
    if (s == names[i]) return CHDTrackMode(i);
  return std::nullopt;
}

// "KEY:value" words of a metadata text; the value of `key` or nothing.
std::optional<std::string> field(const std::string &text, const char *key) {
  // The colon and the comparison at the start of a word keep "TYPE" from matching inside
  // "SUBTYPE:". In "TRACK:1 TYPE:AUDIO" the second word starts at 8 and ends at 18, so the value
  // is the 5 characters from 13, "AUDIO".
  const std::string k = std::string(key) + ":";
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\0') ++end;
    if (text.compare(at, k.size(), k) == 0) return text.substr(at + k.size(), end - at - k.size());
    if (end < text.size() && text[end] == '\0') break;
    at = end;
  }
  return std::nullopt;
}

std::optional<uint32_t> number(const std::optional<std::string> &s) {
  // Nine digits at most keep the value below 2^32, so the loop cannot overflow.
  if (!s || s->empty() || s->size() > 9) return std::nullopt;
  uint32_t v = 0;
  for (char c : *s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + uint32_t(c - '0');
  }
  return v;
}

// Parses one CHT2 (with pregap fields) or CHTR entry; false for a malformed one.
bool parse_track(const std::string &text, bool cht2, TrackMeta &out) {
  const std::optional<uint32_t> track = number(field(text, "TRACK"));
  const std::optional<std::string> type = field(text, "TYPE");
  const std::optional<uint32_t> frames = number(field(text, "FRAMES"));
  // SUBTYPE has to be present, but its value is not used.
  if (!track || !type || !field(text, "SUBTYPE") || !frames) return false;
  const std::optional<CHDTrackMode> mode = mode_from_name(*type);
  if (!mode) return false;
  out.number = int32_t(*track);
  out.mode = *mode;
  out.frames = *frames;
  if (cht2) {
    const std::optional<uint32_t> pregap = number(field(text, "PREGAP"));
    const std::optional<std::string> pgtype = field(text, "PGTYPE");
    if (!pregap || !pgtype || !field(text, "PGSUB") || !number(field(text, "POSTGAP"))) return false;
    out.pregap = *pregap;
    // A type that starts with V marks a pregap whose frames are held in the image.
    out.pregap_stored = !pgtype->empty() && ((*pgtype)[0] == 'V' || (*pgtype)[0] == 'v');
  }
  return true;
}

}  // namespace

// Walks the track entries and turns them into spans that ReadChdRaw searches. `tracks` must be
// empty on entry, because the check after the loop takes an empty list to mean no track metadata.
bool ISOReader::MountChd(const std::string &path) {
  auto state = std::make_unique<CHDState>();
  ChdFile &file = state->handle;
  if (!file.Open(path)) return Fail(file.Error());
  state->hunk_bytes = file.HunkBytes();
  // Whole frames per hunk mean that a sector never straddles two hunks, so ReadChdRaw needs only
  // one buffer.
  if (state->hunk_bytes % kChdFrameBytes != 0)
    return Fail(path + ": the hunk size is not a whole number of 2,448-byte CD frames (not a CD image?)");
  state->frames_per_hunk = state->hunk_bytes / kChdFrameBytes;
  state->hunk_buffer.assign(state->hunk_bytes, 0);
  const uint64_t frames_in_image = uint64_t(file.HunkCount()) * state->frames_per_hunk;

  // `l` is the next disc LBA and `r` the next frame in the image. They drift apart through padding
  // and unstored pregaps: a first track of 10 frames without a pregap leaves l at 10 and r at 12.
  uint64_t l = 0, r = 0;
  for (uint32_t i = 0; i < 99; ++i) {
    char text[256] = {};
    std::size_t len = 0;
    TrackMeta meta;
    int rc = file.GetMetadata(kTagCht2, i, text, sizeof text, &len);
    bool cht2 = rc == 0;
    // Only "not found" may lead on to CHTR or end the list; another error must not pass for the
    // end of the tracks.
    if (rc != 0 && rc != ChdFile::kMetadataNotFound) return Fail(file.Error());
    if (!cht2) {
      rc = file.GetMetadata(kTagChtr, i, text, sizeof text, &len);
      if (rc == ChdFile::kMetadataNotFound) break;
      if (rc != 0) return Fail(file.Error());
    }
    const std::string t(text);
    if (!parse_track(t, cht2, meta))
      return Fail(path + ": CD track entry " + std::to_string(i + 1) + " is malformed (\"" + t + "\")");
    // LBAs are handed out in entry order, so the numbers must run 1, 2, 3 without gaps.
    if (meta.number != int32_t(i + 1))
      return Fail(path + ": CD track entries are out of order (entry " + std::to_string(i + 1) + " is track " +
                  std::to_string(meta.number) + ")");
    if (meta.frames == 0 || meta.frames > kMaxTrackFrames || meta.pregap > kMaxTrackFrames)
      return Fail(path + ": track " + std::to_string(meta.number) + " has an invalid length");
    if (r + meta.frames > frames_in_image)
      return Fail(path + ": track " + std::to_string(meta.number) + " runs past the end of the image (truncated?)");
    CDTrack track{meta.number, meta.mode == CHDTrackMode::AUDIO, uint32_t(l), uint32_t(l)};
    // Here the frame count already includes the pregap. With l at 5000, 1000 frames and a pregap
    // of 150, one span covers 5000 to 5999, INDEX 01 is at 5150 and the next track begins at 6000.
    if (cht2 && meta.pregap > 0 && meta.pregap_stored) {
      state->spans.push_back(CHDSpan{uint32_t(l), meta.frames, r, meta.mode, true});
      track.start_lba = uint32_t(l + std::min(meta.pregap, meta.frames));
      l += meta.frames;
    } else if (cht2 && meta.pregap > 0) {
      // The pregap comes on top of the frame count here. The same numbers give zeros for 5000 to
      // 5149, data for 5150 to 6149 and a next track at 6150. The pregap span's first frame of 0
      // is never read.
      state->spans.push_back(CHDSpan{uint32_t(l), meta.pregap, 0, meta.mode, false});
      state->spans.push_back(CHDSpan{uint32_t(l + meta.pregap), meta.frames, r, meta.mode, true});
      track.start_lba = uint32_t(l + meta.pregap);
      l += uint64_t(meta.pregap) + meta.frames;
    } else {
      state->spans.push_back(CHDSpan{uint32_t(l), meta.frames, r, meta.mode, true});
      l += meta.frames;
    }
    tracks.push_back(track);
    // Each track's frames are padded to a multiple of 4 in the image.
    r = (r + meta.frames + 3) & ~uint64_t(3);
  }
  if (tracks.empty()) return Fail(path + ": the CHD has no CD track metadata (not a CD image?)");
  // The image's data ends with the last track's padded frames (and what fills
  // its last hunk): a whole hunk beyond them belongs to track entries that
  // are missing or cut.
  const uint64_t logical_frames = file.LogicalBytes() / kChdFrameBytes;
  // With 8 frames per hunk and r at 1000, 1007 logical frames pass and 1008 fail.
  if (logical_frames >= r + state->frames_per_hunk)
    return Fail(path + ": the CD track entries describe " + std::to_string(r) + " of the image's " +
                std::to_string(logical_frames) + " frames (a track entry is missing or cut)");
  state->total_frames = uint32_t(l);
  // The state is handed over only after every check, so a failed mount leaves `chd` as it was.
  chd = std::move(state);
  return true;
}

// Needs a mounted `chd`. Finds the span, maps the LBA to a hunk and an offset, then fills 2,352
// bytes. `mode` may be null; otherwise it is set once a span is found, even if the read then
// fails.
bool ISOReader::ReadChdRaw(uint32_t lba, uint8_t *buffer, CHDTrackMode *mode) {
  CHDState &s = *chd;
  const CHDSpan *span = nullptr;
  for (const CHDSpan &sp : s.spans) {
    // Subtracting after the lower-bound test avoids a sum that could wrap around.
    if (lba >= sp.first_lba && lba - sp.first_lba < sp.count) {
      span = &sp;
      break;
    }
  }
  if (!span) return Fail(bin_path + ": LBA " + std::to_string(lba) + " lies past the end of the disc");
  if (mode) *mode = span->mode;
  if (!span->stored) {
    std::memset(buffer, 0, CD_SECTOR_RAW);
    return true;
  }
  // For LBA 5160 in a span that starts at LBA 5150 and frame 1000, the frame is 1010. With 8
  // frames per hunk that is hunk 126, third frame, byte offset 4896.
  const uint64_t frame = span->first_frame + (lba - span->first_lba);
  const uint64_t hunk = frame / s.frames_per_hunk;
  const std::size_t offset = std::size_t(frame % s.frames_per_hunk) * kChdFrameBytes;
  // The cache stores the hunk number as a signed 32-bit value with -1 for none, so larger numbers
  // are refused before the cast.
  if (hunk > uint64_t(INT32_MAX) || offset + CD_SECTOR_RAW > s.hunk_buffer.size())
    return Fail(bin_path + ": LBA " + std::to_string(lba) + " maps outside the image");
  if (int32_t(hunk) != s.cached_hunk) {
    if (!s.handle.ReadHunk(uint32_t(hunk), s.hunk_buffer.data())) {
      // After a failed read the buffer no longer counts as holding any hunk, so the next call
      // reads again.
      s.cached_hunk = -1;
      return Fail(s.handle.Error());
    }
    s.cached_hunk = int32_t(hunk);
  }
  const uint8_t *src = s.hunk_buffer.data() + offset;
  if (span->mode == CHDTrackMode::AUDIO) {
    // The image keeps audio samples big-endian.
    for (std::size_t i = 0; i < CD_SECTOR_RAW; i += 2) {
      buffer[i] = src[i + 1];
      buffer[i + 1] = src[i];
    }
  } else {
    // The copy precedes the EDC check, so on that failure the buffer already holds the damaged
    // sector.
    std::memcpy(buffer, src, CD_SECTOR_RAW);
    // Without hunk checksums the sector's own EDC is what tells damage apart.
    if (!s.handle.HunksChecked() && !cd_sector_edc_ok(buffer))
      return Fail(bin_path + ": LBA " + std::to_string(lba) +
                  " fails its EDC check (damaged data in an image that records no checksums)");
  }
  return true;
}

}  // namespace PS1
