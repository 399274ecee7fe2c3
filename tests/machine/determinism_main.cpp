// Determinism round trip over every registered state section. A probe run
// (a forked child) learns how far the guest goes. Then the machine saves at
// checkpoint k (S_k) and forks: the child runs on to checkpoint n and saves
// (S_n); the parent loads S_k at once, runs to n and saves (S_n'), then loads
// S_k again there, runs to n and saves (S_n''). S_n' and S_n'' must equal S_n
// byte for byte, section by section (S_n'' is only reported for a guest
// that depends on a part of the machine named by --outside-state).
//
// A checkpoint is the first safe point after a frame (the guest shows
// enough frames) or after a cycle count (short programs).
//
// With --image raw, S_k is loaded from a raw machine-state image, and before
// the first load two refused images (a foreign BIOS, a bad last section)
// must leave every section as it was. VRAM rows are tracked and a raw image
// is taken every frame before k (as rewind does), so the image at k copies
// only the rows changed since: it must decode to the sections of a full save.
//
//   determinism --bios ROM [--exe EXE | --disc CUE] [--frames MAX] [--outside-state PART] [--image raw]
// Exit status: 0 equal, 1 a difference or a failure (a guest that stops
// fatally leaves nothing to compare).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/run_options_env.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "core/safe_point.h"
#include "core/state.h"
#include "core/state_cpu.h"
#include "gpu/gpu_vram_dirty.h"
#include "machine/machine.h"
#include "media/bios_resolve.h"
#include "util/crc32.h"
#include "snapshots/savestate.h"

