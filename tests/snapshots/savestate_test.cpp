// The machine-state image over a registry of small fixture sections: round
// trips of file and raw images, every reject reason on crafted images, and
// the raw images' row mirror against a full copy.
#include "snapshots/savestate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/psx_bios_module.h"
#include "core/state.h"
#include "snapshots/snap_cursor.h"

namespace {

// Builds machine-state images from five small fixture sections, reads them back and checks either
// the restored bytes or the exact reason for a refusal. The fixture registers the sections afresh
// and gives their globals known values before a test body runs. Helpers then save an image, split
// it into header and sections for editing, and join it again. Decoded sections are compared with
// what the registry would save at that moment, index by index, so both sides must follow registry
// order. Row tracking adds state that outlives a single save: the change map here and the mirror
// behind the raw saver.
constexpr u32 kBios = 0x1234ABCDu, kEntry = 0x80010000u;

/* Fixture state: a small checked record (id 1), a compressible block (id 2),
   a row-tracked array (id 8), optional tags (id 16), a versioned section
   (id 20). */
u32 s_small[2];
u8 s_block[4096];
// The 64 rows match the 64 bits of s_map[0], one bit a row. More rows would need more map words
// and a wider count, clear and mark.
constexpr u32 kRows = 64, kRowBytes = 32;
u8 s_rows[kRows * kRowBytes];
u64 s_map[1];
bool s_tracked;
u32 s_tags[4];
u32 s_counter;
bool s_flag;

// The bound of 1000 is part of the format check: 77 and 5 pass, while the crafted 5000 is refused
// when the section's content is read. The second word takes any value.
void visit_small(PsxStateVisitor *v) {
  psx_state_u32_below(v, &s_small[0], 1000, "small[0]");
  psx_state_u32(v, &s_small[1]);
}
void visit_block(PsxStateVisitor *v) {
  psx_state_bytes(v, s_block, sizeof s_block);
}
void visit_rows(PsxStateVisitor *v) {
  psx_state_bytes(v, s_rows, sizeof s_rows);
}
void visit_tags(PsxStateVisitor *v) {
  psx_state_u32_array(v, s_tags, 4);
}
void visit_versioned(PsxStateVisitor *v) {
  psx_state_u32(v, &s_counter);
  psx_state_bool(v, &s_flag);
}

// The two numbers after the name are the current and the oldest accepted version. With 0, 0 the
// payload has no version word, so this section is exactly its two u32, 8 bytes.
const PsxStateSection kSmall = {1, "small", 0, 0, visit_small, nullptr};
const PsxStateSection kBlock = {2, "block", 0, 0, visit_block, nullptr};
const PsxStateSection kRowsSection = {8, "rows", 0, 0, visit_rows, nullptr};
// Apart from id, name and visitor this is declared like the small section, yet an image may lack
// it. The tests depend on id 16 for that, so renumbering the section changes what they exercise.
const PsxStateSection kTags = {16, "tags", 0, 0, visit_tags, nullptr};
// Versions 1 and 2 are accepted. A version word leads the payload, which gives 4 + 4 + 1 = 9 bytes
// with the counter and the flag.
const PsxStateSection kVersioned = {20, "versioned", 2, 1, visit_versioned, nullptr};

const void *rows_data() {
  return s_rows;
}
// A null map means that no changes are known, and the saver must then copy every row.
const u64 *rows_changed() {
  return s_tracked ? s_map : nullptr;
}
u32 rows_count() {
  return (u32)__builtin_popcountll(s_map[0]);
}
void rows_clear() {
  s_map[0] = 0;
}
// The id ties this source to the rows section, and 64 rows of 32 bytes must cover that section's
// 2,048 bytes exactly.
const PsxStateRows kRowsSource = {8, kRows, kRowBytes, rows_data, rows_changed, rows_count, rows_clear};

// With mark false the row changes behind the tracker's back, which is how a test tells a full copy
// from an incremental one. The shift needs 1ull because r runs to 63.
void write_row(u32 r, u8 value, bool mark) {
  std::memset(s_rows + r * kRowBytes, value, kRowBytes);
  if (mark) s_map[0] |= 1ull << r;
}

/* One section of an image, for crafting. */
struct Sec {
  u32 id, compressed;
  u64 length;
  std::vector<u8> payload;
};

// The header stays raw bytes and the sections are split out, so a test can break one field and
// leave the rest intact. A section's length is kept apart from its payload's size, which lets an
// image announce bytes it does not hold.
struct Image {
  std::vector<u8> header;
  std::vector<Sec> secs;

