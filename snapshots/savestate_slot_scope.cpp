// The slot scope: identity, root, per-BIOS directory and disc token, and
// the file names built from them.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "snapshots/savestate_slots.h"
#include "snapshots/savestate_slots_internal.h"
#include "util/psx_log.h"

namespace {

// Holds the identity that slot files belong to and builds their names from it. savestate_configure
// checks the lengths, stores the identity, settles the directory and makes it; the path functions
// then combine directory, entry address, disc token and slot number. Until it has succeeded, path
// requests are refused. The state is shared and unlocked, so configuring and path building belong
// on one thread.
int s_configured;
u32 s_bios_checksum;
u32 s_entry_pc;
char s_root[SAVESTATE_PATH_MAX + 1];
char s_bios_token[32];
char s_dir[SAVESTATE_PATH_MAX + 1];
u32 s_openbios_wordsum;
// Fits the longest token: "_disc2147483647" is 15 characters plus the terminator.
char s_disc_token[16];

bool is_sep(char c) {
  return c == '/' || c == '\\';
}

/* Slot files of the time before disc tokens in a disc-scoped directory. */
void note_undiscd_files() {
  if (!s_disc_token[0]) return;
  DIR *d = opendir(s_dir[0] ? s_dir : ".");
  if (!d) return;
  int count = 0;
  while (dirent *e = readdir(d)) {
    const size_t n = std::strlen(e->d_name);
    // "state_" and ".pst" take 10 characters together, so a longer name has something between them
    // and the suffix offset cannot go below zero.
    if (n > 10 && std::strncmp(e->d_name, "state_", 6) == 0 && std::strcmp(e->d_name + n - 4, ".pst") == 0 &&
        !std::strstr(e->d_name, "_disc"))
      count++;
  }
  closedir(d);
  if (count)
    std::printf(
        "morvathen: %d savestate(s) in %s predate per-disc naming and are not listed; nothing in them says which "
        "disc they were taken on, so rename with the disc token to use one.\n",
        count, s_dir);
}

int path_for(int slot, const char *ext, char *buf, size_t cap) {
  if (!buf || !cap || !savestate_slot_usable(slot)) return 0;
  // Directory "saves/openbios", entry 0x80010000, disc 1 and slot 3 give
  // "saves/openbios/state_80010000_disc1_slot03.pst". With an empty directory the slash is left
  // out too, or the name would point at the file system root.
  const int n = std::snprintf(buf, cap, "%s%sstate_%08X%s_slot%02d.%s", s_dir, s_dir[0] ? "/" : "", s_entry_pc,
                              s_disc_token, slot, ext);
  // A cut name could denote another file, so the buffer is emptied instead.
  if (n < 0 || (size_t)n >= cap) {
    buf[0] = '\0';
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

void savestate_make_dirs(const char *path) {
  char p[SAVESTATE_PATH_MAX + 1];
  if (std::snprintf(p, sizeof p, "%s", path) >= (int)sizeof p || !p[0]) return;
  size_t n = std::strlen(p);
  while (n > 1 && is_sep(p[n - 1])) p[--n] = '\0';
  // Cuts the path at each separator in turn: "saves/a/b" makes "saves" and "saves/a" here and the
  // full path after the loop. Starting at 1 skips a leading slash. mkdir results are ignored
  // because an existing directory also reports failure.
  for (size_t i = 1; i < n; i++) {
    if (!is_sep(p[i])) continue;
    const char c = p[i];
    p[i] = '\0';
    mkdir(p, 0755);
    p[i] = c;
  }
  mkdir(p, 0755);
}

int savestate_slot_usable(int slot) {
  return s_configured && slot >= 0 && slot < SAVESTATE_SLOT_COUNT;
}

// Paths built from now on use the new token, but the look for files without one runs only in
// savestate_configure, so set the disc before that call.
void savestate_set_disc_scope(int disc) {
  if (disc > 0)
    std::snprintf(s_disc_token, sizeof s_disc_token, "_disc%d", disc);
  else
    s_disc_token[0] = '\0';
}

// All refusals come before the first static is written, so a refused call leaves the earlier scope
// in force.
int savestate_configure(const char *root, u32 bios_checksum, u32 entry_pc, const char *bios_token,
                        u32 openbios_wordsum) {
  const size_t root_len = root ? std::strlen(root) : 0;
  const size_t token_len = bios_token ? std::strlen(bios_token) : 0;
  if (root_len > SAVESTATE_PATH_MAX) {
    psx_log(PSX_LOG_ERROR, "savestate: root directory refused — %zu characters, at most %u: %s\n", root_len,
            SAVESTATE_PATH_MAX, root);
    return 0;
  }
  if (token_len >= sizeof s_bios_token) {
    psx_log(PSX_LOG_ERROR, "savestate: BIOS token refused — %zu characters, at most %zu: %s\n", token_len,
            sizeof s_bios_token - 1, bios_token);
    return 0;
  }
  char stripped[SAVESTATE_PATH_MAX + 1] = "";
  if (root_len) std::memcpy(stripped, root, root_len + 1);
  size_t n = root_len;
  while (n > 1 && is_sep(stripped[n - 1])) stripped[--n] = '\0';
  // Counts the separator between root and token; the unchecked copies into s_dir below depend on
  // this test.
  if (root_len && token_len && n + 1 + token_len > SAVESTATE_PATH_MAX) {
    psx_log(PSX_LOG_ERROR, "savestate: slot directory refused — %s/%s exceeds %u characters\n", stripped, bios_token,
            SAVESTATE_PATH_MAX);
    return 0;
  }
  s_bios_checksum = bios_checksum;
  s_entry_pc = entry_pc;
  s_configured = 1;
  // No root means names relative to the current directory, a root without a token is used as the
  // slot directory itself, and both together give root/token.
  if (!root_len) {
    s_dir[0] = '\0';
  } else if (!token_len) {
    std::memcpy(s_dir, root, root_len + 1);
    savestate_make_dirs(s_dir);
  } else {
    std::memcpy(s_root, stripped, n + 1);
    std::memcpy(s_bios_token, bios_token, token_len + 1);
    s_openbios_wordsum = openbios_wordsum;
    // Runs before the new scope is used, so old files are already in their per-BIOS directory when
    // slots are looked up.
    savestate_migrate_root(s_root, s_openbios_wordsum);
    std::memcpy(s_dir, s_root, n);  // fits: checked above
    s_dir[n] = '/';
    std::memcpy(s_dir + n + 1, s_bios_token, token_len + 1);
    savestate_make_dirs(s_dir);
  }
  note_undiscd_files();
  return 1;
}

void savestate_slots_reset(void) {
  s_configured = 0;
  s_bios_checksum = s_entry_pc = s_openbios_wordsum = 0;
  s_root[0] = s_bios_token[0] = s_dir[0] = s_disc_token[0] = '\0';
}

int savestate_configured(void) {
  return s_configured;
}
const char *savestate_dir(void) {
  // Points at the module's own buffer, whose text changes with the next configure or reset; copy
  // it to keep it.
  return s_dir;
}
const char *savestate_root_dir(void) {
  return s_root;
}
const char *savestate_bios_token(void) {
  return s_bios_token;
}
u32 savestate_openbios_wordsum(void) {
  return s_openbios_wordsum;
}

void savestate_get_integrity(u32 *bios_checksum, u32 *entry_pc) {
  if (bios_checksum) *bios_checksum = s_bios_checksum;
  if (entry_pc) *entry_pc = s_entry_pc;
}

int savestate_slot_path(int slot, char *buf, size_t cap) {
  return path_for(slot, "pst", buf, cap);
}

int savestate_thumb_path(int slot, char *buf, size_t cap) {
  return path_for(slot, "thumb", buf, cap);
}

}  // extern "C"
