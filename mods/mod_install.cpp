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
#include "util/error.h"

namespace MorvathenV4 {

namespace fs = std::filesystem;

namespace {

bool write_whole(const fs::path &path, const ModBytes &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered data may reach the disk only at fclose, so its result counts as well. It comes first
  // in the expression so that the file is closed after a failed write too.
  return std::fclose(f) == 0 && wrote;
}

void extract_all(const ModBytes &archive, const std::vector<ZipEntry> &entries, const fs::path &staging) {
  ModBytes bytes;
  for (const ZipEntry &entry : entries) {
    const fs::path target = staging / entry.name;
    std::error_code ec;
    if (entry.is_directory) {
      fs::create_directories(target, ec);
      if (ec) throw Error("cannot create archive directory: " + ec.message());
      continue;
    }
    zip_extract_entry(archive, entry, bytes);
    // An archive need not list the directories of its files, so the parent is created here.
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw Error("cannot create archive parent directory: " + ec.message());
    if (!write_whole(target, bytes)) throw Error("cannot extract archive entry: " + entry.name);
  }
}

// Checks the extracted package and publishes it with one rename.
ModPackage publish(const fs::path &staging, const fs::path &installed_root) {
  // Id and version come from the extracted manifest, not from the archive's file name, and
  // determine the destination.
  ModPackage package = ModPackageManager::read_manifest(staging / "manifest.toml");
  // Stripping changes only the record in memory. The files are published as extracted, and each
  // later scan strips the features again.
  if (!ModPackageManager::strip_developer_features(package))
    throw Error("this package contains only developer-channel features, which are not available in this build");
  const fs::path destination = installed_root / package.id / package.version;
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link counts as taken.
  const fs::file_status taken = fs::symlink_status(destination, ec);
  if (fs::exists(taken)) throw Error("package version is already installed");
  if (ec && ec != std::errc::no_such_file_or_directory) throw Error("cannot create package directory: " + ec.message());
  fs::create_directories(destination.parent_path(), ec);
  if (ec) throw Error("cannot create package directory: " + ec.message());
  // A rename puts the version in place as a whole, so a scan does not meet a half-extracted one.
  fs::rename(staging, destination, ec);
  if (ec) throw Error("cannot publish installed package: " + ec.message());
  package.directory = destination;
  return package;
}

// A directory with that name does not count. The result refers into `entries`, which must outlive
// it.
const ZipEntry &manifest_entry(const std::vector<ZipEntry> &entries) {
  for (const ZipEntry &entry : entries)
    if (!entry.is_directory && entry.name == "manifest.toml") return entry;
  throw Error("archive root does not contain manifest.toml");
}

}  // namespace

ModPackage ModPackageManager::read_archive_manifest(const fs::path &archive_path) {
  ModBytes archive, bytes;
  read_file(archive_path, archive);
  // manifest_entry returns a reference into the temporary directory list, which lives until the
  // end of this statement. Splitting the call would need a named list.
  zip_extract_entry(archive, manifest_entry(zip_read_directory(archive)), bytes);
  return read_manifest_text(std::string(bytes.begin(), bytes.end()), archive_path / "manifest.toml");
}

// has_bundled_version is tested too, because an installed version with the same number takes the
// bundled one's place in the catalog.
bool ModPackageManager::ships(const std::string &id) const {
  const auto versions = catalog.find(id);
  if (versions == catalog.end()) return false;
  for (const auto &[version, package] : versions->second)
    if (package.origin == ModPackageOrigin::bundled || package.has_bundled_version) return true;
  return false;
}

// The catalog is updated only after the files are published. Any error before that throws and
// leaves the catalog unchanged.
ModPackageVersion ModPackageManager::install_archive(const fs::path &archive_path) {
  ModBytes archive;
  read_file(archive_path, archive);
  const std::vector<ZipEntry> entries = zip_read_directory(archive);
  // Called only for its error: an archive without a manifest is refused before anything is
  // written.
  manifest_entry(entries);

  std::error_code ec;
  const fs::path staging_root = root / ".staging";
  fs::create_directories(staging_root, ec);
  if (ec) throw Error("cannot create install staging root: " + ec.message());
  // The name comes from the archive's CRC-32, so the same archive leads to the same directory. If
  // that path exists, the install stops and the error names the path to remove, so old files
  // cannot mix with new ones.
  const fs::path staging =
      staging_root / ("install-" + std::to_string(crc32_compute(archive.data(), archive.size())));
  const fs::file_status existing = fs::symlink_status(staging, ec);
  if (fs::exists(existing)) throw Error("install staging path already exists; remove " + staging.string());
  if (ec && ec != std::errc::no_such_file_or_directory) throw Error("cannot create staging directory: " + ec.message());

  ModPackage package;
  try {
    fs::create_directories(staging, ec);
    if (ec) throw Error("cannot create staging directory: " + ec.message());
    extract_all(archive, entries, staging);
    package = publish(staging, installed_root());
  } catch (...) {
    // Staging exists only for this install, so it is removed on every failure. The second error
    // code keeps a failed cleanup from hiding the first error.
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    throw;
  }
  package.origin = ModPackageOrigin::installed;
  package.has_bundled_version = false;
  // Id and version are copied for the return value before the package is moved into the catalog.
  const ModPackageVersion installed{package.id, package.version};
  catalog[package.id][package.version] = std::move(package);
  return installed;
}

}  // namespace MorvathenV4
