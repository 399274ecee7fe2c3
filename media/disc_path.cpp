/*
 * Decides which file to mount for a requested path and which file holds the data track. A usable
 * cue sheet is mounted itself; otherwise an image it names, or one sharing its stem, takes its
 * place. An image file goes the other way, to a cue sheet that references it, so that the disc's
 * other tracks are not lost. The choice, its flags and the text explaining it travel in one
 * DiscPathResolution, which the helpers fill in place.
 */
#include "media/disc_path.h"

#include <system_error>

#include "media/cue_sheet.h"

namespace fs = std::filesystem;

namespace MorvathenV4 {

namespace {

// The order is a preference: find_sibling_image() tries these from left to right.
const char *const kImageExtensions[] = {".bin", ".img", ".iso", ".car"};

// The path when it has a root directory, else its absolute form (or itself when that cannot be made).
fs::path absolute_or_self(const fs::path &path) {
  if (path.empty() || path.has_root_directory()) return path;
  std::error_code ec;
  fs::path a = fs::absolute(path, ec);
  return ec ? path : a;
}

bool has_image_extension(const fs::path &p) {
  for (const char *e : kImageExtensions)
    if (path_has_extension_ci(p, e)) return true;
  return false;
}

// Two existing files are compared by identity, so links and different spellings of one file match.
// If either is missing or the comparison fails, the normalised text decides, where a/./b equals
// a/b.
bool same_file_path(const fs::path &a, const fs::path &b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    const bool same = fs::equivalent(a, b, ec);
    if (!ec) return same;
  }
  return a.lexically_normal() == b.lexically_normal();
}

// Only regular files are mounted: a FIFO or device would block or mislead the reader.
bool is_file(const fs::path &p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && !ec;
}

std::string quoted(const fs::path &p) {
  return "\"" + p.filename().string() + "\"";
}

// Any FILE of the sheet counts, not just the data track, so picking an audio track's image also
// leads to its sheet.
bool references(const CueSheet &sheet, const fs::path &image) {
  if (!sheet.usable()) return false;
  for (const CueFileRef &f : sheet.files)
    if (same_file_path(f.path, image)) return true;
  return false;
}

// The first pass tries the extensions as spelled in the list. The second walks the folder and also
// finds GAME.BIN beside GAME.cue; there the first match in directory order wins, and the stem must
// agree in case.
fs::path find_sibling_image(const fs::path &cue) {
  for (const char *e : kImageExtensions) {
    fs::path p = cue;
    p.replace_extension(e);
    if (is_file(p)) return p;
  }
  const fs::path dir = cue.parent_path();
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return {};
  const std::string stem = cue.stem().string();
  for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path().stem().string() == stem && has_image_extension(it->path())) return it->path();
  return {};
}

// Adds the sheet's own remarks (files outside its folder, lines it gets
// wrong) to what is said.
void add_sheet_notice(DiscPathResolution &r, const CueSheet &sheet) {
  r.sheet_warnings = sheet.warnings;
  if (!sheet.notice.empty()) r.sheet_warnings.push_back(sheet.notice);
  // Appends after whatever notice already holds, so a caller's own message has to be set first to
  // stay in front.
  for (const std::string &w : r.sheet_warnings) r.notice += (r.notice.empty() ? "" : " ") + w;
}

