/*
 * Decides whether a disc image could boot, and says in words why not. Checker::Run goes from the
 * volume descriptor to the root directory, the whole directory tree, SYSTEM.CNF or the default
 * PSX.EXE, and finally the boot file itself, stopping at the first problem. The order matters,
 * because directories are checked for range and readability before their entries are used.
 * check_disc_boot opens an image by path, and check_open_disc_boot does the work on a reader that
 * is already open.
 */
#include "media/disc_boot_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/cd_sector.h"
#include "media/iso_reader.h"

namespace MorvathenV4 {

namespace {

using PS1::ISOFileEntry;

constexpr std::size_t kCnfBytes = 2048;               // the kernel reads this much of SYSTEM.CNF
constexpr std::size_t kBootNameMax = 63;              // the kernel's buffer for the BOOT name
constexpr uint32_t kMaxExeBytes = 2048 + (2u << 20);  // header and all of RAM: more is never loaded
constexpr uint32_t kMaxDirectoryBytes = 4u << 20;     // no directory of a real disc comes near this
constexpr uint64_t kMaxTreeBytes = 64u << 20;         // all directories together: bounds the walk
constexpr std::size_t kMaxDepth = 64;

// Changes only a to z, so the result doesn't depend on the locale.
std::string upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string in_quotes(const std::string &s) {
  return "\"" + s + "\"";
}

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// The text after "BOOT =" on a line of SYSTEM.CNF, as the kernel finds it; false when no line has it.
bool boot_value(const std::string &text, std::string &value) {
  for (std::size_t line = 0; line < text.size();) {
    std::size_t p = line;
    while (p < text.size() && blank(text[p])) ++p;
    // Only blanks may stand between the word and the "=", so "BOOTX=" doesn't match and the scan
    // goes on with the next line.
    if (upper(text.substr(p, 4)) == "BOOT") {
      std::size_t v = p + 4;
      while (v < text.size() && blank(text[v])) ++v;
      if (v < text.size() && text[v] == '=') {
        ++v;
        while (v < text.size() && blank(text[v])) ++v;
        std::size_t e = v;
        while (e < text.size() && !blank(text[e]) && text[e] != '\r' && text[e] != '\n') ++e;
        // The value ends at a blank or line end: "BOOT = cdrom:\MAIN.EXE;1 arg" gives
        // "cdrom:\MAIN.EXE;1". It may be empty, which Cnf refuses.
        value = text.substr(v, e - v);
        return true;
      }
    }
    line = text.find('\n', line);
    if (line == std::string::npos) break;
    ++line;
  }
  return false;
}

// Path components of a "cdrom:" name without the device and the ";version" of the last one.
std::vector<std::string> boot_components(const std::string &name) {
  std::vector<std::string> parts;
  std::string cur;
  // Drops the six characters of "cdrom:", which the name must have, as substr throws on anything
  // shorter. "cdrom:\EXE\MAIN.EXE;1" gives EXE and MAIN.EXE; doubled separators add no empty
  // parts.
  for (char c : name.substr(6)) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  // A name such as ";1" becomes empty here, and Boot turns that down.
  if (!parts.empty()) parts.back() = parts.back().substr(0, parts.back().find(';'));
  return parts;
}

// A directory on the way to a file, with the name messages give it.
struct Named {
  std::string name;
  ISOFileEntry entry;
};

class Checker {
 public:
  // The sector count is taken once, so the reader must be open by now.
  explicit Checker(PS1::ISOReader &r) : r_(r), sectors_(r.GetSectorCount()) {}

  bool Run(DiscBootCheck &out) {
    uint8_t pvd[CD_SECTOR_USER];
    if (!r_.ReadSector(16, pvd)) return Problem("its volume descriptor (sector 16) cannot be read: " + r_.LastError());
    if (pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0)
      return Problem("it has no ISO 9660 volume (no CD001 descriptor at sector 16), so there is no file to boot");
    ISOFileEntry root;
    root.is_dir = true;
    r_.GetRootDirectory(&root.lba, &root.size);
    if (!Directory("the root directory", root)) return false;
    std::vector<uint32_t> chain;
    // Walks the whole tree, not just the boot path, so a damaged directory elsewhere on the disc
    // also makes the check fail.
    if (!Tree(root, "", chain)) return false;
    const std::vector<ISOFileEntry> top = r_.ListFilesByLBA(root.lba, root.size);
    const ISOFileEntry *cnf = Find(top, "SYSTEM.CNF");
    if (cnf) {
      if (!Cnf(*cnf, root, out.boot_file)) return false;
    } else {
      if (!Find(top, "PSX.EXE"))
        return Problem("it has neither SYSTEM.CNF nor PSX.EXE in its root directory, so there is nothing to boot");
      // Written in the form a BOOT line has, so Boot handles both cases alike.
      out.boot_file = "cdrom:PSX.EXE;1";
    }
    return Boot(root, out);
  }

  const std::string &problem() const { return problem_; }

 private:
  bool Problem(const std::string &what) {
    problem_ = what;
    return false;
  }

