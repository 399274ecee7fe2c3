// Synchronised saves, loads and memory cards: the barrier phases driven from
// every session pump, and the sandboxes that keep a seat's own saves and
// cards out of the match.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "util/host_clock.h"
#include "devices/memcard.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_state.h"
#include "snapshots/savestate_requests.h"
#include "snapshots/savestate_slots.h"

namespace {

// Brings the seats to one savestate and one pair of cards: the host sends a size and checksum, a
// guest answers whether its own data match, and the data cross the wire only on a miss.
// g_np.barrier_phase holds the stage, and np_barrier_phases_step moves it on from pump to pump. A
// save is written locally at an agreed tick and then compared; a load is applied on both sides,
// and a ready probe then restarts the session on one timeline. The sandboxes redirect save folder
// and card files until np_leave_sandboxes puts them back.
constexpr uint32_t kCardBytes = 131072;
// The card pair on the wire: byte 0 and byte 1 say whether card 0 and card 1 are present, bytes 2
// and 3 stay zero, and the images start at 4 and 131076. The total is 262148 bytes.
constexpr uint32_t kPairBytes = 4 + 2 * kCardBytes;
constexpr uint64_t kCardOfferRepeatMs = 250;
// Fills the checksum field of the ready probe. The guest knows that probe by its size of 0 and
// does not compare this word.
constexpr uint32_t kLoadWord = 0x4C4F4144u;  // "LOAD"
constexpr uint64_t kKeyFrameOfferWaitMs = 500;  // a media key-frame offer waits this long for its episode

int clamp_slot(int slot) {
  return slot < 0 ? 0 : slot > 11 ? 11 : slot;
}

uint32_t tick_now() {
  return vosk_session_sim_tick(g_np.session);
}

bool running() {
  return g_np.session && vosk_session_is_running(g_np.session);
}

// Nothing in flight: no transfer, no probe, nothing waiting to be taken.
bool idle_wire() {
  return !vosk_session_state_busy(g_np.session) &&
         !vosk_session_state_take_ready(g_np.session, nullptr, nullptr, nullptr, nullptr);
}

void set_phase(int phase) {
  g_np.barrier_phase = phase;
}

// The save root (or the slot directory), trailing separators removed.
std::string save_root() {
  // An empty result means that no folder is configured; the callers then use the relative folder
  // saves/netplay.
  std::string root = savestate_root_dir() ? savestate_root_dir() : "";
  if (root.empty() && savestate_dir()) root = savestate_dir();
  while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  return root;
}

std::string sandbox_folder() {
  const std::string root = save_root();
  return root.empty() ? "saves/netplay" : root + "/netplay";
}

// Empty when no file is bound to the card. Saving and restoring the bindings relies on that to
// tell "no file" from a path.
std::string card_path(int card) {
  const char *path = nullptr;
  memcard_debug_info(card, &path, nullptr, nullptr, nullptr);
  return path ? path : "";
}

void keep_text(char *dst, size_t cap, const std::string &s) {
  std::snprintf(dst, cap, "%s", s.c_str());
}

// The slot reader hands over a malloc'd buffer, which is copied and freed here. On failure `out`
// keeps its old content.
bool read_slot(int slot, std::vector<u8> &out) {
  u8 *data = nullptr;
  size_t len = 0;
  if (!savestate_read_slot(slot, &data, &len)) return false;
  out.assign(data, data + len);
  std::free(data);
  return true;
}

// A slot that cannot be read counts as different, so a guest without the file asks for the
// transfer.
bool slot_matches(int slot, uint32_t size, uint32_t sum) {
  std::vector<u8> mine;
  return read_slot(slot, mine) && mine.size() == size && vosk_checksum(mine.data(), mine.size()) == sum;
}

bool build_mc_blob(std::vector<u8> &blob) {
  // Zeroing the whole pair first gives an absent card the same bytes on every seat; otherwise
  // leftovers would change the checksum of two equal pairs.
  blob.assign(kPairBytes, 0);
  for (int card = 0; card < 2; ++card) {
    if (!memcard_is_present(card)) continue;
    blob[card] = 1;
    if (memcard_export_raw(card, blob.data() + 4 + card * kCardBytes) != 0) return false;
  }
  return true;
}

// The seat whose pad sits on port 1 sends its card in a guest-memcard match.
int uploading_seat() {
  // With a port map, the first seat mapped to port 1 is taken: ports 0, 2, 1 for seats 0, 1, 2
  // give seat 2. If no seat has port 1, seat 1 is the fallback. Without a map it is seat 1, or
  // seat 2 when the host only watches.
  if (g_np_port_map_valid) {
    if (g_np_port_of_slot[0] == 1) return 0;
    for (int s = 1; s <= 3; ++s)
      if (g_np_port_of_slot[s] == 1) return s;
    return 1;
  }
  return g_np_host_spectates ? 2 : 1;
}

// A synchronised save or load puts both machines in one state again.
void release_desync_hold(const char *reason) {
  if (psx_netplay_rb_running()) psx_netplay_rb_clear_fmv_desync_hold(reason);
}

// Starts the new timeline after a load. Input sending is suppressed before the resync and is not
// switched on again here. The pad is staged and encoded before the delay window is primed, so the
// first ticks have an input to run on.
void commit_load_sync() {
  vosk_session_set_input_send_suppress(g_np.session, 1);
  vosk_session_hard_resync(g_np.session);
  // Without a staged pad a neutral one is used: 0xFFFF is no button pressed, as the word is active
  // low, and 0x80 is a centred stick axis.
  PsxNetPad pad = g_np.staged_valid ? g_np.staged_pad : PsxNetPad{0xFFFF, 0x80, 0x80, 0x80, 0x80, 1, 1};
  psx_netplay_normalize_pad(&pad);
  VoskInputSlot wire;
  g_np.staged_pad = pad;
  g_np.staged_valid = 1;
  host_sample_local(0, &wire, nullptr);
  vosk_session_prime_delay_inputs(g_np.session, wire.payload, 8);
  // Hashes and digests gathered before the load belong to the old timeline and would be compared
  // with ticks of the new one.
  vosk_hc_reset(&g_np.hash_confirm);
  np_digests_reset();
  // Keeps host_step from committing a second time while the phase is still LOAD_READY.
  g_np.load_sync_committed = 1;
  g_np.admitted = 0;
  g_np.latched = 0;
  psx_netplay_rb_restart_after_load();
  release_desync_hold("netplay load sync");
}

// Call this only after the load has been requested: finish_load_apply reads LOAD_APPLYING with
// nothing pending as a load that has already run. The staged and live pads are dropped, since they
// were sampled for the state being replaced.
void enter_load_applying() {
  np_starvation_clear(0);
  set_phase(NP_PHASE_LOAD_APPLYING);
  g_np.load_sync_committed = g_np.load_applied = g_np.admitted = 0;
  g_np.staged_valid = g_np.live_valid = 0;
}

// Phase 9 once the save-state module has run the load.
void finish_load_apply() {
  if (g_np.barrier_phase != NP_PHASE_LOAD_APPLYING || savestate_pending()) return;
  const bool failed = savestate_take_load_failed() != 0;
  savestate_take_load_completed();
  if (failed) {
    std::printf("morvathen: netplay load slot=%d \xE2\x80\x94 apply failed (incompatible or missing .pst) \xE2\x80\x94 aborting barrier\n",
                g_np.barrier_slot);
    // A failed load closes the transfer, drops the barrier and lets inputs flow again, so that the
    // seat does not stay frozen. load_apply_failed keeps the result until
    // psx_netplay_consume_load_apply_failed fetches it.
    vosk_session_state_finish_from(g_np.session, -1, 0);
    set_phase(NP_PHASE_NONE);
    g_np.load_applied = g_np.load_sync_committed = 0;
    g_np.load_apply_failed = 1;
    vosk_session_set_input_send_suppress(g_np.session, 0);
    return;
  }
  g_np.load_applied = 1;
  g_np.load_sync_committed = g_np.admitted = g_np.staged_valid = g_np.live_valid = 0;
  set_phase(NP_PHASE_LOAD_READY);
  // The guest stops here with load_applied set; that flag lets guest_answer_probe answer the
  // host's ready probe, which may have been waiting since before the load finished.
  if (!g_np.is_host) {
    std::printf("morvathen: netplay guest load slot=%d \xE2\x80\x94 applied, waiting for host\xE2\x80\xA6\n", g_np.barrier_slot);
    return;
  }
  // Size 0 marks this as the ready probe and not an offer of a file. It is sent after the host's
  // own load, so a reply means that both sides are through.
  if (vosk_session_state_probe(g_np.session, NP_XFER_LOAD, u8(g_np.barrier_slot), 0, kLoadWord) != 0) {
    std::printf("morvathen: netplay load slot=%d \xE2\x80\x94 ready probe failed\n", g_np.barrier_slot);
    set_phase(NP_PHASE_NONE);
    g_np.load_applied = 0;
    vosk_session_set_input_send_suppress(g_np.session, 0);
    return;
  }
  std::printf("morvathen: netplay load slot=%d \xE2\x80\x94 applied, waiting for guest\xE2\x80\xA6\n", g_np.barrier_slot);
}

// Answers the host's open probe by its kind, with size 0 meaning coordination rather than an offer
// of data. Returning without a reply puts the answer off: the same probe is looked at again on a
// later pump, which is how the guest makes the host wait for a local write or load.
void guest_answer_probe() {
  uint8_t kind = 0, slot = 0;
  uint32_t size = 0, sum = 0;
  if (!vosk_session_state_probe_pending(g_np.session, &kind, &slot, &size, &sum)) return;
  VoskSession *s = g_np.session;
  // In a save probe of size 0 the checksum field carries the target tick at which both sides write
  // the slot.
  if (kind == NP_XFER_SAVE && size == 0) {
    if (g_np.barrier_phase == NP_PHASE_SAVE_COORD) return;  // answered once the local write is done
    // A repeat of the save we have already written (the host sent it again
    // before our answer reached it) is answered again but arms nothing: a
    // second write past the target would wait for a hash probe that never
    // comes.
    if (g_np.barrier_phase == NP_PHASE_NONE && slot == g_np.barrier_slot && sum == g_np.save_target_tick &&
        tick_now() >= sum) {
      vosk_session_state_probe_reply(s, 1);
      return;
    }
    set_phase(NP_PHASE_SAVE_COORD);
    g_np.barrier_slot = slot;
    g_np.save_target_tick = sum;
    // Clearing both flags arms the two later steps: np_maybe_stage_target_save requests the write
    // once the tick is reached, and guest_step replies when it is done.
    g_np.save_staged = g_np.save_reply_sent = 0;
    std::printf("morvathen: netplay guest save slot=%u \xE2\x80\x94 armed target sim=%u\n", unsigned(slot), sum);
    return;
  }
  if (kind == NP_XFER_SAVE) {
    // The comparison after the local writes. Equal files end the save without a transfer;
    // otherwise the guest stays in SAVE_XFER until take_blob brings the host's file.
    if (slot_matches(slot, size, sum)) {
      vosk_session_state_probe_reply(s, 1);
      set_phase(NP_PHASE_NONE);
      std::printf("morvathen: netplay guest save slot=%u \xE2\x80\x94 hashes match, skip transfer\n", unsigned(slot));
      release_desync_hold("netplay save complete");
    } else {
      vosk_session_state_probe_reply(s, 0);
      set_phase(NP_PHASE_SAVE_XFER);
    }
    return;
  }
  if (kind == NP_XFER_LOAD && size == 0) {
    // A repeat of the ready probe (our reply was lost) is answered again but
    // commits nothing: a second resync would leave the seats a resync apart.
    if (g_np.barrier_phase == NP_PHASE_NONE || g_np.load_peer_ready) {
      vosk_session_state_probe_reply(s, 1);
      return;
    }
    if (!g_np.load_applied) return;  // answered once applied
    // The answer lets the host start the new timeline: this seat starts it
    // first, so that none of the host's new inputs meets the old one here.
    commit_load_sync();
    vosk_session_state_probe_reply(s, 1);
    g_np.load_peer_ready = 1;
    std::printf("morvathen: netplay load slot=%u \xE2\x80\x94 ready acked, waiting lockstep\xE2\x80\xA6\n", unsigned(slot));
    return;
  }
  if (kind == NP_XFER_LOAD) {
    PsxError reason{};
    const bool same = slot_matches(slot, size, sum);
    // Equal bytes are not enough, because this seat may still be unable to load the file. It then
    // answers as for a different file and takes the host's copy by transfer.
    const bool loadable = same && savestate_slot_compatible(slot, &reason);
    g_np.barrier_slot = slot;
    if (loadable) {
      vosk_session_state_probe_reply(s, 1);
      // A repeated probe is answered again but must not request the load a second time while the
      // first is being applied or already waits for the host.
      if (g_np.barrier_phase != NP_PHASE_LOAD_APPLYING && g_np.barrier_phase != NP_PHASE_LOAD_READY) {
        savestate_request_load_protocol(slot);
        enter_load_applying();
        std::printf("morvathen: netplay guest load slot=%u \xE2\x80\x94 hashes match, applying\xE2\x80\xA6\n", unsigned(slot));
      }
      return;
    }
    if (same)
      std::printf(
          "morvathen: netplay guest load slot=%u \xE2\x80\x94 hash matched but unloadable (%s); requesting transfer\n",
          unsigned(slot), reason.text);
    else
      std::printf("morvathen: netplay guest load slot=%u \xE2\x80\x94 hash miss, waiting for transfer\xE2\x80\xA6\n", unsigned(slot));
    vosk_session_state_probe_reply(s, 0);
    set_phase(NP_PHASE_LOAD_XFER);
    return;
  }
  if (kind == NP_XFER_CARDS) {
    std::vector<u8> blob;
    // A guest whose pair matches is done with the cards at once. After a miss, cards_ready is set
    // by take_blob once the transferred pair has been imported.
    const bool same = build_mc_blob(blob) && blob.size() == size && vosk_checksum(blob.data(), blob.size()) == sum;
    vosk_session_state_probe_reply(s, same ? 1 : 0);
    if (same) g_np.cards_ready = 1;
    return;
  }
  if (kind == NP_XFER_MEDIA_KF) {
    // A repeat of the offer (our reply was lost or overtaken) gets the same
    // answer: a miss would leave the session waiting for a transfer the host
    // never starts, with our inputs held back. The same offer while an
    // exchange of its tick waits is that exchange's own and is answered
    // afresh (a hit installs its key frame).
    PsxNetplayKfAnswer &a = g_np.kf_answer;
    const bool waits = psx_netplay_rb_media_kf_busy() && psx_netplay_rb_media_kf_tag() == int(slot);
    // Only hits are remembered, by size, checksum and tag together; a miss is worked out afresh on
    // a repeat.
    if (a.hit_valid && a.hit_size == size && a.hit_sum == sum && a.hit_tag == slot && !waits) {
      vosk_session_state_probe_reply(s, 1);
      return;
    }
    // The offer can overtake the episode's BEGIN: it waits a little for it.
    const uint64_t now = psx_host_mono_ms();
    if (!psx_netplay_rb_media_kf_busy()) {
      // 0 means that no wait is running, so a clock reading of 0 is stored as 1. An offer first
      // seen at 1000 with no exchange open stays unanswered until 1500.
      if (!a.offer_wait_ms) a.offer_wait_ms = now ? now : 1;
      if (now - a.offer_wait_ms < kKeyFrameOfferWaitMs) return;
    }
    a.offer_wait_ms = 0;
    // A frame of another tick than our exchange's (an episode we refused) is
    // a miss; its transfer is not taken either.
    const int hit = psx_netplay_rb_media_kf_tag() == int(slot) && psx_netplay_rb_media_kf_probe_match(size, sum);
    if (hit) {
      a.hit_size = size;
      a.hit_sum = sum;
      a.hit_tag = slot;
      a.hit_valid = 1;
    }
    vosk_session_state_probe_reply(s, hit);
    std::printf("morvathen: netplay MEDIA-KF probe \xE2\x80\x94 %s (size=%u crc=%08x)\n", hit ? "hit" : "miss", size, sum);
    return;
  }
  // A kind not handled above is answered as a miss, so the probe does not stay open and hold up
  // the host.
  vosk_session_state_probe_reply(s, 0);
}

// An offer answered "miss" whose transfer never came (lost, or the host
// ended its exchange first): the session stopped waiting for it; a key
// frame of our exchange is then taken from our own snapshot, as when a
// transfer ends without an image.
void guest_take_probe_lapse() {
  uint8_t kind = 0, slot = 0;
  if (!vosk_session_state_probe_lapsed(g_np.session, &kind, &slot) || kind != NP_XFER_MEDIA_KF) return;
  const bool ours = psx_netplay_rb_media_kf_tag() == int(slot);
  if (ours) psx_netplay_rb_media_kf_on_ready(nullptr, 0);
  std::printf("morvathen: netplay MEDIA-KF transfer never came (tag=%u) \xE2\x80\x94 %s; inputs released\n",
              unsigned(slot), ours ? "local key frame used" : "exchange already over");
}

// A completed blob: our own finished transfer or a peer's.
void take_blob() {
  // Takes one finished transfer. If this seat was the sender, the data have arrived and its own
  // phase can go on; otherwise the data are used according to their kind. On every path `bytes` is
  // read before the transfer is finished, as it points to data handed out by the session.
  int32_t source = -1;
  uint8_t kind = 0, slot = 0;
  const void *data = nullptr;
  uint64_t size = 0;
  VoskSession *s = g_np.session;
  if (!vosk_session_state_take_ready_from(s, &source, &kind, &slot, &data, &size)) return;
  const u8 *bytes = static_cast<const u8 *>(data);
  const bool own = source == g_np.local_slot;
  if (own) {
    if (kind == NP_XFER_SAVE) {
      std::printf("morvathen: netplay save slot=%u \xE2\x80\x94 transfer complete\n", unsigned(slot));
      release_desync_hold("netplay save complete");
      set_phase(NP_PHASE_NONE);
    } else if (kind == NP_XFER_LOAD) {
      // The host loads only now that the guest has the file. This branch finishes the transfer
      // itself and returns, since the common ending would reset the phase to NONE and the load
      // would go unwatched.
      savestate_request_load_protocol(slot);
      std::printf("morvathen: netplay load slot=%u \xE2\x80\x94 applying after transfer\xE2\x80\xA6\n", unsigned(slot));
      vosk_session_state_finish(s, 0);
      enter_load_applying();
      return;
    } else if (kind == NP_XFER_CARDS) {
      g_np.cards_ready = 1;
      set_phase(NP_PHASE_NONE);
    } else {
      set_phase(NP_PHASE_NONE);
    }
    vosk_session_state_finish(s, 0);
    return;
  }
  if (kind == NP_XFER_CARD_UPLOAD && g_np.is_host) {
    // Only the seat expected to own the guest card may supply it. Another seat's upload is dropped
    // without setting guest_card_done, so the wait for the right one goes on.
    if (source != uploading_seat() || !g_np.guest_memcard) {
      std::printf("morvathen: netplay ignoring MEMCARD upload from seat %u (guest_memcard=%d)\n", unsigned(source),
                  g_np.guest_memcard);
    } else if (size >= 4 + kCardBytes && bytes[0]) {
      // The sandbox comes before the import, so the guest's card lands in the separate file and
      // the host's own slot-2 card is not overwritten.
      np_enter_host_card_sandbox();
      if (memcard_import_raw(1, bytes + 4) == 0)
        std::printf("morvathen: netplay MEMCARD upload \xE2\x80\x94 seat 1 card installed as slot 2 (%u bytes)\n",
                    unsigned(size));
      else
        std::printf("morvathen: netplay MEMCARD upload \xE2\x80\x94 slot-2 import failed; using host cards\n");
      // Set even if the import failed: host_step offers no cards before this flag, and the match
      // would not get past its card setup.
      g_np.guest_card_done = 1;
    } else {
      std::printf("morvathen: netplay MEMCARD upload \xE2\x80\x94 seat 1 has no card; using host cards\n");
      g_np.guest_card_done = 1;
    }
    vosk_session_state_finish(s, 0);
    set_phase(NP_PHASE_NONE);
    g_np.admitted = 0;
    return;
  }
  if (kind == NP_XFER_MEDIA_KF) {
    if (psx_netplay_rb_media_kf_tag() == int(slot))
      psx_netplay_rb_media_kf_on_ready(bytes, size_t(size));
    else
      std::printf("morvathen: netplay MEDIA-KF transfer of another tick (tag=%u, exchange tag=%d) \xE2\x80\x94 not taken\n",
                  unsigned(slot), psx_netplay_rb_media_kf_tag());
  } else if (kind == NP_XFER_CARDS && !g_np.is_host) {
    // The size is checked before the presence bytes and images are read. The first failed import
    // ends the loop and leaves cards_ready as it was.
    bool ok = size >= kPairBytes;
    for (int card = 0; ok && card < 2; ++card)
      if (bytes[card] && memcard_import_raw(card, bytes + 4 + card * kCardBytes) != 0) ok = false;
    if (ok) g_np.cards_ready = 1;
  } else if (kind == NP_XFER_SAVE && !g_np.is_host) {
    // The slot is read back and its checksum compared, so the desync hold is released only when
    // the file on disk equals the one sent. The phase ends in either case.
    std::vector<u8> back;
    if (!savestate_write_slot(slot, bytes, size_t(size)))
      std::printf("morvathen: netplay guest save slot=%u \xE2\x80\x94 write failed\n", unsigned(slot));
    else if (!read_slot(slot, back) || back.size() != size || vosk_checksum(back.data(), back.size()) != vosk_checksum(bytes, size))
      std::printf("morvathen: netplay guest save slot=%u \xE2\x80\x94 post-CRC mismatch\n", unsigned(slot));
    else {
      std::printf("morvathen: netplay guest save slot=%u \xE2\x80\x94 synced (%zu bytes)\n", unsigned(slot), size_t(size));
      release_desync_hold("netplay save complete");
    }
  } else if (kind == NP_XFER_LOAD && !g_np.is_host) {
    // The load runs from the received bytes in memory, so a failed write to the slot below costs
    // just the file copy. If staging the bytes fails, there is nothing to apply and the barrier
    // ends.
    if (!savestate_request_load_blob_protocol(bytes, size_t(size))) {
      std::printf("morvathen: netplay guest load slot=%u \xE2\x80\x94 blob stage failed (%zu bytes, sandbox='%s')\n",
                  unsigned(slot), size_t(size), savestate_dir() ? savestate_dir() : "");
      vosk_session_state_finish(s, 0);
      set_phase(NP_PHASE_NONE);
      return;
    }
    if (!savestate_write_slot(slot, bytes, size_t(size)))
      std::printf("morvathen: netplay guest load slot=%u \xE2\x80\x94 sandbox mirror failed (in-memory apply continues)\n",
                  unsigned(slot));
    std::printf("morvathen: netplay load slot=%u \xE2\x80\x94 applying after transfer\xE2\x80\xA6\n", unsigned(slot));
    vosk_session_state_finish(s, 0);
    g_np.barrier_slot = slot;
    enter_load_applying();
    return;
  }
  vosk_session_state_finish(s, 0);
  set_phase(NP_PHASE_NONE);
}

// Sends the guest's first card once per match, when no phase is active and the wire is idle. The
// host installs it as its second card.
void guest_upload_card() {
  if (!g_np.guest_memcard || g_np.card_upload_sent || g_np.is_host || g_np.local_slot != uploading_seat()) return;
  if (g_np.barrier_phase != NP_PHASE_NONE || !idle_wire()) return;
  // Four zero bytes mean "no card". They are sent as well, because the host holds its card offer
  // back until it has heard from this seat.
  std::vector<u8> blob(4, 0);
  if (memcard_is_present(0)) {
    blob.resize(4 + kCardBytes);
    blob[0] = 1;
    if (memcard_export_raw(0, blob.data() + 4) != 0) {
      std::printf("morvathen: netplay MEMCARD upload \xE2\x80\x94 local slot-1 export failed; telling host to use its own cards\n");
      blob.assign(4, 0);
    }
  }
  // If the transfer cannot start, card_upload_sent stays clear and the next pump tries again.
  if (vosk_session_state_begin(g_np.session, NP_XFER_CARD_UPLOAD, u8(g_np.local_slot), blob.data(), uint32_t(blob.size())) != 0)
    return;
  g_np.card_upload_sent = 1;
  set_phase(NP_PHASE_MC_UPLOAD);
  std::printf("morvathen: netplay MEMCARD upload \xE2\x80\x94 sending local slot-1 card to host (%u bytes)\n",
              unsigned(blob.size()));
}

// Used twice in a row: first as a probe with the checksum alone, then, if a guest's pair differs,
// as the transfer of the whole pair.
void host_offer_cards(int next_phase) {
  std::vector<u8> blob;
  // A sum of 0 stands for a pair that could not be exported. No probe is sent for it, and
  // cards_offer_sum keeps 0 as "nothing offered".
  const uint32_t sum = build_mc_blob(blob) ? vosk_checksum(blob.data(), blob.size()) : 0;
  const int r = blob.size() != kPairBytes || (next_phase == NP_PHASE_MC_PROBE && !sum)
                    ? -1
                : next_phase == NP_PHASE_MC_PROBE
                    ? vosk_session_state_probe(g_np.session, NP_XFER_CARDS, 0, kPairBytes, sum)
                    : vosk_session_state_begin(g_np.session, NP_XFER_CARDS, 0, blob.data(), kPairBytes);
  if (r == 0) {
    // Kept after the exchange so that the same offer can be repeated to late spectators.
    g_np.cards_offer_sum = sum;
    set_phase(next_phase);
    return;
  }
  g_np.cards_ready = 1;  // the match goes on with the cards as they are
  set_phase(NP_PHASE_NONE);
}

// A spectator whose session came up after the players had settled the
// cards (or that lost the offer) waits for them at its first tick: it hears
// the offer again, and plays on once its own cards hold the same.
void repeat_card_offer_for_spectators() {
  const uint64_t now = psx_host_mono_ms();
  if (!g_np.cards_offer_sum || now - g_np.cards_offer_repeated < kCardOfferRepeatMs ||
      !vosk_session_spectator_at_start(g_np.session))
    return;
  // The time is noted only for an offer that went out; a refused one is tried again on the next
  // pump instead of 250 ms later.
  if (vosk_session_state_probe_repeat_for_spectators(g_np.session, NP_XFER_CARDS, 0, kPairBytes,
                                                     g_np.cards_offer_sum) == 0)
    g_np.cards_offer_repeated = now;
}

// Advances the host by at most one phase per pump. A probe without a reply leaves the phase as it
// is, and each reply taken is followed by finishing the probe, before the next one is started.
void host_step() {
  VoskSession *s = g_np.session;
  uint32_t all = 0;
  switch (g_np.barrier_phase) {
    case NP_PHASE_NONE:
      // The first offer waits for guest_card_done, since the guest's card may still have to
      // replace the second card of the pair.
      if (!g_np.cards_ready && g_np.guest_card_done && idle_wire()) host_offer_cards(NP_PHASE_MC_PROBE);
      if (g_np.cards_ready && idle_wire()) repeat_card_offer_for_spectators();
      break;
    case NP_PHASE_MC_PROBE:
      if (!vosk_session_state_probe_take_reply(s, &all)) break;
      vosk_session_state_probe_finish(s);
      if (all) {
        g_np.cards_ready = 1;
        set_phase(NP_PHASE_NONE);
      } else {
        host_offer_cards(NP_PHASE_MC_XFER);
      }
      break;
    case NP_PHASE_SAVE_COORD: {
      // The host's own write has to be over before its result or the guest's reply is looked at;
      // the checksum below is taken from the finished file.
      if (!g_np.save_staged || savestate_pending()) break;
      const int slot = g_np.barrier_slot;
      if (savestate_take_save_failed() || !savestate_last_save_pc()) {
        std::printf("morvathen: netplay save slot=%d \xE2\x80\x94 local write failed (no safe resume PC) \xE2\x80\x94 aborting\n", slot);
        vosk_session_state_probe_finish(s);
        set_phase(NP_PHASE_NONE);
        break;
      }
      // `all` is not examined here. A guest whose write failed also replies, and the hash probe
      // that follows finds the difference and leads to a transfer.
      if (!vosk_session_state_probe_take_reply(s, &all)) break;
      vosk_session_state_probe_finish(s);
      std::vector<u8> file;
      if (!read_slot(slot, file) ||
          vosk_session_state_probe(s, NP_XFER_SAVE, u8(slot), uint32_t(file.size()), vosk_checksum(file.data(), file.size())) != 0) {
        std::printf("morvathen: netplay save slot=%d \xE2\x80\x94 hash probe failed\n", slot);
        set_phase(NP_PHASE_NONE);
        break;
      }
      std::printf("morvathen: netplay save slot=%d \xE2\x80\x94 hash probe (%u bytes, pc=0x%08X)\n", slot, unsigned(file.size()),
                  savestate_last_save_pc());
      set_phase(NP_PHASE_SAVE_PROBE);
      break;
    }
    case NP_PHASE_SAVE_PROBE: {
      if (!vosk_session_state_probe_take_reply(s, &all)) break;
      vosk_session_state_probe_finish(s);
      const int slot = g_np.barrier_slot;
      // With equal files the save is complete. Otherwise the host sends its own file, and
      // take_blob ends the phase when that transfer is through.
      if (all) {
        std::printf("morvathen: netplay save slot=%d \xE2\x80\x94 hashes match, skip transfer\n", slot);
        release_desync_hold("netplay save complete");
        set_phase(NP_PHASE_NONE);
        break;
      }
      const u32 pc = savestate_last_save_pc();
      // A savestate with a resume PC of 0 cannot be continued from, so it is not passed on to the
      // guest.
      if (!pc) {
        std::printf("morvathen: netplay save slot=%d \xE2\x80\x94 refusing null-PC transfer\n", slot);
        set_phase(NP_PHASE_NONE);
        break;
      }
      std::vector<u8> file;
      if (!read_slot(slot, file) || vosk_session_state_begin(s, NP_XFER_SAVE, u8(slot), file.data(), uint32_t(file.size())) != 0) {
        std::printf("morvathen: netplay save slot=%d \xE2\x80\x94 transfer begin failed\n", slot);
        set_phase(NP_PHASE_NONE);
        break;
      }
      std::printf("morvathen: netplay save slot=%d \xE2\x80\x94 transferring %zu bytes to guest (pc=0x%08X)\n", slot, file.size(), pc);
      set_phase(NP_PHASE_SAVE_XFER);
      break;
    }
    case NP_PHASE_LOAD_PROBE: {
      if (!vosk_session_state_probe_take_reply(s, &all)) break;
      vosk_session_state_probe_finish(s);
      const int slot = g_np.barrier_slot;
      // Both sides hold the same loadable file, and the host starts its load as the guest did on
      // answering. Otherwise its load waits in LOAD_XFER for the transfer.
      if (all) {
        savestate_request_load_protocol(slot);
        enter_load_applying();
        std::printf("morvathen: netplay load slot=%d \xE2\x80\x94 hashes match, applying\xE2\x80\xA6\n", slot);
        break;
      }
      std::vector<u8> file;
      if (!read_slot(slot, file) || vosk_session_state_begin(s, NP_XFER_LOAD, u8(slot), file.data(), uint32_t(file.size())) != 0) {
        set_phase(NP_PHASE_NONE);
        break;
      }
      std::printf("morvathen: netplay load slot=%d \xE2\x80\x94 transferring %zu bytes\n", slot, file.size());
      set_phase(NP_PHASE_LOAD_XFER);
      break;
    }
    case NP_PHASE_LOAD_READY:
      // The guest has already moved to the new timeline when its reply arrives, so the host may
      // follow now. The phase stays LOAD_READY, and load_sync_committed keeps this from running
      // again.
      if (g_np.load_applied && !g_np.load_sync_committed && vosk_session_state_probe_take_reply(s, &all)) {
        vosk_session_state_probe_finish(s);
        commit_load_sync();
        g_np.load_peer_ready = 1;
        std::printf("morvathen: netplay load slot=%d \xE2\x80\x94 mutual ready, waiting lockstep\xE2\x80\xA6\n", g_np.barrier_slot);
      }
      break;
    default:
      break;
  }
}

void guest_step() {
  // Sends the delayed answer to the coordination probe, once per save. After a good write the
  // phase stays SAVE_COORD, which holds the guest in the barrier until the hash probe; after a
  // failed one the phase ends here.
  if (g_np.barrier_phase != NP_PHASE_SAVE_COORD || !g_np.save_staged || savestate_pending() || g_np.save_reply_sent) return;
  const int slot = g_np.barrier_slot;
  const bool failed = savestate_take_save_failed() || !savestate_slot_exists(slot) || !savestate_last_save_pc();
  g_np.save_reply_sent = 1;
  vosk_session_state_probe_reply(g_np.session, failed ? 0 : 1);
  if (failed) {
    std::printf("morvathen: netplay guest save slot=%d \xE2\x80\x94 local write failed (no safe resume PC) \xE2\x80\x94 aborting\n", slot);
    set_phase(NP_PHASE_NONE);
    return;
  }
  std::printf("morvathen: netplay guest save slot=%d \xE2\x80\x94 local write done @ target sim pc=0x%08X (frozen until hash probe)\n",
              slot, savestate_last_save_pc());
}

}  // namespace

