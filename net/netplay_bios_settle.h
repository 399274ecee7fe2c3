/* The agreement on one BIOS for every seat of a match, and its user-facing
   texts. Shared by the online and the LAN lobby; keeps no state. */
#ifndef MORV_NET_NETPLAY_BIOS_SETTLE_H
#define MORV_NET_NETPLAY_BIOS_SETTLE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NetplayBiosCandidate {
  int32_t present;
  int32_t can_openbios;
  int32_t has_retail;
  int32_t prefers_openbios;
  uint32_t retail_crc;
  int32_t is_host;
} NetplayBiosCandidate;

enum { NETPLAY_BIOS_OPENBIOS = 0, NETPLAY_BIOS_RETAIL = 1, NETPLAY_BIOS_REFUSE = 2 };

typedef struct NetplayBiosDecision {
  int32_t decision;
  uint32_t crc;
  int32_t problem_a;
  int32_t problem_b;
} NetplayBiosDecision;

NetplayBiosDecision netplay_bios_settle(const NetplayBiosCandidate *c, int count);
const char *netplay_bios_token(NetplayBiosDecision d);
void netplay_bios_format_crc(uint32_t crc, char *buf, size_t size);
uint32_t netplay_bios_parse_crc(const char *text);
void netplay_bios_describe_crc(uint32_t crc, char *buf, size_t size);
void netplay_bios_describe_refusal(NetplayBiosDecision d, const NetplayBiosCandidate *c, int count, char *buf,
                                   size_t size);

#ifdef __cplusplus
}
#endif

#endif
