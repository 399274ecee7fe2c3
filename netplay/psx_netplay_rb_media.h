/* Rollback around movie media: while the MDEC decodes, the display shows
   24-bit frames or the CD-ROM streams XA audio, and for a window after, the
   rollback driver invents no input and keeps denser snapshots; a movie whose
   machines never agree again holds invention off (the desync hold). Media
   key frames: the whole-machine image of an episode's load tick that both
   seats agree on before an episode rewinds into a movie. Main thread only;
   the tick is the session's simulation tick. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_MEDIA_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_MEDIA_H

#include <stddef.h>
#include <stdint.h>

#include "net/vosk_hash_confirm.h"
#include "netplay/psx_netplay_rb_wire.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Movie timings, in ticks after the media end. */
#define PSX_RB_FMV_SETTLE 24u
#define PSX_RB_FMV_LOCKSTEP 180u
#define PSX_RB_FMV_LOCKSTEP_MAX 300u
#define PSX_RB_FMV_UNLOCK_GRACE 64u
#define PSX_RB_FMV_CONFIRM 16u
#define PSX_RB_FMV_DESYNC_HOLD 600u
#define PSX_RB_MEDIA_CRC_RING 32u

/* The movie state (all 0 when reset). */
typedef struct PsxRbMovie {
  int32_t in_movie;
  uint32_t media_lo, media_hi, media_end;
  uint32_t settle_until, lockstep_until;
  int32_t released;
  uint32_t streak;
  int32_t desync_hold;
  uint32_t desync_arm;
  uint32_t rewind_cooldown;
  int32_t promote_sweep;
  uint32_t heartbeat_tick, extend_logged_tick;
  /* Post-movie heal: a fork after a movie healed with media key frames
     (invention held before the sticky deadline; at most 4 loops per fork). */
  uint32_t heal_sticky_until, heal_fork, heal_loops, heal_loop_fork;
  int32_t heal_requested, heal_kf;
  uint32_t sticky_logged_tick;
  uint32_t heal_next; /* no heal key-frame episode before this tick */
  /* Platform nondeterminism: the fork is kept live and seat 0 streams a
     key frame every 16 ticks from the next key-frame tick. */
  int32_t platform_nondet;
  uint32_t platform_keep, platform_next_kf, platform_stream_count, platform_accepted_fork;
} PsxRbMovie;

/* Ticks between the key frames of the platform stream. */
#define PSX_RB_PLATFORM_KF_INTERVAL 16u

/* Movie media now: a 24-bit display, an MDEC colour macroblock within the
   last 8 frames, or an XA stream being delivered. */
int psx_netplay_rb_fmv_media_active(void);
/* PSX_NET_FMV_MEDIA_KF: on unless it begins with '0'. Latched. */
int psx_netplay_rb_media_kf_on(void);
/* PSX_NET_FMV_SNAP_INTERVAL 1..16; unset or empty: 2 with key frames on, 4
   off; invalid: 4. Latched. */
uint32_t fmv_media_snap_interval(void);

/* Empties the movie state, the key frame and the checksum ring. */
void psx_netplay_rb_media_reset(void);
/* The movie state (read by the policy and tests). */
const PsxRbMovie *psx_netplay_rb_movie(void);

/* One settle step at tick `tick` with movie media `media` (1/0) against the
   digest agreement `hc` (none: the cores never match; primed after the
   media end). Updates the movie state and the snapshot policy's fields. */
void rb_fmv_tick_settle(uint32_t tick, int media, VoskHashConfirm *hc);
/* The settle step with the live detector, the session tick and agreement. */
void psx_netplay_rb_media_settle(void);

/* Queries of the live movie state at `tick`. */
int rb_lockstep_no_invent_at(uint32_t tick);
int rb_fmv_defer_rewind_at(uint32_t tick);
int rb_fmv_tick_unsafe_for_episode(uint32_t tick);
/* The same at the session tick (settling first). */
int psx_netplay_rb_lockstep_no_invent(void);
int psx_netplay_rb_fmv_defer_rewind(void);
int psx_netplay_rb_fmv_episode_unsafe(uint32_t tick);
int psx_netplay_rb_fmv_desync_hold(void);
int psx_netplay_rb_rewind_suppressed(void);
int psx_netplay_rb_take_promote_sweep(void);
/* Clears the desync hold in force with `reason` (the hold's line). */
void psx_netplay_rb_clear_fmv_desync_hold(const char *reason);
/* The lockstep stall tag: "fmv_media", "fmv_desync_hold", "heal_sticky",
   "fmv_settle" or "fmv_lockstep", the first that applies. */
const char *psx_netplay_rb_fmv_stall_tag(void);
int psx_netplay_rb_fmv_settle_active(void);
int psx_netplay_rb_fmv_unlock_grace_active(void);

/* Post-movie healing. Whether an episode of mismatch tick `mismatch` and
   load tick `tick` wants a heal key frame. */
