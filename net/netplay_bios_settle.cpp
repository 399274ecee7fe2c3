/*
 * Chooses one BIOS for a match from what each seat reports, then words that choice as a token, CRC
 * text or a message. netplay_bios_settle does the comparing and, when it refuses, leaves the seats
 * at fault in problem_a and problem_b. netplay_bios_describe_refusal needs that decision together
 * with the same candidate array, since the two fields are indices into it. A CRC of 0 stands for
 * no image throughout.
 */
#include "net/netplay_bios_settle.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace {

/* The retail images a settled CRC is named after (the program's BIOS
   resolution keeps its own table of them; this library links without it). */
struct RetailBios {
  const char *display_name;
  uint32_t crc32;
};
const RetailBios kRetailBios[] = {{"SCPH-1001", 0x37157331u}, {"SCPH-5552", 0xD786F0B9u}};

}  // namespace

extern "C" {

NetplayBiosDecision netplay_bios_settle(const NetplayBiosCandidate *c, int count) {
  NetplayBiosDecision d{NETPLAY_BIOS_OPENBIOS, 0, -1, -1};
  if (!c || count <= 0) return d;
  bool retail_ok = true, problem = false;
  int ref = -1;
  for (int i = 0; i < count; i++) {
    // An absent seat or a zero CRC also counts as unusable, so a retail decision needs every seat
    // filled with a real CRC.
    bool usable = c[i].present && c[i].has_retail && c[i].retail_crc != 0;
    if (!usable) {
      retail_ok = false;
      if (!problem) {
        problem = true;
        d.problem_a = i;
      }
      continue;
    }
    if (ref < 0) {
      ref = i;
    } else if (c[i].retail_crc != c[ref].retail_crc) {
      retail_ok = false;
      if (!problem) {
        problem = true;
        // Only the first problem is kept. A mismatch fills both indices, while an unusable seat
        // fills problem_a alone, which is how the refusal text tells the two apart.
        d.problem_a = ref;
        d.problem_b = i;
      }
    }
  }
  bool all_openbios = true, some_prefers = false, host_declines = false;
  for (int i = 0; i < count; i++) {
    // Absent seats have no say about OpenBIOS, although they have already ruled out retail above.
    if (!c[i].present) continue;
    if (!c[i].can_openbios) all_openbios = false;
    if (c[i].prefers_openbios) some_prefers = true;
    // A host that has a retail image and does not prefer OpenBIOS outweighs the other seats'
    // preference: with equal CRCs and one guest preferring OpenBIOS, the result is still retail.
    if (c[i].is_host && c[i].has_retail && !c[i].prefers_openbios) host_declines = true;
  }
  if (!retail_ok) {
    if (all_openbios) return NetplayBiosDecision{NETPLAY_BIOS_OPENBIOS, 0, -1, -1};
    d.decision = NETPLAY_BIOS_REFUSE;
    return d;
  }
  if (some_prefers && !host_declines && all_openbios) return NetplayBiosDecision{NETPLAY_BIOS_OPENBIOS, 0, -1, -1};
  // ref is valid here: retail_ok survives only when every seat was usable, so seat 0 became the
  // reference.
  return NetplayBiosDecision{NETPLAY_BIOS_RETAIL, c[ref].retail_crc, -1, -1};
}

const char *netplay_bios_token(NetplayBiosDecision d) {
  if (d.decision == NETPLAY_BIOS_OPENBIOS) return "openbios";
  if (d.decision == NETPLAY_BIOS_RETAIL) return "scph1001";
  return "";
}

void netplay_bios_format_crc(uint32_t crc, char *buf, size_t size) {
  if (!buf || !size) return;
  if (!crc)
    buf[0] = '\0';
  else
    snprintf(buf, size, "%08x", crc);
}

// Reads back what netplay_bios_format_crc writes: exactly eight hex digits, with blanks allowed
// around them. Anything else gives 0, the same as an empty text.
uint32_t netplay_bios_parse_crc(const char *text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') text++;
  uint32_t v = 0;
  for (int i = 0; i < 8; i++) {
    // A short text stops here at its terminator, so text + 8 below stays inside the string.
    if (!isxdigit((unsigned char)text[i])) return 0;
    int c = tolower((unsigned char)text[i]);
    v = v << 4 | (uint32_t)(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  for (const char *p = text + 8; *p; p++)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return 0;
  return v;
}

void netplay_bios_describe_crc(uint32_t crc, char *buf, size_t size) {
  if (!buf || !size) return;
  for (const RetailBios &k : kRetailBios)
    if (k.crc32 == crc) {
      snprintf(buf, size, "%s", k.display_name);
      return;
    }
  snprintf(buf, size, "BIOS %08x", crc);
}

void netplay_bios_describe_refusal(NetplayBiosDecision d, const NetplayBiosCandidate *c, int count, char *buf,
                                   size_t size) {
  if (!buf || !size) return;
  buf[0] = '\0';
  if (d.decision != NETPLAY_BIOS_REFUSE) return;
  if (c && d.problem_a >= 0 && d.problem_a < count && d.problem_b >= 0 && d.problem_b < count) {
    char a[32], b[32];
    netplay_bios_describe_crc(c[d.problem_a].retail_crc, a, sizeof a);
    netplay_bios_describe_crc(c[d.problem_b].retail_crc, b, sizeof b);
    snprintf(buf, size,
             "Players use different BIOS images (%s and %s), and not everyone has OpenBIOS. Use the same BIOS dump.",
             a, b);
    return;
  }
  snprintf(buf, size,
           "A player has no usable BIOS dump for this game (or an older build), and not everyone has OpenBIOS.");
}

}  // extern "C"
