/*
 * Writes a planned disc as raw 2352-byte sectors in one BIN or one per track, plus the cue sheet
 * that describes them. The data track comes first, built sector by sector from the plan, and the
 * audio tracks follow with their pregaps. Everything goes to temporary files while the sheet text
 * grows alongside. Only when all tracks are written and the length is accepted are the BINs
 * renamed into place, and the cue sheet last.
 */
#include "tools/discwriter/bin_writer.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "media/cd_sector.h"

namespace discwriter {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRaw = 2352;
constexpr uint32_t kUser = 2048;
constexpr uint32_t kXaRecord = 2336;

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

File open_file(const std::string &path, const char *mode) {
  File f(std::fopen(path.c_str(), mode), &std::fclose);
  if (!f) throw DiscError(path + ": cannot be opened");
  return f;
}

// A file written under "<name>.tmp", flushed (to disk when durable), then
// renamed over <name>.
class AtomicFile {
 public:
  AtomicFile(std::string path, bool durable)
      : path_(std::move(path)), tmp_(path_ + ".tmp"), durable_(durable), f_(open_file(tmp_, "wb")) {}
  // A file still open here was not committed, as when an exception unwinds, so its temporary is
  // dropped and the old target stays.
  ~AtomicFile() {
    if (f_) {
      f_.reset();
      std::remove(tmp_.c_str());
    }
  }
  void Write(const void *p, std::size_t n) {
    if (std::fwrite(p, 1, n, f_.get()) != n) throw DiscError(tmp_ + ": write failed (disk full?)");
  }
  void Commit() {
    // The flush has to come first: fsync covers only what stdio has already handed to the system.
    if (std::fflush(f_.get()) != 0 || (durable_ && ::fsync(fileno(f_.get())) != 0))
      throw DiscError(tmp_ + ": write failed");
    f_.reset();
    std::error_code ec;
    fs::rename(tmp_, path_, ec);
    if (ec) throw DiscError(path_ + ": cannot be replaced (" + ec.message() + ")");
  }

 private:
  // Declaration order matters: tmp_ is built from path_, and f_ opens tmp_.
  std::string path_, tmp_;
  bool durable_;
  File f_;
};

// Host files the plan reads, opened once each.
class Sources {
 public:
  explicit Sources(const std::vector<std::string> &paths) {
    for (const std::string &p : paths) files_.push_back(open_file(p, "rb"));
    names_ = paths;
  }
  void Read(uint32_t index, uint64_t offset, uint8_t *dst, std::size_t n) {
    // Clearing first makes a read past the end give zeros: sector 2 of a 3000-byte file gets 952
    // bytes and 1096 zeros. Only a real read error throws.
    std::memset(dst, 0, n);
    FILE *f = files_.at(index).get();
    if (fseeko(f, off_t(offset), SEEK_SET) != 0) throw DiscError(names_[index] + ": cannot be read");
    const std::size_t got = std::fread(dst, 1, n, f);
    if (got < n && std::ferror(f)) throw DiscError(names_[index] + ": cannot be read");
  }

 private:
  std::vector<File> files_;
  std::vector<std::string> names_;
};

void data_sector(const DataTrackPlan &plan, Sources &src, uint32_t lba, uint8_t *out) {
  const SectorSpec &s = plan.sectors[lba];
  uint8_t user[kXaRecord] = {};
  switch (s.source) {
    case SectorSource::Zero:
      break;
    case SectorSource::Blob:
      // Copies a full 2048 bytes, so the blob must reach at least that far past the offset.
      std::memcpy(user, plan.blobs[s.index].data() + s.offset, kUser);
      break;
    case SectorSource::File:
      src.Read(s.index, s.offset, user, kUser);
      break;
    case SectorSource::Xa2336:
      src.Read(s.index, s.offset, user, kXaRecord);
      break;
  }
  // Mode 1 has no subheader, so the plan's form and submode are not consulted here.
  if (plan.mode == DataMode::Mode1) {
    cd_sector_build_mode1(out, lba, user);
    return;
  }
  if (s.source == SectorSource::Xa2336) {
    // The record brings its own subheader, twice in its first 8 bytes. Its submode byte picks the
    // form, and the data starts at byte 8.
    if (user[2] & CD_SUBMODE_FORM2)
      cd_sector_build_mode2_form2(out, lba, user, user + 8);
    else
      cd_sector_build_mode2_form1(out, lba, user, user + 8);
    return;
  }
  const uint8_t sub[4] = {0, 0, s.submode, 0};
  if (s.form2)
    cd_sector_build_mode2_form2(out, lba, sub, user);
  else
    cd_sector_build_mode2_form1(out, lba, sub, user);
}

// There are 75 frames in a second and 4500 in a minute, so 4725 becomes 01:03:00.
std::string msf(uint64_t frames) {
  char b[16];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u", unsigned(frames / 4500), unsigned(frames / 75 % 60),
                unsigned(frames % 75));
  return b;
}

