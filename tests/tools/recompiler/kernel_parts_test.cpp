// psxrecomp on our kernel ROM: without --parts the functions go to one file;
// with --parts N to N files that between them define every function of the
// single file once, with the same code, beside the same dispatch unit; the
// dispatch unit's start-up record of its backend.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(MORV_BINARY_DIR) + "/tools/psxrecomp";

int run(const std::string &args) {
  const int st = std::system((kTool + " " + args + " >/dev/null 2>&1").c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Definitions of generated functions in a unit, by name: from the opening
// line to the closing brace at the start of a line.
std::map<std::string, std::string> definitions(const std::string &text) {
  const std::string open = "\nvoid OpenBIOS_func_", args = "(CPUState *ctx) {\n";
  std::map<std::string, std::string> out;
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const size_t from = at + 1, name_end = text.find('(', from), line_end = text.find('\n', from);
    if (text.compare(name_end, args.size(), args) != 0 || name_end > line_end) continue;  // a declaration
    const size_t to = text.find("\n}\n", from);
    EXPECT_NE(to, std::string::npos);
    const std::string name = text.substr(from + 5, name_end - from - 5);
    EXPECT_TRUE(out.emplace(name, text.substr(from, to + 3 - from)).second) << name;
  }
  return out;
}

class KernelParts : public testing::Test {
 protected:
  fs::path dir_;
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("psxrecomp_parts_" + std::to_string(getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  int recompile(const std::string &out, const std::string &extra) {
    return run(std::string("bios ") + MORV_KERNEL_ROM + " " + (dir_ / out).string() +
               " --unit OpenBIOS --image-id OPENBIOS --bundled 1 --listing " + MORV_KERNEL_LISTING + extra);
  }
};

TEST_F(KernelParts, PartsHoldTheSingleFilesFunctionsOnce) {
  ASSERT_EQ(recompile("one", ""), 0);
  ASSERT_EQ(recompile("parts", " --parts 5"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "one" / "OpenBIOS_full_00.c"));
  EXPECT_FALSE(fs::exists(dir_ / "parts" / "OpenBIOS_full.c"));
  EXPECT_FALSE(fs::exists(dir_ / "parts" / "OpenBIOS_full_05.c"));
  EXPECT_EQ(slurp(dir_ / "parts" / "OpenBIOS_dispatch.c"), slurp(dir_ / "one" / "OpenBIOS_dispatch.c"));

  const auto whole = definitions(slurp(dir_ / "one" / "OpenBIOS_full.c"));
  ASSERT_FALSE(whole.empty());
  std::map<std::string, std::string> split;
  for (int k = 0; k < 5; ++k) {
    const std::string name = "OpenBIOS_full_0" + std::to_string(k) + ".c";
    SCOPED_TRACE(name);
    const std::string text = slurp(dir_ / "parts" / name);
    EXPECT_NE(text.find("psx_unit_init_full_0" + std::to_string(k) + "(void)"), std::string::npos);
    const auto defs = definitions(text);
    EXPECT_FALSE(defs.empty());
    for (const auto &[n, code] : defs) EXPECT_TRUE(split.emplace(n, code).second) << n << " in two parts";
  }
  EXPECT_EQ(split.size(), whole.size());
  for (const auto &[n, code] : whole) {
    auto it = split.find(n);
    ASSERT_NE(it, split.end()) << n << " in no part";
    EXPECT_EQ(it->second, code) << n;
  }
}

TEST_F(KernelParts, PartsOutOfRangeAreRefused) {
  for (const char *n : {"0", "101", "x"}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(recompile("out", std::string(" --parts ") + n), 2);
    EXPECT_FALSE(fs::exists(dir_ / "out"));
  }
}

// A unit linked into a program records its backend from its static
// initialiser; a unit built for loading as a module leaves that to its loader.
TEST_F(KernelParts, DispatchUnitRecordsItsBackendUnlessAskedNotTo) {
  ASSERT_EQ(recompile("linked", ""), 0);
  ASSERT_EQ(recompile("module", " --registrar 0"), 0);
  const std::string call = "psx_unit_register_bios_backend(&OpenBIOS_psx_bios_backend);";
  const std::string linked = slurp(dir_ / "linked" / "OpenBIOS_dispatch.c");
  const size_t init = linked.find("psx_unit_init_dispatch(void)");
  ASSERT_NE(init, std::string::npos);
  EXPECT_NE(linked.find(call, init), std::string::npos);
  const std::string module = slurp(dir_ / "module" / "OpenBIOS_dispatch.c");
  EXPECT_NE(module.find("psx_unit_init_dispatch(void)"), std::string::npos);
  EXPECT_EQ(module.find("psx_unit_register_"), std::string::npos);
  EXPECT_EQ(recompile("bad", " --registrar 2"), 2);
}

}  // namespace
