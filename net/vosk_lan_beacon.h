/* LAN room beacon "VOSKBC1": a host in an online room announces its private
   endpoint by UDP broadcast once a second; listeners keep the rooms heard in
   the last 5 s. */
#ifndef MORV_NET_VOSK_LAN_BEACON_H
#define MORV_NET_VOSK_LAN_BEACON_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_LAN_BEACON_PORT 48777
#define VOSK_LAN_BEACON_SLOTS 32

typedef struct VoskLanRoom {
  char room_id[40];
  char endpoint[64];
  char game_name[64];
  char text2[32];
  char text3[64];
  int32_t password;
  int32_t players;
  int32_t max_players;
  int32_t started;
} VoskLanRoom;

typedef struct VoskLanBeacon {
  int32_t fd;
  uint16_t port;
  int32_t role; /* 1 publisher, 0 listener */
  VoskLanRoom room;
  uint64_t next_ms;
  struct {
    VoskLanRoom room;
    uint64_t heard_ms;
  } slots[VOSK_LAN_BEACON_SLOTS];
  int32_t used;
} VoskLanBeacon;

/* 1 for a dotted private IPv4 address (10/8, 172.16/12, 192.168/16) with a
   port 1..65535. */
int vosk_lan_endpoint_ok(const char *endpoint);
int vosk_lan_beacon_publish_open(VoskLanBeacon **out, uint16_t port);
int vosk_lan_beacon_publish_set(VoskLanBeacon *b, const char *room_id, const char *endpoint, const char *game_name);
int vosk_lan_beacon_publish_tick(VoskLanBeacon *b);
int vosk_lan_beacon_format_announce(const VoskLanRoom *room, char *buf, size_t cap);
int vosk_lan_beacon_listen_open(VoskLanBeacon **out, uint16_t port);
int vosk_lan_beacon_listen_pump(VoskLanBeacon *b);
int vosk_lan_beacon_listen_inject(VoskLanBeacon *b, const char *text, size_t len);
int vosk_lan_beacon_lookup(const VoskLanBeacon *b, const char *room_id, char *endpoint, size_t cap);
void vosk_lan_beacon_close(VoskLanBeacon **b);

#ifdef __cplusplus
}
#endif

#endif
