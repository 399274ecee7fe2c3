/*
 * Reduces a machine to eleven comparable words and names the ones in which two machines differ.
 * netplay_machine_digest takes the core parts and the scratchpad from the state digest functions
 * and sorts the other registered sections into five CRC groups. The words, their names and the
 * diff share one index order. Sections pass through one static buffer, so calls must not overlap.
 */
#include "netplay/netplay_machine_digest.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "machine/machine_control.h"
#include "util/crc32.h"

namespace {

// The values index the crc array in netplay_machine_digest; crc[0] stays unused because covered
// sections are skipped.
enum Group { kCovered, kAv, kAux, kCd, kDma, kSio };

// Sections the core parts (and the scratchpad) already digest count as covered.
Group group_of(const char *name) {
  static const struct {
    const char *name;
    Group group;
  } kTable[] = {{"cpu", kCovered},   {"ram", kCovered}, {"scratchpad", kCovered}, {"dirty_ram", kCovered},
                {"GPU", kAv},        {"VRAM", kAv},     {"SPU", kAv},             {"SPU RAM", kAv},
                {"MDEC", kAv},       {"CD-ROM", kCd},   {"DMA", kDma},            {"SIO", kSio}};
  for (const auto &e : kTable)
    if (std::strcmp(e.name, name) == 0) return e.group;
  // A section the table does not know still enters a digest, through the aux group.
  return kAux;
}

// Grows to the largest section seen and is kept, so later calls need not allocate.
std::vector<unsigned char> s_buf;

}  // namespace

extern "C" {

void netplay_machine_digest(const CPUState *cpu, NetplayMachineDigest *out) {
  if (!out) return;
  *out = NetplayMachineDigest{};
  if (cpu) {
    // Works on a copy so that the caller's pc stays intact.
    CPUState copy = *cpu;
    copy.pc = 0;
    netplay_core_digest_parts(&copy, &out->core);
  }
  out->spad = netplay_spad_digest();
  // One running CRC per group, inverted at the end; a group without sections ends as 0. Sections
  // chain in index order, so that order is part of the digest.
  uint32_t crc[6] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  for (uint32_t i = 0; i < psx_machine_state_section_count(); i++) {
    const Group g = group_of(psx_machine_state_section_name(i));
    if (g == kCovered) continue;
    const size_t size = psx_machine_state_section_size(i);
    if (s_buf.size() < size) s_buf.resize(size);
    // Only the bytes just written count; the rest of the buffer may hold an earlier, larger
    // section.
    const size_t len = psx_machine_state_section_save(i, s_buf.data(), s_buf.size());
    crc[g] = crc32_update(crc[g], s_buf.data(), len);
  }
  out->av = ~crc[kAv];
  out->aux = ~crc[kAux];
  out->cd = ~crc[kCd];
  out->dma = ~crc[kDma];
  out->sio = ~crc[kSio];
}

void netplay_machine_digest_words(const NetplayMachineDigest *d, uint32_t out[NETPLAY_MACHINE_DIGEST_PARTS]) {
  // core.core is left out because it is derived from the first five words.
  const uint32_t w[NETPLAY_MACHINE_DIGEST_PARTS] = {d->core.cpu, d->core.clk, d->core.tim, d->core.ram,
                                                    d->core.dirty, d->av, d->aux, d->cd, d->spad, d->dma, d->sio};
  std::memcpy(out, w, sizeof w);
}

const char *netplay_machine_digest_part_name(int index) {
  static const char *const kNames[NETPLAY_MACHINE_DIGEST_PARTS] = {"cpu", "clk", "tim", "ram",  "dirty", "av",
                                                                   "aux", "cd",  "spad", "dma", "sio"};
  return index >= 0 && index < NETPLAY_MACHINE_DIGEST_PARTS ? kNames[index] : "";
}

int netplay_machine_digest_diff(const NetplayMachineDigest *a, const NetplayMachineDigest *b, char *names,
                                uint32_t cap) {
  uint32_t wa[NETPLAY_MACHINE_DIGEST_PARTS], wb[NETPLAY_MACHINE_DIGEST_PARTS];
  netplay_machine_digest_words(a, wa);
  netplay_machine_digest_words(b, wb);
  int n = 0;
  size_t used = 0;
  if (names && cap) names[0] = 0;
  for (int i = 0; i < NETPLAY_MACHINE_DIGEST_PARTS; i++) {
    if (wa[i] == wb[i]) continue;
    if (names && cap) {
      const int w = std::snprintf(names + used, cap - used, "%s%s", n ? "," : "", netplay_machine_digest_part_name(i));
      // snprintf returns the length it wanted, so a cut leaves used at cap - 1. With cap 6, "cpu"
      // then ",clk" gives "cpu,c"; later names add nothing but are still counted.
      if (w > 0) used = used + size_t(w) < cap ? used + size_t(w) : cap - 1;
    }
    n++;
  }
  return n;
}

}  // extern "C"
