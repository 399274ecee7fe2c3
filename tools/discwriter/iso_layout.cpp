/*
 * Lays a host directory tree out as an ISO 9660 volume and returns the sector plan for it. A tree
 * of nodes is built from the host directory and the XA files, sorted, then given sizes and LBAs.
 * Only after that are directory records, path tables and descriptors written, since they quote
 * those positions. The disc runs in this order: system area, descriptors, two path tables,
 * directories, file data. Metadata goes into the plan as in-memory blobs, while file contents stay
 * as host paths and offsets.
 */
#include "tools/discwriter/iso_layout.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>

namespace discwriter {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSector = 2048;
constexpr uint32_t kXaRecord = 2336;
constexpr std::size_t kMaxDepth = 8;  // ISO 9660 nesting limit
constexpr uint8_t kEof = 0x89;        // data, end of record, end of file
constexpr uint16_t kXaFile = 0x0D55;
constexpr uint16_t kXaStream = 0x3D55;  // Form 2, interleaved
constexpr uint16_t kXaDir = 0x8D55;
// Fixed time stamps keep the output a function of its input.
constexpr uint8_t kRecordDate[7] = {99, 1, 1, 0, 0, 0, 0};
constexpr char kVolumeDate[] = "1999010100000000";

// A parent owns its children. Raw pointers to nodes survive sorting, because that moves the owning
// pointers and not the nodes. For directories, bytes, sectors, lba and number stay 0 until
// layout_tree fills them in.
struct Node {
  std::string id;    // identifier as recorded: NAME.EXT;1 for files, NAME for directories
  std::string host;  // host file
  bool dir = false;
  bool xa = false;
  uint64_t bytes = 0;  // recorded data length
  uint32_t sectors = 0;
  uint32_t lba = 0;
  uint16_t number = 0;  // path table number of a directory
  uint8_t xa_file = 0;
  Node *parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
};

void put_le16(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put_be16(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void put_le32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put_be32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[3 - i] = uint8_t(v >> (8 * i));
}
// ISO 9660 records many numbers twice, little-endian and then big-endian: 18 becomes the bytes 12
// 00 00 12 in hex.
void put_both16(uint8_t *p, uint32_t v) {
  put_le16(p, v);
  put_be16(p + 2, v);
}
void put_both32(uint8_t *p, uint32_t v) {
  put_le32(p, v);
  put_be32(p + 4, v);
}
// Longer text is cut without an error and shorter text is padded with spaces, so an empty string
// gives a blank field.
void put_text(uint8_t *p, std::size_t n, const std::string &s) {
  std::memset(p, ' ', n);
  std::memcpy(p, s.data(), std::min(n, s.size()));
}

// Letters are upper-cased, so readme.txt becomes README.TXT;1. A dot is accepted in file names
// only, and the 30-character limit is checked before the version suffix is added.
std::string disc_name(const std::string &host_name, bool dir) {
  std::string id;
  for (char c : host_name) {
    const char u = char(std::toupper(static_cast<unsigned char>(c)));
    if (!std::isalnum(static_cast<unsigned char>(u)) && u != '_' && (dir || u != '.'))
      throw DiscError("\"" + host_name + "\": only letters, digits, '_' and '.' fit an ISO 9660 name");
    id.push_back(u);
  }
  if (id.empty() || id.size() > 30) throw DiscError("\"" + host_name + "\": an ISO 9660 name has 1 to 30 characters");
  return dir ? id : id + ";1";
}

uint32_t sectors_for(uint64_t bytes) {
  return uint32_t((bytes + kSector - 1) / kSector);
}

// Finds or creates a subdirectory. Host directories whose names differ only in case, and XA paths
// into a scanned directory, therefore share one node.
Node *child_dir(Node &parent, const std::string &name) {
  const std::string id = disc_name(name, true);
  for (auto &c : parent.children)
    if (c->dir && c->id == id) return c.get();
  auto n = std::make_unique<Node>();
  n->id = id;
  n->dir = true;
  n->parent = &parent;
  parent.children.push_back(std::move(n));
  return parent.children.back().get();
}

// The root is scanned at depth 0, so eight levels including the root are accepted. Entries that
// are neither directories nor regular files are left out.
void scan(Node &dir, const fs::path &host, std::size_t depth) {
  if (depth >= kMaxDepth) throw DiscError(host.string() + ": directories nest deeper than ISO 9660 allows");
  std::vector<fs::directory_entry> entries{fs::directory_iterator(host), fs::directory_iterator()};
  for (const fs::directory_entry &e : entries) {
    const std::string name = e.path().filename().string();
    if (e.is_directory()) {
      scan(*child_dir(dir, name), e.path(), depth + 1);
    } else if (e.is_regular_file()) {
      auto n = std::make_unique<Node>();
      n->id = disc_name(name, false);
      n->host = e.path().string();
      n->bytes = e.file_size();
      // A directory record holds the length in 32 bits.
      if (n->bytes > 0xFFFFFFFFull) throw DiscError(n->host + ": files of 4 GiB or more do not fit");
      n->sectors = sectors_for(n->bytes);
      n->parent = &dir;
      dir.children.push_back(std::move(n));
    }
  }
}

void add_xa(Node &root, const std::string &disc_path, const std::string &host) {
  std::vector<std::string> parts;
  std::string cur;
  // The added slash flushes the last part. Empty parts are dropped, so /STR//A.XA gives STR and
  // A.XA.
  for (char c : disc_path + "/") {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (parts.empty()) throw DiscError("an XA file needs a disc path");
  Node *dir = &root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) dir = child_dir(*dir, parts[i]);
  std::error_code ec;
  const uint64_t size = fs::file_size(host, ec);
  if (ec) throw DiscError(host + ": cannot be read");
  if (size == 0 || size % kXaRecord != 0) throw DiscError(host + ": an XA file holds whole 2,336-byte sectors");
  auto n = std::make_unique<Node>();
  n->id = disc_name(parts.back(), false);
  n->host = host;
  n->xa = true;
  n->sectors = uint32_t(size / kXaRecord);
  // The directory counts 2,048 bytes per sector, whatever the record size: a host file of 23,360
  // bytes has 10 records and is recorded as 20,480 bytes.
  n->bytes = uint64_t(n->sectors) * kSector;
  n->parent = dir;
  FILE *f = std::fopen(host.c_str(), "rb");
  if (!f) throw DiscError(host + ": cannot be opened");
  uint8_t sub[4] = {};
  const bool got = std::fread(sub, 1, 4, f) == 4;
  std::fclose(f);
  if (!got) throw DiscError(host + ": cannot be read");
  // The first subheader byte of the first record stands for the whole file in its directory
  // record.
  n->xa_file = sub[0];
  // File identifiers end in ;1 and directory identifiers cannot, so only another file can match.
  for (auto &c : dir->children)
    if (c->id == n->id) throw DiscError(disc_path + ": already on the disc");
  dir->children.push_back(std::move(n));
}

// Must run after the last node is added. Directory iteration has no specified order, so sorting
// also keeps the layout independent of the host file system.
void sort_tree(Node &n) {
  std::sort(n.children.begin(), n.children.end(),
            [](const std::unique_ptr<Node> &a, const std::unique_ptr<Node> &b) { return a->id < b->id; });
  for (auto &c : n.children)
    if (c->dir) sort_tree(*c);
}

// A padding byte keeps the length even: A.TXT;1 has 7 characters and takes 40 bytes, or 54 with
// the 14-byte XA field. Identifiers reach 32 characters at most, which gives 80 bytes and fits the
// record's one-byte length.
std::size_t record_length(std::size_t id_len, bool xa) {
  return 33 + id_len + ((id_len % 2 == 0) ? 1 : 0) + (xa ? 14 : 0);
}

// Packs a directory's records into sectors; a record never crosses a sector boundary.
uint32_t directory_bytes(const Node &d, bool xa) {
  // This only measures; directory_blob must pack by the same rule, as its buffer has this size. At
  // position 2,030 a 54-byte record would end at 2,084, so it starts at 2,048 instead.
  std::size_t pos = 0;
  auto add = [&](std::size_t len) {
    if (pos % kSector + len > kSector) pos = (pos / kSector + 1) * kSector;
    pos += len;
  };
  // The first two records stand for the directory itself and its parent, each with a one-byte
  // identifier.
  add(record_length(1, xa));
  add(record_length(1, xa));
  for (const auto &c : d.children) add(record_length(c->id.size(), xa));
  return sectors_for(pos) * kSector;
}

std::size_t write_record(uint8_t *p, const std::string &id, uint32_t lba, uint32_t bytes, bool dir, bool xa,
                         uint16_t xa_attr, uint8_t xa_file) {
  const std::size_t len = record_length(id.size(), xa);
  std::memset(p, 0, len);
  p[0] = uint8_t(len);
  put_both32(p + 2, lba);
  put_both32(p + 10, bytes);
  std::memcpy(p + 18, kRecordDate, 7);
  p[25] = dir ? 0x02 : 0x00;
  put_both16(p + 28, 1);
  p[32] = uint8_t(id.size());
  std::memcpy(p + 33, id.data(), id.size());
  if (xa) {
    // The XA field takes the last 14 bytes, after any padding; bytes not set here stay zero from
    // the memset.
    uint8_t *su = p + len - 14;
    put_be16(su + 4, xa_attr);
    su[6] = 'X';
    su[7] = 'A';
    su[8] = xa_file;
  }
  return len;
}

// Needs final sizes and LBAs for this directory, its parent and its children. The gap before a
// record that moved to the next sector stays zero, and a zero length byte tells readers to go on
// to the next sector.
std::vector<uint8_t> directory_blob(const Node &d, bool xa) {
  std::vector<uint8_t> b(d.bytes, 0);
  std::size_t pos = 0;
  auto put = [&](const std::string &id, const Node &target, uint16_t attr, uint8_t file) {
    const std::size_t len = record_length(id.size(), xa);
    if (pos % kSector + len > kSector) pos = (pos / kSector + 1) * kSector;
    pos += write_record(&b[pos], id, target.lba, uint32_t(target.bytes), target.dir, xa, attr, file);
  };
  put(std::string(1, '\0'), d, kXaDir, 0);
  // The root is its own parent.
  put(std::string(1, '\1'), d.parent ? *d.parent : d, kXaDir, 0);
  for (const auto &c : d.children) put(c->id, *c, c->dir ? kXaDir : c->xa ? kXaStream : kXaFile, c->xa_file);
  return b;
}

// Entries name their parent by number, so the directories must be numbered first. The root is
// recorded with a single zero byte as its name and with itself, number 1, as parent.
std::vector<uint8_t> path_table(const std::vector<Node *> &dirs, bool big_endian, uint32_t sectors) {
  std::vector<uint8_t> t(std::size_t(sectors) * kSector, 0);
  std::size_t pos = 0;
  for (const Node *d : dirs) {
    const std::string id = d->parent ? d->id : std::string(1, '\0');
    t[pos] = uint8_t(id.size());
    if (big_endian) {
      put_be32(&t[pos + 2], d->lba);
      put_be16(&t[pos + 6], d->parent ? d->parent->number : 1);
    } else {
      put_le32(&t[pos + 2], d->lba);
      put_le16(&t[pos + 6], d->parent ? d->parent->number : 1);
    }
    std::memcpy(&t[pos + 8], id.data(), id.size());
    // Odd-length names get a padding byte: ABC and DATA both take 12 bytes.
    pos += 8 + id.size() + (id.size() % 2);
  }
  return t;
}

}  // namespace

DataTrackPlan layout_tree(const std::string &root_dir, const LayoutOptions &opt) {
  std::error_code ec;
  if (!fs::is_directory(root_dir, ec)) throw DiscError(root_dir + ": not a directory");
  const bool xa = opt.mode == DataMode::Mode2;
  if (!xa && !opt.xa_files.empty()) throw DiscError("XA files need a Mode 2 disc");

  Node root;
  root.dir = true;
  scan(root, root_dir, 0);
  for (const auto &[disc_path, host] : opt.xa_files) add_xa(root, disc_path, host);
  sort_tree(root);

  // Directories in path-table order: breadth first, sorted within each parent.
  std::vector<Node *> dirs{&root};
  // An index loop, because the list grows while it is walked. Parents get their numbers before
  // their children.
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    dirs[i]->number = uint16_t(i + 1);
    for (auto &c : dirs[i]->children)
      if (c->dir) dirs.push_back(c.get());
  }
  if (dirs.size() > 65535) throw DiscError("too many directories");
  // Must add up the same entry sizes that path_table writes, since its buffer is this sum rounded
  // up to sectors.
  std::size_t pt_bytes = 0;
  for (const Node *d : dirs) {
    const std::size_t id_len = d->parent ? d->id.size() : 1;
    pt_bytes += 8 + id_len + (id_len % 2);
  }
  const uint32_t pt_sectors = sectors_for(pt_bytes);

