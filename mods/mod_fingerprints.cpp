// Image fingerprints: whole images, stock byte ranges and a CUE's data file.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>

#include "media/disc_path.h"
#include "media/iso_reader.h"
#include "mods/mod_runtime.h"
#include "mods/mod_values.h"
#include "util/error.h"
#include "util/psx_sha256.h"

namespace MorvathenV4 {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kRawSector = 2352;
constexpr uint64_t kUserSector = 2048;

std::string lower_extension(const fs::path &path) {
  std::string ext = path.extension().string();
  for (char &c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string hex_digest(PsxSha256Ctx &ctx) {
  uint8_t digest[32];
  psx_sha256_final(&ctx, digest);
  return hex_bytes(ModBytes(digest, digest + sizeof digest));
}

// unique_ptr does not call its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A CHD's fingerprint: every raw sector as it decodes.
std::string sha256_raw_sectors(PS1::ISOReader &reader) {
  PsxSha256Ctx ctx;
  psx_sha256_init(&ctx);
  uint8_t sector[kRawSector];
  // One unreadable sector gives an empty string instead of the digest of a partial image.
  for (uint32_t lba = 0; lba < reader.GetSectorCount(); ++lba) {
    if (!reader.ReadRawSector(lba, sector)) return {};
    psx_sha256_update(&ctx, sector, sizeof sector);
  }
  return hex_digest(ctx);
}

// Any other file's: its bytes, read from the start of the open descriptor.
std::string sha256_descriptor(int fd) {
  PsxSha256Ctx ctx;
  psx_sha256_init(&ctx);
  std::vector<uint8_t> chunk(1u << 20);
  for (uint64_t at = 0;;) {
    // pread leaves the descriptor's own position alone, which matters when the descriptor belongs
    // to a mounted reader that is still in use.
    const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), off_t(at));
    if (got < 0) return {};
    if (got == 0) break;
    psx_sha256_update(&ctx, chunk.data(), size_t(got));
    at += uint64_t(got);
  }
  return hex_digest(ctx);
}

}  // namespace

// A CUE is fingerprinted by its data track, so the text of the sheet has no effect on the digest.
// An empty string means that the file could not be opened or read, and callers must not take it
// for a digest.
std::string sha256_file(const fs::path &path) {
  if (path.empty()) return {};
  const fs::path data = resolve_disc_path(path).data_track_path;
  const fs::path file = data.empty() ? path : data;
  if (lower_extension(file) == ".chd") {
    PS1::ISOReader reader;
    return reader.Open(file.string()) ? sha256_raw_sectors(reader) : std::string();
  }
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile, such as the patch decoder.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string digest = sha256_descriptor(fd);
  ::close(fd);
  return digest;
}

// Uses the same two ways as sha256_file: file bytes when the reader has a descriptor, decoded raw
// sectors when it is negative.
std::string sha256_mounted_disc(PS1::ISOReader &reader) {
  const int fd = reader.DataTrackDescriptor();
  return fd >= 0 ? sha256_descriptor(fd) : sha256_raw_sectors(reader);
}

// Anything but a CUE is returned as it is. For a CUE the first FILE line with a usable name
// decides, and lines with no name or no closing quote are passed over.
fs::path raw_image_path(const fs::path &image) {
  if (lower_extension(image) != ".cue") return image;
  std::ifstream in(image);
  if (!in) throw Error("cannot open disc CUE: " + image.string());
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.size() - at < 4) continue;
    std::string keyword = line.substr(at, 4);
    for (char &c : keyword) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (keyword != "FILE") continue;
    at = line.find_first_not_of(" \t", at + 4);
    if (at == std::string::npos) continue;
    std::string name;
    // A quoted name may contain blanks. An unquoted one ends at a blank, a tab or the carriage
    // return that getline leaves on CRLF lines.
    if (line[at] == '"') {
      const size_t close = line.find('"', at + 1);
      if (close == std::string::npos) continue;
      name = line.substr(at + 1, close - at - 1);
    } else {
      const size_t stop = line.find_first_of(" \t\r", at);
      name = line.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
    }
    if (name.empty()) continue;
    // Names are relative to the sheet's directory: "../a.bin" in /discs/x/game.cue gives
    // /discs/a.bin. An absolute name replaces that directory.
    return (image.parent_path() / name).lexically_normal();
  }
  throw Error("disc CUE has no source file: " + image.string());
}

// Offset and length count bytes in the view of `target`, as patch addresses do, so a user range
// leaves out sector headers even when the image stores raw sectors. A range past the end throws,
// and a length of 0 gives the digest of no bytes.
std::string sha256_disc_range(const fs::path &image, ModPatchTarget target, uint64_t offset, uint64_t length) {
  PsxSha256Ctx ctx;
  psx_sha256_init(&ctx);
  if (lower_extension(image) == ".chd") {
    PS1::ISOReader reader;
    if (!reader.Open(image.string())) throw Error("cannot open stock CHD range: " + image.string());
    const bool raw = target == ModPatchTarget::disc_raw;
    const uint64_t size = raw ? kRawSector : kUserSector;
    uint8_t sector[kRawSector];
    while (length) {
      // The range is cut at sector borders. With 2048-byte sectors, offset 5000 is byte 904 of
      // sector 2, so the first piece has at most 1144 bytes.
      const uint64_t lba = offset / size, pos = offset % size;
      if (lba >= reader.GetSectorCount()) throw Error("overlay expected range exceeds stock CHD");
      if (!(raw ? reader.ReadRawSector(uint32_t(lba), sector) : reader.ReadSector(uint32_t(lba), sector)))
        throw Error("cannot decode stock CHD overlay range");
      const uint64_t piece = std::min(length, size - pos);
      psx_sha256_update(&ctx, sector + pos, size_t(piece));
      offset += piece;
      length -= piece;
    }
    return hex_digest(ctx);
  }
  const fs::path source = raw_image_path(image);
  File f(std::fopen(source.c_str(), "rb"));
  if (!f) throw Error("cannot open stock image range: " + source.string());
  if (std::fseek(f.get(), 0, SEEK_END) != 0) throw Error("cannot size stock image: " + source.string());
  const long end = std::ftell(f.get());
  if (end < 0) throw Error("cannot size stock image: " + source.string());
  const uint64_t file_size = uint64_t(end);
  // A file size divisible by 2352 is taken to mean raw sectors. In the other cases the offset is
  // already a position in the file.
  const bool user_in_raw = target == ModPatchTarget::disc_user && file_size % kRawSector == 0;
  uint8_t piece_bytes[kUserSector];
  while (length) {
    uint64_t position = offset, piece = std::min<uint64_t>(length, kUserSector);
    if (user_in_raw) {
      // Each sector takes 2352 bytes in the file, with user data after 24 bytes of sync, header
      // and subheader. User offset 5000 is byte 904 of sector 2, thus file position 2 * 2352 + 24
      // + 904 = 5632.
      position = (offset / kUserSector) * kRawSector + 24 + offset % kUserSector;
      // A piece must stop at the end of the user data, because the bytes after it in the file are
      // not part of the user view.
      piece = std::min(length, kUserSector - offset % kUserSector);
    }
    if (position + piece > file_size) throw Error("overlay expected range exceeds stock image");
    if (std::fseek(f.get(), long(position), SEEK_SET) != 0 || std::fread(piece_bytes, 1, piece, f.get()) != piece)
      throw Error("cannot read stock image overlay range");
    psx_sha256_update(&ctx, piece_bytes, size_t(piece));
    offset += piece;
    length -= piece;
  }
  return hex_digest(ctx);
}

}  // namespace MorvathenV4
