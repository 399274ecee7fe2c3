// Toolchain packs installed from archives made by the pack script, and
// downloaded from a release service on loopback, checked against the
// digest the release publishes.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "overlays/codegen_toolchain.h"
#include "tests/overlays/toolchain_env.h"

// Installs toolchain packs from zip files and from a release server on loopback, then checks the
// cache folders, the links and the host's state. make_pack() runs the pack script to produce an
// archive; a download test has it write into download_dir(), below the folder that serve()
// publishes. serve() starts the server as a child process and sets the release variables, so it
// has to run before the host is asked to download or look for an update. TearDown stops the server
// if one was started.
extern char **environ;

namespace fs = std::filesystem;

namespace {

constexpr const char *kArchive = "cmake-clang-v1-linux-x64.zip";
constexpr const char *kRepo = "dunmere/cmake-clang-v1";

void record(void *ctx, const char *text, float) {
  static_cast<std::vector<std::string> *>(ctx)->push_back(text ? text : "");
}

// Returns an empty string when the file is missing; serve() relies on this to notice that no port
// was written.
std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ToolchainInstall : public ToolchainEnv {
 protected:
  // The cache location while XDG_DATA_HOME does not point elsewhere; the last test sets it and
  // finds the cache below that folder.
  fs::path cache() const { return d / "home/.local/share/dunmere/toolchains/cmake-clang-v1"; }

  // The pack script's archive (and its .sha256) in `out`.
  fs::path make_pack(const fs::path &out, const std::string &version, const std::string &top = "cmake-clang-v1") {
    // The single quotes keep a path with spaces together as one shell word. The last argument
    // names the folder that holds the files inside the archive.
    const std::string cmd = std::string("'" MORV_SOURCE_DIR "/tools/toolchain_pack/make_toolchain_pack.sh' '") +
                            out.string() + "' '" + version + "' '" + top + "'";
    // A fatal ASSERT cannot be used in a function that returns a value, so a failing script is
    // only recorded here.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out / kArchive;
  }

  // Starts the release service over d/"site" and points the host at it.
  void serve() {
    fs::create_directories(d / "site");
    const std::string script = MORV_SOURCE_DIR "/tests/overlays/release_server.py", root = (d / "site").string(),
                      portfile = (d / "port").string();
    // The list must end with a null pointer. The strings it points to are named variables because
    // they have to outlive the spawn call.
    const char *argv[] = {"python3", script.c_str(), root.c_str(), portfile.c_str(), nullptr};
    ASSERT_EQ(posix_spawnp(&server, "python3", nullptr, nullptr, const_cast<char **>(argv), environ), 0);
    // The server picks up no port from here but reports one in a file. The loop waits at most 6000
    // times 10 ms, about a minute.
    for (int i = 0; i < 6000 && !fs::exists(d / "port"); i++) usleep(10000);
    const std::string port = read_file(d / "port");
    ASSERT_FALSE(port.empty()) << "the release service did not start";
    const std::string base = "http://127.0.0.1:" + port.substr(0, port.find('\n'));
    setenv("DUNMERE_TOOLCHAIN_RELEASE_REPO", kRepo, 1);
    setenv("DUNMERE_TOOLCHAIN_RELEASE_API", (base + "/api").c_str(), 1);
    setenv("DUNMERE_TOOLCHAIN_RELEASE_WEB", (base + "/web").c_str(), 1);
  }
  fs::path download_dir() const { return d / "site/web" / kRepo / "releases/latest/download"; }

  void TearDown() override {
    // The guard matters: kill() with process id 0 would signal the whole process group, the test
    // program included. waitpid() then reaps the child so that no zombie stays behind.
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
    ToolchainEnv::TearDown();
  }
  pid_t server = 0;
};

TEST_F(ToolchainInstall, ArchiveIsInstalledLinkedAndActivated) {
  const fs::path archive = make_pack(d / "dl", "1.0.20");
  fs::create_directories(cache() / "1.0.3/bin"); /* an older install goes */
  std::vector<std::string> seen;
  std::string error;
  ASSERT_TRUE(host_install_toolchain_from_zip(archive, record, &seen, &error)) << error;
  EXPECT_EQ(seen, (std::vector<std::string>{"Extracting portable cmake/clang…", "Installing into shared toolchain cache…",
                                            "Activating toolchain…", "Removing older toolchain installs…"}));
  const fs::path dest = cache() / "1.0.20";
  EXPECT_TRUE(fs::is_regular_file(dest / "bin/cmake"));
  EXPECT_EQ(fs::read_symlink(cache() / "latest"), dest);
  EXPECT_FALSE(fs::exists(cache() / "1.0.3"));
  EXPECT_FALSE(fs::exists(cache() / ".staging-host"));
  EXPECT_EQ(fs::read_symlink(d / "project/toolchain"), dest);
  // project/toolchain is a link to the installed version, so this file is read from inside the
  // cache folder.
  EXPECT_EQ(read_file(d / "project/toolchain/.morvathen-bin"), (dest / "bin").string() + "\n");
  EXPECT_EQ(codegen_host().toolchain_bin, dest / "bin");
  EXPECT_EQ(std::string(std::getenv("DUNMERE_TOOLCHAIN_DIR")), dest.string());
  EXPECT_EQ(find_python(), (dest / "python/bin/python3").string());
  EXPECT_TRUE(host_toolchain_is_ready());
}

TEST_F(ToolchainInstall, BadArchivesFailClearly) {
  struct Case {
    // A null error means the install is expected to succeed.
    const char *version, *top, *error;
  } cases[] = {
      {"latest", "cmake-clang-v1", nullptr},                                      /* installed as "offline" */
      {"1.0.20", "outer/cmake-clang-v1", "Extracted toolchain but cmake was not found."},
      {"1.0.20", ".", nullptr},                                                   /* files at the top level */
  };
  int n = 0;
  for (const Case &c : cases) {
    // Each case gets a folder of its own, a0 to a2, so no archive is written over another.
    const fs::path archive = make_pack(d / ("a" + std::to_string(n++)), c.version, c.top);
    std::string error;
    const bool ok = host_install_toolchain_from_zip(archive, nullptr, nullptr, &error);
    EXPECT_EQ(ok, c.error == nullptr) << c.top << ": " << error;
    if (c.error) {
      EXPECT_EQ(error, c.error);
    }
  }
  // Each successful install removes the others: the first case leaves "offline", the second fails,
  // and the third leaves only 1.0.20.
  EXPECT_TRUE(fs::is_regular_file(cache() / "1.0.20/bin/cmake"));
  EXPECT_FALSE(fs::exists(cache() / "offline")); /* removed as an older install by the last one */
  std::string error;
  std::ofstream(d / "junk.zip") << "not an archive";
  EXPECT_FALSE(host_install_toolchain_from_zip(d / "junk.zip", nullptr, nullptr, &error));
  EXPECT_EQ(error, "Failed to extract toolchain zip.");
  EXPECT_FALSE(host_install_toolchain_from_zip(d / "none.zip", nullptr, nullptr, &error));
  EXPECT_EQ(error, "Toolchain zip not found: " + (d / "none.zip").string());
  // A valid zip with a single unrelated file. It has no bin/cmake at all, whereas the "outer" case
  // above has one that lies a folder too deep, and the two get different messages.
  const std::string empty_zip = "cd '" + d.path().string() + "' && echo x > f && zip -q empty.zip f";
  ASSERT_EQ(std::system(empty_zip.c_str()), 0);
  EXPECT_FALSE(host_install_toolchain_from_zip(d / "empty.zip", nullptr, nullptr, &error));
  EXPECT_EQ(error, "Toolchain zip missing bin/cmake.");
}

TEST_F(ToolchainInstall, OfflineTagForLatestVersion) {
  std::string error;
  ASSERT_TRUE(host_install_toolchain_from_zip(make_pack(d / "dl", "latest"), nullptr, nullptr, &error)) << error;
  // In the cache "latest" is the name of the link to the active install, so a pack with that
  // version goes into "offline" instead.
  EXPECT_TRUE(fs::is_regular_file(cache() / "offline/bin/cmake"));
}

TEST_F(ToolchainInstall, DownloadIsVerifiedBeforeItIsUnpacked) {
  serve();
  fs::create_directories(d / "tmp");
  // Temporary files are sent to an empty folder of the test's own, so the last check can tell
  // whether a download left something behind.
  setenv("TMPDIR", (d / "tmp").c_str(), 1);
  make_pack(download_dir(), "1.0.21");
  std::vector<std::string> seen;
  std::string error;
  // Mode 1 downloads because no pack is installed yet. Mode 2, used below, tries a download
  // although 1.0.21 is ready; mode 0, in the next test, does not download.
  ASSERT_TRUE(host_ensure_toolchain_with_progress(1, nullptr, &error, record, &seen)) << error;
  EXPECT_EQ(seen.at(0), "Repairing broken toolchain cache if needed…");
  EXPECT_EQ(seen.at(1), "Downloading latest portable cmake/clang…");
  EXPECT_TRUE(fs::is_regular_file(cache() / "1.0.21/bin/cmake"));
  EXPECT_TRUE(host_toolchain_is_ready());

  /* Another archive under the published digest: refused, nothing changes. */
  make_pack(d / "other", "1.0.22");
  // Only the zip is replaced. The .sha256 beside it still belongs to 1.0.21, so the digests
  // differ.
  fs::copy_file(d / "other" / kArchive, download_dir() / kArchive, fs::copy_options::overwrite_existing);
  EXPECT_FALSE(host_ensure_toolchain_with_progress(2, nullptr, &error, nullptr, nullptr));
  EXPECT_NE(error.find("Toolchain download could not be verified"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(cache() / "1.0.22"));
  // A missing digest is refused just like a wrong one.
  fs::remove(download_dir() / (std::string(kArchive) + ".sha256"));
  fs::copy_file(d / "other" / kArchive, download_dir() / kArchive, fs::copy_options::overwrite_existing);
  EXPECT_FALSE(host_ensure_toolchain_with_progress(2, nullptr, &error, nullptr, nullptr));
  EXPECT_NE(error.find("Toolchain download could not be verified"), std::string::npos) << error;
  // With the archive gone the transfer itself fails, which has its own message.
  fs::remove(download_dir() / kArchive);
  EXPECT_FALSE(host_ensure_toolchain_with_progress(2, nullptr, &error, nullptr, nullptr));
  EXPECT_EQ(error, "Toolchain download failed (curl).");
  // The earlier install survives all three failed downloads.
  EXPECT_TRUE(fs::is_regular_file(cache() / "1.0.21/bin/cmake"));
  /* The private download directories are gone. */
  EXPECT_TRUE(fs::is_empty(d / "tmp"));
}

TEST_F(ToolchainInstall, NoPackAndNoDownloadSaysWhatToDo) {
  std::string error;
  EXPECT_FALSE(host_ensure_toolchain_with_progress(0, nullptr, &error, nullptr, nullptr));
  EXPECT_EQ(error, "No portable toolchain found. Enable automatic download, pick a cmake-clang-v1 zip, or set "
                   "DUNMERE_TOOLCHAIN_DIR.");
  // Without a project root the call fails even in the mode that may download.
  codegen_host().project_root.clear();
  EXPECT_FALSE(host_ensure_toolchain_with_progress(1, nullptr, &error, nullptr, nullptr));
  EXPECT_EQ(error, "Project root is not available.");
}

TEST_F(ToolchainInstall, UpdateCheckReadsTheLatestRelease) {
  std::string error;
  ASSERT_TRUE(host_install_toolchain_from_zip(make_pack(d / "dl", "1.0.20"), nullptr, nullptr, &error)) << error;
  serve();
  const fs::path api = d / "site/api/repos" / kRepo / "releases";
  fs::create_directories(api);
  std::ofstream(api / "latest") << "{\"url\": \"x\", \"tag_name\": \"v1.0.30\", \"name\": \"pack\"}";
  std::string local, remote;
  // 1.0.30 is newer than 1.0.20. The leading "v" does not disturb the comparison, but stays in the
  // tag handed back.
  EXPECT_TRUE(host_toolchain_update_available(&local, &remote));
  EXPECT_EQ(local, "1.0.20");
  EXPECT_EQ(remote, "v1.0.30");
  /* Without the API the web page's redirect names the tag. */
  fs::remove(api / "latest");
  const fs::path web = d / "site/web" / kRepo / "releases";
  fs::create_directories(web / "tag");
  std::ofstream(web / "tag/1.0.19") << "release page";
  std::ofstream(web / "latest.redirect") << "/web/" << kRepo << "/releases/tag/1.0.19\n";
  // 1.0.19 is older than the installed 1.0.20, so there is no update, yet the tag found is still
  // reported.
  EXPECT_FALSE(host_toolchain_update_available(&local, &remote));
  EXPECT_EQ(remote, "1.0.19");
  /* Switched off: no request at all. */
  const std::string before = read_file(d / "requests.log");
  setenv("DUNMERE_TOOLCHAIN_SKIP_UPDATE", "1", 1);
  EXPECT_FALSE(host_toolchain_update_available(&local, &remote));
  EXPECT_EQ(read_file(d / "requests.log"), before);
}

TEST_F(ToolchainInstall, BrokenCacheLinksAndPacksAreRepaired) {
  fs::create_directories(cache());
  fs::create_directory_symlink(d / "gone", cache() / "latest");
  EXPECT_FALSE(host_toolchain_is_ready());
  // exists() on the path would follow the link and report false for a dangling one that is still
  // there. symlink_status() looks at the link itself.
  EXPECT_FALSE(fs::exists(fs::symlink_status(cache() / "latest")));
  ASSERT_NE(host_toolchain_repair_note(), nullptr);
  EXPECT_EQ(std::string(host_toolchain_repair_note()),
            "Removed a broken portable toolchain cache (compiler/linker failed a smoke test). Download the latest "
            "pack to continue.");
  /* A pack in the cache that cannot link is set aside as .broken. */
  const fs::path bin = pack("home/.local/share/dunmere/toolchains/cmake-clang-v1/1.0.20");
  fs::remove(bin / "clang");
  // This compiler answers --version with success and fails for other arguments, so only an attempt
  // to compile or link exposes it.
  std::ofstream(bin / "clang") << "#!/bin/sh\n[ \"$1\" = --version ]\n";
  fs::permissions(bin / "clang", fs::perms(0755));
  // With the minimum version switched off, the pack cannot be turned down for its version, and the
  // link test decides.
  setenv("DUNMERE_TOOLCHAIN_MIN_VERSION", "off", 1);
  EXPECT_FALSE(host_toolchain_is_ready());
  EXPECT_TRUE(fs::is_directory(cache() / "1.0.20.broken"));
  EXPECT_FALSE(fs::exists(cache() / "1.0.20"));
  ASSERT_NE(host_toolchain_repair_note(), nullptr);
  EXPECT_NE(std::string(host_toolchain_repair_note()).find("cannot compile/link"), std::string::npos);
}

TEST_F(ToolchainInstall, LegacyPackBecomesTheSharedLatest) {
  setenv("XDG_DATA_HOME", (d / "xdg").c_str(), 1);
  const fs::path legacy = d / "xdg/morvathen/toolchains/cmake-clang-v1/latest";
  pack("xdg/morvathen/toolchains/cmake-clang-v1/latest");
  std::ofstream(legacy / "dunmere-toolchain.json") << "{\"version\": \"1.0.14\"}";
  EXPECT_TRUE(host_toolchain_is_ready());
  const fs::path shared = d / "xdg/dunmere/toolchains/cmake-clang-v1/latest";
  // The old pack is linked, not copied, so its folder must stay in place.
  EXPECT_EQ(fs::read_symlink(shared), legacy);
  // The host uses the path through the shared link, not the legacy folder.
  EXPECT_EQ(codegen_host().toolchain_bin, shared / "bin");
}

}  // namespace
