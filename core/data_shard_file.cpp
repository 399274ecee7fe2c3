// ".dss" shard files: the shard directory, writing a recorded shard, and
// reading shard files back into the shard set.
//
//   offset  size            content (little-endian)
//   0       4               "PDS1"
//   4       4               key (the function's address)
//   8       8               cycles of the recorded call
//   16      4               read-range count R
//   20      4               write-range count W
//   24      4               input byte count
//   28      4               output byte count
//   32      16              a0..a3 at entry
//   48      76              r1-r15, r24, r25, HI, LO after the call
//   124     8*R             read ranges {u32 index, u32 length}
//   then    input count     input bytes, range after range
//   then    8*W             write ranges
//   then    output count    output bytes
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/data_shard_set.h"
#include "core/data_shards.h"
#include "util/crc32.h"
#include "util/psx_log.h"

using namespace data_shards;

/* host: the shard folder and its disk use. */
namespace {

constexpr char kMagic[4] = {'P', 'D', 'S', '1'};
constexpr size_t kHeaderBytes = 124;
// Ties the file layout to kSavedRegs: 48 + 4 * 19 = 124. Changing the register set breaks the
// build here instead of silently shifting the data behind the header.
static_assert(kHeaderBytes == 48 + 4 * kSavedRegs, "the .dss header is 48 bytes, then the saved registers");

std::string s_dir;
// Bytes written since the last file_reset_budget; files already in the folder are not counted.
u64 s_disk_bytes;
bool s_disk_full_logged;

// Stores the low byte first whatever the host's byte order: 0x80012340 becomes 40 23 01 80. get32
// is its inverse.
void put32(std::string &b, u32 v) {
  for (int i = 0; i < 4; i++) b.push_back(char(v >> (8 * i)));
}

u32 get32(const u8 *p) {
  return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

void put_ranges(std::string &b, const std::vector<Range> &rs) {
  for (const Range &r : rs) {
    put32(b, r.index);
    put32(b, r.length);
  }
}

// The order of appends is the file format, and ds_load_file reads the same offsets back. The input
// CRC is not among the fields; it appears in the file name and is recomputed on loading.
std::string encode(const Shard &s) {
  std::string b(kMagic, 4);
  put32(b, s.key);
  put32(b, u32(s.cycles));
  put32(b, u32(s.cycles >> 32));
  put32(b, u32(s.reads.size()));
  put32(b, u32(s.writes.size()));
  put32(b, u32(s.input.size()));
  put32(b, u32(s.output.size()));
  for (u32 a : s.args) put32(b, a);
  for (u32 r : s.regs) put32(b, r);
  put_ranges(b, s.reads);
  b.append(reinterpret_cast<const char *>(s.input.data()), s.input.size());
  put_ranges(b, s.writes);
  b.append(reinterpret_cast<const char *>(s.output.data()), s.output.size());
  return b;
}

// The name becomes one component of the shard path, so an empty name, a slash or two dots in a row
// are refused, even inside a name such as a..b.
bool valid_game_name(const char *game) {
  return *game && !std::strchr(game, '/') && !std::strstr(game, "..");
}

/* Reads ranges at p; false when one is empty, leaves the index space or the
   lengths do not add up to the byte count. */
bool read_ranges(const u8 *p, u32 count, u64 bytes, std::vector<Range> &out, const char **why) {
  u64 total = 0;
  for (u32 i = 0; i < count; i++) {
    const Range r{get32(p + 8 * i), get32(p + 8 * i + 4)};
    // Subtracting from kIndexSpace avoids the overflow that index + length could have. At index
    // 0x8003FF a length of 1 passes and a length of 2 is refused. The index test comes first so
    // that the subtraction cannot wrap.
    if (r.length == 0 || r.index >= kIndexSpace || r.length > kIndexSpace - r.index) {
      *why = "a range lies outside guest RAM and the scratchpad";
      return false;
    }
    // The sum is 64 bits wide, so many large lengths cannot wrap around to match the byte count.
    total += r.length;
    out.push_back(r);
  }
  if (total != bytes) {
    *why = "its range lengths do not add up to its byte counts";
    return false;
  }
  return true;
}

// Reports one refusal both to the caller and to the log, and returns 0 so that ds_load_file can
// return it directly.
int refuse(const char *path, PsxError *err, const char *why) {
  psx_error_set(err, "%s: %s", path, why);
  psx_log(PSX_LOG_ERROR, "morvathen: data shard %s refused: %s\n", path, why);
  return 0;
}

}  // namespace

namespace data_shards {

const std::string &directory(void) {
  return s_dir;
}

void file_reset_budget(void) {
  s_disk_bytes = 0;
  s_disk_full_logged = false;
}

void file_write(const Shard &s) {
  if (s_dir.empty()) return;
  const std::string bytes = encode(s);
  // The size is tested before anything is written, so the budget is not overrun. A smaller shard
  // may still fit after a larger one was turned away; the warning appears once until the budget is
  // reset.
  if (s_disk_bytes + bytes.size() > ds_limits()->disk_bytes) {
    if (!s_disk_full_logged)
      psx_log(PSX_LOG_WARN, "morvathen: data shards: %llu bytes of shard files written this run; writing no more\n",
              (unsigned long long)s_disk_bytes);
    s_disk_full_logged = true;
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "/%08X_%08X.dss", s.key, s.input_crc);
  const std::string path = s_dir + name, tmp = path + ".tmp";
  FILE *f = std::fopen(tmp.c_str(), "wb");
  if (!f) return;
  // The data is flushed and synced before the rename, so the final name does not appear on a
  // partly written file. A failure at any step, closing included, removes the temporary file.
  const bool ok =
      std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return;
  }
  // Counted only after the rename succeeded; failed attempts cost no budget.
  s_disk_bytes += bytes.size();
}

}  // namespace data_shards

