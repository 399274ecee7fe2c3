// The generate-and-rebuild host's jobs over a fake project tool that records
// its argument vectors: generate, rebuild, the sidecars, the disc roster, the
// loop-breaker note and the relaunch of the product.
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "overlays/codegen_host.h"
#include "tests/overlays/toolchain_env.h"

namespace fs = std::filesystem;

namespace {

// Runs the host's generate, rebuild and relaunch calls against a scripted project tool and checks
// the command lines, sidecar files and messages that result. The script appends its arguments,
// joined by tabs, to calls.log beside itself, one line per run, and calls() reads them back. For a
// rebuild it also writes a shell program as the product, which notes its working directory and
// arguments in relaunched.txt; a file named no-product suppresses that. The fixture builds the
// project first and runs discovery last, and the tests work on the host state this leaves.
constexpr const char *kTool = R"(#!/usr/bin/env python3
import json, os, sys
with open(os.path.join(os.path.dirname(__file__), "calls.log"), "a") as f:
    f.write("\t".join(sys.argv[1:]) + "\n")
print(json.dumps({"event": "phase", "message": "working", "phase": "cc", "pct": 0.5}, separators=(",", ":")))
a = sys.argv
if a[1] == "rebuild" and not os.path.exists(os.path.join(os.path.dirname(__file__), "no-product")):
    build = a[a.index("--build-dir") + 1]
    os.makedirs(build, exist_ok=True)
    product = os.path.join(build, a[a.index("--exe-basename") + 1])
    with open(product, "w") as f:
        f.write("#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > \"$(dirname \"$0\")/relaunched.txt\"\n")
    os.chmod(product, 0o755)
sys.exit(0)
)";

// A file that cannot be opened reads as an empty string, so a missing sidecar shows up as a failed
// comparison rather than an exception.
std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/* Bitwise reflected CRC-32 register update (polynomial 0xEDB88320). */
uint32_t crc_feed(uint32_t reg, const unsigned char *p, size_t n) {
  // The register goes in and out without the usual inversions, so a caller can stop before the
  // last bytes and resume from there; callers invert at the start and the end themselves.
  for (size_t i = 0; i < n; i++) {
    reg ^= p[i];
    for (int k = 0; k < 8; k++) reg = reg & 1 ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
  }
  return reg;
}

/* A 512 KiB image whose CRC-32 is `want`: its last four bytes solve the
   linear system the CRC of the tail forms. */
std::string image_with_crc(uint32_t want) {
  std::string data(524288, 'Z');
  // The long part is fed once. The 33 trials below then cost four bytes each.
  const uint32_t pre = crc_feed(0xFFFFFFFFu, reinterpret_cast<const unsigned char *>(data.data()), data.size() - 4);
  const auto crc_with_tail = [&](uint32_t t) {
    const unsigned char b[4] = {(unsigned char)t, (unsigned char)(t >> 8), (unsigned char)(t >> 16),
                                (unsigned char)(t >> 24)};
    return ~crc_feed(pre, b, 4);
  };
  // With the length fixed, flipping a tail bit changes the CRC by the same XOR pattern whatever
  // the other bits are. The CRC of any tail is therefore base XORed with the patterns of its set
  // bits.
  const uint32_t base = crc_with_tail(0);
  uint32_t value[32] = {}, tail[32] = {};
  for (int j = 0; j < 32; j++) {
    // v is the CRC change caused by tail bit j, and c records which tail bits produce v. Both must
    // be XORed together from here on, or the pair no longer matches.
    uint32_t v = crc_with_tail(1u << j) ^ base, c = 1u << j;
    for (int bit = 31; bit >= 0 && v; bit--) {
      if (!(v >> bit & 1)) continue;
      // Gaussian elimination: value[bit] holds a pattern whose highest set bit is that bit. If v
      // has bit 31 on top and the slot is taken, XORing with value[31] clears bit 31 and the scan
      // goes on lower down; a free slot stores v and ends the scan.
      if (!value[bit]) {
        value[bit] = v;
        tail[bit] = c;
        break;
      }
      v ^= value[bit];
      c ^= tail[bit];
    }
  }
  // rest is the CRC change still needed. Each step clears its highest bit and adds the matching
  // tail bits to t. Every slot is filled, because different four-byte tails give different CRCs,
  // so rest ends at zero.
  uint32_t rest = want ^ base, t = 0;
  for (int bit = 31; bit >= 0; bit--)
    if (rest >> bit & 1) {
      rest ^= value[bit];
      t ^= tail[bit];
    }
  // Low byte first, the same order crc_with_tail feeds them in.
  for (int i = 0; i < 4; i++) data[data.size() - 4 + i] = (char)(t >> (8 * i));
  return data;
}

