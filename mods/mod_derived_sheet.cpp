/*
 * Copies a one-file CUE sheet line by line, exchanges its FILE line for one that names the derived
 * image, and writes the result atomically beside that image. TRACK and INDEX lines pass through
 * unchanged, so the layout is kept.
 */
#include "mods/mod_derived_sheet.h"

#include <fstream>
#include <sstream>
#include <string>

#include "media/cue_sheet.h"
#include "util/atomic_file.h"
#include "util/error.h"

namespace fs = std::filesystem;

namespace MorvathenV4 {

namespace {

bool is_file_line(const std::string &line) {
  const size_t at = line.find_first_not_of(" \t");
  // At least five characters are needed: the four of FILE and the blank or tab that must follow,
  // so a longer word such as "FILES" does not match.
  if (at == std::string::npos || line.size() - at < 5) return false;
  std::string word = line.substr(at, 4);
  for (char &c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
  return word == "FILE" && (line[at + 4] == ' ' || line[at + 4] == '\t');
}

}  // namespace

void write_derived_disc_sheet(const fs::path &stock, const fs::path &image) {
  if (!path_has_extension_ci(stock, ".cue")) return;
  const CueSheet sheet = parse_cue_sheet(stock);
  // A sheet that cannot be parsed or names several files is skipped without an error, and the
  // image then has no sheet.
  if (!sheet.ok || sheet.files.size() != 1) return;
  std::ifstream in(stock);
  if (!in) throw Error("cannot open disc CUE: " + stock.string());
  std::ostringstream text;
  for (std::string line; std::getline(in, line);) {
    // The carriage return of a CRLF sheet is dropped, so the output has plain line feeds.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text << (is_file_line(line) ? "FILE \"" + image.filename().string() + "\" BINARY" : line) << "\n";
  }
  fs::path cue = image;
  cue.replace_extension(".cue");
  std::string message;
  if (!write_file_atomically(cue, text.str(), &message)) throw Error(message);
}

}  // namespace MorvathenV4
