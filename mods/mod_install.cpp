// Installing one package version from a ZIP archive: everything is checked,
// extracted into a private staging directory and published with one rename.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "mods/mod_packages.h"
#include "mods/mod_values.h"
#include "mods/mod_zip.h"
#include "util/crc32.h"

namespace MorvathenV4 {

namespace fs = std::filesystem;

namespace {

bool fail(std::string *error, const std::string &message) {
  if (error) *error = message;
  return false;
}

bool write_whole(const fs::path &path, const ModBytes &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && wrote;
}

bool extract_all(const ModBytes &archive, const std::vector<ZipEntry> &entries, const fs::path &staging,
                 std::string *error) {
  ModBytes bytes;
  for (const ZipEntry &entry : entries) {
    const fs::path target = staging / entry.name;
    std::error_code ec;
    if (entry.is_directory) {
      fs::create_directories(target, ec);
      if (ec) return fail(error, "cannot create archive directory: " + ec.message());
      continue;
    }
    if (!zip_extract_entry(archive, entry, bytes, error)) return false;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail(error, "cannot create archive parent directory: " + ec.message());
    if (!write_whole(target, bytes)) return fail(error, "cannot extract archive entry: " + entry.name);
  }
  return true;
}

}  // namespace

bool ModPackageManager::install_archive(const fs::path &archive_path, std::string *installed_id,
                                        std::string *installed_version, std::string *error) {
  ModBytes archive;
  if (!read_file(archive_path, archive, error)) return false;
  std::vector<ZipEntry> entries;
  if (!zip_read_directory(archive, entries, error)) return false;
  bool has_manifest = false;
  for (const ZipEntry &entry : entries) has_manifest |= !entry.is_directory && entry.name == "manifest.toml";
  if (!has_manifest) return fail(error, "archive root does not contain manifest.toml");

  std::error_code ec;
  const fs::path staging_root = root / ".staging";
  fs::create_directories(staging_root, ec);
  if (ec) return fail(error, "cannot create install staging root: " + ec.message());
  const fs::path staging =
      staging_root / ("install-" + std::to_string(crc32_compute(archive.data(), archive.size())));
  const fs::file_status existing = fs::symlink_status(staging, ec);
  if (fs::exists(existing))
    return fail(error, "install staging path already exists; remove " + staging.string());
  if (ec && ec != std::errc::no_such_file_or_directory)
    return fail(error, "cannot create staging directory: " + ec.message());

  auto discard = [&](const std::string &message) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return fail(error, message);
  };
  fs::create_directories(staging, ec);
  if (ec) return discard("cannot create staging directory: " + ec.message());

  std::string message;
  if (!extract_all(archive, entries, staging, &message)) return discard(message);
  ModPackage package;
  if (!read_manifest(staging / "manifest.toml", package, &message)) return discard(message);
  if (!strip_developer_features(package))
    return discard("this package contains only developer-channel features, which are not available in this build");

  const fs::path destination = installed_root() / package.id / package.version;
  const fs::file_status taken = fs::symlink_status(destination, ec);
  if (fs::exists(taken)) return discard("package version is already installed");
  if (ec && ec != std::errc::no_such_file_or_directory)
    return discard("cannot create package directory: " + ec.message());
  fs::create_directories(destination.parent_path(), ec);
  if (ec) return discard("cannot create package directory: " + ec.message());
  fs::rename(staging, destination, ec);
  if (ec) return discard("cannot publish installed package: " + ec.message());

  package.directory = destination;
  package.origin = ModPackageOrigin::installed;
  package.has_bundled_version = false;
  if (installed_id) *installed_id = package.id;
  if (installed_version) *installed_version = package.version;
  catalog[package.id][package.version] = std::move(package);
  return true;
}

}  // namespace MorvathenV4