extern "C" {

// The order lets results count within the same pump: a load that has just finished sets
// load_applied before the ready probe is answered, and a finished transfer settles its phase
// before the host or guest step reads it.
void np_barrier_phases_step(void) {
  if (!running()) return;
  finish_load_apply();
  take_blob();
  if (g_np.is_host) {
    host_step();
  } else {
    guest_upload_card();
    guest_take_probe_lapse();
    guest_answer_probe();
    guest_step();
  }
}

void np_maybe_stage_target_save(void) {
  if (g_np.barrier_phase != NP_PHASE_SAVE_COORD || g_np.save_staged) return;
  // Both sides start the write from the same simulation tick, which is what makes equal files
  // possible. If the request is refused, save_staged stays clear and a later call tries again.
  if (tick_now() < g_np.save_target_tick) return;
  if (!savestate_request_save_protocol(g_np.barrier_slot)) return;
  g_np.save_staged = 1;
  std::printf("morvathen: netplay %s save slot=%d \xE2\x80\x94 staging @ sim=%u (target=%u)\n", g_np.is_host ? "host" : "guest",
              g_np.barrier_slot, tick_now(), g_np.save_target_tick);
}

// Returns 0 only when no session is running. 1 means that netplay has dealt with the request, even
// if it was dropped because this seat is a guest, a barrier is active or the cards are not
// settled.
int psx_netplay_request_save(int slot) {
  if (!running()) return 0;
  if (!g_np.is_host || g_np.barrier_phase != NP_PHASE_NONE || !idle_wire() || !g_np.cards_ready) return 1;
  slot = clamp_slot(slot);
  const uint32_t now = tick_now();
  // A rollback seat may run up to its prediction window ahead of the other:
  // the target lies beyond it, so that no seat has passed it on arrival.
  const int32_t window = g_np.prediction < 2 ? 2 : g_np.prediction > 16 ? 16 : g_np.prediction;
  // At tick 1000 with an input delay of 2 and a prediction of 8, the target is 1000 + 2 + 2 + 8 =
  // 1012 under rollback and 1004 without it. A prediction of 20 counts as 16.
  const uint32_t ahead = psx_netplay_rb_running() ? uint32_t(window) : 0;
  const uint32_t target = now + uint32_t(psx_netplay_input_delay()) + 2 + ahead;
  // The phase is entered only after the probe went out, so a refused probe leaves the barrier idle
  // and the user can ask again.
  if (vosk_session_state_probe(g_np.session, NP_XFER_SAVE, u8(slot), 0, target) != 0) return 1;
  set_phase(NP_PHASE_SAVE_COORD);
  g_np.barrier_slot = slot;
  g_np.save_target_tick = target;
  g_np.save_staged = g_np.save_reply_sent = 0;
  std::printf("morvathen: netplay save slot=%d \xE2\x80\x94 coordinating local writes (target sim=%u, now=%u)\xE2\x80\xA6\n", slot,
              target, now);
  return 1;
}

// Same return values as for a save. The host checks that it can load the slot itself before any
// guest is asked, so an incompatible file stops nobody's game.
int psx_netplay_request_load(int slot) {
  if (!running()) return 0;
  if (!g_np.is_host || g_np.barrier_phase != NP_PHASE_NONE || !idle_wire() || !g_np.cards_ready) return 1;
  slot = clamp_slot(slot);
  PsxError reason{};
  std::vector<u8> file;
  if (!savestate_slot_compatible(slot, &reason) || !read_slot(slot, file)) {
    std::printf("morvathen: netplay load slot=%d refused \xE2\x80\x94 %s (resave with this build: Shift+F%d)\n", slot,
                reason.text[0] ? reason.text : "incompatible", slot + 1);
    return 1;
  }
  if (vosk_session_state_probe(g_np.session, NP_XFER_LOAD, u8(slot), uint32_t(file.size()),
                               vosk_checksum(file.data(), file.size())) != 0)
    return 1;
  g_np.barrier_slot = slot;
  set_phase(NP_PHASE_LOAD_PROBE);
  // Drops the result of an earlier load, so that an old failure is not reported for this one.
  g_np.load_applied = g_np.load_apply_failed = 0;
  std::printf("morvathen: netplay load slot=%d \xE2\x80\x94 hash probe (%u bytes)\n", slot, unsigned(file.size()));
  return 1;
}

// True in the save and card phases as well, not just during a load.
int psx_netplay_in_load_barrier(void) {
  return g_np.session && g_np.barrier_phase != NP_PHASE_NONE;
}

// Reading clears the flag, so one failure is reported once.
int psx_netplay_consume_load_apply_failed(void) {
  const int failed = g_np.load_apply_failed;
  g_np.load_apply_failed = 0;
  return failed;
}

// Folder, BIOS token, word sum and card paths are recorded before anything is redirected, because
// the calls below replace them. np_leave_sandboxes needs these copies to restore the seat's own
// setup.
void np_enter_guest_sandbox(void) {
  keep_text(g_np.saved_save_root, sizeof g_np.saved_save_root, savestate_root_dir() ? savestate_root_dir() : "");
  keep_text(g_np.saved_bios_token, sizeof g_np.saved_bios_token, savestate_bios_token() ? savestate_bios_token() : "");
  g_np.saved_wordsum = savestate_openbios_wordsum();
  for (int card = 0; card < 2; ++card)
    keep_text(g_np.saved_card_path[card], sizeof g_np.saved_card_path[card], card_path(card));
  const std::string folder = sandbox_folder();
  savestate_configure(folder.c_str(), g_np.save_integrity[0], g_np.save_integrity[1], nullptr, 0);
  memcard_rebind_dir(folder.c_str());
  g_np.guest_sandbox = 1;
  std::printf("morvathen: netplay guest sandbox -> %s\n", folder.c_str());
}

void np_enter_host_card_sandbox(void) {
  // A second entry would record the guest card's path as the host's own, and leaving would then
  // bind the wrong file.
  if (g_np.host_card_sandbox) return;
  const std::string old = card_path(1);
  keep_text(g_np.saved_card_path[1], sizeof g_np.saved_card_path[1], old);
  g_np.host_card_had_path = !old.empty();
  // Flushed while the host's file is still bound, so that pending writes go there and not into the
  // guest card's file.
  memcard_flush(1);
  const std::string root = save_root();
  const std::string path = (root.empty() ? std::string("saves/netplay") : root + "/netplay") + "/guest_card2.mcd";
  memcard_rebind_path(1, path.c_str());
  g_np.host_card_sandbox = 1;
  std::printf("morvathen: netplay host slot-2 -> guest card (%s)\n", path.c_str());
}

void np_leave_sandboxes(void) {
  if (g_np.guest_sandbox) {
    // Flush, rebind, reload, in this order: the sandbox files get the last writes of the match,
    // then the seat's own files are bound again and their content replaces the match's cards in
    // memory.
    memcard_flush_all();
    for (int card = 0; card < 2; ++card)
      memcard_rebind_path(card, g_np.saved_card_path[card][0] ? g_np.saved_card_path[card] : nullptr);
    memcard_reload_bound();
    // Without a recorded root there is no folder to go back to, and the savestate setup stays as
    // it is.
    if (g_np.saved_save_root[0])
      savestate_configure(g_np.saved_save_root, g_np.save_integrity[0], g_np.save_integrity[1],
                          g_np.saved_bios_token[0] ? g_np.saved_bios_token : nullptr, g_np.saved_wordsum);
    g_np.guest_sandbox = 0;
  }
  if (g_np.host_card_sandbox) {
    memcard_flush(1);
    // A slot that had no file before the match is unbound again with null.
    memcard_rebind_path(1, g_np.host_card_had_path ? g_np.saved_card_path[1] : nullptr);
    memcard_reload_bound();
    g_np.host_card_sandbox = 0;
  }
}

}  // extern "C"