namespace {

struct Args {
  std::string bios, exe, disc;
  u64 max_frames = 60;
  /* The guest's state depends on a part of the machine that has no state
     section yet (named here): the load at a later point is reported, not
     judged. */
  std::string outside;
  bool image = false; /* S_k travels as a raw machine-state image */
};

struct Checkpoint {
  u64 frame;  /* armed at this frame (0: from the start) */
  u64 cycle;  /* taken at the first safe point at or after this count */
};

using Image = std::vector<std::vector<u8>>;

Args s_args;
std::vector<u8> s_exe;
Checkpoint s_k, s_n;
Image s_image_k, s_image_n;
std::vector<u8> s_raw_k;
u64 s_frame_k;
/* kToK: before k; kChildToN: the forked child on its way to n;
   kResumedToN: S_k loaded at k, on the way to n; kLaterToN: S_k loaded at n,
   on the way to n again. */
enum Phase { kToK, kChildToN, kResumedToN, kLaterToN, kDone };
Phase s_phase = kToK;
int s_result = 1;
pid_t s_child;
int s_pipe = -1;

/* ---- probe ---- */
struct Probe {
  u64 frames, cycles;
  int ended;
};
Probe s_probe_state;

void probe_frame() {
  if (psx_machine_frame_count() >= s_args.max_frames) psx_machine_stop();
}

/* ---- machine ---- */
void (*s_on_frame)();
void host_frame(void *) {
  s_on_frame();
}

CPUState *boot(void (*on_frame)()) {
  PsxMachineConfig cfg{};
  cfg.bios_path = s_args.bios.c_str();
  cfg.disc_path = s_args.disc.empty() ? nullptr : s_args.disc.c_str();
  if (!s_exe.empty()) {
    cfg.exe = s_exe.data();
    cfg.exe_size = (u32)s_exe.size();
  } else if (const PsxEmbeddedExe *e = psx_embedded_exe()) {
    cfg.exe = e->data;
    cfg.exe_size = e->size;
  }
  s_on_frame = on_frame;
  PsxHost host{};
  host.frame = host_frame;
  PsxRunOptions options;
  psx_run_options_defaults(&options);
  psx_run_options_from_env(&options);
  /* One native stack: a load resumes the guest through the run loop. */
  options.hle_scheduler = 1;
  return psx_machine_init(&cfg, &host, &options);
}

Image save_all() {
  Image img;
  for (u32 i = 0; i < psx_state_section_count(); i++) {
    const PsxStateSection *s = psx_state_section_at(i);
    std::vector<u8> blob(psx_state_section_size(s));
    if (psx_state_section_save(s, blob.data(), blob.size()) != blob.size()) {
      std::fprintf(stderr, "determinism: section %s did not save\n", s->name);
      std::exit(1);
    }
    img.push_back(std::move(blob));
  }
  return img;
}

int compare(const Image &a, const Image &b) {
  int differ = 0;
  for (u32 i = 0; i < psx_state_section_count(); i++) {
    const PsxStateSection *s = psx_state_section_at(i);
    const std::vector<u8> &x = a[i], &y = b[i];
    if (x == y) continue;
    differ++;
    size_t at = 0;
    while (at < x.size() && at < y.size() && x[at] == y[at]) at++;
    std::printf("determinism: section %u %s differs at offset %zu (%zu / %zu bytes)\n", s->id, s->name, at,
                x.size(), y.size());
  }
  std::printf("determinism: %u sections, %d differ\n", psx_state_section_count(), differ);
  return differ;
}

u32 digest(const Image &img) {
  u32 crc = 0xFFFFFFFFu;
  for (const auto &b : img) crc = crc32_update(crc, b.data(), b.size());
  return ~crc;
}

/* The game's entry address as the image records it. */
u32 entry_pc() {
  if (s_exe.size() < 0x14) return 0;
  return (u32)s_exe[0x10] | (u32)s_exe[0x11] << 8 | (u32)s_exe[0x12] << 16 | (u32)s_exe[0x13] << 24;
}

std::vector<u8> save_raw() {
  u8 *p = nullptr;
  size_t n = 0;
  if (!boot_state_save_buffer_raw(psx_machine_cpu(), memory_get_bios_checksum(), entry_pc(), &p, &n)) {
    std::fprintf(stderr, "determinism: the raw image did not save\n");
    std::exit(1);
  }
  std::vector<u8> out(p, p + n);
  std::free(p);
  return out;
}

/* The raw image decodes to the sections of a full save. */
bool raw_image_matches(const std::vector<u8> &raw, const Image &full) {
  PsxError why{};
  const u32 rows = boot_state_last_vram_dirty_rows();
  const int incremental = boot_state_last_vram_incremental();
  if (!boot_state_decode(raw.data(), raw.size(), memory_get_bios_checksum(), entry_pc(), &why)) {
    std::printf("determinism: the raw image at k is refused: %s\n", why.text);
    return false;
  }
  u32 n = 0;
  const PsxStateBlob *b = boot_state_decoded(&n);
  Image got;
  for (u32 i = 0; i < n; i++)
    got.emplace_back(static_cast<const u8 *>(b[i].data), static_cast<const u8 *>(b[i].data) + b[i].len);
  std::printf("determinism: raw image at k: %zu bytes, %u VRAM rows changed, incremental %d\n", raw.size(), rows,
              incremental);
  return compare(full, got) == 0;
}

/* A refused image must leave the machine as it was: one from another BIOS,
   and one whose last versioned section carries a version from the future
   (every section before it is sound). */
bool refused_images_leave_machine(CPUState *ctx) {
  const Image before = save_all();
  std::vector<u8> foreign = s_raw_k, late = s_raw_k;
  foreign[8] ^= 0x5A;
  size_t at = BOOT_STATE_HEADER_BYTES, last_versioned = 0;
  while (at + BOOT_STATE_SECTION_HEADER_BYTES <= late.size()) {
    u32 id = 0;
    u64 length = 0;
    std::memcpy(&id, &late[at], 4);
    std::memcpy(&length, &late[at + 8], 8);
    at += BOOT_STATE_SECTION_HEADER_BYTES;
    const PsxStateSection *s = psx_state_section_by_id(id);
    if (s && s->version && length >= 4) last_versioned = at;
    at += length;
  }
  if (!last_versioned) return false;
  std::memset(&late[last_versioned], 0xFF, 4);
  for (const std::vector<u8> *img : {&foreign, &late}) {
    if (boot_state_load_buffer(img->data(), img->size(), memory_get_bios_checksum(), entry_pc(), ctx) != 0)
      return false;
    if (compare(before, save_all())) return false;
  }
  std::printf("determinism: two refused images left digest %08X as it was\n", digest(before));
  return true;
}

void arm_if_due();

/* The blobs of S_k for a load; kept outside the load's frame, which a
   successful load leaves by a long jump. */
std::vector<PsxStateBlob> s_blobs;

/* Loads S_k here and resumes the guest (no return), or ends the run. */
void load_k(CPUState *ctx) {
  std::vector<PsxStateBlob> &blobs = s_blobs;
  blobs.clear();
  for (const auto &b : s_image_k) blobs.push_back(PsxStateBlob{b.data(), b.size()});
  psx_machine_set_frame_count(s_frame_k);
  arm_if_due();
  PsxError err{};
  if (s_args.image)
    boot_state_load_buffer(s_raw_k.data(), s_raw_k.size(), memory_get_bios_checksum(), entry_pc(), ctx);
  else
    psx_state_load_here(ctx, blobs.data(), (u32)blobs.size(), &err);
  std::printf("determinism: loading S_k failed: %s\n", s_args.image ? "image refused" : err.text);
  s_phase = kDone;
  psx_machine_stop();
}

bool write_all(int fd, const void *p, size_t n) {
  const u8 *b = static_cast<const u8 *>(p);
  while (n) {
    const ssize_t w = write(fd, b, n);
    if (w <= 0) return false;
    b += w, n -= (size_t)w;
  }
  return true;
}

bool read_all(int fd, void *p, size_t n) {
  u8 *b = static_cast<u8 *>(p);
  while (n) {
    const ssize_t r = read(fd, b, n);
    if (r <= 0) return false;
    b += r, n -= (size_t)r;
  }
  return true;
}

void send_image(int fd, const Image &img) {
  for (const auto &b : img) {
    const u64 n = b.size();
    if (!write_all(fd, &n, sizeof n) || !write_all(fd, b.data(), b.size())) _exit(3);
  }
}

bool receive_image(int fd, Image &img) {
  img.clear();
  for (u32 i = 0; i < psx_state_section_count(); i++) {
    u64 n = 0;
    if (!read_all(fd, &n, sizeof n) || n > (64u << 20)) return false;
    std::vector<u8> b(n);
    if (!read_all(fd, b.data(), b.size())) return false;
    img.push_back(std::move(b));
  }
  return true;
}

void note(const char *what, const CPUState *ctx) {
  std::printf("determinism: %s at frame %llu, cycle %llu, pc %08X\n", what, (unsigned long long)psx_machine_frame_count(),
              (unsigned long long)psx_get_cycle_count(), ctx->pc);
}

/* At checkpoint k the process forks: the child runs on natively to n and
   sends S_n; the parent loads S_k at once, so every part of the machine
   outside the registry is still as the child found it. */
void fork_at_k(CPUState *ctx) {
  int fd[2];
  std::fflush(stdout);
  if (pipe(fd) != 0 || (s_child = fork()) < 0) {
    std::perror("determinism: fork");
    s_phase = kDone;
    psx_machine_stop();
    return;
  }
  if (s_child == 0) {
    close(fd[0]);
    s_pipe = fd[1];
    s_phase = kChildToN;
    arm_if_due();
    return;
  }
  close(fd[1]);
  const bool got = receive_image(fd[0], s_image_n);
  close(fd[0]);
  int status = 0;
  waitpid(s_child, &status, 0);
  if (!got) {
    std::printf("determinism: the run continued from S_k did not reach checkpoint n\n");
    s_phase = kDone;
    psx_machine_stop();
    return;
  }
  s_phase = kResumedToN;
  if (s_args.image && !refused_images_leave_machine(ctx)) {
    std::printf("determinism: a refused image changed the machine\n");
    s_phase = kDone;
    psx_machine_stop();
    return;
  }
  load_k(ctx);
}

/* At a safe point: act when the checkpoint's cycle has come, else look
   again at the next one. */
void at_safe_point(CPUState *ctx, void *) {
  const Checkpoint &c = s_phase == kToK ? s_k : s_n;
  if (psx_get_cycle_count() < c.cycle) {
    psx_state_request(at_safe_point, nullptr);
    return;
  }
  switch (s_phase) {
    case kToK:
      s_image_k = save_all();
      if (s_args.image && !raw_image_matches(s_raw_k = save_raw(), s_image_k)) {
        s_phase = kDone;
        psx_machine_stop();
        return;
      }
      s_frame_k = psx_machine_frame_count();
      note("S_k", ctx);
      fork_at_k(ctx);
      return;
    case kChildToN:
      note("S_n", ctx);
      send_image(s_pipe, save_all());
      _exit(0);
    case kResumedToN: {
      note("S_n' (S_k loaded at once)", ctx);
      {
        const Image now = save_all();  // gone before the load jumps out of this frame
        std::printf("determinism: digests %08X / %08X\n", digest(s_image_n), digest(now));
        s_result = compare(s_image_n, now) ? 1 : 0;
      }
      s_phase = kLaterToN;
      load_k(ctx);
      return;
    }
    default: {
      note("S_n'' (S_k loaded at n)", ctx);
      const int differ = compare(s_image_n, save_all());
      if (differ && !s_args.outside.empty()) {
        std::printf("determinism: %s has no state section yet: a load at a later point keeps its later state, so "
                    "these differences are reported, not judged\n",
                    s_args.outside.c_str());
      } else if (differ) {
        s_result = 1;
      }
      s_phase = kDone;
      psx_machine_stop();
    }
  }
}

void arm_if_due() {
  if (s_phase == kDone) return;
  const Checkpoint &c = s_phase == kToK ? s_k : s_n;
  if (psx_machine_frame_count() >= c.frame) psx_state_request(at_safe_point, nullptr);
}

void run_frame() {
  if (psx_machine_frame_count() > s_args.max_frames * 2 + 4) {
    std::printf("determinism: no checkpoint reached by frame %llu\n", (unsigned long long)psx_machine_frame_count());
    psx_machine_stop();
  }
  /* Rewind's cadence: a raw image every frame keeps the row mirror in step. */
  if (s_args.image && s_phase == kToK) save_raw();
  arm_if_due();
}

/* ---- set-up ---- */
bool parse(int argc, char **argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--bios")
      s_args.bios = v;
    else if (k == "--exe")
      s_args.exe = v;
    else if (k == "--disc")
      s_args.disc = v;
    else if (k == "--frames")
      s_args.max_frames = std::strtoull(v.c_str(), nullptr, 10);
    else if (k == "--outside-state")
      s_args.outside = v;
    else if (k == "--image" && v == "raw")
      s_args.image = true;
    else
      return false;
  }
  return !s_args.bios.empty() && (argc % 2) == 1 && s_args.max_frames > 0;
}

