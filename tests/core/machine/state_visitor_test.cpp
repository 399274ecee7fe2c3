// Section operations built from one visit function: layout, round trip and
// every refusal, on small fixture sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"

namespace {

// Drives the visitor that turns one function over a set of fields into the measure, save, check
// and apply operations of a section. The visit functions work on file-level variables, so a test
// fills those, saves a blob, alters the blob or the variables, and then compares bytes, error text
// and fields. The same fixture is registered in a fixed and a versioned form to show what a
// version word changes. Further tests cover the block-wise copy that records overwritten bytes,
// hand-built visitors, and the registry. Since the variables and the registry are shared, each
// test sets what it needs first.
struct Fixture {
  u8 a;
  u16 b;
  u32 c;
  u64 d;
  s16 e;
  bool f;
  u32 index; /* below 5 */
  int level; /* -2..3 */
  u16 pair[2];
  u8 raw[3];
  u32 added_in_v3;
};
// A visit function receives nothing but the visitor, so the fields it walks have to be reachable
// globally.
Fixture g;

// The order of these calls is the byte layout of the blob, for reading as well as writing.
// Reordering them would break the existing blobs; a new field goes last, behind a version test.
void visit_fixture(PsxStateVisitor *v) {
  psx_state_u8(v, &g.a);
  psx_state_u16(v, &g.b);
  psx_state_u32(v, &g.c);
  psx_state_u64(v, &g.d);
  psx_state_s16(v, &g.e);
  psx_state_bool(v, &g.f);
  // The limit is exclusive: 4 passes and 5 is refused.
  psx_state_u32_below(v, &g.index, 5, "index");
  // The limits are inclusive: -2 passes, while -3 and 4 are refused.
  psx_state_int_range(v, &g.level, -2, 3, "level");
  psx_state_u16_array(v, g.pair, 2);
  psx_state_bytes(v, g.raw, sizeof g.raw);
  // While a blob is read, the version is the blob's own, so a version 2 blob ends before this
  // field. The fixed section has version 0 and does not carry it either.
  if (v->version >= 3) psx_state_u32(v, &g.added_in_v3);
}

/* 1 + 2 + 4 + 8 + 2 + 1 + 4 + 4 + 4 + 3 */
constexpr size_t kFixedBytes = 33;
// With version 0 the blob starts directly with the first field.
const PsxStateSection kFixed = {40, "fixture", 0, 0, visit_fixture, nullptr};
/* Versioned: a version word, then the fields; version 2 lacks the last one. */
const PsxStateSection kVersioned = {41, "versioned", 3, 2, visit_fixture, nullptr};

// Bytes differ within the wide fields so a wrong byte order shows, and index and level sit on the
// edge of their ranges.
Fixture sample() {
  Fixture f{};
  f.a = 0x12;
  f.b = 0x3456;
  f.c = 0x789ABCDEu;
  f.d = 0x0102030405060708ull;
  f.e = -2;
  f.f = true;
  f.index = 4;
  f.level = -2;
  f.pair[0] = 0xAAAA;
  f.pair[1] = 0x0102;
  f.raw[0] = 7, f.raw[1] = 8, f.raw[2] = 9;
  f.added_in_v3 = 0xCAFEF00Du;
  return f;
}

std::vector<u8> save(const PsxStateSection &s) {
  std::vector<u8> out(psx_state_section_size(&s));
  EXPECT_EQ(psx_state_section_save(&s, out.data(), out.size()), out.size());
  return out;
}

// Compares member by member because the struct has padding, whose bytes a memcmp of the whole
// would include. A field added to Fixture has to be added here too.
bool same(const Fixture &x, const Fixture &y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f && x.index == y.index &&
         x.level == y.level && x.pair[0] == y.pair[0] && x.pair[1] == y.pair[1] &&
         std::memcmp(x.raw, y.raw, 3) == 0 && x.added_in_v3 == y.added_in_v3;
}

// Goes through validate, which leaves the fields alone, so callers can test a bad blob without
// setting the fixture up again.
std::string refusal(const PsxStateSection &s, const std::vector<u8> &blob) {
  PsxError err{};
  EXPECT_EQ(psx_state_section_validate(&s, blob.data(), blob.size(), &err), 0);
  return err.text;
}

TEST(StateVisitor, FixedLayoutIsLittleEndianFieldsInOrder) {
  g = sample();
  const std::vector<u8> blob = save(kFixed);
  // Fields are packed without padding: a at 0, b at 1, c at 3, d at 7, e at 15, f at 17, index at
  // 18, level at 22, pair at 26 and raw at 30, ending at 33. The signed -2 is stored in two's
  // complement, as FE FF in 16 bits.
  const std::vector<u8> want = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0x08, 0x07, 0x06, 0x05,
                                0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0x01, 0x04, 0x00, 0x00, 0x00,
                                0xFE, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0x02, 0x01, 7,    8,    9};
  ASSERT_EQ(want.size(), kFixedBytes);
  EXPECT_EQ(blob, want);
}

