/* What the other console profiles' binding stores share: SDL key names in
   both directions (with the stores' short aliases) and their files read and
   written whole as lines. */
#ifndef MORV_LAUNCHER_BINDS_FILE_H
#define MORV_LAUNCHER_BINDS_FILE_H

#include <string>
#include <vector>

/* An SDL scancode name, else one of the aliases enter, return, tab, space,
   lshift, rshift, lctrl, rctrl, backslash, escape, esc, backspace (any
   case); 0 for an empty or unknown name. */
int binds_key_from_name(const std::string &name);
/* SDL's name of a scancode; "None" for 0 or a code without one. */
std::string binds_key_name(int code);
/* Blanks and tabs (and CR, LF at the end) trimmed. */
std::string binds_trim(const std::string &text);
/* The file's lines without their CR and LF (read_ini_lines: a BOM dropped);
   none when it is missing or refused (reported). */
std::vector<std::string> binds_read_lines(const std::string &path);
/* The lines, each ended by "\n", replacing the file whole; false, writing
   nothing, when the file there could not be read (small_file_replaceable). */
bool binds_write_lines(const std::string &path, const std::vector<std::string> &lines);
/* The decimal number the text begins with (0 when none). */
int binds_number(const std::string &text);

#endif
