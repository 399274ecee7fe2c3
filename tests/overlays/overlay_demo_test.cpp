// The demo disc's code overlay compiled at test time by the recompiler and
// the system C compiler into a cached module: the demo's call into the
// overlay runs through the module, and the run ends in the same machine
// digest as runs with the overlay interpreted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "command_output.h"

namespace fs = std::filesystem;
using namespace overlaytest;

namespace {

constexpr const char *kHash = "5eed0001";

std::string demo_command() {
  return std::string(OVL_DEMO_RUN) + " --bios " + OVL_BIOS + " --disc " + OVL_DISC;
}

struct DemoOverlay {
  fs::path work, units, source;
};

/* The overlay's unit as the recompiler emits it, in a fresh work directory. */
DemoOverlay emit_overlay() {
  DemoOverlay d;
  std::string tmpl = (fs::temp_directory_path() / "ovl_demo.XXXXXX").string();
  d.work = mkdtemp(tmpl.data());
  d.units = d.work / "units";
  const std::string emitted = run(std::string(OVL_RECOMP) + " overlay " + OVL_OVERLAY_EXE + " " + d.units.string());
  EXPECT_NE(emitted.find("psxrecomp: overlay "), std::string::npos) << emitted;
  for (const auto &e : fs::directory_iterator(d.units))
    if (e.path().extension() == ".c") d.source = e.path();
  return d;
}

/* Compiles `source` into the cache `cache` beside the unit's ranges file;
   the command line that runs the demo with that cache. */
std::string cache_module(const DemoOverlay &d, const fs::path &source, const fs::path &cache) {
  const fs::path tag =
      cache / "SLUS_007.43" / "gcc" / "linux-x64" / (std::string("cg13_baa243b3_gc") + kHash + "_t2_f0");
  fs::create_directories(tag);
  const std::string stem = d.source.stem().string();
  const fs::path so = tag / (stem + ".so");
  const std::string built = run(std::string(OVL_CC) + " -shared -fPIC -O1 -fvisibility=hidden -w -I" MORV_SOURCE_DIR
                                " -o " + so.string() + " " + source.string());
  EXPECT_TRUE(fs::exists(so)) << built;
  fs::permissions(so, fs::perms(0755));
  fs::copy_file(d.units / (stem + ".ranges"), tag / (stem + ".ranges"));
  return demo_command() + " --cache " + cache.string() + " --hash " + kHash;
}

TEST(OverlayDemo, CodeOverlayRunsNativelyAndMatchesTheInterpreter) {
  const DemoOverlay d = emit_overlay();
  ASSERT_FALSE(d.source.empty());
  const std::string cached = cache_module(d, d.source, d.work / "cache");
  const std::string native = run(cached);
  const std::string off = run("PSX_OVERLAY_NATIVE_OFF=1 " + cached);
  const std::string plain = run(demo_command());
  /* With the shadow comparison on, the interpreted run is the one that counts. */
  const std::string shadow = run("PSX_OVERLAY_DIFF=1 " + cached);

  for (const std::string *out : {&native, &off, &plain, &shadow}) {
    EXPECT_NE(out->find("demo: code overlay CRC-32 CBF43926\n"), std::string::npos) << *out;
    EXPECT_NE(out->find("demo: done\n"), std::string::npos) << *out;
  }
  EXPECT_GT(native_count(native), 0u) << native;
  EXPECT_EQ(native_count(off), 0u) << off;
  ASSERT_FALSE(digest(plain).empty()) << plain;
  EXPECT_EQ(digest(native), digest(plain)) << native << "\n---\n" << plain;
  EXPECT_EQ(digest(off), digest(plain));
  EXPECT_EQ(digest(shadow), digest(plain));
  EXPECT_EQ(shadow.find("overlay: shadow comparisons 0,"), std::string::npos) << shadow;
  /* The module does what the overlay's bytes do: no comparison differs. */
  EXPECT_NE(shadow.find(", divergences 0\n"), std::string::npos) << shadow;
  fs::remove_all(d.work);
}

/* A module whose code differs from the overlay in RAM (the CRC starts from
   another value): the shadow comparison reports it and the run stays the
   interpreter's. */
TEST(OverlayDemo, ShadowComparisonCatchesAModuleThatDiffersFromTheOverlay) {
  const DemoOverlay d = emit_overlay();
  ASSERT_FALSE(d.source.empty());
  std::ifstream in(d.source);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string start = " = 0u + 0xFFFFFFFFu;";
  const size_t at = text.find(start);
  ASSERT_NE(at, std::string::npos) << "the CRC's start value is no longer loaded as an immediate";
  text.replace(at, start.size(), " = 0u + 0xFFFFFFFEu;");
  const fs::path wrong = d.work / "wrong.c";
  std::ofstream(wrong) << text;
  const std::string cached = cache_module(d, wrong, d.work / "cache");
  const std::string plain = run(demo_command());
  const std::string shadow = run("PSX_OVERLAY_DIFF=1 " + cached);

  EXPECT_NE(shadow.find("demo: code overlay CRC-32 CBF43926\n"), std::string::npos) << shadow;
  EXPECT_EQ(digest(shadow), digest(plain)) << shadow;
  EXPECT_EQ(shadow.find(", divergences 0\n"), std::string::npos) << shadow;
  EXPECT_NE(shadow.find("\"kind\":2"), std::string::npos) << shadow;
  fs::remove_all(d.work);
}

}  // namespace
