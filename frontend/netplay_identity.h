/* The player's name and the lobby address the launcher chose: kept for the
   session, saved into "settings.toml", and the account client set up for
   the address. Launcher thread only. */
#ifndef MORV_FRONTEND_NETPLAY_IDENTITY_H
#define MORV_FRONTEND_NETPLAY_IDENTITY_H

#include <filesystem>
#include <string>

namespace MorvathenV4 {
struct UserSettings;
}

/* The lobby address "settings.toml" keeps; empty: none. */
struct NetplayIdentityChoices {
  std::string lobby_url;
};
/* `settings` null without a "settings.toml". Nothing applied. */
NetplayIdentityChoices netplay_identity_choices_resolve(const MorvathenV4::UserSettings *settings);
/* A kept address becomes the stored one; none leaves the stored one. */
void netplay_identity_apply_choices(const NetplayIdentityChoices &choices);

/* The stored lobby address, else the client's default. */
const char *ae_np_default_url(void *user);
/* Stores `url` (null or empty: the client's default) for the next connect,
   saves a non-empty one and sets the account client up for the address. */
void ae_np_set_lobby_url(void *user, const char *url);
/* The display name ("Player" for an empty one); a non-empty one is saved. */
void ae_np_set_player_name(void *user, const char *name);
const char *ae_np_player_name(void *user);
/* Writes the non-empty ones of `name` and `url` into [netplay] of the
   settings file; nothing when the file does not read. */
void ae_np_save_identity(const char *name, const char *url);
/* The sign-in's file: "netplay_secret" in the user's state folder, where a
   file an older build kept beside the executable is moved; beside the
   executable when there is no state folder. */
std::string ae_np_secret_file(void);
/* The account client follows the stored address: set up again when it
   changed, its saved sign-in in `ae_np_secret_file`. */
void ae_np_account_sync(void);
/* Before a sign-in: the same for the address the lobby client connects to,
   the client's default when none was chosen. */
void ae_np_account_sync_for_sign_in(void);

#endif