TEST(StateVisitor, SaveThenApplyRestoresEveryField) {
  g = sample();
  const Fixture before = g;
  const std::vector<u8> blob = save(kVersioned);
  // Version word, the 33 common bytes, then the field added in version 3: 41 bytes.
  ASSERT_EQ(blob.size(), 4 + kFixedBytes + 4);
  EXPECT_EQ(blob[0], 3u);  // version word first
  g = Fixture{};
  PsxError err{};
  ASSERT_EQ(psx_state_section_apply(&kVersioned, blob.data(), blob.size(), &err), 1) << err.text;
  EXPECT_TRUE(same(g, before));
}

TEST(StateVisitor, EveryShorterBlobIsTruncatedAndTouchesNothing) {
  g = sample();
  const std::vector<u8> blob = save(kFixed);
  // Runs from the empty blob to one byte short. Even when just the last field is cut, the earlier
  // ones must keep their values, so the length has to be found wanting before anything is written.
  for (size_t n = 0; n < blob.size(); n++) {
    // Cleared in each round, so a write in one round cannot hide in the next.
    g = Fixture{};
    std::vector<u8> cut(blob.begin(), blob.begin() + (long)n);
    PsxError err{};
    EXPECT_EQ(psx_state_section_apply(&kFixed, cut.data(), cut.size(), &err), 0) << n;
    EXPECT_EQ(std::string(err.text), "fixture: truncated") << n;
    EXPECT_TRUE(same(g, Fixture{})) << n;
  }
}

TEST(StateVisitor, TrailingBytesAreRefused) {
  g = sample();
  std::vector<u8> blob = save(kFixed);
  blob.push_back(0);
  EXPECT_EQ(refusal(kFixed, blob), "fixture: trailing bytes");
}

/* Arrays: samples, then words whose last one must stay below 100. */
s16 s_samples[3];
u32 s_words[4];
void visit_arrays(PsxStateVisitor *v) {
  psx_state_s16_array(v, s_samples, 3);
  psx_state_u32_array(v, s_words, 4);
  // Looks at the value while reading, which includes the check pass. The ok test comes first so
  // that a truncated blob is not judged by an element that was not read.
  if (v->ok && psx_state_reading(v) && psx_state_last(v) >= 100) psx_state_fail(v, "last word too big");
}
const PsxStateSection kArrays = {42, "arrays", 0, 0, visit_arrays, nullptr};

