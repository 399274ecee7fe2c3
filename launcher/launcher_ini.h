/* Edits of single keys and sections in the INI files the launcher shares
   with the runtime and the other stores (config.ini, input.ini, keybinds
   files): every line it does not touch is kept in its place. Lines are
   split at line feeds; a carriage return before one is dropped, so a CRLF
   file is written back with LF ends, and a leading UTF-8 BOM goes. Files
   are replaced whole, atomically; one that is there but cannot be read (a
   directory, FIFO, device, over 1 MiB) is reported and kept (0). */
#ifndef MORV_LAUNCHER_LAUNCHER_INI_H
#define MORV_LAUNCHER_LAUNCHER_INI_H

#ifdef __cplusplus
extern "C" {
#endif

/* Sets `key` = `value` (null: empty) in [section]: replaces the section's
   first line that sets the key (any case; "=" after optional blanks), else
   its first "#" line that comments such a line out, else adds the line
   after the section's last non-blank line. A missing section is appended
   after one empty line (none when the file ends with one). Sections match
   in any case. 0, writing nothing, when an argument is missing or holds a
   line break, or when the file cannot be replaced; else 1. */
int launcher_ini_kv_write(const char *path, const char *section, const char *key, const char *value);
/* Drops the `key` lines of [section] (every [section] whole, header
   included, when `key` is null; a section left with blank lines only goes
   too), keeping every other line; a missing file is left missing. 1 on
   success. */
int launcher_ini_remove(const char *path, const char *section, const char *key);

#ifdef __cplusplus
}
#endif

#endif