int rb_want_heal_kf(uint32_t mismatch, uint32_t tick);
/* Whether a post-movie heal is eligible now (at `tick`). */
int rb_post_fmv_heal_eligible_at(uint32_t tick);
int rb_post_fmv_heal_eligible(void);
int psx_netplay_rb_post_fmv_heal_eligible(void);
/* Tick below the heal sticky deadline (without a session: a deadline set). */
int psx_netplay_rb_post_fmv_heal_sticky(void);
/* Asks for a heal key frame on the next local episode; 1 when requested. */
int psx_netplay_rb_request_post_fmv_heal_kf(void);
/* The fork is the platform's: keep it live, hold invention and stream key
   frames (tip, fork and live tick; 0 where unknown). */
void rb_post_fmv_platform_nondet_enter(uint32_t tip, uint32_t fork, uint32_t live, const char *reason);
/* Accepts the fork through `through` as the platform's: no more healing. */
void rb_post_fmv_platform_accept(uint32_t through, uint32_t fork, const char *reason);
int psx_netplay_rb_platform_fork_accepted(uint32_t tick);
/* 1 while the episode open or followed is a post-movie heal key-frame
   episode. */
int psx_netplay_rb_post_fmv_heal_kf(void);
/* A heal key-frame episode (verified): settles the post-movie fork at `tip`. */
void rb_post_fmv_heal_settle(uint32_t tip, uint32_t fork, const char *where);
/* An episode committed: a key frame's fork before `load` is history, a
   heal settles, the exchange ends. */
void rb_media_episode_committed(uint32_t load, uint32_t target, uint32_t mismatch);
/* Seat 0, once per pump with no episode open: a digest fork in or after a
   movie opens a key-frame episode from the tip (every 16 ticks, 4 per fork). */
void psx_netplay_rb_media_heal_step(void);

/* The media flags of a local episode about to begin: PSX_RB_BEGIN_MEDIA_KF
   when it carries a key frame (then its exchange starts), else 0. */
uint8_t rb_media_episode_flags(uint32_t mismatch, uint32_t load, uint32_t target);
/* The movie gate of following a peer's BEGIN: 1 refuses it (its line is
   written here, the caller sends the NACK); 0 follows it, and `kf_episode`
   says whether it carries or needs a key frame. */
int rb_fmv_follow_gate(uint32_t epoch, uint32_t mismatch, uint32_t load, uint8_t flags, int *kf_episode);
/* A followed BEGIN begins: its key-frame exchange starts where the gate
   found it carries or needs one (`kf_episode`), else ends. */
void rb_fmv_follow_begin(uint32_t mismatch, uint32_t load, uint32_t target, uint8_t flags, int kf_episode);
/* Seat 0's side of the exchange: offers its image of the load tick by
   probe, and sends it whole when the peer's differs. */
void psx_netplay_rb_media_kf_host_step(void);
/* Once per episode pump: the host's side, and the re-simulation from a
   key frame received since. */
void psx_netplay_rb_media_kf_pump(void);
/* Seat 0's platform key-frame stream, once per pump while no episode is
   open: one key-frame episode every 16 ticks while the fork lasts. */
void psx_netplay_rb_platform_kf_stream_step(void);

/* Media key frames. A key-frame episode of load tick `load`: its exchange
   starts (nothing ready, offered or sent); `end` forgets it. */
void psx_netplay_rb_media_kf_begin(uint32_t load);
void psx_netplay_rb_media_kf_end(void);
int psx_netplay_rb_media_kf_episode(void);
/* The low byte of the exchange's load tick: sent with its offer and its
   transfer, so that a peer takes a key frame only for the tick its own
   exchange is of; -1 without an exchange. */
int psx_netplay_rb_media_kf_tag(void);
/* 1 while the episode's digests wait for its key frame (at most 4 s). */
int psx_netplay_rb_media_kf_holds_digests(void);
int psx_netplay_rb_media_kf_ready(void);
int psx_netplay_rb_media_kf_busy(void);
/* Records a snapshot saved while a movie plays: (tick, size, checksum). */
void rb_media_crc_note(uint32_t tick, const void *image, size_t size);
/* 1 and its size and checksum when the ring holds the tick. */
int rb_media_crc_find(uint32_t tick, uint32_t *size, uint32_t *sum);
/* Pins a copy of `image` as the key frame of `tick` and stores one in the
   snapshot ring; 0 when it cannot be copied. */
int rb_install_media_kf_bytes(uint32_t tick, const void *image, size_t size);
/* The host's own key frame: the ring's image of the load tick. */
int rb_media_kf_seal_local(void);
/* A peer's offer: 1 when the local image of the load tick has that size and
   checksum (then it becomes the key frame). */
int psx_netplay_rb_media_kf_probe_match(uint32_t size, uint32_t sum);
/* A received key frame (none: the transfer ended without one, the local
   image is used). A foreign image aborts the episode; an installed one is
   re-simulated from. */
int psx_netplay_rb_media_kf_on_ready(const void *image, size_t size);
/* The pinned key frame of `tick`, or null. */
const uint8_t *psx_netplay_rb_media_kf_pin(uint32_t tick, size_t *size);

#ifdef __cplusplus
}
#endif

#endif