  static Image parse(const std::vector<u8> &b) {
    Image img;
    img.header.assign(b.begin(), b.begin() + BOOT_STATE_HEADER_BYTES);
    size_t at = BOOT_STATE_HEADER_BYTES;
    while (at + BOOT_STATE_SECTION_HEADER_BYTES <= b.size()) {
      SnapReader r = snap_reader(b.data() + at, BOOT_STATE_SECTION_HEADER_BYTES);
      Sec s{snap_get_u32(&r), snap_get_u32(&r), snap_get_u64(&r), {}};
      at += BOOT_STATE_SECTION_HEADER_BYTES;
      // The length is followed as it stands, so b must be a well-formed image such as the savers
      // write. Craft the damage after parsing.
      s.payload.assign(b.begin() + (long)at, b.begin() + (long)(at + s.length));
      at += s.length;
      img.secs.push_back(s);
    }
    return img;
  }
  // The index counts 32-bit words of the 36-byte header, 0 to 8. The tests edit 0 magic, 1
  // version, 2 BIOS checksum, 4 codegen hash, 5 ABI tag, 6 codegen version, 7 section count and 8
  // layout cookie.
  void set_word(u32 index, u32 value) {
    SnapWriter w = snap_writer(header.data() + 4 * index, 4);
    snap_put_u32(&w, value);
  }
  Sec &sec(u32 id) {
    for (Sec &s : secs)
      if (s.id == id) return s;
    throw std::runtime_error("no such section");
  }
  /* The header's count follows the sections unless told otherwise. */
  std::vector<u8> bytes(bool recount = true) {
    // Recounting writes into the stored header, so a count set by hand survives only with recount
    // false.
    if (recount) set_word(7, (u32)secs.size());
    std::vector<u8> out = header;
    for (const Sec &s : secs) {
      u8 h[BOOT_STATE_SECTION_HEADER_BYTES];
      SnapWriter w = snap_writer(h, sizeof h);
      snap_put_u32(&w, s.id);
      // The flag and the length go out as stored, not derived from the payload, so crafted values
      // reach the decoder unchanged.
      snap_put_u32(&w, s.compressed);
      snap_put_u64(&w, s.length);
      out.insert(out.end(), h, h + sizeof h);
      out.insert(out.end(), s.payload.begin(), s.payload.end());
    }
    return out;
  }
};

// Takes ownership of a buffer the saver allocated: the bytes are copied and the buffer is freed
// here. After a failed save p is null and n is 0, which gives an empty vector.
std::vector<u8> take(u8 *p, size_t n) {
  std::vector<u8> v(p, p + n);
  std::free(p);
  return v;
}

std::vector<u8> save(bool raw) {
  u8 *p = nullptr;
  size_t n = 0;
  const int ok = raw ? boot_state_save_buffer_raw(nullptr, kBios, kEntry, &p, &n)
                     : boot_state_save_buffer(nullptr, kBios, kEntry, &p, &n);
  EXPECT_EQ(ok, 1);
  return take(p, n);
}

/* Every registered section's bytes as the registry saves them now. */
std::vector<std::vector<u8>> live() {
  std::vector<std::vector<u8>> out;
  for (u32 i = 0; i < psx_state_section_count(); i++) {
    const PsxStateSection *s = psx_state_section_at(i);
    // The registry's size includes the version word where a section has one, so these bytes
    // compare directly with decoded payloads.
    std::vector<u8> b(psx_state_section_size(s));
    psx_state_section_save(s, b.data(), b.size());
    out.push_back(b);
  }
  return out;
}

// Copies the sections out, because the blobs may point into the image and would not outlive it.
// After a refusal the count is 0 and the result is empty.
std::vector<std::vector<u8>> decoded() {
  u32 n = 0;
  const PsxStateBlob *b = boot_state_decoded(&n);
  std::vector<std::vector<u8>> out;
  for (u32 i = 0; i < n; i++) {
    const u8 *p = static_cast<const u8 *>(b[i].data);
    out.emplace_back(p, p + b[i].len);
  }
  return out;
}

std::string decode_reason(const std::vector<u8> &img, u32 entry = kEntry) {
  PsxError why{};
  const int ok = boot_state_decode(img.data(), img.size(), kBios, entry, &why);
  return ok ? std::string("accepted") : std::string(why.text);
}

// State lives in globals, so each test starts by rewriting all of it. A test that changes the
// state needs no cleanup of its own.
struct SaveState : ::testing::Test {
  void SetUp() override {
    psx_state_clear_registry();
    for (const PsxStateSection *s : {&kSmall, &kBlock, &kRowsSection, &kTags, &kVersioned}) psx_state_register(s);
    psx_state_register_rows(&kRowsSource);
    // The mirror may hold rows from the test before, while the rows below are rewritten without
    // marks. Without this reset an incremental save could return those stale rows.
    boot_state_vram_mirror_reset();
    s_small[0] = 77;
    s_small[1] = 0xCAFEF00Du;
    // Runs of 64 equal bytes, valued 0 to 63, make the block compress well below the limit the
    // file image test sets.
    for (size_t i = 0; i < sizeof s_block; i++) s_block[i] = (u8)(i / 64);
    for (u32 r = 0; r < kRows; r++) write_row(r, (u8)(r + 1), false);
    s_map[0] = 0;
    s_tracked = false;
    s_tags[0] = 1, s_tags[1] = 2, s_tags[2] = 3, s_tags[3] = 4;
    s_counter = 41;
    s_flag = true;
  }
  void TearDown() override { psx_state_clear_registry(); }
};

TEST_F(SaveState, HeaderCarriesIdentityAndSectionsComeInImageOrder) {
  const std::vector<u8> img = save(true);
  BootStateHeader h{};
  ASSERT_EQ(boot_state_parse_header(img.data(), img.size(), &h), 1);
  EXPECT_EQ(h.magic, 0x50535842u);
  // The word is stored low byte first: 0x50535842 becomes 42 58 53 50, which reads BXSP.
  EXPECT_EQ(std::memcmp(img.data(), "BXSP", 4), 0);
  EXPECT_EQ(h.version, 7u);  // no mod memory
  EXPECT_EQ(h.bios_checksum, kBios);
  EXPECT_EQ(h.entry_pc, kEntry);
  EXPECT_EQ(h.codegen_hash, 0xBAA243B3u);
  EXPECT_EQ(h.abi_tag, 25u);
  EXPECT_EQ(h.codegen_version, 13u);
  EXPECT_EQ(h.section_count, 5u);
  Image parsed = Image::parse(img);
  std::vector<u32> ids;
  for (const Sec &s : parsed.secs) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<u32>{1, 2, 8, 16, 20}));
  // Raw: nothing compressed, exact length.
  for (const Sec &s : parsed.secs) EXPECT_EQ(s.compressed, 0u);
  // Header, five section headers of 16 bytes, then the payloads of small, block, rows, tags and
  // versioned: 6,293 bytes in all.
  EXPECT_EQ(img.size(), 36u + 5 * 16 + 8 + 4096 + 2048 + 16 + 9);
}

