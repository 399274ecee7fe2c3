#include "frontend/netplay_automatch_ops.h"

#include <cstring>

#include "lobby/lan/lan_state.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "launcher/launcher_text.h"
#include "lobby/online/psx_lobby.h"
#include "lobby/online/psx_lobby_automatch.h"

namespace {

bool online() {
  return !g_lnch.hosting_lan && !g_lnch.joined_lan && psx_lobby_connected();
}

}  // namespace

int ae_np_automatch_available(void *) {
  if (!online()) return 0;
  if (psx_lobby_automatch_ruleset_count() == 0) psx_lobby_automatch_request_rulesets();
  return psx_lobby_automatch_available();
}

int ae_np_automatch_ruleset_count(void *) {
  return psx_lobby_automatch_ruleset_count();
}

int ae_np_automatch_ruleset_get(void *, int index, PelmoraLauncherCNetplayRuleset *row) {
  PsxLobbyAutomatchRuleset r;
  if (!row || !psx_lobby_automatch_ruleset_get(index, &r)) return 0;
  std::memset(row, 0, sizeof *row);
  safe_copy(row->id, sizeof row->id, r.id);
  safe_copy(row->label, sizeof row->label, r.label);
  safe_copy(row->caps_summary, sizeof row->caps_summary, r.caps_summary);
  safe_copy(row->game_version, sizeof row->game_version, r.game_version);
  row->max_slots = r.max_slots < 1 ? 2 : r.max_slots;
  return 1;
}

int ae_np_automatch_queue(void *, const char *ruleset_id) {
  if (!online()) return -1;
  return psx_lobby_automatch_queue(ruleset_id ? ruleset_id : "", 0, "") == 0 ? 0 : -1;
}

int ae_np_automatch_cancel(void *) {
  return psx_lobby_automatch_cancel();
}
int ae_np_automatch_state(void *) {
  return psx_lobby_automatch_state();
}
int ae_np_automatch_queued_secs(void *) {
  return psx_lobby_automatch_queued_secs();
}
int ae_np_automatch_pool(void *) {
  return psx_lobby_automatch_pool();
}

int ae_np_automatch_found_get(void *, PelmoraLauncherCNetplayFound *row) {
  PsxLobbyAutomatchMatch f;
  if (!row || !psx_lobby_automatch_found_get(&f)) return 0;
  std::memset(row, 0, sizeof *row);
  safe_copy(row->opponent, sizeof row->opponent, f.opponent_handle);
  safe_copy(row->opponent_discord, sizeof row->opponent_discord, f.opponent_username);
  safe_copy(row->country, sizeof row->country, f.opponent_country);
  safe_copy(row->ruleset_label, sizeof row->ruleset_label, f.ruleset_label);
  row->est_rtt_ms = f.est_rtt_ms;
  row->accept_secs_left = f.accept_secs;
  return 1;
}

int ae_np_automatch_accept(void *, int accept) {
  return psx_lobby_automatch_accept(accept);
}
const char *ae_np_automatch_error(void *) {
  return psx_lobby_automatch_error();
}
