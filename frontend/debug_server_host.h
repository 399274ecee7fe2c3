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

enum class DebugServerStart { not_asked, listening, failed };

struct DebugServerChoices {
  int port = 0;  // 0: not asked for
};

// `game` null without a "game.toml", `settings` without a "settings.toml".
DebugServerChoices debug_server_choices_resolve(const LaunchOptions &options, const MorvathenV4::UserSettings *settings,
                                                const MorvathenV4::RuntimeConfig *game);
// Starts the server when a port was asked for. A failure is said on the
// on-screen display (the reason is on stderr); a headless run then must not
// go on without the server its script asked for.
DebugServerStart debug_server_host_start(const DebugServerChoices &choices);
// After the pads were sampled for the next frame.
void debug_server_host_apply_input();

#endif