TEST_F(SaveState, FileImageCompressesSectionsOf256BytesOrMore) {
  Image parsed = Image::parse(save(false));
  for (const Sec &s : parsed.secs) {
    // Only the block with 4,096 bytes and the rows with 2,048 reach the limit; the others hold 8,
    // 16 and 9 bytes.
    const bool big = s.id == 2 || s.id == 8;
    EXPECT_EQ(s.compressed, big ? 1u : 0u) << s.id;
    if (!big) continue;
    SnapReader r = snap_reader(s.payload.data(), 4);
    EXPECT_EQ(snap_get_u32(&r), s.id == 2 ? 4096u : 2048u);  // the prefix is the data length
    EXPECT_LT(s.length, 1024u);
  }
}

TEST_F(SaveState, FileAndRawImagesDecodeToTheSavedSections) {
  const std::vector<std::vector<u8>> before = live();
  const std::vector<u8> raw = save(true), file = save(false);
  // Change everything, then put it back from each image.
  for (const std::vector<u8> *img : {&raw, &file}) {
    // One value in each section changes, so a section that failed to come back would show. The new
    // small[0] stays below its bound of 1000.
    s_small[0] = 5, s_block[100] ^= 0xFF, s_rows[7] ^= 0xFF, s_tags[2] = 9, s_counter = 0, s_flag = false;
    ASSERT_EQ(decode_reason(*img), "accepted");
    const std::vector<std::vector<u8>> got = decoded();
    ASSERT_EQ(got, before);
    for (u32 i = 0; i < psx_state_section_count(); i++)
      ASSERT_EQ(psx_state_section_apply(psx_state_section_at(i), got[i].data(), got[i].size(), nullptr), 1);
    EXPECT_EQ(live(), before);
  }
}