std::string track_file_name(const std::string &stem, std::size_t track, bool split) {
  if (!split) return stem + ".bin";
  char b[16];
  std::snprintf(b, sizeof b, "_%02zu.bin", track);
  return stem + b;
}

}  // namespace

void write_disc(const std::string &cue_path, const DataTrackPlan &data, const std::vector<AudioTrackSpec> &audio,
                bool split, bool durable) {
  if (data.sectors.empty()) throw DiscError("the data track is empty");
  // The data track takes the first of the 99 numbers, leaving 98 for audio.
  if (audio.size() > 98) throw DiscError("a disc holds at most 99 tracks");
  const fs::path cue(cue_path);
  const fs::path dir = cue.parent_path();
  const std::string stem = cue.stem().string();
  Sources src(data.files);

  std::string sheet;
  std::unique_ptr<AtomicFile> bin;
  std::vector<std::unique_ptr<AtomicFile>> done;
  uint64_t file_pos = 0;  // sectors written to the current BIN
  uint64_t disc_lba = 0;
  const auto begin_file = [&](std::size_t track) {
    // With a single BIN, later tracks carry on in the same file and file_pos keeps counting. When
    // split, each track opens its own file and its indexes restart from zero.
    if (bin && !split) return;
    if (bin) done.push_back(std::move(bin));
    const std::string name = track_file_name(stem, track, split);
    bin = std::make_unique<AtomicFile>((dir / name).string(), durable);
    sheet += "FILE \"" + name + "\" BINARY\n";
    file_pos = 0;
  };

  begin_file(1);
  sheet += std::string("  TRACK 01 ") + (data.mode == DataMode::Mode1 ? "MODE1/2352" : "MODE2/2352") + "\n";
  sheet += "    INDEX 01 " + msf(file_pos) + "\n";
  uint8_t sector[kRaw];
  for (uint32_t lba = 0; lba < data.sectors.size(); ++lba) {
    data_sector(data, src, lba, sector);
    bin->Write(sector, kRaw);
  }
  file_pos += data.sectors.size();
  disc_lba += data.sectors.size();

  for (std::size_t k = 0; k < audio.size(); ++k) {
    const AudioTrackSpec &a = audio[k];
    const std::size_t track = k + 2;
    begin_file(track);
    char head[32];
    std::snprintf(head, sizeof head, "  TRACK %02zu AUDIO\n", track);
    sheet += head;
    // With a pregap of 150 at sector 1000, INDEX 00 is 00:13:25 and INDEX 01 is 00:15:25.
    if (a.pregap > 0) sheet += "    INDEX 00 " + msf(file_pos) + "\n";
    sheet += "    INDEX 01 " + msf(file_pos + a.pregap) + "\n";
    std::memset(sector, 0, kRaw);
    for (uint32_t i = 0; i < a.pregap; ++i) bin->Write(sector, kRaw);
    Sources pcm({a.input.path});
    // Rounds up to whole sectors: 5000 bytes take 3, the last holding 296 bytes and 2056 zeros.
    const uint64_t sectors = (a.input.data_bytes + kRaw - 1) / kRaw;
    for (uint64_t i = 0; i < sectors; ++i) {
      const uint64_t at = i * kRaw;
      const std::size_t n = std::size_t(std::min<uint64_t>(kRaw, a.input.data_bytes - at));
      pcm.Read(0, a.input.data_offset + at, sector, n);
      std::memset(sector + n, 0, kRaw - n);
      bin->Write(sector, kRaw);
    }
    file_pos += a.pregap + sectors;
    disc_lba += a.pregap + sectors;
  }
  // disc_lba runs across all BINs, unlike file_pos. The check precedes every commit, so a disc
  // that is too long replaces nothing; exactly 445,500 sectors still pass.
  if (disc_lba > 99ull * 4500) throw DiscError("the disc is longer than 99 minutes");
  done.push_back(std::move(bin));
  for (auto &f : done) f->Commit();
  // Written after the BINs are in place, so a new sheet never names a file that has yet to be
  // renamed.
  AtomicFile cue_file(cue_path, durable);
  cue_file.Write(sheet.data(), sheet.size());
  cue_file.Commit();
}

}  // namespace discwriter
