/*
 * Converts a PsxLobbyMatchCaps record to its JSON member and back, and supplies the defaults for
 * both new and parsed records. The writer restricts the texts to a fixed alphabet or to known
 * names, so nothing in them can break the quoting. The reader starts from the defaults, then
 * limits the two input values and the BIOS name itself, because the writer sends numbers as they
 * stand.
 */
#include "lobby/online/psx_lobby_caps.h"

#include <stdio.h>
#include <string.h>

#include "net/netplay_bios_settle.h"
#include "net/psx_lobby_json.h"

extern "C" {

void psx_lobby_match_caps_defaults(PsxLobbyMatchCaps *c) {
  if (!c) return;
  memset(c, 0, sizeof *c);
  c->aspect_num = 4;
  c->aspect_den = 3;
  c->bios_hle = 1;
  c->input_delay = 6;
  c->input_prediction = 10;
  c->guest_memcard = 1;
}

static const char *tf(int v) { return v ? "true" : "false"; }

// The text begins with a comma, so it has to follow at least one member of an object that is still
// open.
size_t append_match_caps_json(char *out, size_t size, const PsxLobbyMatchCaps *c) {
  if (!out || !size || !c) return 0;
  char lang[16];
  size_t n = 0;
  // Keeps letters, digits, '_' and '-' up to 15 characters: "pt-BR" passes unchanged, while a
  // quote or backslash is dropped. A language left empty becomes "en".
  for (const char *p = c->language; *p && n < 15; p++)
    if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '_' || *p == '-')
      lang[n++] = *p;
  lang[n] = '\0';
  if (!n) strcpy(lang, "en");
  // Only scph1001 carries its checksum; for openbios or an unknown name zero is formatted.
  const bool retail = strcmp(c->session_bios, "scph1001") == 0;
  const char *bios = retail || strcmp(c->session_bios, "openbios") == 0 ? c->session_bios : "";
  char crc[12];
  netplay_bios_format_crc(retail ? c->session_bios_crc : 0, crc, sizeof crc);
  int w = snprintf(out, size,
                   ",\"match_caps\":{\"v\":1,\"aspect_num\":%d,\"aspect_den\":%d,\"turbo_loads\":%s,\"bios_hle\":%s,"
                   "\"fast_boot\":%s,\"auto_skip_fmv\":%s,\"input_delay\":%d,\"input_prediction\":%d,"
                   "\"force_input_relay\":%s,\"force_turn\":%s,\"rollback\":%s,\"multitap_analog\":%s,"
                   "\"guest_memcard\":%s,\"guest_memcard_active\":%s,\"language\":\"%s\",\"session_bios\":\"%s\","
                   "\"session_bios_crc\":\"%s\"}",
                   c->aspect_num, c->aspect_den, tf(c->turbo_loads), tf(c->bios_hle), tf(c->fast_boot),
                   tf(c->auto_skip_fmv), c->input_delay, c->input_prediction, tf(c->force_input_relay),
                   tf(c->force_turn), tf(c->rollback), tf(c->multitap_analog), tf(c->guest_memcard),
                   tf(c->guest_memcard_active), lang, bios, crc);
  // A truncated object would spoil the whole message, so the buffer is emptied instead.
  if (w < 0 || (size_t)w >= size) {
    out[0] = '\0';
    return 0;
  }
  return (size_t)w;
}

// Compares before narrowing to int, so a large value ends at hi instead of wrapping. With limits 0
// and 20, 25 gives 20 and -3 gives 0.
static int clampi(long v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : (int)v; }

int parse_match_caps_json(const char *text, PsxLobbyMatchCaps *c) {
  char obj[1024];
  if (!c || !json_extract_object_n(text, "match_caps", obj, sizeof obj)) return 0;
  psx_lobby_match_caps_defaults(c);
  // These fallbacks repeat psx_lobby_match_caps_defaults; a change there has to be made here too.
  c->aspect_num = (int)json_get_int(obj, "aspect_num", 4);
  c->aspect_den = (int)json_get_int(obj, "aspect_den", 3);
  c->turbo_loads = json_get_bool(obj, "turbo_loads", 0);
  c->bios_hle = json_get_bool(obj, "bios_hle", 1);
  c->fast_boot = json_get_bool(obj, "fast_boot", 0);
  c->auto_skip_fmv = json_get_bool(obj, "auto_skip_fmv", 0);
  c->input_delay = clampi(json_get_int(obj, "input_delay", 6), 0, 20);
  c->input_prediction = clampi(json_get_int(obj, "input_prediction", 10), 2, 16);
  c->force_input_relay = json_get_bool(obj, "force_input_relay", 0);
  c->force_turn = json_get_bool(obj, "force_turn", 0);
  c->rollback = json_get_bool(obj, "rollback", 0);
  c->multitap_analog = json_get_bool(obj, "multitap_analog", 0);
  c->guest_memcard = json_get_bool(obj, "guest_memcard", 1);
  c->guest_memcard_active = json_get_bool(obj, "guest_memcard_active", 0);
  json_get_str(obj, "language", c->language, sizeof c->language);
  json_get_str(obj, "session_bios", c->session_bios, sizeof c->session_bios);
  if (strcmp(c->session_bios, "openbios") != 0 && strcmp(c->session_bios, "scph1001") != 0) c->session_bios[0] = '\0';
  c->session_bios_crc = 0;
  if (strcmp(c->session_bios, "scph1001") == 0) {
    char crc[16];
    json_get_str(obj, "session_bios_crc", crc, sizeof crc);
    c->session_bios_crc = netplay_bios_parse_crc(crc);
  }
  c->present = 1;
  return 1;
}

}  // extern "C"
