// psxrecomp on damaged inputs: each ends with exit status 2 and one message
// naming the file and what is wrong, and writes no unit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds small input files in a directory of the test's own, runs psxrecomp on them as a child
// process and judges it by exit status, message and the files it leaves. good_exe() is the sound
// starting point that tests damage in one respect, and expect_rejected() holds the checks shared
// by plain refusals. The configuration tests also read the generated C text to see which functions
// were found and how they were emitted.
const std::string kTool = std::string(MORV_BINARY_DIR) + "/tools/psxrecomp";

struct ToolRun {
  int status;
  std::string out;
};

// The arguments pass through a shell without quoting, so paths must not contain spaces. stderr is
// joined to stdout, which lets one search cover both.
ToolRun run(const std::string &args) {
  ToolRun r{-1, {}};
  FILE *p = popen((kTool + " " + args + " 2>&1").c_str(), "r");
  char buf[512];
  while (fgets(buf, sizeof buf, p)) r.out += buf;
  const int st = pclose(p);
  // A crash gives -1, which matches neither 0 nor 2 and so fails every status check.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Stores v little-endian; b must already reach o + 4, since nothing here grows it.
void put32(std::vector<uint8_t> &b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = uint8_t(v >> (8 * i));
}

// A well-formed PS-X EXE: "jr ra; nop" at 0x80010000, the rest of the text 0.
std::vector<uint8_t> good_exe(uint32_t text_size = 0x800) {
  // The header takes the first 0x800 bytes and the text follows, so address 0x80010000 is file
  // offset 0x800. The zero fill also supplies the nop after "jr ra".
  std::vector<uint8_t> b(0x800 + text_size, 0);
  std::memcpy(b.data(), "PS-X EXE", 8);
  put32(b, 0x10, 0x80010000);
  // 0x10 holds the entry point, 0x18 the load address, 0x1C the text size and 0x30 the stack base.
  put32(b, 0x18, 0x80010000);
  put32(b, 0x1C, text_size);
  put32(b, 0x30, 0x801FFFF0);
  put32(b, 0x800, 0x03E00008);
  return b;
}

class BadInput : public testing::Test {
 protected:
  fs::path dir_;
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("psxrecomp_bad_" + std::to_string(getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a directory under the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string &name, const std::vector<uint8_t> &bytes) {
    const fs::path p = dir_ / name;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool reads it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return p.string();
  }
  // The output directory must not exist beforehand: its absence afterwards is the proof that
  // nothing was written.
  void expect_rejected(const std::string &mode, const std::string &file, const std::string &what) {
    const ToolRun r = run(mode + " " + file + " " + (dir_ / "out").string());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(file), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(what), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir_ / "out")) << "units written for a rejected input";
  }
};

// Shows that the undamaged EXE passes, so the refusals elsewhere come from the damage and not from
// good_exe().
TEST_F(BadInput, GoodExeIsAccepted) {
  const ToolRun r = run("exe " + write("ok.exe", good_exe()) + " " + (dir_ / "out").string() + " --unit t");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "out" / "t_full_00.c"));
  EXPECT_TRUE(fs::exists(dir_ / "out" / "t_dispatch.c"));
}

TEST_F(BadInput, RomOfTheWrongSize) {
  // One byte below and one above 512 KiB, so the size has to match exactly.
  expect_rejected("bios", write("short.rom", std::vector<uint8_t>(524287, 0)), "is 524287 bytes (expected 524288)");
  expect_rejected("bios", write("long.rom", std::vector<uint8_t>(524289, 0)), "is 524289 bytes (expected 524288)");
}

TEST_F(BadInput, MissingFile) { expect_rejected("exe", (dir_ / "absent.exe").string(), "cannot open"); }

