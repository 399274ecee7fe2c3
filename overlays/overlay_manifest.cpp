// ".ranges" manifest reader and the structural check of one record.
#include "overlays/overlay_manifest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns the text of a manifest into a heap array of overlay records. The reader loads the whole
// file and hands it to the parser, which splits it at newlines; an F line opens a record and the R
// lines after it add ranges to that record. One malformed line sets a flag that is never cleared
// and ends the parse. The output structure is filled in only after the final checks pass, and the
// caller then releases the array with overlay_manifest_free.
constexpr size_t kLineKeep = 159;    // longer lines make the file invalid
constexpr size_t kLineLimit = 128;   // characters allowed before the first CR
constexpr int kInitialRecords = 1024;
constexpr char kProvenance[] = "# morvathen overlay provenance ";

// Carriage return counts as a blank, so lines ending in CR LF parse like those ending in LF.
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The top three address bits select the segment and the low 29 give the physical address:
// 0xA0010000 splits into 0xA0000000 and 0x00010000.
bool seg_allowed(u32 s) {
  return s == 0x00000000u || s == 0x80000000u || s == 0xA0000000u;
}

// Without an S line the segment stays 0x80000000, and F entries are held to that.
struct Parser {
  std::vector<OverlayManifestRecord> recs;
  u32 segment = 0x80000000u;
  bool seen_s = false, seen_p = false, invalid = false;
  u64 pair = 0;
  int provenance = 0, provenance_lines = 0;

  /* Only blanks after the last field. */
  static bool rest_blank(const char *p, const char *end) {
    while (p < end && blank(*p)) p++;
    return p == end;
  }

  void provenance_line(const char *p, size_t n) {
    // The CR must go first, because the tag is recognised by an exact line length.
    if (n && p[n - 1] == '\r') n--;
    constexpr size_t k = sizeof kProvenance - 1;
    if (n <= 30 || n < k || std::memcmp(p, kProvenance, k) != 0) return;
    // A second provenance line makes the result -1 whatever either one says, but does not
    // invalidate the file.
    if (++provenance_lines > 1) {
      provenance = -1;
      return;
    }
    // An unknown tag stays -1, distinct from 0 for no provenance line. The prefix is 31 characters
    // and both tags are 9, hence the 40.
    provenance = -1;
    if (n == 40) {
      if (std::memcmp(p + 31, "hosted-v1", 9) == 0) provenance = 1;
      else if (std::memcmp(p + 31, "orphan-v1", 9) == 0) provenance = 2;
    }
  }

  void record_line(const char *p, const char *end) {
    while (p < end && blank(*p)) p++;
    if (p >= end) return;
    const char letter = *p;
    // Lines starting with another letter or sign, such as # comments, are ignored, not refused.
    if (letter != 'S' && letter != 'P' && letter != 'F' && letter != 'R') return;
    if (p + 1 < end && !blank(p[1])) return; /* not a record line */
    const char *c = p + 1;
    u64 a = 0, b = 0;
    switch (letter) {
      case 'S':
        // S has to precede the first F, since entries are checked against the segment as they are
        // read.
        if (seen_s || !recs.empty() || !manifest_hex_field(&c, end, 8, &a) || !rest_blank(c, end) ||
            !seg_allowed((u32)a)) {
          invalid = true;
          return;
        }
        seen_s = true;
        segment = (u32)a;
        return;
      case 'P':
        if (seen_p || !manifest_hex_field(&c, end, 16, &a) || !rest_blank(c, end)) {
          invalid = true;
          return;
        }
        seen_p = true;
        pair = a;
        return;
      case 'F': {
        if (!manifest_hex_field(&c, end, 8, &a) || !manifest_hex_field(&c, end, 8, &b) || !rest_blank(c, end) ||
            ((u32)a & 0xE0000000u) != segment) {
          invalid = true;
          return;
        }
        OverlayManifestRecord r{};
        r.entry = (u32)a;
        r.checksum = (u32)b;
        r.valid = 1;
        recs.push_back(r);
        return;
      }
      default: {
        // A range before any F line has no record to join and is ignored, even if its fields are
        // malformed.
        if (recs.empty()) return;
        OverlayManifestRecord &r = recs.back();
        // The range count is tested before the store, which keeps the writes below inside the
        // arrays.
        if (!manifest_hex_field(&c, end, 8, &a) || !manifest_hex_field(&c, end, 8, &b) || !rest_blank(c, end) ||
            b == 0 || r.range_count >= OVERLAY_MAX_RANGES) {
          invalid = true;
          return;
        }
        r.range_start[r.range_count] = (u32)a;
        r.range_len[r.range_count] = (u32)b;
        r.range_count++;
        return;
      }
    }
  }

  void line(const char *p, size_t n) {
    if (n > kLineKeep) {
      invalid = true;
      return;
    }
    const void *cr = std::memchr(p, '\r', n);
    // Lines of 129 to 159 characters pass only if a CR occurs within the first 129, with blanks or
    // other text after it.
    const size_t before_cr = cr ? size_t(static_cast<const char *>(cr) - p) : n;
    if (before_cr > kLineLimit) invalid = true;
    for (size_t i = 0; i < n; i++)
      if (p[i] == '\0' || (unsigned char)p[i] >= 0x80) invalid = true;
    if (invalid) return;
    provenance_line(p, n);
    record_line(p, p + n);
  }