  // LBAs 0 to 15 are the system area, 16 and 17 the descriptors. With one-sector path tables, the
  // tables take 18 and 19 and the root directory starts at 20.
  uint32_t next = 18;
  const uint32_t l_table = next;
  next += pt_sectors;
  const uint32_t m_table = next;
  next += pt_sectors;
  // A directory's size depends on its names alone, so it can be settled before any file has a
  // position.
  for (Node *d : dirs) {
    d->bytes = directory_bytes(*d, xa);
    d->sectors = sectors_for(d->bytes);
    d->lba = next;
    next += d->sectors;
  }
  std::vector<Node *> files;
  for (Node *d : dirs)
    for (auto &c : d->children)
      if (!c->dir) files.push_back(c.get());
  for (Node *f : files) {
    // An empty file owns no sector and is recorded at LBA 0; next could be the start of another
    // file.
    f->lba = f->sectors ? next : 0;
    next += f->sectors;
  }
  const uint32_t total = next;

  DataTrackPlan plan;
  plan.mode = opt.mode;
  plan.sectors.resize(total);
  // Moves the bytes into the plan, then points the sectors from lba onward at them in 2,048-byte
  // steps, with the last one marked end of file.
  auto blob = [&](std::vector<uint8_t> b, uint32_t lba) {
    const uint32_t n = sectors_for(b.size());
    plan.blobs.push_back(std::move(b));
    for (uint32_t i = 0; i < n; ++i) {
      SectorSpec &s = plan.sectors[lba + i];
      s.source = SectorSource::Blob;
      s.index = uint32_t(plan.blobs.size() - 1);
      s.offset = uint64_t(i) * kSector;
      s.submode = i + 1 == n ? kEof : 0x08;
    }
  };

