// Disc changes of the committed plan: sector patches applied to every sector
// the game reads, whole-file reads for plug-ins, and derived discs built by
// the trusted xdelta3 decoder into a cache beside the mods.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/host_options.h"
#include "media/iso_reader.h"
#include "mods/mod_derived_sheet.h"
#include "mods/mod_runtime_hooks.h"
#include "util/error.h"
#include "util/psx_log.h"

namespace MorvathenV4 {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRawSector = 2352;
constexpr uint32_t kUserSector = 2048;
constexpr uint32_t kMaxDiscFile = 0x4000000;

// One view of one sector: guards, writes, then overlays.
void patch_view(RuntimeMods &mods, uint32_t lba, bool raw, uint8_t *data, uint32_t len) {
  const ModPatchTarget target = raw ? ModPatchTarget::disc_raw : ModPatchTarget::disc_user;
  const uint64_t start = uint64_t(lba) * len, end = start + len;
  const ModSectorIndex &writes = raw ? mods.raw_write_index : mods.user_write_index;
  const auto listed = writes.find(lba);
  if (listed != writes.end()) {
    // A write takes part only when its whole guard lies inside this sector.
    auto inside = [&](const ModResolution::Write &w) {
      return w.target == target && w.address >= start && w.address + w.guard.size() <= end;
    };
    // All guards are compared before the first byte is written, so a failed guard leaves this view
    // of the sector as it was. It also sets disc_plan_rejected, which stops patching for later
    // sectors.
    for (uint64_t i : listed->second) {
      const ModResolution::Write &w = mods.plan.writes[i];
      if (!inside(w)) continue;
      const size_t at = size_t(w.address - start);
      for (size_t b = 0; b < w.guard.size(); ++b) {
        if (data[at + b] == w.guard[b]) continue;
        psx_log(
            PSX_LOG_ERROR,
            "morvathen: disc mod plan %s rejected at LBA %u+%zu (expected-byte guard failed; disc overlay disabled)\n",
            mods.plan.fingerprint.c_str(), lba, at);
        mods.disc_plan_rejected = true;
        return;
      }
    }
    for (uint64_t i : listed->second) {
      const ModResolution::Write &w = mods.plan.writes[i];
      if (!inside(w)) continue;
      const size_t at = size_t(w.address - start);
      // A plain write replaces one run; a sparse one touches only its fields and leaves the bytes
      // between them alone. Both are cut off at the end of the sector.
      if (w.fields.empty()) {
        std::memcpy(data + at, w.replacement.data(), std::min<size_t>(w.replacement.size(), len - at));
      } else {
        for (const ModResolution::Write::Field &f : w.fields) {
          if (at + f.offset >= len) continue;
          std::memcpy(data + at + f.offset, f.bytes.data(), std::min<size_t>(f.bytes.size(), len - at - f.offset));
        }
      }
    }
  }
  const ModSectorIndex &overlays = raw ? mods.raw_overlay_index : mods.user_overlay_index;
  const auto covering = overlays.find(lba);
  if (covering == overlays.end()) return;
  for (uint64_t i : covering->second) {
    const ModResolution::Overlay &o = mods.plan.overlays[i];
    // Overlays may span sectors, so only the part that meets this one is copied. For a sector from
    // 20480 to 22528 and a 1000-byte payload at 20000, `from` is 20480 and `to` is 21000: 520
    // bytes from payload offset 480 go to the start of the sector.
    const uint64_t from = std::max(start, o.offset), to = std::min(end, o.offset + o.payload.size());
    if (from < to) std::memcpy(data + (from - start), o.payload.data() + (from - o.offset), size_t(to - from));
  }
}

bool read_patched_sector(PS1::ISOReader &reader, uint32_t lba, uint8_t *user) {
  uint8_t raw[kRawSector];
  if (reader.ReadRawSector(lba, raw)) {
    // Byte 15 of a raw sector is its mode, and bit 0x20 of byte 18 marks form 2. Only mode 1 and
    // mode 2 form 1 carry 2048 bytes of user data; others are refused. The mode is read before
    // patching, so patches cannot change this choice.
    const bool mode1 = raw[15] == 1, form1 = raw[15] == 2 && !(raw[18] & 0x20);
    if (!mode1 && !form1) return false;
    mod_runtime_patch_disc_sector(lba, 1, raw, kRawSector);
    // The raw call patches the user view as well for mode 2 form 1, but not for mode 1, which
    // therefore needs the second call. A second call for form 1 would meet guards on bytes already
    // replaced.
    if (mode1) {
      std::memcpy(user, raw + 16, kUserSector);
      mod_runtime_patch_disc_sector(lba, 0, user, kUserSector);
    } else {
      std::memcpy(user, raw + 24, kUserSector);
    }
    return true;
  }
  // Without a raw sector only the patches of the user view can be applied.
  if (!reader.ReadSector(lba, user)) return false;
  mod_runtime_patch_disc_sector(lba, 0, user, kUserSector);
  return true;
}

// Runs the decoder with an argument vector (no shell); throws when it fails.
void run_decoder(const fs::path &decoder, const fs::path &source, const fs::path &patch, const fs::path &output) {
  // Earlier output is flushed so that it appears ahead of what the decoder prints to the same
  // streams.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) throw Error("cannot start trusted xdelta3 decoder");
  if (child == 0) {
    // The option -n turns off xdelta3's own checksum test; the caller compares the size and
    // SHA-256 of the whole output instead.
    execl(decoder.c_str(), decoder.c_str(), "-f", "-n", "-d", "-s", source.c_str(), patch.c_str(), output.c_str(),
          static_cast<char *>(nullptr));
    // Reached only when execl fails. _exit skips the parent's exit handlers and stream buffers,
    // and the status 127 makes the parent throw.
    _exit(127);
  }
  int status = 0;
  pid_t waited;
  // A signal can interrupt waitpid before the child ends, so the wait is repeated.
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Error("trusted xdelta3 decoder failed");
}

}  // namespace

