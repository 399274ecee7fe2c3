// "--setup-selfcheck": the program reports on the project beside it as JSON
// and exits instead of starting the game.
#include "tests/frontend/psx_main/program_fixture.h"

namespace {

// Each test lays out a project on disk with project(), changes it where the case needs that, and
// then points the program at it with check(). The project lies inside the scratch install, so
// tests do not see each other's files.
class SetupSelfcheck : public Program {
 protected:
  // A project with complete generated sources, rooted at `rel` in the install.
  fs::path project(const std::string &rel) {
    const fs::path root = t / rel;
    // The id has to agree with the name of the dispatch file written below,
    // generated/SLUS_007.43_dispatch.c, and overlay_cache = true is what the report shows as
    // overlay_cache_configured.
    t.write(rel + "/game.toml", "[game]\nid = \"SLUS_007.43\"\n[runtime]\noverlay_cache = true\n");
    t.write(rel + "/morvathen/morvathen_cli.py", "");
    t.write(rel + "/generated/SLUS_007.43_dispatch.c", "");
    t.write(rel + "/morvathen/generated/OpenBIOS_full.c", "");
    t.write(rel + "/morvathen/generated/OpenBIOS_dispatch.c", "const void *x = &OpenBIOS_psx_bios_backend;\n");
    return root;
  }
  Outcome check(const fs::path &root) const {
    // HOME and both toolchain variables are overridden so that a toolchain installed for the user
    // who runs the tests can't turn toolchain_ready to true and change the report.
    return run({"--setup-selfcheck"}, {"CINDER_HOLLOW_PORT_PROJECT_ROOT=" + root.string(), "HOME=" + (t / "home").string(),
                                       "DUNMERE_TOOLCHAIN_DIR=", "MORVATHEN_TOOLCHAIN_DIR="});
  }
};

TEST_F(SetupSelfcheck, CompleteSourcesReportAndExitZero) {
  const fs::path root = project("proj");
  const Outcome r = check(root);
  // A toolchain that is not ready does not count as a failure: the report below says false for it
  // and the exit status is still 0.
  EXPECT_EQ(r.status, 0) << r.output;
  // The output is compared as a whole, so the order of the keys, the indentation and the absence
  // of any further line are all part of what is fixed here.
  const std::string expect = "{\n"
                             "  \"display_name\": \"Cinder Hollow\",\n"
                             "  \"project_root\": \"" + root.string() + "\",\n"
                             "  \"expected_bios_stem\": \"SCPH1001\",\n"
                             "  \"expected_bios_id\": \"SCPH-1001\",\n"
                             "  \"expected_bios_crc32\": \"0x37157331\",\n"
                             "  \"game_dispatch\": \"generated/SLUS_007.43_dispatch.c\",\n"
                             "  \"game_dispatch_present\": true,\n"
                             "  \"bios_backends_present\": true,\n"
                             "  \"sources_missing\": false,\n"
                             "  \"overlay_cache_configured\": true,\n"
                             "  \"toolchain_ready\": false,\n"
                             "  \"toolchain_note\": \"\"\n"
                             "}\n";
  EXPECT_EQ(r.output, expect);
  EXPECT_FALSE(r.says("demo:"));
}

TEST_F(SetupSelfcheck, MissingSourcesExitTwo) {
  struct Case {
    // The source to delete, as a path below the project root, and the line of the report that has
    // to turn false for it.
    const char *remove, *present;
  } cases[] = {{"generated/SLUS_007.43_dispatch.c", "\"game_dispatch_present\": false,"},
               {"morvathen/generated/OpenBIOS_full.c", "\"bios_backends_present\": false,"}};
  int n = 0;
  for (const Case &c : cases) {
    // A new root for each row, p0 and then p1, so the file deleted for the first row is present
    // again for the second.
    const fs::path root = project("p" + std::to_string(n++));
    fs::remove(root / c.remove);
    const Outcome r = check(root);
    // Status 2 means a project with sources missing; 1 is the answer when no project is found, as
    // in the last test.
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_TRUE(r.says(c.present)) << r.output;
    EXPECT_TRUE(r.says("\"sources_missing\": true,")) << r.output;
  }
}

TEST_F(SetupSelfcheck, ControlCharactersInPathsAreEscaped) {
  const fs::path root = project("odd\tname\x01");
  const Outcome r = check(root);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("\"project_root\": \"" + (t / "odd\\tname\\u0001").string() + "\",\n")) << r.output;
}

/* A program packed outside any project (the build folder above the program
   is one): an AppImage's folder stands for the program's. */
TEST_F(SetupSelfcheck, WithoutAProjectItSaysSo) {
  const fs::path image = t.write("apps/Morvathen.AppImage", "");
  // Calls run() directly since check() does not set APPIMAGE. The folder "nowhere" is never
  // created, so the root given by the variable can't be used either.
  const Outcome r = run({"--setup-selfcheck"}, {"CINDER_HOLLOW_PORT_PROJECT_ROOT=" + (t / "nowhere").string(),
                                                "APPIMAGE=" + image.string(), "HOME=" + (t / "home").string()});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(r.output, "{\"error\": \"project root not found\"}\n");
}

}  // namespace