  if (!opt.system_area.empty()) {
    const uint64_t size = fs::file_size(opt.system_area, ec);
    if (ec) throw DiscError(opt.system_area + ": cannot be read");
    if (size > 16u * kSector) throw DiscError(opt.system_area + ": the system area holds at most 32,768 bytes");
    plan.files.push_back(opt.system_area);
    for (uint32_t i = 0; i < sectors_for(size); ++i)
      plan.sectors[i] =
          SectorSpec{SectorSource::File, uint32_t(plan.files.size() - 1), uint64_t(i) * kSector, 0x08, false};
  }
  // On Mode 2 discs, whatever the system area leaves free in LBAs 12 to 15 becomes Form 2. A
  // system area of 24,577 bytes fills 13 sectors, so LBA 12 keeps its data and 13 to 15 change.
  if (xa)
    for (uint32_t i = 12; i < 16; ++i)
      if (plan.sectors[i].source == SectorSource::Zero)
        plan.sectors[i] = SectorSpec{SectorSource::Zero, 0, 0, 0x20, true};

  for (Node *d : dirs) blob(directory_blob(*d, xa), d->lba);
  blob(path_table(dirs, false, pt_sectors), l_table);
  blob(path_table(dirs, true, pt_sectors), m_table);

  std::vector<uint8_t> pvd(kSector, 0);
  pvd[0] = 1;
  std::memcpy(&pvd[1], "CD001", 5);
  pvd[6] = 1;
  put_text(&pvd[8], 32, opt.system_id);
  std::string vol;
  for (char c : opt.volume_id) vol.push_back(char(std::toupper(static_cast<unsigned char>(c))));
  put_text(&pvd[40], 32, vol);
  put_both32(&pvd[80], total);
  put_both16(&pvd[120], 1);
  put_both16(&pvd[124], 1);
  put_both16(&pvd[128], kSector);
  put_both32(&pvd[132], uint32_t(pt_bytes));
  // Each table's location is stored only in the byte order of that table.
  put_le32(&pvd[140], l_table);
  put_be32(&pvd[148], m_table);
  // The one-byte identifier makes this record 34 bytes long, which fills the field exactly up to
  // offset 190.
  write_record(&pvd[156], std::string(1, '\0'), root.lba, uint32_t(root.bytes), true, false, 0, 0);
  for (std::size_t at : {190u, 318u, 446u, 574u}) put_text(&pvd[at], 128, "");
  for (std::size_t at : {702u, 739u, 776u}) put_text(&pvd[at], 37, "");
  // The date has 16 digits; the 17th byte of the field, the time zone offset, stays zero.
  for (std::size_t at : {813u, 830u}) std::memcpy(&pvd[at], kVolumeDate, 16);
  for (std::size_t at : {847u, 864u}) std::memset(&pvd[at], '0', 16);
  pvd[881] = 1;
  if (xa) std::memcpy(&pvd[1024], "CD-XA001", 8);
  blob(std::move(pvd), 16);
  // The blob helper marked this sector as an end, but the descriptor set ends with the terminator
  // at LBA 17.
  plan.sectors[16].submode = 0x08;

  std::vector<uint8_t> term(kSector, 0);
  term[0] = 255;
  std::memcpy(&term[1], "CD001", 5);
  term[6] = 1;
  blob(std::move(term), 17);

  for (Node *f : files) {
    plan.files.push_back(f->host);
    const uint32_t index = uint32_t(plan.files.size() - 1);
    for (uint32_t i = 0; i < f->sectors; ++i) {
      SectorSpec &s = plan.sectors[f->lba + i];
      s.index = index;
      // An XA record brings its own subheader, so neither a submode nor an end mark is set here.
      if (f->xa) {
        s.source = SectorSource::Xa2336;
        s.offset = uint64_t(i) * kXaRecord;
      } else {
        s.source = SectorSource::File;
        s.offset = uint64_t(i) * kSector;
        s.submode = i + 1 == f->sectors ? kEof : 0x08;
      }
    }
  }
  return plan;
}

}  // namespace discwriter
