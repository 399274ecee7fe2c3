/* The host's side of the debug server: it starts only when the user asks
   (--debug-port, else [debug] port in settings.toml, else
   [runtime] debug_port in game.toml), quits in order, takes
   window captures and keeps the window alive while the machine is held;
   pad 1 takes the server's input override after every sampling. */
#ifndef MORV_FRONTEND_DEBUG_SERVER_HOST_H
#define MORV_FRONTEND_DEBUG_SERVER_HOST_H

namespace MorvathenV4 {
struct RuntimeConfig;
struct UserSettings;
}
struct LaunchOptions;

// True when the server listens.
// `game` is null without a "game.toml".
bool debug_server_host_start(const LaunchOptions &options, const MorvathenV4::UserSettings &settings,
                             const MorvathenV4::RuntimeConfig *game);
// After the pads were sampled for the next frame.
void debug_server_host_apply_input();

#endif
