/*
 * Drives one headless guest session from the command line to an exit status. runner_main parses
 * the options, checks the inputs, prepares the output folder, boots the machine and enters
 * psx_machine_run. During the run, on_frame and on_tty_line record a stop in s_stop and s_stop_pc
 * and ask the machine to stop. Three paths can end the run: the code after psx_machine_run,
 * at_exit_outputs when the process exits early, and on_stuck from the watchdog. Each swaps s_phase
 * to Done and goes on only if it was Running, so finish is called once.
 */
#include "tools/runner/runner_run.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "config/ps1_exe_fit.h"
#include "config/ps1_exe_parser.h"
#include "config/run_options_env.h"
#include "core/crash_trace.h"
#include "core/guest_tty.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "core/psx_exit_port.h"
#include "core/psx_irq_check.h"
#include "core/psx_scheduler.h"
#include "core/report_file.h"
#include "core/traps.h"
#include "gpu/gpu_dump.h"
#include "machine/machine.h"
#include "machine/run_deadline.h"
#include "media/bios_resolve.h"
#include "media/cdrom.h"
#include "media/disc_path.h"
#include "media/disc_run.h"
#include "tools/runner/runner_disc.h"
#include "tools/runner/runner_lockstep.h"
#include "tools/runner/runner_mods.h"
#include "tools/runner/runner_options.h"
#include "tools/runner/runner_outputs.h"
#include "util/atomic_file.h"
#include "util/error.h"
#include "util/psx_log.h"