TEST_F(SaveState, RawImageIntoARecycledBuffer) {
  const std::vector<u8> img = save(true);
  std::vector<u8> buf(img.size() + 10, 0xEE);
  size_t len = 0;
  // The capacity is one byte short, 6,292 for an image of 6,293.
  EXPECT_EQ(boot_state_save_raw_into(nullptr, kBios, kEntry, buf.data(), img.size() - 1, &len), 0);
  EXPECT_EQ(len, img.size());  // the length it needs
  EXPECT_EQ(buf[0], 0xEE);     // nothing written
  ASSERT_EQ(boot_state_save_raw_into(nullptr, kBios, kEntry, buf.data(), buf.size(), &len), 1);
  ASSERT_EQ(len, img.size());
  // The buffer has ten spare bytes, so only the first len of them are compared.
  EXPECT_EQ(std::vector<u8>(buf.begin(), buf.begin() + (long)len), img);
}

/* What an in-place update overwrote: offset and old bytes of each block. */
struct Overwritten {
  std::vector<std::pair<size_t, std::vector<u8>>> blocks;
  // The old bytes are copied during the call, since the update is about to replace them in the
  // same buffer.
  static void note(void *user, size_t at, const u8 *old, size_t n) {
    static_cast<Overwritten *>(user)->blocks.emplace_back(at, std::vector<u8>(old, old + n));
  }
};