// On success mount_path stays the cue, as resolve_disc_path() set it. When nothing can be mounted
// both paths still name the cue, and only notice tells why.
void resolve_cue(DiscPathResolution &r) {
  const CueSheet sheet = parse_cue_sheet(r.requested_path);
  if (sheet.usable()) {
    r.cue_mounted = true;
    r.data_track_path = sheet.files[sheet.data_file_index()].path;
    add_sheet_notice(r, sheet);
    r.sheet = sheet;
    return;
  }
  fs::path fallback;
  // Candidates in order: the data track's file, the first existing binary file, then an image
  // beside the cue. The index is checked because a sheet without files leaves it nothing to point
  // at.
  const std::size_t di = sheet.data_file_index();
  if (di < sheet.files.size() && sheet.files[di].binary && sheet.files[di].exists) fallback = sheet.files[di].path;
  for (std::size_t i = 0; fallback.empty() && i < sheet.files.size(); ++i)
    if (sheet.files[i].binary && sheet.files[i].exists) fallback = sheet.files[i].path;
  if (fallback.empty()) fallback = find_sibling_image(r.requested_path);
  const std::string n = quoted(r.requested_path);
  // A sheet that parses but has a malformed line says what is wrong first.
  const std::string why = sheet.error.empty() ? "" : "The cue sheet has an error (" + sheet.error + "). ";
  if (!fallback.empty()) {
    r.mount_path = absolute_or_self(fallback);
    r.data_track_path = r.mount_path;
    // Netplay expectations that require a cue refuse a disc carrying this flag.
    r.fell_back_to_bin = true;
    r.notice = why + "The cue sheet " + n + " does not resolve to a usable BINARY payload; falling back to " +
               quoted(r.mount_path) + ". CD audio tracks described by the cue will not be available.";
    return;
  }
  // Causes are tested from the most basic up, since a sheet that could not be read would also
  // appear to name no files. The last branch lists just the missing names, as in "a.bin", "b.bin".
  if (!sheet.ok) {
    r.notice = "The cue sheet " + n + " could not be read.";
  } else if (!sheet.error.empty()) {
    r.notice = why + "The cue sheet " + n + " cannot be mounted.";
  } else if (sheet.has_non_binary_file()) {
    r.notice = "The cue sheet " + n +
               " references a non-BINARY track payload (WAVE/MP3), which has no fixed sector geometry and cannot be "
               "mounted.";
  } else if (sheet.files.empty()) {
    r.notice = "The cue sheet " + n + " names no FILE.";
  } else {
    std::string list;
    for (const CueFileRef &f : sheet.files)
      if (!f.exists) list += (list.empty() ? "\"" : ", \"") + f.name + "\"";
    r.notice = "The cue sheet " + n + " references files that are not next to it: " + list + ".";
  }
}

// The sheet with the image's own name is tried before the rest of the folder, where the first one
// that references the image wins. Without such a sheet the image is mounted alone.
void resolve_image(DiscPathResolution &r) {
  fs::path sibling = r.requested_path;
  sibling.replace_extension(".cue");
  fs::path cue;
  if (is_file(sibling) && references(parse_cue_sheet(sibling), r.requested_path)) cue = sibling;
  const fs::path dir = r.requested_path.parent_path();
  std::error_code ec;
  if (cue.empty() && fs::is_directory(dir, ec)) {
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const fs::path p = it->path();
      // The sibling was already tested above, so it is not parsed again.
      if (!path_has_extension_ci(p, ".cue") || p == sibling) continue;
      if (references(parse_cue_sheet(p), r.requested_path)) {
        cue = p;
        break;
      }
    }
  }
  if (cue.empty()) return;
  const CueSheet sheet = parse_cue_sheet(cue);
  r.mount_path = absolute_or_self(cue);
  const std::size_t di = sheet.data_file_index();
  // This may differ from the file requested: picking an audio track's image still yields the data
  // track's file.
  r.data_track_path = di < sheet.files.size() ? sheet.files[di].path : r.requested_path;
  r.cue_mounted = true;
  r.redirected_to_cue = true;
  // The switch is announced only if the sheet describes more than one track; with a single track
  // just the sheet's own remarks are shown.
  if (sheet.tracks.size() > 1)
    r.notice = "Mounting " + quoted(r.mount_path) + " instead of " + quoted(r.requested_path) + " so the disc's " +
               std::to_string(sheet.tracks.size()) + " tracks (including CD audio) are available.";
  add_sheet_notice(r, sheet);
  r.sheet = sheet;
}

}  // namespace

// Both paths start as the requested file, so the helpers overwrite only what they change. An empty
// path, a CHD or an unlisted extension keeps these defaults and gets no notice from here.
DiscPathResolution resolve_disc_path(const fs::path &path) {
  DiscPathResolution r;
  r.requested_path = absolute_or_self(path);
  r.mount_path = r.data_track_path = r.requested_path;
  if (r.requested_path.empty() || path_has_extension_ci(r.requested_path, ".chd")) return r;
  if (path_has_extension_ci(r.requested_path, ".cue"))
    resolve_cue(r);
  else if (has_image_extension(r.requested_path))
    resolve_image(r);
  return r;
}

}  // namespace MorvathenV4
