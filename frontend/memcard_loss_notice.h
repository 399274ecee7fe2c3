/* Says on the on-screen display when a memory card's saves stop reaching its
   file (a read-only folder, a removed one), once until saving works again;
   the sectors lost by the end are also told on standard error at exit.
   Main thread, once a frame. */
#ifndef MORV_FRONTEND_MEMCARD_LOSS_NOTICE_H
#define MORV_FRONTEND_MEMCARD_LOSS_NOTICE_H

#ifdef __cplusplus
extern "C" {
#endif

void memcard_loss_notice_frame(void);
/* Every boot: each card may be told about again. */
void memcard_loss_notice_reset(void);

#ifdef __cplusplus
}
#endif

#endif