TEST_F(SaveState, RawUpdateOverAnOlderImageEqualsAFreshOneAndNotesWhatItOverwrote) {
  for (const bool tracked : {false, true}) {
    s_tracked = tracked;
    // All rows start marked, as when tracking begins. In the tracked pass the save below clears
    // the map, so the update finds only row 17 marked.
    s_map[0] = ~0ull;
    const std::vector<u8> older = save(true);
    // The four edits fall in four different sections, small, block, rows and versioned, so their
    // blocks cannot run together. The tags stay as they were and must yield no block.
    s_small[1] = 5;
    s_block[4000] ^= 0xFF;
    write_row(17, 0x71, true);
    s_counter = 42;
    std::vector<u8> buf = older;
    Overwritten seen;
    const PsxStateChanges changes = {Overwritten::note, &seen, 0};
    size_t len = 0;
    ASSERT_EQ(boot_state_save_raw_update(nullptr, kBios, kEntry, buf.data(), buf.size(), &len, &changes), 1);
    ASSERT_EQ(len, older.size());
    s_tracked = false;  // the reference copies every row
    EXPECT_EQ(buf, save(true)) << tracked;
    // Four changed fields, four blocks, in rising order; their old bytes give the older image back.
    ASSERT_EQ(seen.blocks.size(), 4u) << tracked;
    for (size_t k = 1; k < seen.blocks.size(); k++) EXPECT_LT(seen.blocks[k - 1].first, seen.blocks[k].first);
    // Undoes the update: each block's old bytes go back at its offset. Equality with the older
    // image then proves that no overwritten byte went unreported.
    for (const auto &[at, old] : seen.blocks) std::copy(old.begin(), old.end(), buf.begin() + (long)at);
    EXPECT_EQ(buf, older) << tracked;
    // Restores the starting values, the registry and the mirror for the second pass, which would
    // otherwise begin from edited state.
    SetUp();
  }
}

TEST_F(SaveState, RawUpdateOfAnotherLengthWritesNothing) {
  const std::vector<u8> img = save(true);
  std::vector<u8> buf(img.size() + 1, 0xEE);
  Overwritten seen;
  const PsxStateChanges changes = {Overwritten::note, &seen, 0};
  size_t len = 0;
  // An update needs a buffer of exactly the image's length. One byte too many is refused here,
  // whereas the plain raw save accepts a larger buffer.
  EXPECT_EQ(boot_state_save_raw_update(nullptr, kBios, kEntry, buf.data(), buf.size(), &len, &changes), 0);
  EXPECT_EQ(len, img.size());
  EXPECT_EQ(buf, std::vector<u8>(img.size() + 1, 0xEE));
  EXPECT_TRUE(seen.blocks.empty());
}

