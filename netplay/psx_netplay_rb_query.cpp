// What the rollback controller tells of its episodes.
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_state.h"

extern "C" {

int psx_netplay_rb_active(void) {
  // Any non-zero phase of our own episode counts, tip hold included, and so does an episode this
  // seat merely follows.
  return psx_netplay_rb_running() && (psx_rb_episode_own_phase() != 0 || psx_rb_episode_following());
}

int psx_netplay_rb_tip_holding(void) {
  // Looks at this seat's own episode alone.
  return psx_netplay_rb_running() && psx_rb_episode_own_phase() == RB_TIP_HOLD;
}

uint32_t psx_netplay_rb_episode_count(void) {
  PsxRbEpisodeStats st;
  psx_rb_episode_stats(&st);
  return st.opened;
}

}  // extern "C"