  // The pointer leads into `list`, which must outlive it.
  static const ISOFileEntry *Find(const std::vector<ISOFileEntry> &list, const std::string &name) {
    const std::string want = upper(name);
    for (const ISOFileEntry &e : list)
      if (upper(e.name) == want) return &e;
    return nullptr;
  }

  // Every extent of a record lies on the disc.
  bool OnDisc(const std::string &what, const ISOFileEntry &e) {
    // A record without an extent list counts as a single extent made of its own LBA and size.
    const std::vector<PS1::ISOExtent> one{PS1::ISOExtent{e.lba, e.size}};
    for (const PS1::ISOExtent &x : e.extents.empty() ? one : e.extents) {
      if (x.lba >= sectors_)
        return Problem(what + " starts at LBA " + std::to_string(x.lba) + ", past the end of the disc (" +
                       std::to_string(sectors_) + " sectors)");
      // First sector after the extent, rounded up: 2049 bytes from LBA 100 end at 102. The 64-bit
      // sum can't wrap for large sizes.
      const uint64_t end = uint64_t(x.lba) + (uint64_t(x.size) + CD_SECTOR_USER - 1) / CD_SECTOR_USER;
      if (end > sectors_)
        return Problem(what + " runs past the end of the disc (" + std::to_string(x.size) + " bytes from LBA " +
                       std::to_string(x.lba) + "; the disc has " + std::to_string(sectors_) + " sectors)");
    }
    return true;
  }

  // A directory record: on the disc, of a directory's size, and every sector of it readable.
  bool Directory(const std::string &what, const ISOFileEntry &d) {
    if (d.lba == 0 && d.size == 0) return Problem(what + " has no extent (LBA 0, 0 bytes)");
    if (!OnDisc(what, d)) return false;
    if (d.size > kMaxDirectoryBytes)
      return Problem(what + " claims " + std::to_string(d.size) + " bytes, more than a directory can hold");
    uint8_t sector[CD_SECTOR_USER];
    // Reads at least one sector, even for a size of 0. The limit above keeps a false size from
    // making this loop long.
    for (uint32_t i = 0; i * uint64_t(CD_SECTOR_USER) < std::max<uint32_t>(d.size, 1); ++i)
      if (!r_.ReadSector(d.lba + i, sector)) return Problem(what + " cannot be read: " + r_.LastError());
    return true;
  }

  // Every directory below `dir`: on the disc, not looping back to one that
  // encloses it and not sharing another one's extent.
  bool Tree(const ISOFileEntry &dir, const std::string &prefix, std::vector<uint32_t> &chain) {
    // `chain` holds the directories enclosing this one, while listed_ holds all those visited. The
    // depth limit bounds the recursion, and the byte total bounds the walk as a whole.
    if (chain.size() >= kMaxDepth) return Problem("directory " + in_quotes(prefix) + " nests too deep");
    // An empty directory still counts as one sector, since that much is read for it below.
    tree_bytes_ += std::max<uint32_t>(dir.size, CD_SECTOR_USER);
    if (tree_bytes_ > kMaxTreeBytes) return Problem("its directories hold more than 64 MiB, more than a disc can");
    listed_.push_back(dir.lba);
    chain.push_back(dir.lba);
    for (const ISOFileEntry &e : r_.ListFilesByLBA(dir.lba, dir.size ? dir.size : uint32_t(CD_SECTOR_USER))) {
      if (!e.is_dir) continue;
      const std::string name = prefix + e.name;
      // Enclosing directories are in listed_ as well, so this test comes first to give the more
      // exact message. It relies on the listing leaving out the "." and ".." entries, which would
      // match here.
      if (std::find(chain.begin(), chain.end(), e.lba) != chain.end())
        return Problem("directory " + in_quotes(name) +
                       " points back at a directory that encloses it (a self-referencing extent)");
      if (std::find(listed_.begin(), listed_.end(), e.lba) != listed_.end())
        return Problem("directory " + in_quotes(name) + " shares its extent with another directory");
      // The child is checked before the recursion lists it, so Tree works on directories whose
      // sectors were read successfully.
      if (!Directory("directory " + in_quotes(name), e) || !Tree(e, name + "/", chain)) return false;
    }
    // Popped on success only; a failure ends the whole check, so the chain is not used again.
    chain.pop_back();
    return true;
  }

  // A file record on the boot path: a file, not a directory, lying on the
  // disc and not on the volume descriptor or a directory it is found through.
  bool File(const std::string &what, const ISOFileEntry &f, const std::vector<Named> &path) {
    if (f.is_dir) return Problem(what + " is a directory, not a file");
    if (!OnDisc(what, f)) return false;
    const uint64_t end = uint64_t(f.lba) + (uint64_t(f.size) + CD_SECTOR_USER - 1) / CD_SECTOR_USER;
    // `end` is exclusive: 4096 bytes from LBA 15 cover sectors 15 and 16, giving 17, and are
    // refused.
    if (f.lba <= 16 && end > 16) return Problem(what + " lies on top of the volume descriptor (sector 16)");
    for (const Named &d : path) {
      const uint64_t d_end =
          uint64_t(d.entry.lba) + std::max<uint64_t>(1, (uint64_t(d.entry.size) + CD_SECTOR_USER - 1) / CD_SECTOR_USER);
      // Two ranges overlap when each starts before the other ends. A directory counts as at least
      // one sector long.
      if (f.lba < d_end && d.entry.lba < end)
        return Problem(what + " lies on top of " + d.name + " (a self-referencing extent)");
    }
    return true;
  }