TEST_F(SaveState, FileSaveReplacesThroughATemporaryAndLoadsBack) {
  const std::string path = std::string(MORV_BINARY_DIR) + "/tests/savestate_test.pst";
  // A file left by an earlier run would let the checks below pass without a save.
  std::remove(path.c_str());
  ASSERT_EQ(boot_state_save(nullptr, kBios, kEntry, path.c_str()), 1);
  FILE *f = std::fopen((path + ".tmp").c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
  f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<u8> bytes;
  // The int keeps EOF apart from a data byte of 0xFF.
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back((u8)c);
  std::fclose(f);
  EXPECT_EQ(bytes, save(false));
  std::remove(path.c_str());
}

// Armed once, the game-start trigger writes one image, the one a plain save
// writes; a second trigger, or one never armed, writes nothing.
TEST_F(SaveState, TheBootCaptureWritesOneImageAtTheFirstTriggerOnly) {
  const std::string path = std::string(MORV_BINARY_DIR) + "/tests/savestate_capture.pst";
  std::remove(path.c_str());
  boot_state_trigger_capture(nullptr);
  EXPECT_FALSE(std::filesystem::exists(path)) << "not armed";
  boot_state_set_capture(path.c_str(), kBios, kEntry);
  boot_state_trigger_capture(nullptr);
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<u8> bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back((u8)c);
  std::fclose(f);
  EXPECT_EQ(bytes, save(false));
  // With the first image gone, any file found after the next trigger must come from that trigger.
  std::remove(path.c_str());
  boot_state_trigger_capture(nullptr);
  EXPECT_FALSE(std::filesystem::exists(path)) << "disarmed by the first trigger";
}

TEST_F(SaveState, OptionalTagsMayBeMissingAndKeepTheirLiveValue) {
  Image img = Image::parse(save(true));
  img.secs.erase(img.secs.begin() + 3);  // id 16
  // Changed after the image was taken, so the live 0x55 differs from the saved 2 and shows which
  // one the decoder supplied.
  s_tags[1] = 0x55;
  const std::vector<u8> bytes = img.bytes();  // decoded sections point into it
  ASSERT_EQ(decode_reason(bytes), "accepted");
  EXPECT_EQ(decoded()[3], live()[3]);
}

/* The timers' holds came after images were first written: an image
   without them loads, the holds keeping their live value. */
TEST_F(SaveState, ImagesWithoutTheTimerHoldsKeepTheLiveHolds) {
  static u32 s_holds[3];
  // The visitor is a lambda without captures, as a plain function pointer requires. It can reach
  // s_holds only because that array is static.
  static const PsxStateSection kHolds = {PSX_STATE_ID_TIMER_HOLD, "timer_hold", 1, 1,
                                         [](PsxStateVisitor *v) { psx_state_u32_array(v, s_holds, 3); }, nullptr};
  psx_state_register(&kHolds);
  s_holds[1] = 1;
  Image img = Image::parse(save(true));
  ASSERT_EQ(img.secs.size(), 6u);
  // The holds come last in the image, so this drops them and leaves the five fixture sections.
  img.secs.pop_back();
  const std::vector<u8> bytes = img.bytes();
  ASSERT_EQ(decode_reason(bytes), "accepted");
  EXPECT_EQ(decoded()[5], live()[5]);
}

TEST_F(SaveState, RejectsCraftedImagesWithTheirReason) {
  // The file form is used because some cases need a compressed section to damage.
  const std::vector<u8> good = save(false);
  struct Case {
    const char *what;
    std::vector<u8> (*craft)(const std::vector<u8> &);
    // Only the start is compared, so further reasons or details may follow it.
    const char *reason;  // start of the reason
  };
  const Case cases[] = {
      {"35 bytes", [](const std::vector<u8> &g) { return std::vector<u8>(g.begin(), g.begin() + 35); },
       "missing_or_truncated"},
      {"over 64 MiB",
       [](const std::vector<u8> &g) {
         std::vector<u8> b = g;
         b.resize((64u << 20) + 1);
         return b;
       },
       "too_large"},
      {"magic",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.set_word(0, 0x11111111u);
         return i.bytes();
       },
       "magic=11111111(want 50535842)"},
      {"magic and BIOS, in that order",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.set_word(0, 0x11111111u);
         i.set_word(2, 0x22222222u);
         return i.bytes();
       },
       "magic=11111111(want 50535842),bios=22222222(want 1234ABCD)"},
      {"version",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.set_word(1, 9);
         return i.bytes();
       },
       "version=9(want 7..8)"},
      {"codegen hash",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.set_word(4, 0xBAA243B4u);
         return i.bytes();
       },
       "codegen_hash=BAA243B4(want BAA243B3)"},
      {"ABI tag",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.set_word(5, 24);
         return i.bytes();
       },
       "abi_tag=24(want 25)"},
      {"codegen version",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.set_word(6, 12);
         return i.bytes();
       },
       "codegen_ver=12(want 13)"},
      {"8 MiB image on a 2 MiB machine",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.set_word(8, 0x384D4252u);
         i.set_word(2, 0);  // the RAM size is the only reason given
         return i.bytes();
       },
       "main_ram=8MiB(want 2MiB)"},
      {"mod memory layout",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.set_word(8, 0x00C0FFEEu);
         return i.bytes();
       },
       "enhancement_memory_layout"},
      {"a zero layout cookie in an image with mod memory",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.set_word(1, 8);
         i.set_word(8, 0);
         return i.bytes();
       },
       "layout_cookie=00000000(version 8 holds mod memory)"},
      {"1,000 bytes after the image",
       [](const std::vector<u8> &g) {
         std::vector<u8> b = g;
         b.resize(b.size() + 1000, 0x5A);
         return b;
       },
       "1000 bytes after the last of "},
      {"no sections",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.secs.clear();
         return i.bytes();
       },
       "section_count=0"},
      {"257 sections counted",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.set_word(7, 257);
         return i.bytes(false);
       },
       "section_count=257"},
      {"more sections counted than held",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         // Five sections are held, so the decoder runs out of bytes at the sixth.
         i.set_word(7, 6);
         return i.bytes(false);
       },
       "truncated: section 6 of 6"},
      {"truncated section", [](const std::vector<u8> &g) { return std::vector<u8>(g.begin(), g.end() - 3); },
       "section 20 (versioned): truncated"},
      {"raw length past the image",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.sec(1).length = 1ull << 40;
         return i.bytes();
       },
       "section 1 (small): truncated, 1099511627776 bytes"},
      {"oversized raw section",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         // Payload and length grow together. Otherwise the next section header would be read from
         // the wrong place and a different reason could come first.
         i.sec(1).payload.resize(12);
         i.sec(1).length = 12;
         return i.bytes();
       },
       "section 1 (small): length 12 over its size 8"},
      {"compressed length over the section's size",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         SnapWriter w = snap_writer(i.sec(2).payload.data(), 4);
         snap_put_u32(&w, 0x40000000u);  // 1 GiB asked for a 4 KiB section
         return i.bytes();
       },
       "section 2 (block): length 1073741824 over its size 4096"},
      {"compressed stream shorter than announced",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         SnapWriter w = snap_writer(i.sec(2).payload.data(), 4);
         // The stream still yields 4,096 bytes while the prefix now says 4,000. That is within the
         // section's size, so the length check passes and the mismatch appears only on inflating.
         snap_put_u32(&w, 4000);
         return i.bytes();
       },
       "section 2 (block): does not inflate to 4000 bytes"},
      {"compressed field 2",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.sec(16).compressed = 2;
         return i.bytes();
       },
       "section 16 (tags): compressed=2"},
      {"repeated id",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.secs.push_back(i.sec(1));
         return i.bytes();
       },
       "section 1 (small): repeated"},
      {"unknown id",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.secs.push_back(Sec{40, 0, 0, {}});
         return i.bytes();
       },
       "section 40: unknown id"},
      {"required section missing",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         i.secs.pop_back();
         return i.bytes();
       },
       "section 20 (versioned) missing"},
      {"section content out of range",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         SnapWriter w = snap_writer(i.sec(1).payload.data(), 4);
         // The image's structure stays valid; the refusal comes from the visitor's bound of 1000
         // on the first word.
         snap_put_u32(&w, 5000);
         return i.bytes();
       },
       "small: small[0]=5000 out of range"},
      {"newer section version",
       [](const std::vector<u8> &g) {
         Image i = Image::parse(g);
         SnapWriter w = snap_writer(i.sec(20).payload.data(), 4);
         // The first payload word is the section's own version, separate from the image version in
         // the header.
         snap_put_u32(&w, 3);
         return i.bytes();
       },
       "versioned: version 3 (want 1..2)"},
  };
  // Shows that the unedited image passes, so each refusal below comes from its edit. It also
  // leaves decoded sections behind, which the first refusal must drop.
  ASSERT_EQ(decode_reason(good), "accepted");
  for (const Case &c : cases) {
    const std::string why = decode_reason(c.craft(good));
    // A reverse search limited to position 0 matches only at the very start of the text.
    EXPECT_EQ(why.rfind(c.reason, 0), 0u) << c.what << ": " << why;
    // A nonzero start shows that the call itself sets the count to 0.
    u32 n = 5;
    EXPECT_EQ(boot_state_decoded(&n), nullptr) << c.what;
    EXPECT_EQ(n, 0u);
  }
  EXPECT_EQ(decode_reason(good, kEntry + 4), "entry=80010000(want 80010004)");
  std::vector<u8> twice = good;  // two images back to back: the second is trailing data
  twice.insert(twice.end(), good.begin(), good.end());
  EXPECT_EQ(decode_reason(twice), std::to_string(good.size()) + " bytes after the last of " +
                                      std::to_string(Image::parse(good).secs.size()) + " sections");
}

