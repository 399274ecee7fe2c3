// The end of a run: the guest runs until its top-level dispatch ends; then,
// unless a rematch follows, the exit trace is written beside the
// executable, the completion lines are logged, the orderly shutdown runs and
// the window and SDL are released.
#ifndef MORV_FRONTEND_RUN_EXIT_H
#define MORV_FRONTEND_RUN_EXIT_H

#include <filesystem>

// A return to the lobby leads to a rematch only when the match came from the lobby.
bool rematch_wanted(bool lobby_requested, bool from_lobby);

// Runs the guest; true when the rematch loop is to boot again (a match
// launched from a lobby returns to it also when the game ran to its end).
bool run_guest(bool from_lobby);

// The exit sequence after the last run; the program's status (0). With
// PSX_EXIT_HALT on it halts as a fatal stop instead.
int finish_run(const std::filesystem::path &out_dir);

#endif