// ctx is the vector the test passes along with this callback. A null text is stored as an empty
// string, since a std::string cannot be built from a null pointer.
void record(void *ctx, const char *text, float) {
  static_cast<std::vector<std::string> *>(ctx)->push_back(text ? text : "");
}

// The working directory and the root variable belong to the process, so TearDown restores the one
// and unsets the other before the base class cleans up.
class CodegenJobs : public ToolchainEnv {
 protected:
  void SetUp() override {
    ToolchainEnv::SetUp();
    old_cwd = fs::current_path();
    // A working directory apart from the project lets the tests tell a sidecar written there from
    // one written in the root.
    fs::create_directories(d / "cwd");
    fs::current_path(d / "cwd");
    root = d / "project";
    d.write("project/game.toml", "[game]\nid = \"SLUS_007.43\"\n");
    d.write("project/morvathen/morvathen_cli.py", kTool);
    fs::permissions(root / "morvathen/morvathen_cli.py", fs::perms(0755));
    const fs::path bin = pack("project/toolchain");
    fs::create_directories(bin.parent_path() / "python/bin");
    fs::create_symlink("/usr/bin/python3", bin.parent_path() / "python/bin/python3");
    d.write("project/toolchain/dunmere-toolchain.json", "{\"version\": \"1.0.14\"}");
    // This must come before discovery: cwd lies beside the project, not inside it, so climbing
    // from there would not reach the root.
    setenv("CINDER_HOLLOW_PORT_PROJECT_ROOT", root.c_str(), 1);
    codegen_host_discover(kCodegenConfig);
  }
  void TearDown() override {
    fs::current_path(old_cwd);
    unsetenv("CINDER_HOLLOW_PORT_PROJECT_ROOT");
    ToolchainEnv::TearDown();
  }
  // One entry per tool run, with the tabs kept, so back() is the latest command line. Without a
  // log the list is empty.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    std::ifstream in(root / "morvathen/calls.log");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  fs::path root, old_cwd;
};

TEST_F(CodegenJobs, GenerateRunsTheToolWithTheDiscAndBios) {
  ASSERT_TRUE(codegen_host().ready);
  EXPECT_EQ(codegen_host().build_dir, root / "build-release");
  const std::string py = (root / "toolchain/python/bin/python3").string();
  std::vector<std::string> seen;
  std::string out, error;
  ASSERT_TRUE(host_prepare_generate("/discs/game.cue", &out, &error, record, &seen)) << error;
  EXPECT_EQ(out, "/discs/game.cue");
  // The first and last texts come from the host; "working" is the message of the JSON event the
  // tool printed in between.
  EXPECT_EQ(seen, (std::vector<std::string>{"Starting morvathen generate…", "working", "Generate complete"}));
  const std::string args = "generate\t--project-root\t" + root.string() + "\t--config\t" + (root / "game.toml").string() +
                           "\t--disc\t/discs/game.cue\t--gen-marker\tSLUS_007.43_dispatch.c\t--json-progress";
  EXPECT_EQ(calls(), (std::vector<std::string>{args}));
  EXPECT_EQ(read_file(root / "disc.cfg"), "/discs/game.cue\n");
  EXPECT_EQ(read_file(d / "cwd/disc.cfg"), "/discs/game.cue\n");
  // stoll throws on an empty or missing stamp, which also fails the test. The value is in Unix
  // seconds and must not lie in the future.
  const long long stamp = std::stoll(read_file(root / ".morvathen_last_generate"));
  EXPECT_LE(stamp, (long long)std::time(nullptr));
  EXPECT_FALSE(fs::exists(root / ".morvathen_write_probe"));
  /* A path that starts like an option stays a path. */
  ASSERT_TRUE(host_prepare_generate("-rf.cue", &out, &error, nullptr, nullptr)) << error;
  EXPECT_NE(calls().back().find("\t--disc\t./-rf.cue\t--gen-marker\t"), std::string::npos) << calls().back();

  /* The wizard's BIOS goes with the tool and into the sidecars. */
  d.write("bios/mine.bin", "x");
  host_persist_setup(nullptr, nullptr, (d / "bios/mine.bin").c_str());
  ASSERT_TRUE(host_prepare_generate("/discs/game.cue", &out, &error, nullptr, nullptr)) << error;
  // The tab after the path makes sure the whole argument matches, not just its beginning.
  EXPECT_NE(calls().back().find("\t--bios\t" + (d / "bios/mine.bin").string() + "\t"), std::string::npos);
  EXPECT_EQ(read_file(root / "bios.cfg"), (d / "bios/mine.bin").string() + "\n");
  // A BIOS chosen in this session that has vanished is an error. A stale path in bios.cfg, as in
  // the next test, is merely dropped.
  fs::remove(d / "bios/mine.bin");
  EXPECT_FALSE(host_prepare_generate("/discs/game.cue", &out, &error, nullptr, nullptr));
  EXPECT_EQ(error, "Staged BIOS not found: " + (d / "bios/mine.bin").string());
  // The staged BIOS is still missing here, so this message shows that the empty disc is reported
  // first.
  EXPECT_FALSE(host_prepare_generate("", &out, &error, nullptr, nullptr));
  EXPECT_EQ(error, "No disc selected.");
}