  /* The checks over every record once all are read. */
  bool records_sound() const {
    for (size_t i = 0; i < recs.size(); i++) {
      const OverlayManifestRecord &r = recs[i];
      if (r.range_count < 1) return false;
      const u32 e = r.entry & 0x1FFFFFFFu;
      bool inside = false;
      for (int k = 0; k < r.range_count; k++) {
        const u32 s = r.range_start[k];
        // Bits 23 to 28 must be clear, so the physical start is below 0x800000: 0x80801000 fails
        // on bit 23.
        if (s & 0x1F800000u) return false;
        // 64-bit sums keep a huge length from wrapping round to a small end address.
        const u64 lo = s & 0x1FFFFFFFu, hi = lo + r.range_len[k];
        if (hi > 0x800000u) return false;
        if (e >= lo && e < hi) inside = true;
      }
      if (!inside) return false;
      for (size_t j = 0; j < i; j++)
        if ((recs[j].entry & 0x1FFFFFFFu) == e) return false;
    }
    return true;
  }
};

}  // namespace

extern "C" {

// Reads one blank-delimited hex number. "1F 20" yields 0x1F and leaves the cursor on the blank;
// "0x10" fails at the x. On failure neither the cursor nor the value changes.
int manifest_hex_field(const char **cursor, const char *end, int max_digits, u64 *value) {
  const char *p = *cursor;
  while (p < end && blank(*p)) p++;
  u64 v = 0;
  int digits = 0;
  while (p < end && hexval(*p) >= 0) {
    // Leading zeros count as digits, so 080010000 is too long for an 8-digit field.
    if (++digits > max_digits) return 0;
    v = v << 4 | (u64)hexval(*p);
    p++;
  }
  if (digits == 0 || (p < end && !blank(*p))) return 0;
  *value = v;
  *cursor = p;
  return 1;
}

int man_structurally_valid(const OverlayManifestRecord *r) {
  if (!r || !r->valid || r->range_count < 1 || r->range_count > OVERLAY_MAX_RANGES) return 0;
  const u32 seg = r->entry & 0xE0000000u, e = r->entry & 0x1FFFFFFFu;
  if (!seg_allowed(seg) || (e & 3u) || e >= 0x800000u) return 0;
  bool entry_ok = false;
  for (int k = 0; k < r->range_count; k++) {
    const u32 s = r->range_start[k], len = r->range_len[k];
    // Ranges must be given in the 0x80000000 segment even when the entry uses another one.
    if (s < 0x80000000u || s > 0x807FFFFFu || (s & 3u) || (len & 3u) || len < 4) return 0;
    const u64 lo = s & 0x1FFFFFFFu, hi = lo + len;
    if (hi > 0x800000u) return 0;
    for (int j = 0; j < k; j++) {
      const u64 jl = r->range_start[j] & 0x1FFFFFFFu, jh = jl + r->range_len[j];
      // Ends are exclusive, so ranges that merely touch, such as 0x1000-0x1010 and 0x1010-0x1020,
      // do not overlap.
      if (lo < jh && jl < hi) return 0;
    }
    // The whole 4-byte word at the entry has to lie inside one range.
    if (e >= lo && e + 4 <= hi) entry_ok = true;
  }
  return entry_ok ? 1 : 0;
}

int overlay_manifest_parse(const char *text, size_t length, OverlayManifest *out) {
  Parser ps;
  ps.recs.reserve(kInitialRecords);
  const char *p = text, *end = text + length;
  while (p < end && !ps.invalid) {
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    const char *le = nl ? nl : end;
    ps.line(p, size_t(le - p));
    p = nl ? nl + 1 : end;
  }
  // The empty test must come before back(), which is undefined on an empty vector.
  if (ps.invalid || ps.recs.empty() || !man_structurally_valid(&ps.recs.back()) || !ps.records_sound()) return 0;
  // Allocated with malloc because overlay_manifest_free releases it with free.
  auto *recs = static_cast<OverlayManifestRecord *>(std::malloc(ps.recs.size() * sizeof(OverlayManifestRecord)));
  if (!recs) return 0;
  std::memcpy(recs, ps.recs.data(), ps.recs.size() * sizeof(OverlayManifestRecord));
  out->records = recs;
  out->count = (s32)ps.recs.size();
  out->pair_id = ps.pair;
  // Tells a pair id of 0 apart from a missing P line.
  out->has_pair_id = ps.seen_p ? 1 : 0;
  out->provenance = ps.provenance;
  out->segment = ps.segment;
  return 1;
}

int overlay_manifest_read(const char *path, OverlayManifest *out) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return 0;
  std::vector<char> text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.insert(text.end(), buf, buf + n);
  // fread returns 0 both at end of file and on an error; this check stops a partly read file from
  // being parsed.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return 0;
  return overlay_manifest_parse(text.data(), text.size(), out);
}

void overlay_manifest_free(OverlayManifest *m) {
  if (!m) return;
  std::free(m->records);
  // Clearing the pointer makes a second call free null, which does nothing.
  m->records = nullptr;
  m->count = 0;
}

}  // extern "C"