// Gives an empty path when the plan has no derived disc, and otherwise a cache file whose size and
// digest match the plan. A new image is built under a temporary name and renamed only after both
// checks.
fs::path materialize_derived_disc(RuntimeMods &mods, const ModResolution &resolution) {
  if (resolution.derived_discs.empty()) return {};
  const ModResolution::DerivedDisc &disc = resolution.derived_discs.front();
  if (sha256_file(disc.patch) != disc.patch_sha256) throw Error(disc.provider + ": derived-disc patch checksum failed");

  const fs::path cache_dir = mods.manager.root / "cache";
  const fs::path cache = cache_dir / (resolution.fingerprint + ".bin");
  std::error_code ec;
  // The size test is cheap and spares the digest of a cache that cannot match.
  if (fs::is_regular_file(cache, ec) && fs::file_size(cache, ec) == disc.output_size && !ec) {
    // A cache of the right size is trusted only after one digest check per process.
    if (mods.verified_cache_files.count(cache)) return cache;
    if (sha256_file(cache) == disc.output_sha256) {
      // The sheet is written again for an existing cache too, since it depends on the mounted
      // disc's sheet and may be absent.
      write_derived_disc_sheet(mods.disc_path, cache);
      mods.verified_cache_files.insert(cache);
      return cache;
    }
    psx_log(PSX_LOG_INFO, "morvathen: derived disc cache %s is damaged; rebuilding it\n", cache.c_str());
  }
  fs::create_directories(cache_dir, ec);
  if (ec) throw Error("cannot create derived-disc cache: " + ec.message());
  const char *given = psx_host_options()->xdelta3;
  // An empty option selects the program named xdelta3 in the directory that holds the mods root.
  const fs::path decoder = *given ? fs::path(given) : mods.manager.root.parent_path() / "xdelta3";
  if (!fs::is_regular_file(decoder, ec))
    throw Error("this mod needs the trusted xdelta3 decoder, but it is missing: " + decoder.string());
  // The decoder needs the data file itself, so a CUE path is first turned into the file it names.
  const fs::path source = raw_image_path(mods.disc_path);
  // The process id keeps two processes that build the same disc from writing to one file.
  const fs::path temp = cache_dir / (resolution.fingerprint + ".tmp." + std::to_string(getpid()));
  fs::remove(temp, ec);
  std::printf("morvathen: building derived disc for %s...\n", disc.provider.c_str());
  try {
    run_decoder(decoder, source, disc.patch, temp);
    if (!fs::is_regular_file(temp, ec) || fs::file_size(temp, ec) != disc.output_size || ec)
      throw Error(disc.provider + ": derived disc has the wrong output size");
    if (sha256_file(temp) != disc.output_sha256) throw Error(disc.provider + ": derived disc checksum failed");
    fs::rename(temp, cache, ec);
    // If the rename is refused, the old cache file is removed and the rename tried once more; a
    // second failure is final.
    if (ec) {
      std::error_code ignored;
      fs::remove(cache, ignored);
      ec.clear();
      fs::rename(temp, cache, ec);
      if (ec) throw Error("cannot publish derived-disc cache: " + ec.message());
    }
  } catch (...) {
    // The temporary file is removed on every failure from decoding to publishing, and the first
    // error is passed on.
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw;
  }
  write_derived_disc_sheet(mods.disc_path, cache);
  mods.verified_cache_files.insert(cache);
  std::printf("morvathen: cached derived disc %s\n", cache.c_str());
  return cache;
}

}  // namespace MorvathenV4

