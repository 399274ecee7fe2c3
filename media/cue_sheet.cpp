/*
 * Turns the text of a CUE sheet into lists of files and tracks, with positions as frame counts.
 * parse_cue_sheet feeds each line to a Parser, whose ParserState gathers what FILE, TRACK, PREGAP
 * and INDEX 00 say until INDEX 01 completes the track and adds it to the sheet. The order of the
 * lines therefore matters. Malformed times and backward indexes go into the sheet's error, milder
 * faults into its warnings, and file names are looked up on disk as they are met.
 */
#include "media/cue_sheet.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <system_error>

#include "media/cd_sector.h"
#include "media/disc_file_opens.h"

namespace fs = std::filesystem;

namespace MorvathenV4 {

namespace {

// Sheets are a few lines long; anything this large is not one.
constexpr std::uintmax_t kMaxSheetBytes = 4u << 20;

std::string upper(std::string s) {
  for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    std::size_t j = i;
    while (j < line.size() && !is_blank(line[j])) ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// Strict decimal parse: an optional sign, then digits to the end of the word. The cap of nine
// characters keeps the value within a 32-bit long.
std::optional<long> parse_int(const std::string &s) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return s[0] == '-' ? -v : v;
}

// MM:SS:FF with MM <= 99, SS < 60, FF < 75; the frame count on success.
std::optional<uint32_t> parse_msf(const std::string &s) {
  long part[3];
  std::size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    std::size_t end = s.find(':', pos);
    // The last field runs to the end of the text, so a third colon fails the digit test. Each
    // field may have up to three digits.
    if (k == 2) end = s.size();
    if (end == std::string::npos || end == pos || end - pos > 3) return std::nullopt;
    long v = 0;
    for (std::size_t i = pos; i < end; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
      v = v * 10 + (s[i] - '0');
    }
    part[k] = v;
    pos = end + 1;
  }
  if (part[0] > 99 || part[1] >= 60 || part[2] >= 75) return std::nullopt;
  // 02:30:10 gives 2 * 4500 + 30 * 75 + 10 = 11260 frames.
  return uint32_t(part[0] * 4500 + part[1] * 75 + part[2]);
}

bool exists_any(const fs::path &p) {
  std::error_code ec;
  return fs::exists(p, ec) && !ec;
}

bool is_regular(const fs::path &p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && !ec;
}

// Compares the paths as text, without following symbolic links: from /a/b, the file /a/c/x.bin is
// "../c/x.bin" and so outside. When a path can't be made absolute the answer is true, which keeps
// the file out of the notice.
bool lies_inside(const fs::path &dir, const fs::path &p) {
  std::error_code ec;
  fs::path d = fs::absolute(dir, ec).lexically_normal();
  if (ec) return true;
  fs::path f = fs::absolute(p, ec).lexically_normal();
  if (ec) return true;
  const fs::path rel = f.lexically_relative(d);
  return !rel.empty() && *rel.begin() != "..";
}

// A file that starts with the sync pattern of a raw sector and holds whole
// raw sectors.
bool holds_raw_sectors(const fs::path &p) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(p, ec);
  // The size is tested first, so a file that can't be whole raw sectors isn't opened.
  if (ec || size == 0 || size % CD_SECTOR_RAW != 0) return false;
  std::ifstream in(p, std::ios::binary);
  disc_file_opens_note();
  uint8_t head[12] = {};
  return in.read(reinterpret_cast<char *>(head), sizeof head) && cd_sector_has_sync(head);
}

struct ParserState {
  int32_t current_track = -1;
  bool audio = false;
  std::string mode;
  std::optional<uint32_t> index00;
  uint32_t pregap = 0;
  // Number of the track added last, kept so that a POSTGAP line can still reach it; -1 when there
  // is none.
  int32_t committed_track = -1;
  uint32_t last_position = 0;  // latest INDEX position within the current FILE

  // Leaves last_position alone, since tracks of one FILE share it; file_line clears that itself.
  // The mode and audio flag may go stale here because track_line sets them again before another
  // track can be added.
  void reset_track() {
    current_track = -1;
    index00.reset();
    pregap = 0;
    committed_track = -1;
  }
};

class Parser {
 public:
  Parser(CueSheet &sheet, fs::path cue_path) : sheet_(sheet), cue_path_(std::move(cue_path)) {
    cue_dir_ = cue_path_.parent_path();
  }

