/* The built-in file browser's file-system side: the pattern test, the
   folder listing (kept until the folder changes) and how a typed name is
   resolved against the listed folder. */
#ifndef MORV_LAUNCHER_SCREENS_BROWSER_LISTING_H
#define MORV_LAUNCHER_SCREENS_BROWSER_LISTING_H

#include <string>
#include <vector>

struct PickerEntry {
  std::string path; /* the folder joined with the entry's name */
  bool is_dir = false;
};

/* One folder's entries, sorted folders first, then by name ignoring case. */
struct PickerListing {
  std::string folder;
  int kind = -1;
  bool valid = false; /* a listing was taken for `folder` and `kind` */
  bool opened = false; /* the folder could be read (or was unreadable by permission) */
  std::vector<PickerEntry> entries;
};

/* Whether the file name of `path` passes `patterns` (none: every name). */
bool builtin_picker_matches(const std::string &path, const std::vector<std::string> &patterns);
/* `name` as a path: an absolute one as it is, a relative one under `folder`. */
std::string builtin_picker_resolve(const std::string &folder, const std::string &name);
/* Lists `folder` into `listing` unless it already holds that folder for
   `kind` (the folder is read again only when it changes); kind 2 keeps
   folders only. */
void builtin_picker_list(PickerListing *listing, const std::string &folder, int kind,
                         const std::vector<std::string> &patterns);

#endif