using namespace MorvathenV4;

extern "C" void mod_runtime_enable_disc_patches(void) { state().disc_patches_enabled = true; }

extern "C" void mod_runtime_patch_disc_sector(uint32_t lba, int raw, uint8_t *data, uint32_t len) {
  RuntimeMods &mods = state();
  if (!mods.initialized || !mods.disc_patches_enabled || mods.disc_plan_rejected || !data || !len) return;
  patch_view(mods, lba, raw != 0, data, len);
  // A raw mode 2 form 1 sector holds its user data at byte 24, so user patches are applied there
  // too; 24 + 2048 gives the minimum length of 2072. They are skipped when the raw pass has just
  // rejected the plan.
  if (!raw || mods.disc_plan_rejected || len < 2072 || data[15] != 2 || (data[18] & 0x20)) return;
  patch_view(mods, lba, false, data + 24, kUserSector);
}

extern "C" int psx_mod_read_disc_file(const char *path, uint8_t *buf, uint32_t buf_len, uint32_t *out_size) {
  if (!out_size) return 0;
  *out_size = 0;
  // A null buffer is accepted only with length 0, which asks for the size alone.
  if (!path || !*path || (!buf && buf_len)) return 0;
  RuntimeMods &mods = state();
  // Files come from the effective disc when one is set, otherwise from the original.
  const fs::path &image = mods.effective_disc_path.empty() ? mods.disc_path : mods.effective_disc_path;
  if (image.empty()) return 0;
  PS1::ISOReader reader;
  PS1::ISOFileEntry entry;
  if (!reader.Open(image.string()) || !reader.FindFile(path, entry) || entry.is_dir || entry.size == 0 ||
      entry.size > kMaxDiscFile)
    return 0;
  if (!buf) {
    *out_size = entry.size;
    return 1;
  }
  // A buffer that is too small gets no partial data, and the reported size stays 0.
  if (buf_len < entry.size) return 0;
  uint8_t user[kUserSector];
  // The last sector is copied only as far as the file reaches: a 5000-byte file takes 2048, 2048
  // and 904 bytes. A failure part way leaves earlier sectors in the buffer but a reported size of
  // 0.
  for (uint32_t done = 0, lba = entry.lba; done < entry.size; done += kUserSector, ++lba) {
    // A guard failure does not make read_patched_sector fail, so the flag is tested as well.
    if (!read_patched_sector(reader, lba, user) || mods.disc_plan_rejected) return 0;
    std::memcpy(buf + done, user, std::min(kUserSector, entry.size - done));
  }
  *out_size = entry.size;
  return 1;
}
