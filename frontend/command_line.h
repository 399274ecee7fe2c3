// The program's command line, parsed into one record that the entry owns for
// the whole run (the rematch loop reuses it).
#ifndef MORV_FRONTEND_COMMAND_LINE_H
#define MORV_FRONTEND_COMMAND_LINE_H

#include <string>

#include "config/launch_options.h"
#include "netplay/psx_netplay.h"

// The value of the path option at argv[index]: the longest join (with single
// blanks) of the following words that names an existing file-system entry,
// stopping before a word that begins with "--"; the next word alone when no
// join exists. Moves `index` to the last word consumed. Call only when a word
// follows the option.
std::string take_path_argument(int argc, const char *const *argv, int &index);

// Parses argv[1..] into `options` and the netplay switches into `netplay`
// (every --net-* option also enables netplay); --headless sets g_headless.
// Nothing on the command line stops the program.
void parse_command_line(int argc, const char *const *argv, LaunchOptions &options, PsxNetplayConfig &netplay);

// The command line's summary and the run-time switches, as --help prints them.
const char *command_line_help();

// PSX_HEADLESS (set, not empty, not beginning with "0"): headless, no launcher.
void apply_headless_env(LaunchOptions &options);

#endif
