/*
 * Turns one compressed hunk into hunk_bytes_ plain bytes, choosing the decoder by a four-character
 * tag. Init must succeed first: it sets the hunk size and creates the decoder contexts, which
 * later Decompress calls share and reset for each hunk, so calls on one object must not overlap.
 * Plain codecs write straight to dest, while CD codecs decode a sector plane and a sub-code plane
 * into work_ and then interleave them into frames. A failing step returns false with a message for
 * the caller, and dest may then be partly written.
 */
#include "media/chd_codecs.h"

#include <FLAC/stream_decoder.h>
#include <libdeflate.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>

#include "media/cd_sector.h"
#include "media/chd_huffman.h"

namespace PS1 {

namespace {

constexpr uint32_t kZlib = chd_tag("zlib");
constexpr uint32_t kZstd = chd_tag("zstd");
constexpr uint32_t kLzma = chd_tag("lzma");
constexpr uint32_t kHuff = chd_tag("huff");
constexpr uint32_t kFlac = chd_tag("flac");
constexpr uint32_t kCdZlib = chd_tag("cdzl");
constexpr uint32_t kCdZstd = chd_tag("cdzs");
constexpr uint32_t kCdLzma = chd_tag("cdlz");
constexpr uint32_t kCdFlac = chd_tag("cdfl");

// FLAC block size the writer picks for a buffer: a quarter of it, halved down to 2,048 samples or fewer.
uint32_t flac_block_size(uint32_t bytes) {
  // Counts stereo pairs of 4 bytes each: 18,816 bytes give 4,704 pairs, halved to 2,352 and then
  // to 1,176.
  uint32_t n = bytes / 4;
  while (n > 2048) n /= 2;
  return n;
}

// Frames carry no stream header; this STREAMINFO stands in for it
// (44.1 kHz, 2 channels, 16 bits, fixed block size).
void flac_stream_header(uint8_t out[42], uint32_t block) {
  static const uint8_t tmpl[42] = {'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22, 0,    0, 0, 0, 0,
                                   0,   0,   0,   0,   0,    0x0A, 0xC4, 0x42, 0xF0, 0, 0, 0, 0};
  std::memcpy(out, tmpl, 42);
  // Bytes 8 to 11 hold STREAMINFO's minimum and maximum block size, both big-endian; equal values
  // announce a fixed size. A block of 1,176 (0x0498) is stored as 04 98 04 98.
  out[8] = out[10] = uint8_t(block >> 8);
  out[9] = out[11] = uint8_t(block);
}

// State of one FLAC decode, handed to the libFLAC callbacks as their context pointer. got never
// passes want, which keeps flac_write inside out.
struct FlacJob {
  uint8_t header[42];
  const uint8_t *data = nullptr;
  std::size_t length = 0;
  std::size_t pos = 0;  // position in header + data
  uint8_t *out = nullptr;
  uint32_t want = 0;  // stereo sample pairs
  uint32_t got = 0;
  bool big_endian = false;
  bool failed = false;
};

// Presents header and data to libFLAC as one stream: a pos below 42 reads from header, a higher
// one from data. One call can cross that border, which is why the copy loops. With nothing left, n
// stays 0 and the stream ends.
FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder *, FLAC__byte buffer[], size_t *bytes, void *ctx) {
  FlacJob &j = *static_cast<FlacJob *>(ctx);
  const std::size_t total = sizeof j.header + j.length;
  std::size_t n = 0;
  while (n < *bytes && j.pos < total) {
    if (j.pos < sizeof j.header) {
      const std::size_t k = std::min(*bytes - n, sizeof j.header - j.pos);
      std::memcpy(buffer + n, j.header + j.pos, k);
      n += k;
      j.pos += k;
    } else {
      const std::size_t k = std::min(*bytes - n, total - j.pos);
      std::memcpy(buffer + n, j.data + (j.pos - sizeof j.header), k);
      n += k;
      j.pos += k;
    }
  }
  *bytes = n;
  return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

// libFLAC needs this callback to work out a decode position: it takes the bytes handed out so far
// and subtracts those it has buffered but not used. Unflac relies on that to find where the frames
// end.
FLAC__StreamDecoderTellStatus flac_tell(const FLAC__StreamDecoder *, FLAC__uint64 *offset, void *ctx) {
  *offset = static_cast<FlacJob *>(ctx)->pos;
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

// Interleaves libFLAC's separate channel buffers into 4-byte pairs. got runs on across calls, so
// each block lands behind the previous one, and samples beyond want are dropped.
FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                          const FLAC__int32 *const buffer[], void *ctx) {
  FlacJob &j = *static_cast<FlacJob *>(ctx);
  // A frame header states its own format, whatever the stream header said, and the 4-byte pair
  // layout below holds only for 16-bit stereo.
  if (frame->header.channels != 2 || frame->header.bits_per_sample != 16) {
    j.failed = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  for (uint32_t i = 0; i < frame->header.blocksize && j.got < j.want; ++i, ++j.got) {
    uint8_t *p = j.out + std::size_t(j.got) * 4;
    for (int c = 0; c < 2; ++c) {
      const uint16_t s = uint16_t(buffer[c][i]);
      // Sample 0x1234 is stored as 12 34 when big_endian is set and as 34 12 otherwise, whatever
      // the host's byte order.
      p[2 * c + (j.big_endian ? 0 : 1)] = uint8_t(s >> 8);
      p[2 * c + (j.big_endian ? 1 : 0)] = uint8_t(s);
    }
  }
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC can report an error and still carry on with a later frame; the flag makes Unflac stop
// and refuse the hunk instead.
void flac_error(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *ctx) {
  static_cast<FlacJob *>(ctx)->failed = true;
}

// Returns false in every case, so that a caller can report and leave in one statement; a null
// error drops the text.
bool fail(std::string *error, const std::string &what) {
  if (error) *error = what;
  return false;
}

}  // namespace

// Owns the decoder contexts. The destructor also has to cope with an Init that stopped halfway,
// hence the null checks and z_ready; lzma_end accepts a stream that was only set to
// LZMA_STREAM_INIT.
struct ChdDecoders {
  libdeflate_decompressor *deflate = nullptr;
  z_stream z{};
  bool z_ready = false;
  ZSTD_DStream *zstd = nullptr;
  lzma_stream lzma = LZMA_STREAM_INIT;
  FLAC__StreamDecoder *flac = nullptr;
  ChdHuffman huff{256, 16};

  ~ChdDecoders() {
    if (deflate) libdeflate_free_decompressor(deflate);
    if (z_ready) inflateEnd(&z);
    if (zstd) ZSTD_freeDStream(zstd);
    lzma_end(&lzma);
    if (flac) FLAC__stream_decoder_delete(flac);
  }

  // A whole stream that fills the buffer exactly decodes in one call; anything
  // else (more output, a stream cut after its last byte, damage) takes the
  // streaming decoder, which accepts what fills the buffer and names the fault.
  bool Inflate(const uint8_t *src, uint32_t len, uint8_t *dst, uint32_t dst_len, std::string *error) {
    // With a null pointer for the actual size, libdeflate treats output shorter than dst_len as a
    // failure, so success means that all of dst was written.
    if (libdeflate_deflate_decompress(deflate, src, len, dst, dst_len, nullptr) == LIBDEFLATE_SUCCESS) return true;
    return InflateStreaming(src, len, dst, dst_len, error);
  }

  bool InflateStreaming(const uint8_t *src, uint32_t len, uint8_t *dst, uint32_t dst_len, std::string *error) {
    // Clears what the previous hunk left behind, including total_out, which is compared with
    // dst_len below.
    if (inflateReset(&z) != Z_OK) return fail(error, "deflate decoder reset failed");
    z.next_in = const_cast<Bytef *>(src);
    z.avail_in = len;
    z.next_out = dst;
    z.avail_out = dst_len;
    const int r = inflate(&z, Z_FINISH);
    // Z_BUF_ERROR passes here because a buffer that fills up before the stream's end gives it too.
    // The total_out test then decides: 768 of 768 bytes is accepted, 700 of 768 is not.
    if (r != Z_STREAM_END && r != Z_OK && r != Z_BUF_ERROR) return fail(error, "deflate data is corrupt");
    if (z.total_out != dst_len) return fail(error, "deflate data ends early");
    return true;
  }

  bool Unzstd(const uint8_t *src, uint32_t len, uint8_t *dst, uint32_t dst_len, std::string *error) {
    // The previous hunk may have stopped in mid-frame once its output was full, so the session is
    // dropped while the context itself is kept.
    ZSTD_DCtx_reset(zstd, ZSTD_reset_session_only);
    ZSTD_inBuffer in{src, len, 0};
    ZSTD_outBuffer out{dst, dst_len, 0};
    while (out.pos < out.size) {
      const std::size_t before_in = in.pos, before_out = out.pos;
      const std::size_t r = ZSTD_decompressStream(zstd, &out, &in);
      if (ZSTD_isError(r)) return fail(error, std::string("zstd data is corrupt: ") + ZSTD_getErrorName(r));
      // Cut input moves neither position, so another call cannot help; the size test below then
      // reports it.
      if (in.pos == before_in && out.pos == before_out) break;
    }
    if (out.pos != dst_len) return fail(error, "zstd data ends early");
    return true;
  }

  bool Unlzma(const uint8_t *src, uint32_t len, uint8_t *dst, uint32_t dst_len, std::string *error) {
    // Raw LZMA1 data has no header to name its parameters, so they are built here. The preset
    // fills in the fields that are not set below.
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, 6);
    // A match reaches back to the first output byte at most, so dst_len bytes of dictionary are
    // enough; smaller sizes are raised to liblzma's minimum.
    opt.dict_size = std::max<uint32_t>(dst_len, LZMA_DICT_SIZE_MIN);
    opt.lc = 3;
    opt.lp = 0;
    opt.pb = 2;
    const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_raw_decoder(&lzma, filters) != LZMA_OK) return fail(error, "LZMA decoder setup failed");
    lzma.next_in = src;
    lzma.avail_in = len;
    lzma.next_out = dst;
    lzma.avail_out = dst_len;
    while (lzma.avail_out > 0) {
      const std::size_t before_in = lzma.avail_in, before_out = lzma.avail_out;
      const lzma_ret r = lzma_code(&lzma, LZMA_RUN);
      if (r != LZMA_OK && r != LZMA_STREAM_END) return fail(error, "LZMA data is corrupt");
      // After the end of the stream or a call without progress no more output will come, so the
      // avail_out test below settles whether the buffer was filled.
      if (r == LZMA_STREAM_END || (lzma.avail_in == before_in && lzma.avail_out == before_out)) break;
    }
    if (lzma.avail_out != 0) return fail(error, "LZMA data ends early");
    return true;
  }

  // The code tree precedes the data in the same bit stream, and each output byte is one code.
  // Running out of input is tested once, after the loop, so dst may already hold meaningless bytes
  // when this fails.
  bool Unhuff(const uint8_t *src, uint32_t len, uint8_t *dst, uint32_t dst_len, std::string *error) {
    ChdBitReader bits(src, len);
    if (!huff.ImportTreeHuffman(bits)) return fail(error, "Huffman tree is corrupt");
    for (uint32_t i = 0; i < dst_len; ++i) {
      const uint32_t v = huff.DecodeOne(bits);
      if (v > 255) return fail(error, "Huffman data is corrupt");
      dst[i] = uint8_t(v);
    }
    if (bits.Overflow()) return fail(error, "Huffman data ends early");
    return true;
  }

  // Decodes 16-bit stereo frames into `dst`; `consumed` is the byte length of the frames read.
  bool Unflac(const uint8_t *src, uint32_t len, uint32_t block, uint8_t *dst, uint32_t dst_len, bool big_endian,
              uint32_t *consumed, std::string *error) {
    FlacJob job;
    flac_stream_header(job.header, block);
    job.data = src;
    job.length = len;
    job.out = dst;
    job.want = dst_len / 4;
    job.big_endian = big_endian;
    if (FLAC__stream_decoder_init_stream(flac, flac_read, nullptr, flac_tell, nullptr, nullptr, flac_write, nullptr,
                                         flac_error, &job) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
      return fail(error, "FLAC decoder setup failed");
    bool ok = FLAC__stream_decoder_process_until_end_of_metadata(flac);
    // Stops as soon as want pairs are there, so that bytes after the last frame are not taken for
    // another one. For 18,816 bytes that is 4,704 pairs, or four blocks of 1,176.
    while (ok && !job.failed && job.got < job.want) {
      ok = FLAC__stream_decoder_process_single(flac);
      const FLAC__StreamDecoderState st = FLAC__stream_decoder_get_state(flac);
      if (st == FLAC__STREAM_DECODER_END_OF_STREAM || st == FLAC__STREAM_DECODER_ABORTED) break;
    }
    // Asked before finish, which resets the decoder. The position includes the 42 header bytes:
    // 10,042 means that 10,000 bytes of src were used.
    FLAC__uint64 position = 0;
    const bool have_pos = FLAC__stream_decoder_get_decode_position(flac, &position);
    FLAC__stream_decoder_finish(flac);
    if (!ok || job.failed || job.got < job.want) return fail(error, "FLAC data is corrupt");
    if (!have_pos || position < sizeof job.header || position - sizeof job.header > len)
      return fail(error, "FLAC data ends early");
    if (consumed) *consumed = uint32_t(position - sizeof job.header);
    return true;
  }
};

ChdCodecs::ChdCodecs() = default;
ChdCodecs::~ChdCodecs() = default;

// Tag 0, an empty codec slot, is not known either, so it has to be tested for separately.
bool ChdCodecs::Known(uint32_t codec) {
  switch (codec) {
    case kZlib:
    case kZstd:
    case kLzma:
    case kHuff:
    case kFlac:
    case kCdZlib:
    case kCdZstd:
    case kCdLzma:
    case kCdFlac:
      return true;
    default:
      return false;
  }
}

// Spells the tag from its highest byte down: 0x7A6C6962 gives "zlib". Bytes outside printable
// ASCII become '?', which keeps a damaged tag readable in an error message.
std::string ChdCodecs::Name(uint32_t codec) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((codec >> shift) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}

bool ChdCodecs::Init(uint32_t hunk_bytes, const uint32_t compressors[4], std::string *error) {
  hunk_bytes_ = hunk_bytes;
  // Replacing the object frees the contexts of an earlier Init.
  d_ = std::make_unique<ChdDecoders>();
  bool cd = false;
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = compressors[i];
    if (c == 0) continue;
    if (!Known(c)) continue;  // the header check refused it
    cd = cd || c == kCdZlib || c == kCdZstd || c == kCdLzma || c == kCdFlac;
  }
  if (cd && (hunk_bytes % kChdFrameBytes) != 0)
    return fail(error, "has CD codecs but a hunk size that is not whole frames");
  // Negative window bits select raw deflate, without zlib header or checksum.
  if (inflateInit2(&d_->z, -MAX_WBITS) != Z_OK) return fail(error, "deflate decoder setup failed");
  // Set at once, so that the destructor ends the stream even if a later step here fails.
  d_->z_ready = true;
  d_->deflate = libdeflate_alloc_decompressor();
  d_->zstd = ZSTD_createDStream();
  d_->flac = FLAC__stream_decoder_new();
  if (!d_->deflate || !d_->zstd || !d_->flac) return fail(error, "decoder setup failed");
  // The hunk is a whole number of 2,448-byte frames here, so the two planes fill work_ exactly.
  if (cd) work_.assign(hunk_bytes, 0);
  return true;
}

bool ChdCodecs::Decompress(uint32_t codec, const uint8_t *src, uint32_t length, uint8_t *dest, std::string *error) {
  switch (codec) {
    case kZlib:
      return d_->Inflate(src, length, dest, hunk_bytes_, error);
    case kZstd:
      return d_->Unzstd(src, length, dest, hunk_bytes_, error);
    case kLzma:
      return d_->Unlzma(src, length, dest, hunk_bytes_, error);
    case kHuff:
      return d_->Unhuff(src, length, dest, hunk_bytes_, error);
    case kFlac: {
      // The first byte sets the byte order of the output samples. The length test comes first
      // because an empty hunk has no such byte.
      if (length < 1 || (src[0] != 'L' && src[0] != 'B')) return fail(error, "FLAC hunk has no byte-order mark");
      return d_->Unflac(src + 1, length - 1, flac_block_size(hunk_bytes_), dest, hunk_bytes_, src[0] == 'B', nullptr,
                        error);
    }
    case kCdZlib:
    case kCdZstd:
    case kCdLzma:
      return DecompressCd(codec, src, length, dest, error);
    case kCdFlac:
      return DecompressCdFlac(src, length, dest, error);
    default:
      return fail(error, "uses the unsupported codec \"" + Name(codec) + "\"");
  }
}

// CD hunk: ECC bitmap (one bit per frame), base length (16 or 24 bits), the
// sector plane compressed, then the sub-code plane compressed.
bool ChdCodecs::DecompressCd(uint32_t codec, const uint8_t *src, uint32_t length, uint8_t *dest, std::string *error) {
  const uint32_t frames = hunk_bytes_ / kChdFrameBytes;
  // A hunk of 8 frames (19,584 bytes) has a 1-byte bitmap and a 2-byte length, so data starts at
  // byte 3. With 27 frames (66,096 bytes) the length takes 3 bytes and the bitmap 4, so it starts
  // at byte 7.
  const uint32_t len_bytes = hunk_bytes_ < 65536 ? 2 : 3;
  const uint32_t ecc_bytes = (frames + 7) / 8;
  const uint32_t header = ecc_bytes + len_bytes;
  if (length < header) return fail(error, "CD hunk is shorter than its header");
  uint32_t base_len = 0;
  for (uint32_t i = 0; i < len_bytes; ++i) base_len = base_len << 8 | src[ecc_bytes + i];
  // The test above keeps length - header from wrapping, and this one does the same for sub_len.
  if (base_len > length - header) return fail(error, "CD hunk names more data than it holds");
  const uint8_t *base = src + header;
  const uint8_t *sub = base + base_len;
  const uint32_t sub_len = length - header - base_len;
  uint8_t *sectors = work_.data();
  uint8_t *subcode = work_.data() + std::size_t(frames) * CD_SECTOR_RAW;
  const uint32_t sector_bytes = frames * CD_SECTOR_RAW, sub_bytes = frames * kChdSubcodeBytes;
  bool ok;
  // Only kCdZstd packs the sub-code with its own codec; behind LZMA sectors it is raw deflate, as
  // with kCdZlib.
  if (codec == kCdLzma) {
    ok = d_->Unlzma(base, base_len, sectors, sector_bytes, error) &&
         d_->Inflate(sub, sub_len, subcode, sub_bytes, error);
  } else if (codec == kCdZstd) {
    ok =
        d_->Unzstd(base, base_len, sectors, sector_bytes, error) && d_->Unzstd(sub, sub_len, subcode, sub_bytes, error);
  } else {
    ok = d_->Inflate(base, base_len, sectors, sector_bytes, error) &&
         d_->Inflate(sub, sub_len, subcode, sub_bytes, error);
  }
  if (!ok) return false;
  for (uint32_t f = 0; f < frames; ++f) {
    uint8_t *frame = dest + std::size_t(f) * kChdFrameBytes;
    std::memcpy(frame, sectors + std::size_t(f) * CD_SECTOR_RAW, CD_SECTOR_RAW);
    std::memcpy(frame + CD_SECTOR_RAW, subcode + std::size_t(f) * kChdSubcodeBytes, kChdSubcodeBytes);
    // The lowest bit of a byte is the earliest frame: frame 10 is bit 2 of src[1]. The bitmap is
    // read while dest is being filled, so src and dest must not overlap.
    if (src[f / 8] & (1u << (f % 8))) {
      std::memcpy(frame, cd_sector_sync, sizeof cd_sector_sync);
      cd_sector_ecc_generate(frame);
      ++frames_rebuilt_;
    }
  }
  return true;
}

// CD FLAC hunk: the sector plane as big-endian 16-bit stereo FLAC frames,
// then the sub-code plane deflated.
bool ChdCodecs::DecompressCdFlac(const uint8_t *src, uint32_t length, uint8_t *dest, std::string *error) {
  const uint32_t frames = hunk_bytes_ / kChdFrameBytes;
  const uint32_t sector_bytes = frames * CD_SECTOR_RAW, sub_bytes = frames * kChdSubcodeBytes;
  uint8_t *sectors = work_.data();
  uint8_t *subcode = work_.data() + sector_bytes;
  uint32_t used = 0;
  // No length is stored, so the sub-code is found from the bytes the FLAC frames used. The block
  // size comes from the sector plane alone: 8 frames give 18,816 bytes and 1,176, where the whole
  // 19,584-byte hunk would give 1,224.
  if (!d_->Unflac(src, length, flac_block_size(sector_bytes), sectors, sector_bytes, true, &used, error)) return false;
  // Unflac refuses a position past its input, so used is at most length and the subtraction cannot
  // wrap.
  if (!d_->Inflate(src + used, length - used, subcode, sub_bytes, error)) return false;
  for (uint32_t f = 0; f < frames; ++f) {
    uint8_t *frame = dest + std::size_t(f) * kChdFrameBytes;
    std::memcpy(frame, sectors + std::size_t(f) * CD_SECTOR_RAW, CD_SECTOR_RAW);
    std::memcpy(frame + CD_SECTOR_RAW, subcode + std::size_t(f) * kChdSubcodeBytes, kChdSubcodeBytes);
  }
  return true;
}

}  // namespace PS1
