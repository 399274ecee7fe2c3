/*
 * Tells the player when choices or memory cards cannot be kept in the usual place, as a text for
 * the launcher and as an on-screen message. Both work from the same two-bit card mask, recomputed
 * from the file system on each call. The text can join a settings sentence and a card sentence,
 * while the screen shows one message at most.
 */
#include "frontend/read_only_install.h"

#include <unistd.h>

#include <filesystem>

#include "frontend/host_osd.h"

namespace {

/* A toast long enough to outlast the game window's opening. */
constexpr int kNoteMs = 10000;

/* The inserted cards whose file cannot be written: bit 0 slot 1, bit 1 slot 2. */
int unsavable_cards(const PelmoraLauncherCSettings &s) {
  int cards = 0;
  for (int slot = 0; slot < 2; slot++) {
    if (s.memcard_enabled[slot] <= 0 || !s.memcard_path[slot][0]) continue;
    const std::filesystem::path card = s.memcard_path[slot];
    std::error_code ec;
    // With the error code passed, a failed lookup does not throw; it counts as a missing file and
    // the folder is tested instead.
    const bool exists = std::filesystem::exists(card, ec);
    // A bare name such as card1.mcd has no parent, so the current directory is tested.
    const std::filesystem::path folder = card.has_parent_path() ? card.parent_path() : ".";
    // An existing card needs write permission on itself; a new one needs write and search
    // permission on its folder, since the file must be created there.
    const bool ok = exists ? ::access(card.c_str(), W_OK) == 0 : ::access(folder.c_str(), W_OK | X_OK) == 0;
    if (!ok) cards |= 1 << slot;
  }
  return cards;
}

/* An inserted card of `s` is kept in the folder of `where`'s settings.toml. */
bool kept_beside(const MorvathenV4::SettingsLocation &where, const PelmoraLauncherCSettings &s) {
  // Paths are compared as written, without resolving links, so another spelling of the same folder
  // does not match.
  for (int slot = 0; slot < 2; slot++)
    if (s.memcard_enabled[slot] > 0 && std::filesystem::path(s.memcard_path[slot]).parent_path() == where.file.parent_path())
      return true;
  return false;
}

}  // namespace

std::string read_only_install_note(const MorvathenV4::SettingsLocation &where, const PelmoraLauncherCSettings &s) {
  std::string note;
  if (!where.writable)
    note = "Your choices cannot be saved: neither the program's folder nor the state folder can be written.";
  else if (where.in_state_dir && kept_beside(where, s))
    note = "The program's folder is read-only: your choices and memory cards are kept in " +
           where.file.parent_path().string() + ".";
  else if (where.in_state_dir)
    note = "The program's folder is read-only: your choices are kept in " + where.file.string() + ".";
  const int cards = unsavable_cards(s);
  if (cards) {
    if (!note.empty()) note += " ";
    note += cards == 3 ? "Memory cards 1 and 2 cannot be saved" : cards == 1 ? "Memory card 1 cannot be saved"
                                                                             : "Memory card 2 cannot be saved";
    note += " there: use New in a folder you can write.";
  }
  return note;
}

void read_only_install_osd(const MorvathenV4::SettingsLocation &where, bool written, const PelmoraLauncherCSettings &s) {
  // Unsavable cards come first, since only one message is shown; a failed settings write comes
  // next, and the state-folder notice last.
  const int cards = unsavable_cards(s);
  if (cards)
    host_osd_push(cards == 3   ? "Memory cards 1 and 2 cannot be saved (read-only)"
                  : cards == 1 ? "Memory card 1 cannot be saved (read-only folder)"
                               : "Memory card 2 cannot be saved (read-only folder)",
                  kNoteMs);
  else if (!written)
    host_osd_push("Launcher choices not saved (read-only folder)", kNoteMs);
  else if (where.in_state_dir)
    host_osd_push("Read-only folder: choices kept in the state folder", kNoteMs);
}