  void line(std::string raw, std::size_t number) {
    line_no_ = number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (number == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);  // UTF-8 byte-order mark
    // Keywords and the track mode are matched in upper case, but file_line also gets the raw line,
    // because file names must keep their case. Lines with other keywords are passed over.
    const std::string up = upper(raw);
    const std::vector<std::string> w = words(up);
    if (w.empty()) return;
    const std::string &key = w[0];
    if (key == "FILE") return file_line(raw, up);
    if (key == "TRACK" && w.size() >= 3) return track_line(w);
    if (key == "PREGAP" && w.size() >= 2) return pregap_line(w[1]);
    if (key == "POSTGAP" && w.size() >= 2) return postgap_line(w[1]);
    if (key == "INDEX" && w.size() >= 3) return index_line(w);
  }

  void finish() {
    if (outside_.empty()) return;
    std::string list;
    for (const std::string &n : outside_) list += (list.empty() ? "\"" : ", \"") + n + "\"";
    sheet_.notice =
        "The cue sheet \"" + cue_path_.filename().string() + "\" names files outside its folder: " + list + ".";
  }

 private:
  void warn(const std::string &what) {
    sheet_.warnings.push_back(cue_path_.filename().string() + ": line " + std::to_string(line_no_) + ": " + what);
  }

  void fail(const std::string &what) {
    // Keeps the first error; later ones are often only its consequence.
    if (!sheet_.error.empty()) return;
    sheet_.error = cue_path_.filename().string() + ": line " + std::to_string(line_no_) + ": " + what;
  }

  std::optional<uint32_t> time(const std::string &text) {
    std::optional<uint32_t> t = parse_msf(text);
    if (!t) fail("time \"" + text + "\" is not a valid MM:SS:FF (MM <= 99, SS < 60, FF < 75)");
    return t;
  }

  void file_line(const std::string &raw, const std::string &up) {
    st_.reset_track();
    st_.last_position = 0;
    // upper works byte for byte, so a position found in `up` is valid in `raw` too.
    std::size_t start = up.find("FILE") + 4;
    std::string name;
    std::size_t after = 0;
    const std::size_t q = raw.find('"', start);
    if (q != std::string::npos) {
      const std::size_t q2 = raw.find('"', q + 1);
      if (q2 == std::string::npos || q2 == q + 1) return;
      name = raw.substr(q + 1, q2 - q - 1);
      after = q2 + 1;
    } else {
      std::size_t i = start;
      while (i < raw.size() && is_blank(raw[i])) ++i;
      std::size_t j = i;
      while (j < raw.size() && !is_blank(raw[j])) ++j;
      if (j == i) return;
      name = raw.substr(i, j - i);
      after = j;
    }
    // The type is the first word after the name. Without one, binary stays false and usable()
    // turns the sheet down.
    const std::vector<std::string> rest = words(raw.substr(after));
    CueFileRef ref;
    ref.name = name;
    ref.binary = !rest.empty() && upper(rest[0]) == "BINARY";
    ref.path = resolve_cue_relative_file(cue_dir_, name);
    ref.exists = is_regular(ref.path);
    ref.outside_folder = !lies_inside(cue_dir_, ref.path);
    if (ref.outside_folder) outside_.push_back(name);
    sheet_.files.push_back(std::move(ref));
  }

  void track_line(const std::vector<std::string> &w) {
    const std::optional<long> n = parse_int(w[1]);
    if (!n) return;
    // The track is kept despite the warning, but index_line drops numbers of 0 or less, so only a
    // number above 99 reaches the sheet.
    if (*n < 1 || *n > 99) warn("track number " + w[1] + " is outside 1-99");
    st_.current_track = int32_t(*n);
    st_.mode = w[2].substr(0, 31);
    // Looks at the FILE line last seen, and opens that file only when it exists and the mode ends
    // in /2048.
    if (!sheet_.files.empty() && sheet_.files.back().exists && st_.mode.ends_with("/2048") &&
        holds_raw_sectors(sheet_.files.back().path))
      warn("TRACK " + w[1] + " " + st_.mode + " declares 2,048-byte sectors, but \"" + sheet_.files.back().name +
           "\" holds raw 2,352-byte sectors");
    st_.audio = st_.mode.find("AUDIO") != std::string::npos;
    st_.index00.reset();
    st_.pregap = 0;
    st_.committed_track = -1;
  }

  void pregap_line(const std::string &text) {
    // The time is checked before the state, so a malformed one is an error even when no track is
    // open.
    const std::optional<uint32_t> t = time(text);
    if (t && st_.current_track > 0) st_.pregap = *t;
  }

  void postgap_line(const std::string &text) {
    const std::optional<uint32_t> t = time(text);
    // POSTGAP follows INDEX 01, when the track has already been added, so it is written into that
    // record. The next TRACK or FILE line clears committed_track and with it this link.
    if (!t || st_.committed_track < 0 || sheet_.tracks.empty()) return;
    CueTrackRef &last = sheet_.tracks.back();
    if (last.number == st_.committed_track) last.postgap = *t;
  }

