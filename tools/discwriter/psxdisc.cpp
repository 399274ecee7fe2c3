// psxdisc: writes a CD image (CUE sheet with raw 2,352-byte BIN tracks).
//
//   psxdisc --out DISC.cue (--tree DIR | --iso IMAGE) [options]
//
//   --tree DIR              lay the directory out as ISO 9660 ourselves
//   --iso IMAGE             take an ISO 9660 image of 2,048-byte sectors (genisoimage, xorriso)
//   --mode1                 Mode 1 data sectors (default: Mode 2 Form 1 with CD-XA attributes)
//   --volume ID             volume identifier (tree input; default CDROM)
//   --system-id ID          system identifier (tree input)
//   --system-area FILE      LBAs 0-15 from FILE, at most 32 KiB (tree input)
//   --xa DISCPATH=FILE      FILE of 2,336-byte sectors (subheader, copy, data) as DISCPATH;
//                           each sector's submode picks Form 1 or Form 2 (tree input)
//   --pregap FRAMES         silence stored before the next audio track (default 150)
//   --audio FILE            append an audio track: WAV (16-bit stereo 44.1 kHz) or raw PCM
//   --split                 one BIN per track instead of one for the whole disc
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/disc_boot_check.h"
#include "tools/discwriter/bin_writer.h"
#include "tools/discwriter/iso_import.h"
#include "tools/discwriter/iso_layout.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: psxdisc --out DISC.cue (--tree DIR | --iso IMAGE) [--mode1] [--volume ID] [--system-id ID]\n"
               "               [--system-area FILE] [--xa DISCPATH=FILE]... [--pregap FRAMES] [--audio FILE]...\n"
               "               [--split]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  using namespace discwriter;
  std::string out, tree, iso;
  LayoutOptions layout;
  std::vector<AudioTrackSpec> audio;
  uint32_t pregap = 150;
  bool split = false;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      const auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw DiscError(a + " needs a value");
        return argv[++i];
      };
      if (a == "--out")
        out = value();
      else if (a == "--tree")
        tree = value();
      else if (a == "--iso")
        iso = value();
      else if (a == "--mode1")
        layout.mode = DataMode::Mode1;
      else if (a == "--volume")
        layout.volume_id = value();
      else if (a == "--system-id")
        layout.system_id = value();
      else if (a == "--system-area")
        layout.system_area = value();
      else if (a == "--split")
        split = true;
      else if (a == "--xa") {
        const std::string v = value();
        const std::size_t eq = v.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) throw DiscError("--xa takes DISCPATH=FILE");
        layout.xa_files.emplace_back(v.substr(0, eq), v.substr(eq + 1));
      } else if (a == "--pregap") {
        const std::string v = value();
        char *end = nullptr;
        const unsigned long n = std::strtoul(v.c_str(), &end, 10);
        if (v.empty() || *end || n > 99ul * 4500) throw DiscError("--pregap takes a frame count");
        pregap = uint32_t(n);
      } else if (a == "--audio") {
        audio.push_back(AudioTrackSpec{open_audio(value()), pregap});
        pregap = 150;
      } else {
        return usage();
      }
    }
    if (out.empty() || tree.empty() == iso.empty()) return usage();
    const DataTrackPlan plan = tree.empty() ? import_iso(iso, layout.mode) : layout_tree(tree, layout);
    // The image is wrapped as it is; one the console could not start is said so now.
    if (!iso.empty())
      if (const MorvathenV4::DiscBootCheck boot = MorvathenV4::check_disc_boot(iso); !boot.bootable)
        std::fprintf(stderr, "psxdisc: warning: %s will not boot: %s\n", iso.c_str(), boot.problem.c_str());
    write_disc(out, plan, audio, split);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "psxdisc: %s\n", e.what());
    return 1;
  }
  return 0;
}