TEST_F(CodegenJobs, BiosCfgNamingAMissingFileMeansTheOpenBios) {
  d.write("cwd/bios.cfg", (d / "gone.bin").string() + "\n");
  std::string out, error;
  ASSERT_TRUE(host_prepare_generate("/d.cue", &out, &error, nullptr, nullptr)) << error;
  EXPECT_EQ(calls().back().find("--bios"), std::string::npos) << calls().back();
}

/* The retail image is searched for when no choice and no bios.cfg says
   otherwise: adopted for its size and CRC-32 only. */
TEST_F(CodegenJobs, ARetailBiosBesideTheProjectIsAdoptedByItsCrc) {
  const std::string image = image_with_crc(0x37157331u);
  // Checks the helper itself, so that a wrong image is not mistaken for a host that fails to adopt
  // it.
  ASSERT_EQ(crc_feed(0xFFFFFFFFu, reinterpret_cast<const unsigned char *>(image.data()), image.size()) ^ 0xFFFFFFFFu,
            0x37157331u);
  // One flipped bit keeps the size but is certain to change the CRC-32, so only the checksum can
  // turn this file down.
  std::string other = image;
  other[0] ^= 1;
  d.write("project/bios/scph1001.bin", other);
  std::string out, error;
  ASSERT_TRUE(host_prepare_generate("/d.cue", &out, &error, nullptr, nullptr)) << error;
  EXPECT_EQ(calls().back().find("--bios"), std::string::npos) << calls().back();
  EXPECT_FALSE(fs::exists(root / "bios.cfg"));
  /* A new start: the first generate recorded the open BIOS as the choice. */
  codegen_host_discover(kCodegenConfig);
  d.write("project/bios/scph1001.bin", image);
  fs::create_directories(root / "build-release");
  ASSERT_TRUE(host_prepare_generate("/d.cue", &out, &error, nullptr, nullptr)) << error;
  const std::string adopted = (root / "bios/scph1001.bin").string();
  EXPECT_NE(calls().back().find("\t--bios\t" + adopted + "\t"), std::string::npos) << calls().back();
  for (const fs::path &dir : {root, d / "cwd", root / "build-release"})
    EXPECT_EQ(read_file(dir / "bios.cfg"), adopted + "\n") << dir;
}

TEST_F(CodegenJobs, RebuildRunsTheToolAndFindsTheProduct) {
  std::vector<std::string> seen;
  std::string out, error;
  ASSERT_TRUE(host_rebuild_game_ex("/discs/game.cue", false, &out, &error, record, &seen)) << error;
  const fs::path product = root / "build-release/Cinder_Hollow__Port";
  EXPECT_EQ(out, product.string());
  EXPECT_EQ(seen, (std::vector<std::string>{"Starting rebuild (cmake)…", "working", "Build complete"}));
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "rebuild\t--project-root\t" + root.string() + "\t--config\t" + (root / "game.toml").string() +
                         "\t--build-dir\t" + (root / "build-release").string() +
                         "\t--target\tpsx-runtime\t--exe-basename\tCinder_Hollow__Port\t--disc\t/discs/game.cue"
                         "\t--no-pgo\t--prune-after\tbuild-intermediates\t--json-progress"}));
  // The old product has to go as well, or the check would find it although the tool, which still
  // exits with 0, built nothing.
  fs::remove(product);
  d.write("project/morvathen/no-product", "");
  EXPECT_FALSE(host_rebuild_game_ex("", false, &out, &error, nullptr, nullptr));
  EXPECT_EQ(error, "Build succeeded but binary missing: " + product.string());
  // With the flag set, generated C is required. The no-product file is still there, yet the error
  // names the sources, so that check comes before the one for the binary.
  EXPECT_FALSE(host_rebuild_game_ex("/discs/game.cue", true, &out, &error, nullptr, nullptr));
  EXPECT_EQ(error, "Generated game C is missing — finish Generate & rebuild in the setup wizard first.");
}