TEST(StateVisitor, ArraysAreLittleEndianAndChecksSeeTheirLastElement) {
  // Includes the lowest s16, stored as 00 80, and 99, the largest last word that is accepted.
  s_samples[0] = -1, s_samples[1] = 0x1234, s_samples[2] = -32768;
  s_words[0] = 0xA0B0C0D0u, s_words[1] = 0, s_words[2] = 7, s_words[3] = 99;
  const std::vector<u8> blob = save(kArrays);
  const std::vector<u8> want = {0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80, 0xD0, 0xC0, 0xB0, 0xA0, 0, 0, 0, 0,
                                7,    0,    0,    0,    99,   0,    0,    0};
  EXPECT_EQ(blob, want);
  // CHECK sees the blob's last word, not the field's, and leaves the fields alone.
  std::vector<u8> big = blob;
  // The low byte of the last word: 3 samples * 2 + 3 words * 4 = 18. It goes from 99 to 100, the
  // first refused value.
  big[18] = 100;
  // The field now holds an acceptable 0, so the refusal can come from the blob alone. Both fields
  // changed here also reveal any write made by the check.
  s_words[3] = 0;
  s_samples[0] = 5;
  EXPECT_EQ(refusal(kArrays, big), "arrays: last word too big");
  EXPECT_EQ(s_words[3], 0u);
  EXPECT_EQ(s_samples[0], 5);
  PsxError err{};
  ASSERT_EQ(psx_state_section_apply(&kArrays, blob.data(), blob.size(), &err), 1) << err.text;
  EXPECT_EQ(s_samples[0], -1);
  EXPECT_EQ(s_samples[2], -32768);
  EXPECT_EQ(s_words[0], 0xA0B0C0D0u);
  EXPECT_EQ(s_words[3], 99u);
  for (size_t n = 0; n < blob.size(); n++)
    EXPECT_EQ(refusal(kArrays, std::vector<u8>(blob.begin(), blob.begin() + (long)n)), "arrays: truncated") << n;
}

/* Notes of an in-place update: offset and old bytes of each block. */
struct Note {
  // Offset within the whole image, with the bases given by the caller already added.
  size_t at;
  std::vector<u8> old;
};
// Copies the old bytes out, so the note does not depend on the pointer once the call returns. The
// user pointer must be a vector of Note.
void record_note(void *user, size_t at, const u8 *old, size_t n) {
  static_cast<std::vector<Note> *>(user)->push_back(Note{at, std::vector<u8>(old, old + n)});
}

TEST(StateCopy, WritesWhatDiffersAndNotesEachDifferingBlockWithItsOldBytes) {
  struct Case {
    size_t len;
    // Kept in rising order, which the expected block list below depends on.
    std::vector<size_t> changed;  // byte offsets that differ
  };
  const Case cases[] = {
      {0, {}},
      {10, {}},
      {10, {9}},
      {64, {0, 63}},
      {100, {63, 64, 99}},
      {4096, {4095}},
      {3 * 4096 + 17, {5, 4096 + 64, 4096 + 65, 2 * 4096 + 4000, 3 * 4096 + 16}},
  };
  for (const Case &c : cases) {
    std::vector<u8> src(c.len), dst;
    for (size_t i = 0; i < c.len; i++) src[i] = (u8)(i * 7);
    dst = src;
    // XOR with a nonzero value makes sure that the byte really differs from the source.
    for (size_t at : c.changed) dst[at] ^= 0x5A;
    const std::vector<u8> before = dst;
    std::vector<Note> notes;
    // Two bases are added to each block offset: 1000 from this record and 20 from the call, so
    // block 64 is noted at 1084.
    const PsxStateChanges changes = {record_note, &notes, 1000};
    psx_state_copy_changed(dst.data(), src.data(), c.len, &changes, 20);
    EXPECT_EQ(dst, src) << c.len;
    // Exactly the 64-byte blocks holding a changed byte, in rising order.
    std::vector<size_t> blocks;
    // Rounds down to the start of the 64-byte block and drops repeats. For length 100 with changes
    // at 63, 64 and 99, this gives blocks 0 and 64.
    for (size_t at : c.changed)
      if (blocks.empty() || blocks.back() != at / 64 * 64) blocks.push_back(at / 64 * 64);
    ASSERT_EQ(notes.size(), blocks.size()) << c.len;
    for (size_t k = 0; k < notes.size(); k++) {
      EXPECT_EQ(notes[k].at, 1020 + blocks[k]) << c.len;
      // The last block may be short: with length 100 the block at 64 has 36 bytes.
      const size_t n = std::min<size_t>(64, c.len - blocks[k]);
      EXPECT_EQ(notes[k].old, std::vector<u8>(before.begin() + (long)blocks[k], before.begin() + (long)(blocks[k] + n)));
    }
    // Without notes the copy is the same.
    dst = before;
    psx_state_copy_changed(dst.data(), src.data(), c.len, nullptr, 0);
    EXPECT_EQ(dst, src) << c.len;
  }
}

