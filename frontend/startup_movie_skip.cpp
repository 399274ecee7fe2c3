#include "frontend/startup_movie_skip.h"

#include <cstdio>

#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "frontend/movie_skip.h"

void startup_movie_skip(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings &settings) {
  if (game) {
    g_fmv_skip_total_table = uint32_t(game->fmv_skip_total_table);
    g_fmv_skip_movie_id = uint32_t(game->fmv_skip_movie_id);
    if (game->fmv_skip_end_total != 0) g_fmv_skip_end_total = uint16_t(game->fmv_skip_end_total);
    g_fmv_skip_no_xa = game->fmv_skip_no_xa ? 1 : 0;
    g_fmv_skip_no_xa_hold = game->fmv_skip_no_xa_hold;
  }
  bool asked = game && game->auto_skip_fmv;
  if (settings.auto_skip_fmv.present) asked = settings.auto_skip_fmv.value;
  if (asked) {
    std::printf("morvathen: Skip FMVs is mod-owned on PSX; ignoring the legacy Settings value\n");
    g_auto_skip_fmv = 0;
  }
}
