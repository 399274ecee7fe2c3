// The movie-skip choices at start-up: "game.toml" [video] gives the game's
// movie table and its automatic skipping, "settings.toml" [video]
// auto_skip_fmv overrides the latter. Skipping belongs to mods here, so an
// automatic skip left on by either file is switched off with a note.
#ifndef MORV_FRONTEND_STARTUP_MOVIE_SKIP_H
#define MORV_FRONTEND_STARTUP_MOVIE_SKIP_H

#include <stdint.h>

namespace MorvathenV4 {
struct RuntimeConfig;
struct UserSettings;
}  // namespace MorvathenV4

struct MovieSkipChoices {
  bool game_table = false;  // the movie table below is the game's (else the run's own stays)
  uint32_t total_table = 0;
  uint32_t movie_id = 0;
  int32_t end_total = 0;  // 0: the run's own
  bool no_xa = false;
  int no_xa_hold = 4;
  bool auto_skip_asked = false;  // a file left the automatic skip on
};

// `game` null without a "game.toml", `settings` without a "settings.toml".
// Nothing applied.
MovieSkipChoices movie_skip_choices_resolve(const MorvathenV4::RuntimeConfig *game,
                                            const MorvathenV4::UserSettings *settings);
void startup_movie_skip(const MovieSkipChoices &choices);

#endif
