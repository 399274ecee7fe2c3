/*
 * Resolves the game's movie-skip values and the user's override into one record, then writes it to
 * the skip globals.
 */
#include "frontend/startup_movie_skip.h"

#include <cstdio>

#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "frontend/movie_skip.h"

MovieSkipChoices movie_skip_choices_resolve(const MorvathenV4::RuntimeConfig *game,
                                            const MorvathenV4::UserSettings *settings) {
  MovieSkipChoices c;
  if (game) {
    c.game_table = true;
    c.total_table = uint32_t(game->fmv_skip_total_table);
    c.movie_id = uint32_t(game->fmv_skip_movie_id);
    c.end_total = game->fmv_skip_end_total;
    c.no_xa = game->fmv_skip_no_xa;
    c.no_xa_hold = game->fmv_skip_no_xa_hold;
    c.auto_skip_asked = game->auto_skip_fmv;
  }
  // A present setting wins in both directions, so false here also silences a true from the game.
  if (settings && settings->auto_skip_fmv.present) c.auto_skip_asked = settings->auto_skip_fmv.value;
  return c;
}

void startup_movie_skip(const MovieSkipChoices &c) {
  // Without a game configuration these globals keep their values instead of taking the record's
  // defaults.
  if (c.game_table) {
    g_fmv_skip_total_table = c.total_table;
    g_fmv_skip_movie_id = c.movie_id;
    if (c.end_total != 0) g_fmv_skip_end_total = uint16_t(c.end_total);
    g_fmv_skip_no_xa = c.no_xa ? 1 : 0;
    g_fmv_skip_no_xa_hold = c.no_xa_hold;
  }
  // When no automatic skip was asked for, g_auto_skip_fmv is left as it is.
  if (c.auto_skip_asked) {
    std::printf("morvathen: Skip FMVs is mod-owned on PSX; ignoring the legacy Settings value\n");
    g_auto_skip_fmv = 0;
  }
}