TEST(StateVisitor, UpdateOverAnOlderBlobEqualsASaveAndNotesWhatItOverwrote) {
  g = sample();
  const std::vector<u8> old_blob = save(kVersioned);
  g.c = 1;
  g.raw[2] = 0;
  const std::vector<u8> fresh = save(kVersioned);
  std::vector<u8> blob = old_blob;
  std::vector<Note> notes;
  // A base of 0 makes each note's offset an index into the blob itself.
  const PsxStateChanges changes = {record_note, &notes, 0};
  ASSERT_EQ(psx_state_section_update(&kVersioned, blob.data(), blob.size(), &changes), blob.size());
  EXPECT_EQ(blob, fresh);
  ASSERT_FALSE(notes.empty());
  // Putting the noted bytes back must rebuild the old blob, which shows that no overwritten byte
  // went unrecorded.
  for (const Note &n : notes) std::copy(n.old.begin(), n.old.end(), blob.begin() + (long)n.at);
  EXPECT_EQ(blob, old_blob);
}

TEST(StateVisitor, SaveIntoASmallBufferWritesNothingUseful) {
  g = sample();
  std::vector<u8> out(kFixedBytes - 1);
  // One byte too few gives 0, not the count of bytes that would have fitted.
  EXPECT_EQ(psx_state_section_save(&kFixed, out.data(), out.size()), 0u);
}

TEST(StateVisitor, VersionWindow) {
  g = sample();
  const std::vector<u8> v3 = save(kVersioned);
  struct Case {
    u32 version;
    bool drop_last;
    const char *error; /* nullptr: accepted */
  } cases[] = {
      {1, true, "versioned: version 1 (want 2..3)"},
      {4, false, "versioned: version 4 (want 2..3)"},
      {0, false, "versioned: version 0 (want 2..3)"},
      {2, true, nullptr},
      {2, false, "versioned: trailing bytes"},
      {3, true, "versioned: truncated"},
  };
  for (const Case &c : cases) {
    // The last 4 bytes are the version 3 field. Dropping them makes a proper version 2 body, while
    // keeping them under version 2 leaves trailing bytes.
    std::vector<u8> blob(v3.begin(), v3.end() - (c.drop_last ? 4 : 0));
    // Setting the low byte is enough, since the versions used here are small and the upper bytes
    // are already 0.
    blob[0] = (u8)c.version;
    g = Fixture{};
    PsxError err{};
    const int ok = psx_state_section_apply(&kVersioned, blob.data(), blob.size(), &err);
    if (!c.error) {
      EXPECT_EQ(ok, 1) << c.version << ": " << err.text;
      EXPECT_EQ(g.c, 0x789ABCDEu);
      EXPECT_EQ(g.added_in_v3, 0u);  // a version 2 blob has none
    } else {
      EXPECT_EQ(ok, 0) << c.version;
      EXPECT_EQ(std::string(err.text), c.error);
      EXPECT_TRUE(same(g, Fixture{}));
    }
  }
}

