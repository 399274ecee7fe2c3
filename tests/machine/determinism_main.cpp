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
//   determinism --bios ROM [--exe EXE | --disc CUE] [--frames MAX] [--outside-state PART]
// Exit status: 0 equal, 1 a difference or a failure, 77 the guest stops
// fatally (nothing to compare).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/run_options_env.h"
#include "core/machine/machine.h"
#include "core/machine/safe_point.h"
#include "core/machine/state.h"
#include "core/machine/state_cpu.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "media/bios_resolve.h"

namespace {

constexpr int kSkip = 77;

struct Args {
  std::string bios, exe, disc;
  u64 max_frames = 60;
  /* The guest's state depends on a part of the machine that has no state
     section yet (named here): the load at a later point is reported, not
     judged. */
  std::string outside;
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
  char err[256] = "";
  psx_state_load_here(ctx, blobs.data(), (u32)blobs.size(), err, sizeof err);
  std::printf("determinism: loading S_k failed: %s\n", err);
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
      s_result = compare(s_image_n, save_all()) ? 1 : 0;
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
    std::fprintf(stderr, "usage: %s --bios ROM [--exe EXE | --disc CUE] [--frames MAX] [--outside-state PART]\n",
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
    return kSkip;
  }
  choose_checkpoints(p);
  std::printf("determinism: probe %llu frames, %llu cycles%s; checkpoints frame %llu / cycle %llu and frame %llu / "
              "cycle %llu\n",
              (unsigned long long)p.frames, (unsigned long long)p.cycles, p.ended ? ", ended" : "",
              (unsigned long long)s_k.frame, (unsigned long long)s_k.cycle, (unsigned long long)s_n.frame,
              (unsigned long long)s_n.cycle);

  boot(run_frame);
  arm_if_due();
  psx_machine_run();
  if (s_phase != kDone) std::printf("determinism: the guest ended in phase %d before the last checkpoint\n", s_phase);
  return s_phase == kDone ? s_result : 1;
}
