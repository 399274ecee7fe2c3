/*
 * Collects the state of a machine that ran and turns it into text and pictures. machine_tty_lines
 * and machine_digests take the TTY capture and the hashes of the three memories, format_result and
 * frame_digest_line lay them out as text, and write_text_outputs and write_pictures store files in
 * the output folder. The two hashing functions give the same digest for the same bytes and differ
 * in whether untouched pages are read.
 */
#include "tools/runner/runner_outputs.h"

#include <cstdint>
#include <cstdio>

#include "util/atomic_file.h"
#include "core/guest_tty.h"
#include "core/memory.h"
#include "core/psx_zero.h"
#include "devices/spu.h"
#include "gpu/gpu.h"
#include "gpu/gpu_dump.h"
#include "util/psx_sha256.h"

namespace runner {

namespace {
constexpr size_t kTtyLine = 256;    // the TTY capture's longest line
constexpr size_t kTtyRing = 65536;  // bytes the TTY capture keeps
constexpr double kCpuHz = 33868800.0;

std::string digest_hex(const uint8_t (&digest)[32]) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : digest) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
  }
  return s;
}
}  // namespace

std::vector<std::string> tty_lines_from_bytes(const char *bytes, size_t n, bool from_middle) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  // Drops the rest of the cut line together with its line end, taking "\r\n" as one. Without a
  // line end in the bytes nothing remains.
  if (from_middle) {
    while (i < n && bytes[i] != '\n' && bytes[i] != '\r') i++;
    if (i < n && bytes[i] == '\r') i++;
    if (i < n && bytes[i] == '\n') i++;
  }
  for (; i < n; i++) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      // Skips the second half of "\r\n", which would otherwise add an empty line.
      if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') i++;
      continue;
    }
    line.push_back(c);
    // A full line is emitted at once and the remainder goes on as a new line: 300 characters give
    // lines of 256 and 44.
    if (line.size() == kTtyLine) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string sha256_hex(const void *data, size_t n) {
  uint8_t digest[32];
  psx_sha256_compute(data, n, digest);
  return digest_hex(digest);
}

std::string memory_sha256_hex(const void *data, size_t n) {
  alignas(64) static const uint8_t kZeros[16384] = {};
  const size_t page = psx_zero_page_size();
  const uintptr_t start = (uintptr_t)data, end = start + n;
  // Only whole pages can be queried, so the start is rounded up and the end down. With 4096-byte
  // pages, a range from 0x1100 to 0x4200 gives lo 0x2000 and hi 0x4000: two pages and a partial
  // piece at either end.
  const uintptr_t lo = (start + page - 1) & ~(page - 1), hi = end & ~(page - 1);
  std::vector<unsigned char> never(hi > lo ? (hi - lo) / page : 0);
  // Hashes the range directly when it holds no whole page, when a page is larger than the zero
  // block that stands in for it, or when the query fails.
  if (never.empty() || page > sizeof kZeros || !psx_zero_pages_untouched((const void *)lo, never.size(), never.data()))
    return sha256_hex(data, n);
  PsxSha256Ctx ctx;
  psx_sha256_init(&ctx);
  // Head, pages and tail go in by rising address, since the digest depends on byte order; the
  // result equals hashing the range in one piece.
  psx_sha256_update(&ctx, data, lo - start);
  for (size_t i = 0; i < never.size(); i++)
    psx_sha256_update(&ctx, never[i] ? kZeros : (const uint8_t *)(lo + i * page), page);
  psx_sha256_update(&ctx, (const uint8_t *)hi, end - hi);
  uint8_t digest[32];
  psx_sha256_final(&ctx, digest);
  return digest_hex(digest);
}

std::string format_result(const RunResult &r, const Digests &d, bool tty_truncated) {
  // Only numbers pass through this fixed buffer. Texts of any length, such as the reason and the
  // report, are appended to the string directly.
  char buf[512];
  std::string s = "exit " + r.exit + "\nreason " + r.reason + "\n";
  std::snprintf(buf, sizeof buf, "pc 0x%08X\n", r.pc);
  s += buf;
  if (r.exit_code >= 0) s += "exit_code " + std::to_string(r.exit_code) + "\n";
  std::snprintf(buf, sizeof buf, "frames %llu\ncycles %llu\nemulated_seconds %.6f\nhost_seconds %.6f\n",
                (unsigned long long)r.frames, (unsigned long long)r.cycles, (double)r.cycles / kCpuHz,
                r.host_seconds);
  s += buf;
  // An empty digest means it was not taken, and its line is left out.
  if (!d.ram.empty()) s += "sha256_ram " + d.ram + "\n";
  if (!d.vram.empty()) s += "sha256_vram " + d.vram + "\n";
  if (!d.spu_ram.empty()) s += "sha256_spu_ram " + d.spu_ram + "\n";
  s += std::string("tty_truncated ") + (tty_truncated ? "1" : "0") + "\n";
  if (!r.report.empty()) s += "report " + r.report + "\n";
  return s;
}

std::string frame_digest_line(uint64_t frame, uint64_t cycles, const Digests &d) {
  return "frame " + std::to_string(frame) + " cycles " + std::to_string(cycles) + " ram " + d.ram + " vram " + d.vram +
         " spu_ram " + d.spu_ram + "\n";
}

std::vector<std::string> machine_tty_lines(bool &truncated) {
  // Static keeps 64 KiB off the stack, but all calls share the one buffer, so two threads must not
  // be in here at once.
  static char ring[kTtyRing];
  u64 total = 0;
  const size_t n = psx_guest_tty_snapshot(ring, sizeof ring, &total);
  // A total above the bytes returned means the start was lost, so the first line is treated as
  // cut.
  truncated = total > n;
  return tty_lines_from_bytes(ring, n, truncated);
}

Digests machine_digests() {
  Digests d;
  d.ram = memory_sha256_hex(memory_get_ram_ptr(), memory_get_ram_bytes());
  d.vram = memory_sha256_hex(gpu_get_vram(), (size_t)gpu_get_vram_bytes());
  d.spu_ram = memory_sha256_hex(spu_get_ram_ptr(), spu_get_ram_bytes());
  return d;
}

bool write_text_outputs(const std::filesystem::path &dir, const RunResult &r, const Digests &d,
                        const std::vector<std::string> &tty, bool tty_truncated, std::string &error) {
  std::string text;
  for (const std::string &l : tty) text += l + "\n";
  // result.txt is written only once tty.txt has succeeded.
  return MorvathenV4::write_file_atomically(dir / "tty.txt", text, &error) &&
         MorvathenV4::write_file_atomically(dir / "result.txt", format_result(r, d, tty_truncated), &error);
}

bool write_pictures(const std::filesystem::path &dir, std::string &error) {
  PsxError err{};
  bool ok = true;
  if (!gpu_dump_display_png((dir / "display.png").c_str(), &err)) {
    error = err.text;
    ok = false;
  }
  // Tried even after the first picture failed, so one can exist without the other; `error` keeps
  // the earlier message.
  if (!gpu_dump_vram_png((dir / "vram.png").c_str(), &err)) {
    if (ok) error = err.text;
    ok = false;
  }
  return ok;
}

// Pads to at least six digits, so frame 120 gives display_000120.png, the form frame_picture
// accepts for reference pictures.
std::string frame_picture_name(uint64_t frame) {
  char name[48];
  std::snprintf(name, sizeof name, "display_%06llu.png", (unsigned long long)frame);
  return name;
}

}  // namespace runner
