/* One file or folder pick: what to ask for and where the answer goes. */
#ifndef MORV_LAUNCHER_SCREENS_PICK_REQUEST_H
#define MORV_LAUNCHER_SCREENS_PICK_REQUEST_H

#include <functional>
#include <string>
#include <vector>

struct PickRequest {
  int kind = 0; /* 0 open a file, 1 save to a file, 2 choose a folder */
  std::string title;
  std::vector<std::string> patterns; /* such as "*.cue"; none admits every file */
  std::string filter_label;
  std::string start_path; /* where the built-in browser starts; empty: its default */
  bool in_wizard = false;
  /* Called once with the chosen path, or with null when the user cancels. */
  std::function<void(const char *)> on_done;

  PickRequest() = default;
  PickRequest(PickRequest &&) = default;
  PickRequest &operator=(PickRequest &&) = default;
  PickRequest(const PickRequest &) = delete;
  PickRequest &operator=(const PickRequest &) = delete;
};

#endif
