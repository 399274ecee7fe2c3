// The runner executables as a test or a user runs them: exit statuses,
// messages naming bad inputs, the stop conditions, the outputs, the
// temporary disc and the disc image kinds; and the test driver's verdicts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/runner/runner_disc.h"

namespace fs = std::filesystem;

namespace {

// These paths come from macros set by the build, so the tests use the programs of their own build
// tree. The runners, guest programs and BIOS must be built before the tests run.
const fs::path kBin = MORV_BINARY_DIR;
const fs::path kBios = fs::path(MORV_OUTPUT_DIR) / "bios" / "OpenBIOS.BIN";

// A guest program has a runner of its own, to be paired with its exe_of file; tools/psxrun is the
// one that belongs to no single program.
fs::path runner_for(const std::string &program) {
  return kBin / "guest_tests" / ("guest_test_" + program);
}
fs::path exe_of(const std::string &program) {
  return kBin / "guest" / (program + ".exe");
}

// The status stays -1 if the command could not be started or did not exit normally, so it cannot
// be mistaken for one of the statuses 0, 1 and 2 the tests expect.
struct Ran {
  int status = -1;
  std::string output;
};

// Makes one shell word of any text. Inside single quotes the shell leaves all characters alone but
// the quote itself, which is written by closing, adding an escaped quote and opening again: it's
// becomes 'it'\''s'.
std::string quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a command through the shell and waits for it to end. The arguments are quoted but env is
// not, so it must be a NAME=value that the shell reads as one word. Standard error is merged into
// the output, so messages from either stream are found in one text.
Ran run(const std::vector<std::string> &args, const std::string &env = "") {
  std::string cmd = env.empty() ? "" : "env " + env + " ";
  for (const std::string &a : args) cmd += quote(a) + " ";
  Ran r;
  FILE *p = popen((cmd + "2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // Reads to the end before pclose, so a command that prints a lot does not block on a full pipe
  // or lose its reader. The bytes are appended by count, which keeps any zero bytes.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// The root differs from that of the runner parts tests, so equal names in the two do not clash.
// The folder is emptied first, since many checks here are that a file does not exist.
fs::path scratch(const std::string &name) {
  const fs::path p = kBin / "tests" / "runner_process" / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// A file that cannot be opened gives an empty string, so a later search in it fails with a plain
// message. Tests that cut or patch the content check its size first.
std::string read(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is closed when the statement ends, so a program started on the next line
// sees the whole file.
void write(const fs::path &p, const std::string &text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Splits at the first space, so a value may hold more of them: "reason frame count 30 reached"
// gives the key "reason" and the rest as its value. Without a result.txt the map is empty, and
// at() then throws and fails the test.
std::map<std::string, std::string> result_of(const fs::path &out) {
  std::map<std::string, std::string> r;
  std::istringstream in(read(out / "result.txt"));
  for (std::string l; std::getline(in, l);)
    if (const size_t sp = l.find(' '); sp != std::string::npos) r[l.substr(0, sp)] = l.substr(sp + 1);
  return r;
}

bool has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

TEST(RunnerProcess, BadArgumentsExitTwoWithUsage) {
  const fs::path out = scratch("bad_args");
  // Three ways to be wrong: --bios missing, a frame count that is no number, and a stray argument.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{}, {"--bios", kBios.string(), "--frames", "ten"}, {"--bios", kBios.string(), "x"}}) {
    std::vector<std::string> cmd = {(kBin / "tools" / "psxrun").string(), "--out", out.string()};
    cmd.insert(cmd.end(), args.begin(), args.end());
    const Ran r = run(cmd);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_TRUE(has(r.output, "usage: ")) << r.output;
  }
  // Bad arguments are refused before the run, so the folder named by --out holds no result.
  EXPECT_FALSE(fs::exists(out / "result.txt"));
}

TEST(RunnerProcess, UnreadableInputsExitTwoNamingFileAndReason) {
  const fs::path dir = scratch("bad_inputs");
  write(dir / "short.rom", std::string(1000, 'Z'));
  const std::string exe = read(exe_of("smoke"));
  // The first 2048 bytes of a PS-X EXE are its header. The cut at 2100 below thus keeps the header
  // whole but leaves just 52 bytes of program.
  ASSERT_GT(exe.size(), 2048u);
  write(dir / "cut.exe", exe.substr(0, 2100));
  // The sheet itself is well formed; what is missing is the file it names.
  write(dir / "lost.cue", "FILE \"lost.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
  // An ordinary file where a folder is needed: the output folder "plain_file/o" cannot be created
  // beneath it.
  write(dir / "plain_file", "x");
  const std::string bios = kBios.string(), out = (dir / "out").string();
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--bios", "/nonexistent/b.bin"}, "psxrun: BIOS image /nonexistent/b.bin: no such file"},
      {{"--bios", dir.string()}, "psxrun: BIOS image " + dir.string() + ": not a regular file"},
      {{"--bios", (dir / "short.rom").string()},
       "psxrun: BIOS image " + (dir / "short.rom").string() + ": 1000 bytes, CRC32 "},
      {{"--bios", bios, "--exe", "/nonexistent/p.exe"}, "psxrun: PS-X EXE /nonexistent/p.exe: no such file"},
      {{"--bios", bios, "--exe", (dir / "cut.exe").string()}, "psxrun: PS-X EXE " + (dir / "cut.exe").string() + ": "},
      {{"--bios", bios, "--disc", "/nonexistent/d.cue"}, "psxrun: disc image /nonexistent/d.cue: no such file"},
      {{"--bios", bios, "--disc", (dir / "lost.cue").string()}, "psxrun: disc image " + (dir / "lost.cue").string()},
      {{"--bios", bios, "--out", (dir / "plain_file" / "o").string()}, "psxrun: output folder "},
  };
  for (const auto &c : cases) {
    std::vector<std::string> cmd = {runner_for("smoke").string(), "--out", out};
    // The arguments of the case come after the common --out, so the last case's own --out is the
    // one that has to count.
    cmd.insert(cmd.end(), c.args.begin(), c.args.end());
    const Ran r = run(cmd);
    EXPECT_EQ(r.status, 2) << c.says << "\n" << r.output;
    EXPECT_TRUE(has(r.output, c.says)) << c.says << "\n" << r.output;
    EXPECT_FALSE(fs::exists(fs::path(out) / "result.txt")) << c.says;
  }
}

// A frame count is a normal way to stop and exits 0. With 30 frames and an interval of 10,
// pictures appear for 10, 20 and 30, the last one included, and none for 40.
TEST(RunnerProcess, FrameCountStopsTheRunWithPicturesAtTheInterval) {
  const fs::path out = scratch("frames"), tmp = scratch("frames_tmp");
  // The run gets a temporary folder of its own, so the check further down that it is empty sees
  // what this run left and nothing else.
  const Ran r = run({runner_for("display_scanout").string(), "--bios", kBios.string(), "--exe",
                     exe_of("display_scanout").string(), "--frames", "30", "--dump-every", "10", "--out", out.string()},
                    "TMPDIR=" + tmp.string());
  ASSERT_EQ(r.status, 0) << r.output;
  const auto res = result_of(out);
  EXPECT_EQ(res.at("exit"), "frames");
  EXPECT_EQ(res.at("reason"), "frame count 30 reached");
  EXPECT_EQ(res.at("frames"), "30");
  // The program was still running when the frame count stopped it; a pc of zero is what a program
  // that has ended shows.
  EXPECT_NE(res.at("pc"), "0x00000000");
  for (const char *key : {"sha256_ram", "sha256_vram", "sha256_spu_ram"}) EXPECT_EQ(res.at(key).size(), 64u) << key;
  for (const char *name : {"display_000010.png", "display_000020.png", "display_000030.png", "display.png", "vram.png",
                           "tty.txt"})
    EXPECT_TRUE(fs::exists(out / name)) << name;
  EXPECT_FALSE(fs::exists(out / "display_000040.png"));
  EXPECT_TRUE(has(read(out / "tty.txt"), "kernel: booting CDROM:\\PSX.EXE;1\nPASS bars_shown\n")) << read(out / "tty.txt");
  EXPECT_TRUE(fs::is_empty(tmp)) << "the temporary disc is removed after the run";
  // The digest printed on the console is the one stored in result.txt.
  EXPECT_TRUE(has(r.output, "psxrun: sha256 vram " + res.at("sha256_vram")));
}

// "none" concerns the digests and pictures; tty.txt and result.txt are still written, as the test
// needs both.
TEST(RunnerProcess, OutputsNoneWritesTheTextOutputsAlone) {
  const fs::path out = scratch("outputs_none");
  const Ran r = run({runner_for("display_scanout").string(), "--bios", kBios.string(), "--exe",
                     exe_of("display_scanout").string(), "--frames", "5", "--outputs", "none", "--out", out.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  const auto res = result_of(out);
  EXPECT_EQ(res.at("exit"), "frames");
  // Uses count because the keys should be absent; at() would throw.
  for (const char *key : {"sha256_ram", "sha256_vram", "sha256_spu_ram"}) EXPECT_EQ(res.count(key), 0u) << key;
  EXPECT_TRUE(fs::exists(out / "tty.txt"));
  EXPECT_FALSE(fs::exists(out / "display.png"));
  EXPECT_FALSE(fs::exists(out / "vram.png"));
  EXPECT_FALSE(has(r.output, "psxrun: sha256")) << r.output;
}

// By default --exe is wrapped in a temporary disc and the kernel prints a booting line. With
// --boot embedded there is no disc, so that line must be missing and the guest must see an empty
// drive.
TEST(RunnerProcess, EmbeddedBootLeavesTheDriveEmpty) {
  const fs::path out = scratch("embedded");
  const Ran r = run({runner_for("cdrom_nodisc").string(), "--bios", kBios.string(), "--exe",
                     exe_of("cdrom_nodisc").string(), "--boot", "embedded", "--out", out.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string tty = read(out / "tty.txt");
  EXPECT_FALSE(has(tty, "kernel: booting")) << tty;
  EXPECT_TRUE(has(tty, "PASS gettn_no_disc")) << tty;
}

TEST(RunnerProcess, GuestThatEndsExitsZero) {
  const fs::path out = scratch("ends");
  // The frame count is just a ceiling: should the program fail to end, the run stops there with
  // "frames", and the check of the exit word fails instead of the test hanging.
  const Ran r = run({runner_for("smoke").string(), "--bios", kBios.string(), "--exe", exe_of("smoke").string(),
                     "--frames", "100000", "--out", out.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  const auto res = result_of(out);
  EXPECT_EQ(res.at("exit"), "ended");
  EXPECT_EQ(res.at("pc"), "0x00000000");
  EXPECT_TRUE(has(read(out / "tty.txt"), "PASS smoke_sum\n"));
}

// A halt exits 1 but still delivers its outputs: the TTY text up to the break, the pictures and
// the digests are there beside the report. The path of the report is the same on the console and
// in result.txt.
TEST(RunnerProcess, FatalHaltExitsOneAndNamesTheReport) {
  const fs::path out = scratch("fatal");
  const Ran r = run({runner_for("trap_break").string(), "--bios", kBios.string(), "--exe",
                     exe_of("trap_break").string(), "--out", out.string()});
  ASSERT_EQ(r.status, 1) << r.output;
  const fs::path report = out / "psx_last_run_report.json";
  EXPECT_TRUE(has(r.output, "psxrun: run report " + report.string())) << r.output;
  const auto res = result_of(out);
  EXPECT_EQ(res.at("exit"), "fatal");
  EXPECT_TRUE(has(res.at("reason"), "BREAK")) << res.at("reason");
  EXPECT_EQ(res.at("report"), report.string());
  EXPECT_TRUE(has(read(report), "\"reason\": \"")) << read(report);
  EXPECT_TRUE(has(read(out / "tty.txt"), "PASS before_break\n"));
  EXPECT_TRUE(fs::exists(out / "vram.png"));
  EXPECT_EQ(res.at("sha256_vram").size(), 64u);
}

// Unlike reaching the frame count, running out of time is a failure: status 1 and a run report
// with the same reason as result.txt. The limit is printed as given, 0.5.
TEST(RunnerProcess, TimeLimitIsAHaltWithItsReport) {
  const fs::path out = scratch("time_limit");
  const Ran r = run({runner_for("display_scanout").string(), "--bios", kBios.string(), "--exe",
                     exe_of("display_scanout").string(), "--time-limit", "0.5", "--out", out.string()});
  ASSERT_EQ(r.status, 1) << r.output;
  const auto res = result_of(out);
  EXPECT_EQ(res.at("exit"), "time_limit");
  EXPECT_EQ(res.at("reason"), "time limit of 0.5 s passed");
  EXPECT_TRUE(has(read(out / "psx_last_run_report.json"), "\"reason\": \"time limit of 0.5 s passed\""));
  EXPECT_TRUE(has(r.output, "psxrun: run report "));
  // The machine was making progress when the limit struck.
  EXPECT_NE(res.at("frames"), "0");
}

// The temporary disc as the standard tools read it: the user data of its
// Mode 2 Form 1 sectors is an ISO 9660 image that isoinfo lists and extracts.
TEST(RunnerDisc, WrappedExeIsWhatIsoinfoReads) {
  const fs::path dir = scratch("wrapped");
  std::string error;
  // Returns the path of the cue sheet, with disc.bin beside it, or an empty path and a reason in
  // error.
  const fs::path cue = runner::write_exe_disc(exe_of("smoke"), dir / "disc", error);
  ASSERT_FALSE(cue.empty()) << error;
  const std::string bin = read(cue.parent_path() / "disc.bin");
  // The image consists of whole raw sectors of 2352 bytes; the loop below relies on it, as it
  // steps by that size.
  ASSERT_EQ(bin.size() % 2352, 0u);
  std::string iso;
  // A Mode 2 Form 1 sector starts with 12 sync, 4 header and 8 subheader bytes, so its 2048 bytes
  // of user data begin at 24. For the second sector that is bytes 2376 to 4423 of the file. The
  // error codes after them are left out.
  for (size_t s = 0; s < bin.size(); s += 2352) iso += bin.substr(s + 24, 2048);
  write(dir / "user.iso", iso);
  const Ran list = run({"isoinfo", "-f", "-i", (dir / "user.iso").string()});
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_TRUE(has(list.output, "/SYSTEM.CNF;1")) << list.output;
  EXPECT_TRUE(has(list.output, "/PSX.EXE;1")) << list.output;
  // The output of run includes standard error, so equality also means that isoinfo had nothing to
  // complain about.
  EXPECT_EQ(run({"isoinfo", "-i", (dir / "user.iso").string(), "-x", "/SYSTEM.CNF;1"}).output,
            "BOOT = cdrom:\\PSX.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\n");
  // Extracted byte for byte, including the length, which the ISO directory has to state correctly.
  EXPECT_EQ(run({"isoinfo", "-i", (dir / "user.iso").string(), "-x", "/PSX.EXE;1"}).output, read(exe_of("smoke")));
}

// Disc images of every kind the runner takes, made by the standard tools: a
// genisoimage ISO, the same behind a MODE1/2048 sheet turned into a CHD by
// chdman (which refuses images as small as the wrapped disc), and our CUE/BIN.
TEST(RunnerDisc, BootsIsoChdAndCueImages) {
  const fs::path dir = scratch("kinds");
  fs::create_directories(dir / "tree");
  // SYSTEM.CNF tells the kernel what to boot. The name SMOKE.EXE differs from the PSX.EXE of the
  // wrapped disc, so the booting line shows which image was read.
  write(dir / "tree" / "SYSTEM.CNF", "BOOT = cdrom:\\SMOKE.EXE;1\r\n");
  fs::copy_file(exe_of("smoke"), dir / "tree" / "SMOKE.EXE");
  const Ran iso = run({"genisoimage", "-quiet", "-o", (dir / "smoke.iso").string(), (dir / "tree").string()});
  ASSERT_EQ(iso.status, 0) << iso.output;
  // genisoimage writes sectors of 2048 bytes of user data with nothing around them, which is what
  // MODE1/2048 declares.
  write(dir / "plain.cue", "FILE \"smoke.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
  const Ran chd = run({"chdman", "createcd", "-f", "-i", (dir / "plain.cue").string(), "-o", (dir / "smoke.chd").string()});
  ASSERT_EQ(chd.status, 0) << chd.output;
  std::string error;
  const fs::path cue = runner::write_exe_disc(exe_of("smoke"), dir / "bin", error);
  ASSERT_FALSE(cue.empty()) << error;
  for (const auto &[image, boots] : {std::pair<fs::path, std::string>{dir / "smoke.iso", "CDROM:\\SMOKE.EXE;1"},
                                     {dir / "smoke.chd", "CDROM:\\SMOKE.EXE;1"},
                                     {cue, "CDROM:\\PSX.EXE;1"}}) {
    // The folder is named after the extension without its dot, giving out_iso, out_chd and
    // out_cue, so no image finds the output of another.
    const fs::path out = dir / ("out_" + image.extension().string().substr(1));
    // No --exe here: the program must come from the disc itself.
    const Ran r = run({runner_for("smoke").string(), "--bios", kBios.string(), "--disc", image.string(), "--out",
                       out.string()});
    ASSERT_EQ(r.status, 0) << image << "\n" << r.output;
    const std::string tty = read(out / "tty.txt");
    EXPECT_TRUE(has(tty, "kernel: booting " + boots + "\nPASS smoke_sum\n")) << image << "\n" << tty;
  }
}

// What the program says about a disc before it runs, the runner says too:
// each sheet's own warnings, and the hunk of a CHD that does not decode.
TEST(RunnerDisc, WarnsAboutMalformedSheetsAndDamagedChds) {
  const fs::path dir = scratch("bad_discs");
  std::string error;
  const fs::path cue = runner::write_exe_disc(exe_of("smoke"), dir / "bin", error);
  ASSERT_FALSE(cue.empty()) << error;
  // These three sheets name the same good disc.bin. One numbers its track 00, one declares
  // 2048-byte sectors for raw data, and one reaches it through a parent folder, so the warning can
  // come from nothing but the sheet.
  write(dir / "bin" / "zero.cue", "FILE \"disc.bin\" BINARY\n  TRACK 00 MODE2/2352\n    INDEX 01 00:00:00\n");
  write(dir / "bin" / "cooked.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
  fs::create_directories(dir / "sheets");
  write(dir / "sheets" / "outside.cue",
        "FILE \"../bin/disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");

  fs::create_directories(dir / "tree");
  write(dir / "tree" / "SYSTEM.CNF", "BOOT = cdrom:\\SMOKE.EXE;1\r\n");
  fs::copy_file(exe_of("smoke"), dir / "tree" / "SMOKE.EXE");
  ASSERT_EQ(run({"genisoimage", "-quiet", "-o", (dir / "smoke.iso").string(), (dir / "tree").string()}).status, 0);
  write(dir / "plain.cue", "FILE \"smoke.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
  const Ran chd =
      run({"chdman", "createcd", "-f", "-i", (dir / "plain.cue").string(), "-o", (dir / "smoke.chd").string()});
  ASSERT_EQ(chd.status, 0) << chd.output;
  // The CHD is damaged by hand below: its header and hunk map stay whole, so the file still opens,
  // while the compressed data between them no longer decodes.
  std::string c = read(dir / "smoke.chd");
  uint64_t map_offset = 0, first = 0;
  // The header stores the offset of the hunk map at byte 40 as eight bytes, highest first. The
  // cast to uint8_t matters: a negative char would be sign-extended and fill the upper bits with
  // ones.
  for (int i = 0; i < 8; ++i) map_offset = map_offset << 8 | uint8_t(c[40 + std::size_t(i)]);
  // The map starts with its own length in four bytes, then the offset of the first hunk's data in
  // six bytes, highest first.
  for (int i = 0; i < 6; ++i) first = first << 8 | uint8_t(c[map_offset + 4 + std::size_t(i)]);
  // Flips bits in one byte out of seven, up to but not into the map. XOR with a value other than
  // zero changes each byte it meets, whatever it held.
  for (uint64_t at = first + 16; at < map_offset; at += 7) c[at] = char(c[at] ^ 0x5A);
  write(dir / "damaged.chd", c);

  // The damaged CHD is listed twice because its message is checked in two places: the prefix with
  // the file name, and the hunk named after it.
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "bin" / "zero.cue", "psxrun: warning: zero.cue: line 2: track number 00 is outside 1-99\n"},
      {dir / "bin" / "cooked.cue",
       "psxrun: warning: cooked.cue: line 2: TRACK 01 MODE1/2048 declares 2,048-byte sectors, but \"disc.bin\" holds "
       "raw 2,352-byte sectors\n"},
      {dir / "sheets" / "outside.cue",
       "psxrun: warning: The cue sheet \"outside.cue\" names files outside its folder: \"../bin/disc.bin\".\n"},
      {dir / "damaged.chd", "psxrun: warning: disc image " + (dir / "damaged.chd").string() + ": "},
      {dir / "damaged.chd", (dir / "damaged.chd").string() + ": hunk "},
  };
  for (const auto &[image, says] : cases) {
    // Just the message is checked. The status is left open, since a disc that draws a warning may
    // still run.
    const Ran r = run({runner_for("smoke").string(), "--bios", kBios.string(), "--disc", image.string(), "--frames",
                       "30", "--out", (dir / "out").string()});
    EXPECT_NE(r.output.find(says), std::string::npos) << image << "\n" << r.output;
  }
  // The counterpart: the sheet written by write_exe_disc draws no warning, so those above are not
  // given for every disc.
  const Ran clean = run({runner_for("smoke").string(), "--bios", kBios.string(), "--disc", cue.string(), "--frames",
                         "30", "--out", (dir / "out").string()});
  EXPECT_EQ(clean.output.find("warning"), std::string::npos) << clean.output;
}

TEST(RunnerProcess, GenericRunnerPlaysTheDemoDisc) {
  const fs::path out = scratch("demo");
  // The runner used here is built for no particular guest program, so it has to run whatever the
  // disc boots.
  const Ran r = run({(kBin / "tools" / "psxrun").string(), "--bios", kBios.string(), "--disc", DEMO_DISC, "--frames",
                     "60", "--out", out.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string tty = read(out / "tty.txt");
  EXPECT_TRUE(has(tty, "kernel: booting CDROM:\\SLUS_007.43;1\n")) << tty;
  EXPECT_TRUE(has(tty, "demo: Cinder Hollow demo starting\n")) << tty;
  EXPECT_EQ(result_of(out).at("exit"), "frames");
}

// A folder whose references the run does not meet: a readable verdict and
// the produced picture beside the reference.
TEST(RunnerDriver, MismatchFailsWithReadableDiffAndLeavesThePicture) {
  // The references are copied to a scratch folder because the test edits them and the driver
  // writes its rejected pictures beside them; the source tree stays as it is.
  const fs::path test = scratch("driver_test"), work = scratch("driver_work");
  const fs::path src = fs::path(MORV_SOURCE_DIR) / "guest" / "tests" / "display_scanout";
  for (const char *name : {"expect.txt", "display.png", "display_000060.png"})
    fs::copy_file(src / name, test / name);
  std::string expect = read(test / "expect.txt");
  // Skips the 12 characters of "sha256 vram " to reach the 64 digits, which are then replaced by
  // zeros. The copied expect.txt must contain such a line for the position to mean anything.
  const size_t at = expect.find("sha256 vram ") + 12;
  expect.replace(at, 64, std::string(64, '0'));
  // Appended as a directive of its own, so the copied file has to end with a line feed.
  write(test / "expect.txt", expect + "line no such line\n");
  // The final picture now stands in for the reference of frame 60. That frame must mismatch while
  // display.png still matches, which is what the last checks tell apart.
  fs::copy_file(src / "display.png", test / "display_000060.png", fs::copy_options::overwrite_existing);
  const Ran r = run({(kBin / "tools" / "psxrun_test").string(), "--runner", runner_for("display_scanout").string(),
                     "--bios", kBios.string(), "--test", test.string(), "--exe", exe_of("display_scanout").string(),
                     "--work", work.string()});
  // Status 1 means that the run did not meet its references; a folder that cannot be used gives 2.
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(has(r.output, "guest test driver_test failed:\n")) << r.output;
  EXPECT_TRUE(has(r.output, "  default: missing TTY line \"no such line\"\n")) << r.output;
  EXPECT_TRUE(has(r.output, "  default: sha256 vram: got ")) << r.output;
  EXPECT_TRUE(has(r.output, ", expected " + std::string(64, '0'))) << r.output;
  EXPECT_TRUE(has(r.output, "  default: display_000060.png: ")) << r.output;
  EXPECT_TRUE(has(r.output, "produced picture left as " + (test / "display_000060.actual.png").string()));
  EXPECT_TRUE(fs::exists(test / "display_000060.actual.png"));
  EXPECT_FALSE(fs::exists(test / "display.actual.png")) << "the matching picture leaves nothing";
}

TEST(RunnerDriver, BadFolderIsAUsageError) {
  const fs::path test = scratch("driver_bad"), work = scratch("driver_bad_work");
  // The word "soon" is no number, so the folder is refused with file and line, and no verdict on
  // the guest is given.
  write(test / "expect.txt", "frames soon\n");
  const Ran r = run({(kBin / "tools" / "psxrun_test").string(), "--runner", runner_for("smoke").string(), "--bios",
                     kBios.string(), "--test", test.string(), "--work", work.string()});
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_TRUE(has(r.output, (test / "expect.txt").string() + ":1: frames takes a positive whole number")) << r.output;
}

// A PS-X EXE whose header would overwrite the kernel or cannot run is
// refused before the machine starts, naming the header field.
TEST(RunnerProcess, HostileExeHeadersAreRefusedNamingTheField) {
  const fs::path dir = scratch("hostile_exe");
  const std::string exe = read(exe_of("smoke"));
  ASSERT_GT(exe.size(), 2048u);
  // Writes a copy of the program with some 32-bit header words replaced, lowest byte first, and
  // returns its path. The original stays untouched, so each file differs from a good one just in
  // the words listed and in any zero bytes added at the end.
  auto patched = [&](const std::string &name, std::initializer_list<std::pair<size_t, uint32_t>> words,
                     size_t extra = 0) {
    std::string b = exe + std::string(extra, '\0');
    for (const auto &[offset, value] : words)
      for (int i = 0; i < 4; ++i) b[offset + i] = char(value >> (8 * i));
    write(dir / name, b);
    return (dir / name).string();
  };
  // The size of the program without its 2048-byte header.
  const uint32_t size = uint32_t(exe.size() - 2048);
  // Each file is wrong in the field its message names. In kernel.exe the entry moves along with
  // the load address, so it is not the entry that is refused. The bss of bss.exe would end at
  // 0x80300000, past the 2 MB of RAM that end at 0x80200000. The size in odd.exe is two more than
  // the real one, and two bytes are appended so that the file is not simply too short.
  const struct {
    std::string path, says;
  } cases[] = {
      {patched("kernel.exe", {{0x18, 0x80000000u}, {0x10, 0x80000000u}}), "header field load_address 0x80000000"},
      {patched("entry.exe", {{0x10, 0x80010000u + size}}), "header field entry_pc"},
      {patched("stack.exe", {{0x30, 0x80400000u}}), "header field stack_base 0x80400000"},
      {patched("bss.exe", {{0x28, 0x80100000u}, {0x2C, 0x00200000u}}), "header field bss_size 0x200000"},
      {patched("odd.exe", {{0x1C, size + 2}}, 2), "header field text_size"},
  };
  for (const auto &c : cases) {
    const Ran r = run({runner_for("smoke").string(), "--bios", kBios.string(), "--exe", c.path, "--out",
                       (dir / "out").string()});
    EXPECT_EQ(r.status, 2) << r.output;
    // "PS-X EXE" appears twice: first with the path, then at the start of the message about the
    // header.
    EXPECT_TRUE(has(r.output, "psxrun: PS-X EXE " + c.path + ": PS-X EXE " + c.says)) << r.output;
    EXPECT_FALSE(fs::exists(dir / "out" / "result.txt"));
  }
}

// A fatal halt says its reason on standard error and where the report is.
TEST(RunnerProcess, FatalHaltSaysItsReason) {
  const fs::path out = scratch("fatal_reason");
  const Ran r = run({runner_for("trap_break").string(), "--bios", kBios.string(), "--exe",
                     exe_of("trap_break").string(), "--out", out.string()});
  ASSERT_EQ(r.status, 1) << r.output;
  // The reason is taken from result.txt, so the console must use the very same wording.
  const std::string reason = result_of(out).at("reason");
  // The three escaped bytes are a dash in UTF-8. The space after them also ends the last escape,
  // which would otherwise take in following hex digits.
  EXPECT_TRUE(has(r.output, "FATAL: " + reason + " \xE2\x80\x94 emulation halted; run report " +
                                (out / "psx_last_run_report.json").string() + "\n"))
      << r.output;
}

// Outputs that cannot be written are said so, and the run is no success.
TEST(RunnerProcess, UnwritableOutputsFailTheRun) {
  const fs::path out = scratch("unwritable");
  // The folder has something in it, so it cannot be removed like an empty one to make room for the
  // file.
  fs::create_directories(out / "tty.txt" / "in_the_way");  // a folder where the file goes
  Ran r = run({runner_for("smoke").string(), "--bios", kBios.string(), "--exe", exe_of("smoke").string(), "--out",
               out.string()});
  // This program would exit 0 if its outputs could be written, so the 1 comes from the failed
  // write.
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(has(r.output, "psxrun: the run's outputs are incomplete; the run did not succeed")) << r.output;
  EXPECT_TRUE(has(r.output, (out / "tty.txt").string())) << r.output;

  const fs::path fatal = scratch("unwritable_report");
  // The same obstacle in the place of the run report, with a program that halts.
  fs::create_directories(fatal / "psx_last_run_report.json" / "in_the_way");
  r = run({runner_for("trap_break").string(), "--bios", kBios.string(), "--exe", exe_of("trap_break").string(),
           "--out", fatal.string()});
  // A fatal halt exits 1 in any case, so it is the message below that shows the failed write was
  // noticed.
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(has(r.output, "psx: cannot write " + (fatal / "psx_last_run_report.json").string() + ": ")) << r.output;
  // The half-way file of the report must not stay behind when the report cannot be put in place.
  EXPECT_FALSE(fs::exists(fatal / "psx_last_run_report.json.tmp"));
}
