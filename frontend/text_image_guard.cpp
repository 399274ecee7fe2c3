/*
 * Finds the bytes of the game's executable that follow its header and registers them as the
 * reference image at the load address. A local file is preferred over the disc, and an empty text
 * is the signal for failure: arm_text_image_guard then prints a warning and registers nothing.
 */
#include "frontend/text_image_guard.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <vector>

#include "core/dirty_ram.h"
#include "core/psx_game_image.h"
#include "media/iso_reader.h"

namespace {

constexpr size_t kExeHeader = 2048;

// Accepts both separators, so "bin\MAIN.EXE" gives "MAIN.EXE". A path ending in a separator gives
// an empty name, which read_disc treats as having none.
std::string last_component(const std::string &path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// Opening at the end makes tellg return the file size. A failed read can leave `text` filled to
// its full size, so the caller must not use it after false.
bool read_local(const std::string &path, std::vector<uint8_t> &text) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size <= std::streamoff(kExeHeader)) return false;
  text.resize(size_t(size) - kExeHeader);
  in.seekg(std::streamoff(kExeHeader));
  return bool(in.read(reinterpret_cast<char *>(text.data()), std::streamsize(text.size())));
}

// The boot file SYSTEM.CNF names after "cdrom:", without its directories.
std::string cnf_boot_name(PS1::ISOReader &disc) {
  std::vector<uint8_t> cnf(2047);
  cnf.resize(disc.ReadFile("SYSTEM.CNF", cnf.data(), cnf.size()));
  const std::string text(cnf.begin(), cnf.end());
  // The lowered copy serves only the search; it has the same length, so the offset also fits
  // `text`, where the name keeps its case.
  std::string lower = text;
  for (char &c : lower) c = char(std::tolower((unsigned char)c));
  size_t at = lower.find("cdrom:");
  if (at == std::string::npos) return {};
  at += 6;
  while (at < text.size() && (text[at] == '/' || text[at] == '\\')) ++at;
  std::string name;
  // Stopping at ';' drops the version suffix: "cdrom:\DIR\MAIN.EXE;1" yields "MAIN.EXE" after the
  // directories are cut.
  for (; at < text.size() && name.size() <= 64; ++at) {
    const char c = text[at];
    if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ';') break;
    name += c;
  }
  return last_component(name);
}

// On success `name` is the file actually found, which may be the boot file and not the one in
// `exe_path`.
bool read_disc(PS1::ISOReader &disc, const std::string &exe_path, std::vector<uint8_t> &text, std::string &name) {
  PS1::ISOFileEntry entry;
  name = last_component(exe_path);
  if (name.empty() || !disc.FindFile(name, entry)) {
    name = cnf_boot_name(disc);
    if (name.empty() || !disc.FindFile(name, entry)) return false;
  }
  if (entry.size <= kExeHeader) return false;
  std::vector<uint8_t> whole(entry.size);
  const size_t got = disc.ReadFileEntry(entry, whole.data(), whole.size());
  if (got <= kExeHeader) return false;
  // Ends at the bytes really read, so a short read does not add the buffer's zero fill to the
  // reference.
  text.assign(whole.begin() + kExeHeader, whole.begin() + std::ptrdiff_t(got));
  return true;
}

}  // namespace

GameTextImage read_game_text_image(const std::string &exe_path, const std::string &disc_path, PS1::ISOReader *mounted) {
  GameTextImage image;
  if (!exe_path.empty() && read_local(exe_path, image.text)) {
    image.source = "local EXE";
    return image;
  }
  // Declared at function level because `disc` may point to it until the read is done.
  PS1::ISOReader own;
  PS1::ISOReader *disc = mounted;
  if (!disc && !disc_path.empty() && own.Open(disc_path)) disc = &own;
  std::string name;
  if (disc && read_disc(*disc, exe_path, image.text, name))
    image.source = "disc " + name;
  else
    image.text.clear();
  return image;
}

void arm_text_image_guard(uint32_t load_address, const GameTextImage &image) {
  psx_game_image_set_host_guard(1);
  // Drops the segment bits, so 0x80010000 registers as 0x00010000; the log line keeps the address
  // as given.
  const uint32_t base = load_address & 0x1FFFFFFFu;
  if (!image.text.empty()) {
    dirty_ram_register_text_image(base, image.text.data(), uint32_t(image.text.size()));
    std::printf("morvathen: text image guard armed (0x%08X..0x%08X, %s)\n", load_address,
                load_address + uint32_t(image.text.size()), image.source.c_str());
  } else {
    std::printf(
        "morvathen: WARNING: text image guard NOT armed (no local EXE, no disc boot EXE) \xE2\x80\x94 native text "
        "dispatch will be conservative\n");
  }
}