TEST(StateVisitor, OutOfRangeValuesAreRefusedByName) {
  g = sample();
  const std::vector<u8> good = save(kFixed);
  struct Case {
    size_t offset;
    u8 value;
    const char *error;
  } cases[] = {
      {17, 2, "fixture: flag not 0 or 1"},
      {18, 5, "fixture: index=5 out of range"},
      {21, 0x80, "fixture: index=2147483652 out of range"},
      {22, 0xFD, "fixture: level=-3 out of range"},
      {22, 4, "fixture: level=4 out of range"},
  };
  for (const Case &c : cases) {
    std::vector<u8> blob = good;
    blob[c.offset] = c.value;
    // The sample's level is -2, stored as FE FF FF FF. Changing the low byte alone would give -252
    // instead of 4.
    if (c.offset == 22 && c.value == 4) blob[23] = blob[24] = blob[25] = 0;
    g = Fixture{};
    PsxError err{};
    EXPECT_EQ(psx_state_section_apply(&kFixed, blob.data(), blob.size(), &err), 0);
    EXPECT_EQ(std::string(err.text), c.error);
    EXPECT_TRUE(same(g, Fixture{})) << c.error;
  }
}

TEST(StateVisitor, CheckReadsButNeverWritesFields) {
  g = sample();
  const std::vector<u8> blob = save(kVersioned);
  Fixture other{};
  // These values differ from the blob's, so a write by the check would be visible.
  other.a = 1;
  other.level = 3;
  other.pair[1] = 5;
  g = other;
  PsxError err{};
  ASSERT_EQ(psx_state_section_validate(&kVersioned, blob.data(), blob.size(), &err), 1) << err.text;
  EXPECT_TRUE(same(g, other));
}

TEST(StateVisitor, FirstReasonWinsAndLaterCallsDoNothing) {
  u8 out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  PsxStateVisitor v{};
  v.mode = PSX_STATE_SAVE;
  v.out = out;
  v.cap = sizeof out;
  // A visitor built by hand has to start with ok set; a failure clears it, and later calls then
  // leave position and buffer alone.
  v.ok = 1;
  psx_state_fail(&v, "first");
  psx_state_fail(&v, "second");
  u32 x = 1;
  psx_state_u32(&v, &x);
  EXPECT_EQ(std::string(v.error), "first");
  EXPECT_EQ(v.pos, 0u);
  EXPECT_EQ(out[0], 0xEE);
}

TEST(StateVisitor, RemainingCountsOnlyWhileReading) {
  const u8 in[6] = {};
  PsxStateVisitor v{};
  v.mode = PSX_STATE_CHECK;
  v.in = in;
  v.cap = sizeof in;
  v.ok = 1;
  u32 x = 0;
  psx_state_u32(&v, &x);
  // 6 bytes less the 4 just read.
  EXPECT_EQ(psx_state_remaining(&v), 2u);
  v.mode = PSX_STATE_MEASURE;
  EXPECT_EQ(psx_state_remaining(&v), 0u);
}

TEST(StateRegistry, KeepsOrderIgnoresRepeatsRefusesTakenIds) {
  psx_state_clear_registry();
  // The registry keeps the pointers it is given, as the comparisons with &a and &b below show, so
  // a section must outlive its registration.
  const PsxStateSection a = {50, "a", 0, 0, visit_fixture, nullptr};
  const PsxStateSection b = {51, "b", 0, 0, visit_fixture, nullptr};
  const PsxStateSection b_again = {51, "b2", 1, 1, visit_fixture, nullptr};
  psx_state_register(&b);
  psx_state_register(&a);
  psx_state_register(&b);
  // Same id as b but another object: the first registration stays in place.
  psx_state_register(&b_again);
  ASSERT_EQ(psx_state_section_count(), 2u);
  EXPECT_EQ(psx_state_section_at(0), &b);
  EXPECT_EQ(psx_state_section_at(1), &a);
  EXPECT_EQ(psx_state_section_at(2), nullptr);
  EXPECT_EQ(psx_state_section_by_id(51), &b);
  EXPECT_EQ(psx_state_section_by_id(52), nullptr);
  // Has to happen before a and b go out of scope, or the registry would point at dead locals.
  psx_state_clear_registry();
  EXPECT_EQ(psx_state_section_count(), 0u);
}

}  // namespace