extern "C" int ds_init(const char *root, const char *game) {
  // Cleared first, so each failing return leaves no directory set, and file_write and
  // ds_load_directory then do nothing.
  s_dir.clear();
  if (!root || !game || !*root) return -1;
  if (!valid_game_name(game)) {
    psx_log(PSX_LOG_WARN,
            "morvathen: data shards: game name \"%s\" is not a single folder name; shards stay in memory\n", game);
    return -1;
  }
  s_dir = std::string(root) + "/" + game + "/datashards";
  return 0;
}

extern "C" int ds_load_file(const char *path, PsxError *err) {
  if (!path) return refuse("(null)", err, "no file named");
  FILE *f = std::fopen(path, "rb");
  if (!f) return refuse(path, err, std::strerror(errno));
  std::string data;
  char chunk[65536];
  size_t n;
  // The loop stops soon after the data passes this limit, so an oversized file is not read to its
  // end before it is refused.
  const u64 limit = ds_limits()->memory_bytes;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && data.size() <= limit) data.append(chunk, n);
  const bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (read_error) return refuse(path, err, "read error");
  if (data.size() > limit) return refuse(path, err, "larger than the shard memory limit");
  const u8 *p = reinterpret_cast<const u8 *>(data.data());
  if (data.size() < kHeaderBytes) return refuse(path, err, "truncated inside its 124-byte header");
  if (std::memcmp(p, kMagic, 4) != 0) return refuse(path, err, "not a shard file (magic is not PDS1)");
  const u32 nr = get32(p + 16), nw = get32(p + 20), nin = get32(p + 24), nout = get32(p + 28);
  // Computed in 64 bits because the four counts come from the file and could overflow 32. With R =
  // 1, W = 1, 4 input bytes and 4 output bytes it is 124 + 8 + 4 + 8 + 4 = 148. The file must
  // match exactly before any range is read.
  const u64 want = kHeaderBytes + 8ull * nr + nin + 8ull * nw + nout;
  if (data.size() < want) {
    char why[128];
    std::snprintf(why, sizeof why, "truncated: %zu bytes where its header describes %" PRIu64, data.size(), want);
    return refuse(path, err, why);
  }
  if (data.size() > want) return refuse(path, err, "has bytes after the data its header describes");
  auto s = std::make_unique<Shard>();
  s->key = get32(p + 4);
  s->cycles = u64(get32(p + 8)) | u64(get32(p + 12)) << 32;
  for (u32 i = 0; i < 4; i++) s->args[i] = get32(p + 32 + 4 * i);
  for (u32 i = 0; i < kSavedRegs; i++) s->regs[i] = get32(p + 48 + 4 * i);
  const char *why = nullptr;
  // The cursor q follows the variable part in file order: read ranges, input, write ranges,
  // output. Each step relies on the size check above.
  const u8 *q = p + kHeaderBytes;
  if (!read_ranges(q, nr, nin, s->reads, &why)) return refuse(path, err, why);
  q += 8ull * nr;
  s->input.assign(q, q + nin);
  q += nin;
  if (!read_ranges(q, nw, nout, s->writes, &why)) return refuse(path, err, why);
  q += 8ull * nw;
  s->output.assign(q, q + nout);
  // Recomputed from the loaded bytes, since set_add compares it when looking for duplicates.
  s->input_crc = crc32_compute(s->input.data(), s->input.size());
  /* The name carries the key and the input CRC: a mismatch is damage. */
  const char *base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  unsigned name_key = 0, name_crc = 0;
  char tail[8] = "";
  // A file whose name does not have the form KEY_CRC.dss skips this check and is still accepted.
  if (std::sscanf(base, "%8X_%8X%4s", &name_key, &name_crc, tail) == 3 && std::strcmp(tail, ".dss") == 0) {
    if (name_key != s->key) return refuse(path, err, "its key does not match its name");
    if (name_crc != s->input_crc) return refuse(path, err, "its input bytes do not match the CRC in its name");
  }
  // release hands the shard to the set, which frees it if it is not added. A duplicate still
  // returns 1, as its contents are already held.
  if (set_add(s.release()) == AddResult::Limit) return refuse(path, err, "the shard limits are reached");
  return 1;
}

extern "C" int ds_load_directory(void) {
  if (s_dir.empty()) return 0;
  DIR *d = opendir(s_dir.c_str());
  if (!d) return 0;
  int loaded = 0;
  while (const dirent *e = readdir(d)) {
    const size_t len = std::strlen(e->d_name);
    // Requires at least one character before the suffix. Names ending in .tmp, which interrupted
    // writes may leave behind, are passed over.
    if (len < 5 || std::strcmp(e->d_name + len - 4, ".dss") != 0) continue;
    const std::string path = s_dir + "/" + e->d_name;
    // A refused file is not counted and does not stop the scan; duplicates are counted as loaded.
    if (ds_load_file(path.c_str(), nullptr)) loaded++;
  }
  closedir(d);
  return loaded;
}