TEST_F(SaveState, CheckWithoutReasonTextStillRefuses) {
  const std::vector<u8> img = save(true);
  EXPECT_EQ(boot_state_check_buffer(img.data(), img.size(), kBios, kEntry, nullptr), 1);
  EXPECT_EQ(boot_state_check_buffer(img.data(), img.size(), kBios, kEntry + 4, nullptr), 0);
}

TEST_F(SaveState, AppendReasonJoinsWithCommasAndCuts) {
  // Room for 11 characters and the terminator. After "abc,defgh" takes 9, the comma and one letter
  // of "xyz" fill it, and the last append adds nothing. The empty reason adds no comma.
  char text[12] = "";
  boot_state_append_reason(text, sizeof text, "abc");
  boot_state_append_reason(text, sizeof text, "");
  boot_state_append_reason(text, sizeof text, "defgh");
  EXPECT_STREQ(text, "abc,defgh");
  boot_state_append_reason(text, sizeof text, "xyz");
  EXPECT_STREQ(text, "abc,defgh,x");
  boot_state_append_reason(text, sizeof text, "more");
  EXPECT_STREQ(text, "abc,defgh,x");
}

/* The rows section of a raw image, as bytes. */
std::vector<u8> rows_of(const std::vector<u8> &img) {
  // Usable on raw images only, since a file image holds this section compressed.
  return Image::parse(img).sec(8).payload;
}