  void index_line(const std::vector<std::string> &w) {
    const std::optional<long> n = parse_int(w[1]);
    if (!n) return;
    const std::optional<uint32_t> t = time(w[2]);
    if (!t || st_.current_track <= 0 || sheet_.files.empty()) return;
    // Higher indexes are ignored, yet their time has been checked above, so a malformed INDEX 02
    // still fails the sheet. They don't move last_position.
    if (*n != 0 && *n != 1) return;
    // Equal positions are allowed, so INDEX 00 and INDEX 01 may coincide.
    if (*t < st_.last_position) {
      fail("INDEX " + w[1] + " " + w[2] + " goes back before an earlier index of the same file");
      return;
    }
    st_.last_position = *t;
    if (*n == 0) {
      st_.index00 = *t;
      return;
    }
    // INDEX 01 completes the track. With INDEX 00 04:00:00 and INDEX 01 04:02:00 the record holds
    // index00 = 18000 and index01 = 18150.
    CueTrackRef ref;
    ref.number = st_.current_track;
    ref.audio = st_.audio;
    ref.file_index = sheet_.files.size() - 1;
    ref.index01 = *t;
    ref.index00 = st_.index00.value_or(0);
    // Tells an INDEX 00 at frame 0 from a missing one, as index00 is 0 in both cases.
    ref.has_index00 = st_.index00.has_value();
    ref.pregap = st_.pregap;
    ref.mode = st_.mode;
    sheet_.tracks.push_back(ref);
    st_.committed_track = st_.current_track;
    // With no open track, a second INDEX 01 adds nothing until the next TRACK line.
    st_.current_track = -1;
  }

  CueSheet &sheet_;
  fs::path cue_path_;
  fs::path cue_dir_;
  ParserState st_;
  std::size_t line_no_ = 0;
  std::vector<std::string> outside_;
};

}  // namespace

// Needs at least one file, and each one binary and present. Tracks are not looked at, so a sheet
// without any can pass.
bool CueSheet::usable() const {
  if (!ok || files.empty() || !error.empty()) return false;
  for (const CueFileRef &f : files)
    if (!f.binary || !f.exists) return false;
  return true;
}

bool CueSheet::has_non_binary_file() const {
  for (const CueFileRef &f : files)
    if (!f.binary) return true;
  return false;
}

// Also 0 when there is no data track or no file at all, so check `files` before using it as an
// index.
std::size_t CueSheet::data_file_index() const {
  for (const CueTrackRef &t : tracks)
    if (!t.audio && t.file_index < files.size()) return t.file_index;
  return 0;
}

CueSheet parse_cue_sheet(const fs::path &cue_path) {
  CueSheet sheet;
  std::error_code ec;
  if (!fs::is_regular_file(cue_path, ec) || ec) return sheet;
  const std::uintmax_t size = fs::file_size(cue_path, ec);
  std::ifstream in(cue_path, std::ios::in);
  disc_file_opens_note();
  if (!in) return sheet;
  // From here on ok is true, even for a sheet refused below for its size; that refusal shows in
  // error.
  sheet.ok = true;
  if (ec || size > kMaxSheetBytes) {
    sheet.error = cue_path.filename().string() + ": the file is too large to be a cue sheet";
    return sheet;
  }
  Parser parser(sheet, cue_path);
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) parser.line(line, ++number);
  parser.finish();
  return sheet;
}

// Tries the name as written, then scans its folder for one that differs only in case, so
// "GAME.BIN" finds "game.bin". Only the last component is matched this way; the folders must fit
// as spelled. Without a match the path as written comes back, and file_line then records it as not
// existing.
fs::path resolve_cue_relative_file(const fs::path &cue_dir, const std::string &name) {
  std::string n = name;
  for (char &c : n)
    if (c == '\\') c = '/';
  const fs::path written(n);
  const fs::path candidate = written.has_root_directory() ? written : cue_dir / written;
  if (exists_any(candidate)) return candidate;
  const fs::path parent = candidate.parent_path();
  std::error_code ec;
  if (!fs::is_directory(parent.empty() ? fs::path(".") : parent, ec) || ec) return candidate;
  const std::string want = upper(candidate.filename().string());
  fs::directory_iterator it(parent.empty() ? fs::path(".") : parent, ec);
  // The error-code form of increment doesn't throw: a folder that stops being readable ends the
  // scan.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string have = it->path().filename().string();
    if (have.size() == want.size() && upper(have) == want) return parent.empty() ? it->path().filename() : it->path();
  }
  return candidate;
}

// The extension is given with its dot, such as ".cue", because path::extension() returns it that
// way.
bool path_has_extension_ci(const fs::path &path, const std::string &extension) {
  const std::string ext = path.extension().string();
  if (ext.empty() || ext.size() != extension.size()) return false;
  return upper(ext) == upper(extension);
}

}  // namespace MorvathenV4