bool read_file(const std::string &path, std::vector<u8> &out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back((u8)c);
  std::fclose(f);
  return true;
}

/* Runs the guest in a child to the frame limit or its end. */
bool probe(Probe &out, bool &fatal) {
  int fd[2];
  if (pipe(fd) != 0) return false;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fd[0]);
    boot(probe_frame);
    psx_machine_run();
    s_probe_state = Probe{psx_machine_frame_count(), psx_get_cycle_count(), psx_machine_frame_count() < s_args.max_frames};
    if (write(fd[1], &s_probe_state, sizeof s_probe_state) != (ssize_t)sizeof s_probe_state) _exit(3);
    _exit(0);
  }
  close(fd[1]);
  const ssize_t got = read(fd[0], &out, sizeof out);
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  fatal = got != (ssize_t)sizeof out || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  return true;
}

/* Frames when the guest shows at least four, else thirds of its cycles. */
void choose_checkpoints(const Probe &p) {
  if (p.frames >= 4) {
    const u64 last = p.ended ? p.frames - 1 : p.frames;
    s_k = Checkpoint{last / 3, 0};
    s_n = Checkpoint{2 * last / 3, 0};
  } else {
    s_k = Checkpoint{0, p.cycles / 3};
    s_n = Checkpoint{0, 2 * p.cycles / 3};
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 8192);
  if (!parse(argc, argv)) {
    std::fprintf(stderr,
                 "usage: %s --bios ROM [--exe EXE | --disc CUE] [--frames MAX] [--outside-state PART] [--image raw]\n",
                 argv[0]);
    return 2;
  }
  uint32_t crc = 0;
  uint64_t size = 0;
  const PsxBiosBackend *b = bios_backend_for_file(s_args.bios, &crc, &size);
  if (!b || !psx_bios_activate(b)) {
    std::fprintf(stderr, "determinism: %s is no BIOS image this program was built for\n", s_args.bios.c_str());
    return 2;
  }
  if (!s_args.exe.empty() && !read_file(s_args.exe, s_exe)) {
    std::fprintf(stderr, "determinism: cannot read %s\n", s_args.exe.c_str());
    return 2;
  }
  Probe p{};
  bool fatal = false;
  if (!probe(p, fatal)) {
    std::perror("determinism: probe");
    return 1;
  }
  if (fatal) {
    std::printf("determinism: the guest stops fatally; nothing to compare\n");
    return 1;
  }
  choose_checkpoints(p);
  std::printf("determinism: probe %llu frames, %llu cycles%s; checkpoints frame %llu / cycle %llu and frame %llu / "
              "cycle %llu\n",
              (unsigned long long)p.frames, (unsigned long long)p.cycles, p.ended ? ", ended" : "",
              (unsigned long long)s_k.frame, (unsigned long long)s_k.cycle, (unsigned long long)s_n.frame,
              (unsigned long long)s_n.cycle);

  boot(run_frame);
  if (s_args.image) gpu_vram_dirty_set_tracking(1);
  arm_if_due();
  psx_machine_run();
  if (s_phase != kDone) std::printf("determinism: the guest ended in phase %d before the last checkpoint\n", s_phase);
  return s_phase == kDone ? s_result : 1;
}
