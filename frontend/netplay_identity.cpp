/*
 * Keeps the launcher's lobby address in g_lnch, writes name and address to the settings file, and
 * points the account client at the address in use. Changing the address stores it first, then
 * saves it, then syncs the account client, which reads the stored value. account_setup remembers
 * the last address, so repeated syncs cost one comparison.
 */
#include "frontend/netplay_identity.h"

#include "config/user_settings.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "util/exe_dir.h"
#include "lobby/lan/lan_state.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_account.h"
#include "net/vosk_secret_file.h"


namespace {

std::string s_account_url;  // the address the account client was set up for

}  // namespace

NetplayIdentityChoices netplay_identity_choices_resolve(const MorvathenV4::UserSettings *settings) {
  NetplayIdentityChoices c;
  if (settings) c.lobby_url = settings->lobby_url.value;
  return c;
}

void netplay_identity_apply_choices(const NetplayIdentityChoices &choices) {
  if (!choices.lobby_url.empty()) g_lnch.lobby_url = choices.lobby_url;
}

const char *ae_np_default_url(void *) {
  return g_lnch.lobby_url.empty() ? psx_lobby_default_url() : g_lnch.lobby_url.c_str();
}

void ae_np_set_lobby_url(void *, const char *url) {
  // The default is stored for this session, but the raw `url` goes to the save, so a null or empty
  // one leaves the file's address alone.
  g_lnch.lobby_url = url && *url ? url : psx_lobby_default_url();
  ae_np_save_identity(nullptr, url);
  ae_np_account_sync();
}

void ae_np_set_player_name(void *, const char *name) {
  // The fallback "Player" is shown but not saved, because the save skips an empty name.
  psx_lobby_set_display_name(name && *name ? name : "Player");
  ae_np_save_identity(name, nullptr);
}

const char *ae_np_player_name(void *) {
  return psx_lobby_display_name();
}

void ae_np_save_identity(const char *name, const char *url) {
  if (g_lnch.settings_path.empty()) return;
  // The whole file is loaded, changed and saved again so that the other settings survive; one that
  // failed to parse or read is left untouched.
  MorvathenV4::UserSettings user = MorvathenV4::load_user_settings(g_lnch.settings_path);
  if (user.syntax_error || !user.read_error.empty()) return;
  if (name && *name) user.player_name.set(name);
  if (url && *url) user.lobby_url.set(url);
  MorvathenV4::save_user_settings(g_lnch.settings_path, user);
}

namespace {

/* A sign-in an older build kept beside the executable moves to `now` when
   nothing is kept there yet: written owner-only, then the old file removed. */
void move_older_secret(const std::filesystem::path &old, const char *now) {
  std::error_code ec;
  char id[64], secret[96];
  // A file already at `now` wins, and the old one then stays where it is.
  if (std::filesystem::exists(now, ec) || !std::filesystem::exists(old, ec)) return;
  if (vosk_secret_file_read(old.c_str(), id, sizeof id, secret, sizeof secret) != 0) return;
  // The old file goes only after the write succeeded, so a failure leaves the sign-in in place.
  if (vosk_secret_file_write(now, id, secret) == 0) (void)vosk_secret_file_remove(old.c_str());
}

void account_setup(const std::string &url) {
  if (url.empty() || url == s_account_url) return;
  // The secret path is given once, before the first init.
  if (s_account_url.empty()) vosk_account_set_secret_path(ae_np_secret_file().c_str());
  s_account_url = url;
  vosk_account_init(s_account_url.c_str());
}

}  // namespace

std::string ae_np_secret_file(void) {
  const std::filesystem::path beside = exe_dir_from_argv(g_lnch.argv0.c_str()) / VOSK_SECRET_FILE_NAME;
  char path[1024];
  if (vosk_secret_file_path(path, sizeof path) != 0) return beside.string();
  move_older_secret(beside, path);
  return path;
}

void ae_np_account_sync(void) {
  // With no stored address this does nothing, so a setup made for the default address by the
  // sign-in variant stays.
  account_setup(g_lnch.lobby_url);
}

void ae_np_account_sync_for_sign_in(void) {
  account_setup(ae_np_default_url(nullptr));
}