  bool Cnf(const ISOFileEntry &cnf, const ISOFileEntry &root, std::string &boot) {
    if (!File("SYSTEM.CNF", cnf, {Named{"the root directory", root}})) return false;
    if (cnf.size == 0) return Problem("SYSTEM.CNF is empty, so it names no boot file");
    std::vector<uint8_t> bytes(std::min<std::size_t>(cnf.size, kCnfBytes));
    // A short read counts as a failure, so the text below comes from fully read bytes.
    if (r_.ReadFileEntry(cnf, bytes.data(), bytes.size()) != bytes.size())
      return Problem("SYSTEM.CNF cannot be read: " + r_.LastError());
    std::string text(bytes.begin(), bytes.end());
    text = text.substr(0, text.find('\0'));  // the kernel reads it as a C string
    if (!boot_value(text, boot)) return Problem("SYSTEM.CNF has no BOOT line, so it names no boot file");
    if (boot.empty() || boot.size() > kBootNameMax)
      return Problem("SYSTEM.CNF's BOOT line names no usable file (" + in_quotes(boot) + ")");
    // boot_components cuts off this prefix unchecked, so it has to be confirmed here, in any case.
    if (upper(boot.substr(0, 6)) != "CDROM:")
      return Problem("SYSTEM.CNF's BOOT line names " + in_quotes(boot) +
                     ", which is not a file on the CD-ROM (cdrom:)");
    return true;
  }

  bool Boot(const ISOFileEntry &root, DiscBootCheck &out) {
    const std::string &name = out.boot_file;
    const std::string what = "the boot file " + in_quotes(name);
    const std::vector<std::string> parts = boot_components(name);
    if (parts.empty() || parts.back().empty()) return Problem(what + " names no file");
    ISOFileEntry cur = root;
    // Collects each directory the lookup goes through, so that File can tell whether the boot file
    // overlaps one of them.
    std::vector<Named> path{Named{"the root directory", root}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // `cur` is now the directory found in the previous round, named by the component before this
      // one.
      if (i > 0) path.push_back(Named{"directory " + in_quotes(parts[i - 1]), cur});
      const std::vector<ISOFileEntry> list = r_.ListFilesByLBA(cur.lba, cur.size ? cur.size : uint32_t(CD_SECTOR_USER));
      const ISOFileEntry *e = Find(list, parts[i]);
      if (!e) return Problem(what + " is not on the disc");
      // Copied, because `list` and the entry `e` points to are gone after this round.
      cur = *e;
      // Only the components before the last must be directories; File checks the last one.
      if (i + 1 < parts.size() && !cur.is_dir)
        return Problem(what + " lies below " + in_quotes(parts[i]) + ", which is a file, not a directory");
    }
    if (!File(what, cur, path)) return false;
    // Also guarantees that the header copy below has a full sector to take.
    if (cur.size < CD_SECTOR_USER)
      return Problem(what + " is " + std::to_string(cur.size) +
                     " bytes long, too short for the 2048-byte header of a PS-X EXE");
    // Reads the file up to 2048 + 2 MiB = 2,099,200 bytes to prove it readable, although only the
    // header is kept. boot_size still reports the full size.
    std::vector<uint8_t> exe(std::min(cur.size, kMaxExeBytes));
    if (r_.ReadFileEntry(cur, exe.data(), exe.size()) != exe.size())
      return Problem(what + " cannot be read: " + r_.LastError());
    out.boot_header.assign(exe.begin(), exe.begin() + CD_SECTOR_USER);
    out.boot_size = cur.size;
    return true;
  }

  PS1::ISOReader &r_;
  const uint32_t sectors_;
  uint64_t tree_bytes_ = 0;
  std::vector<uint32_t> listed_;  // every directory listed so far
  std::string problem_;
};

}  // namespace

DiscBootCheck check_disc_boot(const std::filesystem::path &mount_path) {
  DiscBootCheck out;
  PS1::ISOReader reader;
  if (!reader.Open(mount_path.string())) {
    // Uses the reader's own message when it has one, so a failed open doesn't leave the problem
    // empty.
    out.problem = reader.LastError().empty() ? mount_path.string() + ": the image does not open" : reader.LastError();
    return out;
  }
  return check_open_disc_boot(reader);
}

DiscBootCheck check_open_disc_boot(PS1::ISOReader &reader) {
  DiscBootCheck out;
  Checker check(reader);
  // Run fills `out` as it goes, so boot_file may hold a name even when bootable is false; the
  // header and size are set only on success.
  out.bootable = check.Run(out);
  if (!out.bootable) out.problem = check.problem();
  return out;
}

}  // namespace MorvathenV4
