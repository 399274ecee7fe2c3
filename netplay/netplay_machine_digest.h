/* Digests of the whole machine, part by part: the core parts of the frame
   digest and one CRC-32 per group of the remaining state sections (video
   and sound, CD-ROM, DMA, serial ports, the rest). Two machines with equal
   parts hold equal state in every registered section. Main thread only. */
#ifndef MORV_NETPLAY_NETPLAY_MACHINE_DIGEST_H
#define MORV_NETPLAY_NETPLAY_MACHINE_DIGEST_H

#include <stdint.h>

#include "core/cpu_state.h"
#include "netplay/netplay_state_digest.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NetplayMachineDigest {
  NetplayDigestParts core; /* cpu, clk, tim, ram, dirty, core */
  uint32_t av;             /* GPU, VRAM, SPU, SPU RAM, MDEC sections */
  uint32_t aux;            /* every section no other part covers */
  uint32_t cd;             /* CD-ROM section */
  uint32_t spad;           /* scratchpad */
  uint32_t dma;            /* DMA section */
  uint32_t sio;            /* SIO section: pads and memory cards */
} NetplayMachineDigest;

#define NETPLAY_MACHINE_DIGEST_PARTS 11

/* Zeroes `out`, then fills it; the CPU record's resume address is digested
   as 0 (equal machines may stop at different instructions of one frame). */
void netplay_machine_digest(const CPUState *cpu, NetplayMachineDigest *out);
/* The part words in the order of netplay_machine_digest_part_name. */
void netplay_machine_digest_words(const NetplayMachineDigest *d, uint32_t out[NETPLAY_MACHINE_DIGEST_PARTS]);
/* "cpu", "clk", "tim", "ram", "dirty", "av", "aux", "cd", "spad", "dma", "sio". */
const char *netplay_machine_digest_part_name(int index);
/* Number of parts that differ; their names joined by "," into `names`. */
int netplay_machine_digest_diff(const NetplayMachineDigest *a, const NetplayMachineDigest *b, char *names,
                                uint32_t cap);

#ifdef __cplusplus
}
#endif

#endif