namespace runner {

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A guest that stops producing frames (stuck with the event service held
// off) still ends this long after the time limit.
constexpr double kStuckGrace = 5.0;

// Setup lasts until just before psx_machine_run, so an exit during the input checks or machine
// start-up writes no result. Done means that one path has claimed the outputs.
enum class Phase { Setup, Running, Done };
enum class Stop { None, Frames, TtyPattern, TimeLimit };

Options s_opt;
fs::path s_out;
// Stays empty unless an EXE is booted from a disc made for it; remove_scratch then has nothing to
// do.
fs::path s_scratch;
// Null until psx_machine_init has returned, hence the null tests where the PC is read.
CPUState *s_cpu;
// Atomic because the watchdog can claim the end while the main thread is leaving the run; the
// exchange lets just one of them see Running.
std::atomic<Phase> s_phase{Phase::Setup};
Stop s_stop = Stop::None;
u32 s_stop_pc;
Clock::time_point s_start;
std::string s_frame_lines; /* frames.txt with --frame-digests */

// Reports and yields exit status 2 in one expression. The checks below return 0 on success, so
// callers can write `if (int rc = ...) return rc`.
int bad_input(const std::string &text) {
  psx_log(PSX_LOG_INFO, "psxrun: %s\n", text.c_str());
  return 2;
}

double host_seconds() {
  return std::chrono::duration<double>(Clock::now() - s_start).count();
}

/* Where the guest is when the run stops inside it: generated code keeps the
   CPU record's pc only at its checks, so the interrupt check's resume point
   is the better answer. */
u32 guest_pc_now() {
  // Zero from either source counts as no answer and falls through to the next, with the CPU record
  // last.
  if (u32 pc = psx_compiled_irq_resume_pc()) return pc;
  if (u32 pc = psx_last_irq_check_pc()) return pc;
  return s_cpu ? s_cpu->pc : 0;
}

// Clearing the path makes a second call harmless, and the error_code overload keeps a failed
// removal from throwing inside the exit handler.
void remove_scratch() {
  if (s_scratch.empty()) return;
  std::error_code ec;
  fs::remove_all(s_scratch, ec);
  s_scratch.clear();
}

/* Writes the outputs of the run as it stands; `machine` also the digests and
   PNGs the options ask for (not from the watchdog, which runs beside a stuck
   guest). False when an output or a report could not be written (each
   failure said). */
bool finish(RunResult r, bool machine) {
  // The caller supplies exit, reason, PC and report path; the counters are filled in here, on a
  // copy of the caller's result.
  r.frames = psx_machine_frame_count();
  r.cycles = psx_get_cycle_count();
  r.host_seconds = host_seconds();
  bool truncated = false;
  const std::vector<std::string> tty = machine_tty_lines(truncated);
  const Digests d = machine && s_opt.exit_digests ? machine_digests() : Digests{};
  std::string error;
  // The && skips frames.txt once the text outputs have failed, so `error` still describes that
  // first failure. Pictures are tried either way and report their own error.
  bool written = write_text_outputs(s_out, r, d, tty, truncated, error) &&
                 (!s_opt.frame_digests ||
                  MorvathenV4::write_file_atomically(s_out / "frames.txt", s_frame_lines, &error));
  if (!written) psx_log(PSX_LOG_ERROR, "psxrun: %s\n", error.c_str());
  if (machine && s_opt.exit_pictures && !write_pictures(s_out, error)) {
    psx_log(PSX_LOG_ERROR, "psxrun: %s\n", error.c_str());
    written = false;
  }
  // Emulated time comes from guest cycles, not frames: 67737600 cycles give 2.000 s, and if the
  // host took 0.5 s the line ends in 4.0x.
  const double emulated = (double)r.cycles / 33868800.0;
  std::printf("psxrun: %s: %s, PC=0x%08X, %llu frames, %.3f s emulated in %.3f s (%.1fx)\n", r.exit.c_str(),
              r.reason.c_str(), r.pc, (unsigned long long)r.frames, emulated, r.host_seconds,
              r.host_seconds > 0 ? emulated / r.host_seconds : 0.0);
  if (!d.ram.empty())
    std::printf("psxrun: sha256 ram %s\npsxrun: sha256 vram %s\npsxrun: sha256 spu_ram %s\n", d.ram.c_str(),
                d.vram.c_str(), d.spu_ram.c_str());
  if (!r.report.empty()) std::printf("psxrun: run report %s\n", r.report.c_str());
  lockstep_print_reports();
  std::fflush(stdout);
  return written && !psx_report_write_failed();
}

std::string report_path() {
  return (s_out / "psx_last_run_report.json").string();
}

/* A fatal halt ends the process through exit(1): the outputs are written here. */
void at_exit_outputs() {
  // Comes before the phase test, so the TTY is flushed even when the outputs are already written.
  psx_guest_tty_flush();
  if (s_phase.exchange(Phase::Done) != Phase::Running) return;
  RunResult r;
  // A time limit arrives here as well: runner_main calls psx_fatal_halt while the phase is still
  // Running, and s_stop tells the two cases apart.
  r.exit = s_stop == Stop::TimeLimit ? "time_limit" : "fatal";
  r.reason = psx_fatal_reason() ? psx_fatal_reason() : "the process exited during the run";
  r.pc = s_stop == Stop::TimeLimit ? s_stop_pc : s_cpu ? s_cpu->pc : 0;
  r.report = report_path();
  finish(r, true);
  remove_scratch();
}

void on_frame(void *) {
  const u64 f = psx_machine_frame_count();
  if (s_opt.frame_digests) s_frame_lines += frame_digest_line(f, psx_get_cycle_count(), machine_digests());
  // Zero turns the pictures off and also guards the modulo. With dump_every at 60, frames 60, 120
  // and 180 are saved.
  if (s_opt.dump_every && f % s_opt.dump_every == 0) {
    gpu_dump_display_png((s_out / frame_picture_name(f)).c_str(), nullptr);
  }
  if (s_opt.frames && f >= s_opt.frames) {
    s_stop = Stop::Frames;
    s_stop_pc = guest_pc_now();
    psx_machine_stop();
  }
  // Tested last and overwrites an earlier reason: if the final requested frame also passes the
  // deadline, the run counts as a time limit and ends with status 1.
  if (psx_deadline_passed()) {
    s_stop = Stop::TimeLimit;
    s_stop_pc = guest_pc_now();
    psx_machine_stop();
  }
}

/* The watchdog's end of a guest that stopped producing frames. */
void on_stuck() {
  if (s_phase.exchange(Phase::Done) != Phase::Running) return;
  char reason[128];
  std::snprintf(reason, sizeof reason, "time limit of %g s passed without a frame", s_opt.time_limit);
  psx_crash_trace_dump(reason);
  RunResult r;
  r.exit = "time_limit";
  r.reason = reason;
  r.pc = guest_pc_now();
  r.report = report_path();
  finish(r, false);
  remove_scratch();
  // _exit skips exit handlers and static destructors, which would otherwise tear down objects the
  // stuck guest may still be using. It does not flush stdio either, so finish has to flush stdout
  // first.
  _exit(1);
}

/* --stop-on-tty: the first line that holds the text ends the run. */
void on_tty_line(const char *line) {
  // Keeps the first stop reason. The match is a plain substring, so the stop text "PASS" also
  // fires on a line with "PASSED".
  if (s_stop != Stop::None || !std::strstr(line, s_opt.stop_on_tty.c_str())) return;
  s_stop = Stop::TtyPattern;
  s_stop_pc = guest_pc_now();
  psx_machine_stop();
}

// More than a test: on success the matching backend has been activated.
int check_bios(const fs::path &path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return bad_input("BIOS image " + path.string() + ": no such file");
  if (!fs::is_regular_file(path, ec)) return bad_input("BIOS image " + path.string() + ": not a regular file");
  // Opening the file finds a missing read permission, which the type checks above do not.
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
  } else {
    return bad_input("BIOS image " + path.string() + ": " + std::strerror(errno));
  }
  uint32_t crc = 0;
  uint64_t size = 0;
  const PsxBiosBackend *b = bios_backend_for_file(path, &crc, &size);
  if (!b) {
    char text[160];
    std::snprintf(text, sizeof text, "%llu bytes, CRC32 %08X", (unsigned long long)size, crc);
    return bad_input("BIOS image " + path.string() + ": " + text +
                     " is no image this runner was built for (accepts: " + bios_accepted_images() + ")");
  }
  if (!psx_bios_activate(b)) return bad_input("BIOS image " + path.string() + ": its backend did not activate");
  return 0;
}

/* The image against the machine that runs it: refused when it would
   overwrite the kernel or cannot run, warned about when it still would. */
int check_exe_fit(const fs::path &path, const Morvathen::PS1ExeHeader &header) {
  std::vector<std::string> warnings;
  try {
    Morvathen::check_exe_fits_console(header, memory_get_ram_bytes(), warnings);
  } catch (const MorvathenV4::Error &e) {
    return bad_input("PS-X EXE " + path.string() + ": " + e.what());
  }
  // Reached only when the image was not refused; warnings leave the status at 0.
  for (const std::string &w : warnings) psx_log(PSX_LOG_WARN, "psxrun: warning: %s: %s\n", path.c_str(), w.c_str());
  return 0;
}

int check_exe(const fs::path &path) {
  std::string error;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return bad_input("PS-X EXE " + path.string() + ": no such file");
  const auto exe = Morvathen::PS1ExeParser::parse_file(path, error);
  if (!exe) return bad_input("PS-X EXE " + path.string() + ": " + error);
  if (const int status = check_exe_fit(path, exe->header)) return status;
  const PsxGameTables *t = psx_game_tables();
  // The interpreter needs no generated code, so --interp silences this. Otherwise missing tables
  // or a different entry address give a warning, not a refusal.
  if (!s_opt.interp && (!t || t->exe_entry != exe->header.entry_pc()))
    psx_log(PSX_LOG_WARN, "psxrun: warning: %s starts at 0x%08X, which this runner's generated code does not cover\n",
            path.c_str(), exe->header.entry_pc());
  return 0;
}

int check_disc(const fs::path &path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return bad_input("disc image " + path.string() + ": no such file");
  // Printed before the image is opened, so sheet problems are seen even when the open fails.
  for (const std::string &w : MorvathenV4::resolve_disc_path(path).sheet_warnings)
    psx_log(PSX_LOG_WARN, "psxrun: warning: %s\n", w.c_str());
  const DiscImageCheck c = validate_disc_image(path, "");
  if (!c.opened)
    return bad_input("disc image " + path.string() + ": " + (c.message.empty() ? "does not open" : c.message));
  if (!c.message.empty())
    psx_log(PSX_LOG_WARN, "psxrun: warning: disc image %s: %s\n", path.c_str(), c.message.c_str());
  else if (!c.iso9660)
    psx_log(PSX_LOG_WARN, "psxrun: warning: disc image %s has no ISO 9660 volume\n", path.c_str());
  return 0;
}

/* The output folder, made and emptied of an earlier run's outputs. */
int prepare_out(const fs::path &dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return bad_input("output folder " + dir.string() + ": " + ec.message());
  // Must be absolute because runner_main changes into this folder: a relative "out" would
  // afterwards mean out/out.
  s_out = fs::absolute(dir, ec);
  if (ec || !fs::is_directory(s_out, ec)) return bad_input("output folder " + dir.string() + ": not a folder");
  for (const char *name :
       {"tty.txt", "result.txt", "display.png", "vram.png", "psx_crash.txt", "psx_last_run_report.json"})
    fs::remove(s_out / name, ec);
  for (fs::directory_iterator it(s_out, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    // rfind at position 0 is a prefix test: display_60.png is removed, my_display_60.png stays.
    if (n.rfind("display_", 0) == 0 && it->path().extension() == ".png") fs::remove(it->path(), ec);
  }
  return 0;
}

int make_scratch() {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/psxrun.XXXXXX";
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. s_scratch is
  // set only on success, which leaves nothing to remove after a failure.
  if (!mkdtemp(pattern.data())) return bad_input("temporary folder " + pattern + ": " + std::strerror(errno));
  s_scratch = pattern;
  return 0;
}

// An empty path must stay empty, since callers read it as "not given".
fs::path absolute_or_empty(const std::string &p) {
  std::error_code ec;
  return p.empty() ? fs::path() : fs::absolute(p, ec);
}

}  // namespace

int runner_main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 8192);
  std::setvbuf(stderr, nullptr, _IOLBF, 8192);
  std::string error;
  if (!parse_options(argc, argv, s_opt, error)) {
    psx_log(PSX_LOG_ERROR, "psxrun: %s\n", error.c_str());
    psx_log(PSX_LOG_INFO, "usage: %s %s", argc > 0 ? argv[0] : "psxrun", kUsage);
    return 2;
  }
  /* Inputs are named relative to where the runner started; it then works in
     the output folder, where the run reports land. */
  const fs::path bios = absolute_or_empty(s_opt.bios);
  const fs::path exe = absolute_or_empty(s_opt.exe);
  fs::path disc = absolute_or_empty(s_opt.disc);
  // All input checks come before prepare_out, so a bad argument leaves an earlier run's outputs
  // untouched.
  if (int rc = check_bios(bios)) return rc;
  if (!exe.empty())
    if (int rc = check_exe(exe)) return rc;
  if (!disc.empty())
    if (int rc = check_disc(disc)) return rc;
  if (int rc = prepare_out(s_opt.out)) return rc;
  if (chdir(s_out.c_str()) != 0) return bad_input("output folder " + s_out.string() + ": " + std::strerror(errno));
  psx_report_set_dir(s_out.c_str());

  // Later layers win: defaults, then the environment, then the command line. Scheduler::Default
  // keeps what the environment chose.
  PsxRunOptions run_options;
  psx_run_options_defaults(&run_options);
  psx_run_options_from_env(&run_options);
  if (s_opt.scheduler != Scheduler::Default) run_options.hle_scheduler = s_opt.scheduler == Scheduler::Hle;
  if (s_opt.interp) run_options.force_interp = 1;
  psx_run_options_set(&run_options);

  // boot.exe points into this buffer, so it has to outlive the run and must not grow once data()
  // is taken.
  std::vector<uint8_t> exe_bytes;
  PsxMachineConfig boot{};
  if (!exe.empty() && s_opt.exe_boot == ExeBoot::Disc) {
    if (int rc = make_scratch()) return rc;
    // Replaces any disc given on the command line; an empty result means failure.
    disc = write_exe_disc(exe, s_scratch, error);
    if (disc.empty()) {
      remove_scratch();
      return bad_input(error);
    }
  } else if (!exe.empty()) {
    FILE *f = std::fopen(exe.c_str(), "rb");
    if (!f) return bad_input("PS-X EXE " + exe.string() + ": " + std::strerror(errno));
    // `c` is an int so that the byte 0xFF is not mistaken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) exe_bytes.push_back((uint8_t)c);
    std::fclose(f);
    boot.exe = exe_bytes.data();
    boot.exe_size = (u32)exe_bytes.size();
  } else {
    /* As the program does: the embedded program is there for the kernel to
       start when no disc boots. */
    if (const PsxEmbeddedExe *e = psx_embedded_exe()) {
      boot.exe = e->data;
      boot.exe_size = e->size;
    }
  }
  // Named strings, because boot keeps raw pointers to their text.
  const std::string bios_text = bios.string(), disc_text = disc.string();
  boot.bios_path = bios_text.c_str();
  boot.disc_path = disc_text.c_str();
  PsxHost host{};
  host.renderer = PSX_RENDERER_SOFTWARE;
  host.frame = on_frame;

  psx_exit_port_arm(1);
  // Hooked only for a non-empty text: strstr finds an empty one in any line, and the first line
  // would end the run.
  if (!s_opt.stop_on_tty.empty()) psx_guest_tty_set_line_hook(on_tty_line);
  psx_crash_trace_install_handlers();
  // During Setup this handler neither writes results nor removes the scratch folder, so the
  // failure returns below call remove_scratch themselves.
  std::atexit(at_exit_outputs);
  const PsxBiosImage *image = psx_bios_active ? psx_bios_active->image : nullptr;
  std::printf("psxrun: BIOS %s (%s)\n", bios_text.c_str(), image && image->image_id ? image->image_id : "?");

  if (!mods_commit(s_opt, disc, error)) {
    remove_scratch();
    return bad_input(error);
  }
  s_cpu = psx_machine_init(&boot, &host, nullptr);
  mods_machine_ready(s_opt);
  if (!disc.empty() && !cdrom_has_disc()) {
    remove_scratch();
    return bad_input("disc image " + disc_text + ": the drive could not mount it");
  }
  if (!lockstep_from_env(error)) {
    remove_scratch();
    return bad_input(error);
  }
  // The order matters: finish measures from s_start, and on_stuck does nothing unless the phase is
  // Running, so both are set before the deadline is armed.
  s_start = Clock::now();
  s_phase.store(Phase::Running);
  // With a limit of 60 s, on_frame stops the guest at the first frame past 60 s; on_stuck steps in
  // 5 s later if no frame comes.
  psx_deadline_arm(s_opt.time_limit, kStuckGrace, on_stuck);
  psx_machine_run();
  psx_deadline_disarm();
  // Has to precede the exchange below: at_exit_outputs writes the time-limit result only while the
  // phase is still Running.
  if (s_stop == Stop::TimeLimit) {
    /* A run that did not end in time is a halt: reports, then exit status 1. */
    char reason[96];
    std::snprintf(reason, sizeof reason, "time limit of %g s passed", s_opt.time_limit);
    psx_fatal_halt(reason);
  }
  // Returning here would start process teardown while the watchdog is still writing its outputs.
  if (s_phase.exchange(Phase::Done) != Phase::Running) {
    for (;;) pause(); /* the watchdog is ending the process */
  }

  RunResult r;
  u32 exit_code = 0, exit_pc = 0;
  // The guest's own exit outranks the other reasons, even if a frame or TTY stop was requested
  // too.
  if (psx_exit_port_exited(&exit_code, &exit_pc)) {
    r.exit = "guest_exit";
    r.reason = "the guest exited with code " + std::to_string(exit_code);
    r.pc = exit_pc;
    r.exit_code = (int)exit_code;
  } else if (const char *note = psx_traps_unsupported()) {
    r.exit = "unsupported";
    r.reason = note;
    r.pc = s_cpu->cop0[PSX_COP0_EPC];
  } else if (s_stop == Stop::TtyPattern) {
    r.exit = "tty_pattern";
    r.reason = "the TTY printed \"" + s_opt.stop_on_tty + "\"";
    r.pc = s_stop_pc;
  } else if (s_stop == Stop::Frames) {
    r.exit = "frames";
    r.reason = "frame count " + std::to_string(s_opt.frames) + " reached";
    r.pc = s_stop_pc;
  } else {
    r.exit = "ended";
    r.reason = "the guest ended";
    r.pc = psx_scheduler_exit_pc();
  }
  // Digests and pictures are read from the live machine, so this precedes the shutdown.
  const bool written = finish(r, true);
  psx_machine_shutdown();
  remove_scratch();
  // Missing outputs override the guest's result: even exit code 0 becomes status 1.
  if (!written) {
    psx_log(PSX_LOG_INFO, "psxrun: the run's outputs are incomplete; the run did not succeed\n");
    return 1;
  }
  // Guest code 7 gives status 3 and code 0 gives 0; the code itself is kept in the reason text.
  return r.exit == "unsupported" ? 1 : r.exit_code > 0 ? 3 : 0;
}

}  // namespace runner
