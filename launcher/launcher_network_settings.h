/* The netplay pages' "network settings" file: the lobby server URL, the
   address and port last chosen for hosting, and the address-echo service
   asked for the public address. It lives in "saves/netplay" beside the
   executable, whatever the working directory; lines of key=value. */
#ifndef MORV_LAUNCHER_LAUNCHER_NETWORK_SETTINGS_H
#define MORV_LAUNCHER_LAUNCHER_NETWORK_SETTINGS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LAUNCHER_NETWORK_SETTINGS_NAME "network settings"

typedef struct LauncherNetworkSettings {
  char lobby_url[256];
  char preferred_ip[64];
  char preferred_port[16];
  char ip_echo[128]; /* "host" or "host:port"; empty: the built-in service */
} LauncherNetworkSettings;

/* "<executable's folder>/saves/netplay/network settings"; 0, or -1 when the
   folder cannot be told or the path does not fit. */
int launcher_network_settings_path(char *out, size_t size);
/* Takes the known keys with a non-empty value (lines of up to 319 bytes,
   CR and LF removed, split at the first '='); other fields keep their
   values. 1 when the file was read. */
int launcher_network_settings_read(const char *path, LauncherNetworkSettings *settings);
/* Creates the folders when missing and replaces the file through a temporary
   file: lobby_url, preferred_ip and preferred_port, then ip_echo when set.
   Values lose line ends and control characters. 0, or -1 with the old file
   unchanged. */
int launcher_network_settings_write(const char *path, const LauncherNetworkSettings *settings);

#ifdef __cplusplus
}
#endif

#endif
