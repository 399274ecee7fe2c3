// The movie-skip choices at start-up: "game.toml" [video] gives the game's
// movie table and its automatic skipping, "settings.toml" [video]
// auto_skip_fmv overrides the latter. Skipping belongs to mods here, so an
// automatic skip left on by either file is switched off with a note.
#ifndef MORV_FRONTEND_STARTUP_MOVIE_SKIP_H
#define MORV_FRONTEND_STARTUP_MOVIE_SKIP_H

namespace MorvathenV4 {
struct RuntimeConfig;
struct UserSettings;
}  // namespace MorvathenV4

// `game` is null without a "game.toml".
void startup_movie_skip(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings &settings);

#endif