TEST_F(CodegenJobs, RebuiltProductIsRelaunchedWithItsSidecars) {
  std::string out, error;
  ASSERT_TRUE(host_rebuild_game_ex("", false, &out, &error, nullptr, nullptr)) << error;
  host_persist_setup(nullptr, nullptr, "");
  // Written after the choice of the open BIOS, so it is the relaunch that has to remove it.
  d.write("project/bios.cfg", "/old/bios.bin\n");
  const pid_t child = fork();
  // A successful relaunch replaces the process, so it runs in a child. Waiting for that child also
  // ensures relaunched.txt is complete before it is read.
  if (child == 0) codegen_host_relaunch(out, "/discs/game.cue");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const fs::path build = root / "build-release";
  EXPECT_EQ(read_file(build / "relaunched.txt"), root.string() + "\n--launcher\n");
  EXPECT_EQ(read_file(build / "disc.cfg"), "/discs/game.cue\n");
  /* The open BIOS was chosen: no bios.cfg sends the product to another one. */
  EXPECT_FALSE(fs::exists(root / "bios.cfg"));
  EXPECT_FALSE(fs::exists(build / "bios.cfg"));
  const pid_t again = fork();
  if (again == 0) codegen_host_relaunch((d / "missing").string(), "");
  ASSERT_EQ(waitpid(again, &status, 0), again);
  // When the program cannot be started the child exits with 1 and does not return into the test.
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(CodegenJobs, DiscRosterAcrossLines) {
  d.write("project/game.toml", "[other]\ndiscs = [\"x.cue\"]\n[game]\nid = \"X\"\n# discs = [\"no.cue\"]\n"
                               "discs = [\"one.cue\",\n  \"/abs/two.cue\", # second\n  \"three.cue\"\n]\n"
                               "[game.extra]\n");
  // Only the list in [game] counts: the one in [other] and the commented one are skipped. Relative
  // names are joined to the root, the absolute one stays, and a comment between entries does not
  // end the list.
  EXPECT_EQ(load_game_toml_disc_roster(),
            (std::vector<std::string>{(root / "one.cue").string(), "/abs/two.cue", (root / "three.cue").string()}));
  d.write("project/game.toml", "[game]\ndiscs = [\"a.cue\", \"unclosed]\n");
  // Entries before the unclosed string are kept, and the broken one is dropped.
  EXPECT_EQ(load_game_toml_disc_roster(), (std::vector<std::string>{(root / "a.cue").string()}));
}

TEST_F(CodegenJobs, LoopBreakerNoteAfterARecentGenerate) {
  EXPECT_EQ(host_loop_breaker_note(), "");
  d.write("project/generated/OTHER_dispatch.c", "");
  // One minute old, which counts as recent.
  d.write("project/.morvathen_last_generate", std::to_string((long long)std::time(nullptr) - 60) + "\n");
  EXPECT_EQ(host_loop_breaker_note(),
            "A Generate completed here recently, yet the launcher still cannot find generated/SLUS_007.43_dispatch.c and "
            "the BIOS backends under morvathen/generated/. generated/ contains: OTHER_dispatch.c. Running Generate "
            "again will very likely loop — please report this to the port maintainer: the project's boot-EXE names "
            "disagree.");
  d.write("project/generated/SLUS_007.43_dispatch.c", "");
  // The game's dispatch file now exists, so the note names only the BIOS backends.
  EXPECT_NE(host_loop_breaker_note().find("cannot find the BIOS backends under morvathen/generated/. "),
            std::string::npos);
  // 21601 seconds is one second more than six hours, and the other stamp lies an hour ahead;
  // neither counts as a recent generate.
  for (long long off : {-21601LL, 3600LL}) {
    d.write("project/.morvathen_last_generate", std::to_string((long long)std::time(nullptr) + off) + "\n");
    EXPECT_EQ(host_loop_breaker_note(), "") << off;
  }
}

TEST_F(CodegenJobs, MultiDiscChoiceGoesIntoDiscCfg) {
  const char *discs[] = {"/d/1.cue", "", "/d/3.cue"};
  host_persist_setup_discs(nullptr, discs, 3, nullptr);
  // The empty choice keeps its line, so the third disc stays on line three.
  EXPECT_EQ(read_file(root / "disc.cfg"), "/d/1.cue\n\n/d/3.cue\n");
  EXPECT_EQ(codegen_host().wizard_discs.size(), 3u);
}

}  // namespace