TEST_F(BadInput, ExeDamage) {
  // The lambdas capture nothing and so convert to plain function pointers. For body_cut.exe, 0x900
  // - 0x800 leaves 256 bytes of text where the header still claims 0x800, or 2,048.
  struct Damage {
    const char *name;
    void (*apply)(std::vector<uint8_t> &);
    const char *what;
  } const cases[] = {
      {"header_cut.exe", [](std::vector<uint8_t> &b) { b.resize(0x7FF); }, "truncated PS-X EXE"},
      {"magic.exe", [](std::vector<uint8_t> &b) { b[3] = 'Y'; }, "no \"PS-X EXE\" magic"},
      {"body_cut.exe", [](std::vector<uint8_t> &b) { b.resize(0x900); }, "the header says 2048 text bytes, the file holds 256"},
      {"empty_text.exe", [](std::vector<uint8_t> &b) { put32(b, 0x1C, 0); }, "the text size is 0"},
      {"odd_size.exe", [](std::vector<uint8_t> &b) { put32(b, 0x1C, 0x7FE); }, "not a multiple of 4"},
      {"not_ram.exe", [](std::vector<uint8_t> &b) { put32(b, 0x18, 0x9FC00000); put32(b, 0x10, 0x9FC00000); },
       "does not lie in RAM"},
      {"entry_out.exe", [](std::vector<uint8_t> &b) { put32(b, 0x10, 0x80020000); }, "entry point 0x80020000 lies outside"},
      {"entry_odd.exe", [](std::vector<uint8_t> &b) { put32(b, 0x10, 0x80010002); }, "entry point 0x80010002"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case, so damage does not add up.
    auto b = good_exe();
    c.apply(b);
    expect_rejected("exe", write(c.name, b), c.what);
  }
}

TEST_F(BadInput, MalformedListing) {
  const std::string exe = write("ok.exe", good_exe());
  std::ofstream(dir_ / "bad.listing") << "entry 0x80010000\nkernel 0x10000 0x500\n";
  const std::string listing = (dir_ / "bad.listing").string();
  const ToolRun r = run("exe " + exe + " " + (dir_ / "out").string() + " --listing " + listing);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find(listing + ":2:"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

// The game configuration's shard list: a bad file names itself; a good one
// shards the functions it lists.
TEST_F(BadInput, GameConfigShards) {
  const std::string exe = write("ok.exe", good_exe());
  // Valid TOML, but without the keys that the good file below provides.
  std::ofstream(dir_ / "bad.toml") << "[game]\nname = \"t\"\n";
  const std::string bad = (dir_ / "bad.toml").string();
  ToolRun r = run("exe " + exe + " " + (dir_ / "out").string() + " --game-config " + bad);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find(bad + ": "), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  std::ofstream(dir_ / "game.toml") << "[game]\nname = \"t\"\nexe = \"ok.exe\"\nload_address = \"0x80010000\"\n"
                                       "entry_pc = \"0x80010000\"\ntext_size = \"0x800\"\nstack_base = \"0x801FFFF0\"\n"
                                       "[recompiler]\nseeds = \"seeds.txt\"\n[data_shards]\nfuncs = [\"80010000\"]\n";
  r = run("exe " + exe + " " + (dir_ / "out").string() + " --unit t --game-config " + (dir_ / "game.toml").string());
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream in(dir_ / "out" / "t_full_00.c");
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  // The list writes the address as bare hex, 80010000; the generated call must carry it as a full
  // constant.
  EXPECT_NE(text.find("psx_datashard_enter(ctx, 0x80010000u)"), std::string::npos) << text;
  EXPECT_NE(text.find("psx_datashard_ret(ctx)"), std::string::npos);
}

}  // namespace

namespace {

// game.toml for ok.exe with the given text size.
std::string game_toml(const std::string &text_size) {
  return "[game]\nname = \"t\"\nexe = \"ok.exe\"\nload_address = \"0x80010000\"\nentry_pc = \"0x80010000\"\n"
         "text_size = \"" +
         text_size + "\"\nstack_base = \"0x801FFFF0\"\n[recompiler]\nseeds = \"seeds.txt\"\n";
}

}  // namespace

// game.text_size bounds the code search: a page-aligned shorter size leaves
// the function in the second page unsearched; a size that fits neither rule
// is refused naming the file.
TEST_F(BadInput, GameConfigTextSizeBoundsTheAnalysis) {
  // Two 4 KiB pages of text, with one function in each.
  std::vector<uint8_t> b = good_exe(0x2000);  // "jal 0x80011800; nop; jr ra; nop", and "jr ra; nop" at 0x80011800
  // The low 26 bits, 0x4600, times 4 give 0x11800; the top four address bits come from the delay
  // slot, making 0x80011800.
  put32(b, 0x800, 0x0C004600);
  put32(b, 0x808, 0x03E00008);
  // 0x80011800 is 0x1800 into the text, after the 0x800-byte header.
  put32(b, 0x800 + 0x1800, 0x03E00008);
  const std::string exe = write("ok.exe", b), config = (dir_ / "game.toml").string();
  const auto recompile = [&](const std::string &text_size) {
    std::ofstream(config) << game_toml(text_size);
    // Clears the output of the size before, so old files cannot answer for this run.
    fs::remove_all(dir_ / "out");
    return run("exe " + exe + " " + (dir_ / "out").string() + " --unit t --game-config " + config);
  };
  // Returns the text of the dispatch file, or an empty string if the file is missing, which makes
  // the searches for an expected function fail.
  const auto functions = [&](const std::string &text_size) {
    const ToolRun r = recompile(text_size);
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream in(dir_ / "out" / "t_dispatch.c");
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  EXPECT_NE(functions("0x2000").find("func_80011800}"), std::string::npos);
  EXPECT_NE(functions("0x1000").find("func_80010000}"), std::string::npos);
  // With size 0x1000 the search ends at 0x80011000, before the called function. The search text
  // has no closing brace here, so any mention of the function fails the test.
  EXPECT_EQ(functions("0x1000").find("func_80011800"), std::string::npos);
  // 0x1800 is shorter than the real 0x2000 but not a multiple of 0x1000. 0x3000 is aligned but too
  // long, as 0x2000 rounded up to a page is still 0x2000.
  for (const auto &[size, why] :
       {std::pair{"0x1800", "truncated game.text_size 0x1800 must be 4 KiB page-aligned"},
        std::pair{"0x3000",
                  "game.text_size 0x3000 exceeds PS-X EXE size 0x2000 and is not its canonical page-rounded "
                  "reservation"}}) {
    const ToolRun r = recompile(size);
    EXPECT_EQ(r.status, 2) << size << ": " << r.out;
    EXPECT_NE(r.out.find(config + ": " + why), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir_ / "out")) << size;
  }
}
