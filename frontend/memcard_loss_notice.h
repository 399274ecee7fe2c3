/* Says on the on-screen display when a memory card's saves stop reaching its
   file (a read-only folder, a removed one), once until saving works again;
   the sectors lost by the end are also told on standard error at exit, and
   kept for the launcher: a run that ends (or a match that goes back to its
   lobby) with unsaved sectors leaves "card_losses.txt" in the folder of the
   settings.toml in use, which the launcher reads, shows and removes when it
   next opens. Main thread. */
#ifndef MORV_FRONTEND_MEMCARD_LOSS_NOTICE_H
#define MORV_FRONTEND_MEMCARD_LOSS_NOTICE_H

#ifdef __cplusplus
#include <filesystem>
#include <string>

extern "C" {
#endif

/* Once a frame. */
void memcard_loss_notice_frame(void);
/* Every boot: each card may be told about again. */
void memcard_loss_notice_reset(void);

#ifdef __cplusplus
}

/* One sentence per card with sectors its file lacks (its file's name, the
   count, why); empty when both are saved. */
std::string memcard_loss_text();
/* That text into `folder`'s record; nothing is written (an earlier record
   stays) when both cards are saved. */
void memcard_loss_record_save(const std::filesystem::path &folder);
/* The record of `folder`, removed so it is told once; empty when none. */
std::string memcard_loss_record_take(const std::filesystem::path &folder);
#endif

#endif