TEST_F(SaveState, RawRowMirrorCopiesOnlyMarkedRowsAndEqualsAFullCopy) {
  s_tracked = true;
  s_map[0] = ~0ull;  // tracking starts with every row marked
  // The fixture has just reset the mirror, so this first save has nothing to build on and copies
  // all 64 rows.
  std::vector<u8> img = save(true);
  EXPECT_EQ(boot_state_last_vram_incremental(), 0);
  EXPECT_EQ(boot_state_last_vram_dirty_rows(), 64u);
  EXPECT_EQ(s_map[0], 0u);  // a raw image is a synchronisation point
  EXPECT_EQ(rows_of(img), std::vector<u8>(s_rows, s_rows + sizeof s_rows));

  img = save(true);  // nothing changed
  EXPECT_EQ(boot_state_last_vram_incremental(), 1);
  EXPECT_EQ(boot_state_last_vram_dirty_rows(), 0u);

  // Rows 40 and 63 lie in the upper half of the map word, and 63 is the last row.
  write_row(3, 0xA3, true);
  write_row(40, 0xB4, true);
  write_row(63, 0xC5, true);
  img = save(true);
  EXPECT_EQ(boot_state_last_vram_incremental(), 1);
  EXPECT_EQ(boot_state_last_vram_dirty_rows(), 3u);
  // The incremental image equals a full copy taken without the mirror.
  s_tracked = false;
  // Without a change map the saver reads the live rows directly, which makes this the reference
  // for the incremental image. The reported number is then 512, not the fixture's 64 rows.
  const std::vector<u8> full = save(true);
  EXPECT_EQ(boot_state_last_vram_incremental(), 0);
  EXPECT_EQ(boot_state_last_vram_dirty_rows(), 512u);
  EXPECT_EQ(rows_of(img), rows_of(full));
  EXPECT_EQ(img, full);

  s_tracked = true;
  // Dropping the mirror forces a full copy although row 9 is not marked. A mirror still in use
  // would give that row its old value, 0x0A.
  boot_state_vram_mirror_reset();
  write_row(9, 0x99, false);  // unmarked: only a full copy sees it
  img = save(true);
  EXPECT_EQ(boot_state_last_vram_incremental(), 0);
  EXPECT_EQ(rows_of(img)[9 * kRowBytes], 0x99);
}

}  // namespace
