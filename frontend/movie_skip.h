/* Automatic movie skipping (a mod's or the configuration's choice): while
   the MDEC keeps decoding, the game is told the current movie is over (its
   table of per-movie totals gets the end value) or, for a game without such
   a table, Start is pressed on pad 1. Audio is muted while skipping and one
   frame in 30 is presented. Main thread only. */
#ifndef MORV_FRONTEND_MOVIE_SKIP_H
#define MORV_FRONTEND_MOVIE_SKIP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern int g_auto_skip_fmv;
extern uint32_t g_fmv_skip_total_table; /* guest address; 0: press Start */
extern uint32_t g_fmv_skip_movie_id;    /* guest address of the movie's byte index */
extern uint16_t g_fmv_skip_end_total;
extern int g_fmv_skip_no_xa;
extern int g_fmv_skip_no_xa_hold;

/* One frame's decision from the MDEC decode count and whether XA audio
   streams; 1 when this frame skips. */
int movie_skip_step(uint32_t decode_count, int xa);
/* Ends the current movie for the game (see above). */
void movie_skip_apply(void);
/* Whether a skipping frame is presented (one in 30). */
int movie_skip_present(void);
/* Every boot: the hold and the present counter start again. */
void movie_skip_reset(void);

#ifdef __cplusplus
}
#endif

#endif
