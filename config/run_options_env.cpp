/*
 * Turns environment variables into typed fields of two structs, PsxRunOptions and PsxHostOptions.
 * Each table row pairs a variable name with a captureless lambda that parses the text and stores
 * the result, and the two exported functions at the end hand one table and the caller's struct to
 * apply_variables. The lambdas return nothing, so bad text is not reported: depending on the row
 * it is clamped, replaced by a fallback or ignored. Defaults therefore live in two places, in the
 * struct the caller passes in and in the fallback constants written in the rows.
 */
#include "config/run_options_env.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/env_variables.h"
#include "config/host_options.h"
#include "config/screen_kind.h"
#include "config/settings_table.h"

namespace {

using namespace env_text;

/* A save-state slot 0..11 in at most three digits, else -1. */
int load_slot_of(const char *v) {
  // The loop rejects as soon as a character is not a digit, so signs, spaces and suffixes give -1
  // and no partial number is ever returned.
  int slot = 0;
  for (const char *p = v; *p; ++p) {
    // p - v is the index of the current character, so a fourth one fails here. That caps slot at
    // 999 and keeps the multiplication below from overflowing on long input. Leading zeros fit
    // within the limit: "011" is slot 11.
    if (*p < '0' || *p > '9' || p - v > 2) return -1;
    slot = slot * 10 + (*p - '0');
  }
  // The *v test catches empty text, which skips the loop and would otherwise pass as slot 0. "12"
  // parses to 12 and fails the upper bound, so it gives -1.
  return *v && slot <= 11 ? slot : -1;
}

/* The fast-forward multiplier: "max", "MAX" or "0" unbounded (-1), a whole
   decimal 2..16 itself, anything else 4. */
int fast_forward_speed_of(const char *v) {
  // These words must be tested before the numeric range: "0" lies outside 2..16, so ranged would
  // turn it into the fallback 4 instead of unbounded. Only the two spellings shown match, so "Max"
  // falls through.
  if (!std::strcmp(v, "max") || !std::strcmp(v, "MAX") || !std::strcmp(v, "0")) return -1;
  // A number outside the range takes the fallback and is not pulled to the nearest limit: "20"
  // gives 4, not 16. The other rows that call ranged follow the same pattern of low, high,
  // fallback.
  return ranged(v, 2, 16, 4);
}

// Setters for PsxRunOptions. Where a row begins with `if (*v)`, a variable that is set but empty
// leaves the field at the value the caller put there. Rows without that guard hand the empty
// string to their parser, whose result may overwrite the field, so adding or dropping a guard
// changes behaviour.
const EnvVariable<PsxRunOptions> kRunVariables[] = {
    {env_key("PSX_BIOS_HLE"),
     [](PsxRunOptions &o, const char *v) {
       if (*v) o.bios_hle = on_unless_zero(v);
     }},
    {env_key("PSX_BIOS_HLE_KEEP_INTRO"),
     [](PsxRunOptions &o, const char *v) {
       if (*v) o.bios_hle_keep_intro = on_unless_zero(v);
     }},
    {env_key("PSX_HLE_SCHEDULER"),
     [](PsxRunOptions &o, const char *v) {
       if (*v) o.hle_scheduler = on_unless_zero(v);
     }},
    {env_key("PSX_FIBER_STACK_KB"),
     [](PsxRunOptions &o, const char *v) {
       /* 1 GiB per thread is far beyond any guest */
       if (*v) o.fiber_stack_kb = (u32)clamp(std::strtoull(v, nullptr, 10), 256ull, 1048576ull);
     }},
    {env_key("PSX_FAIL_FAST_UNKNOWN_DISPATCH"),
     [](PsxRunOptions &o, const char *v) { o.fail_fast_unknown_dispatch = on_unless_zero(v); }},
    {env_key("PSX_RECURSION_LIMIT"),
     [](PsxRunOptions &o, const char *v) {
       // Clamping happens on the long, before the cast, so a huge value cannot wrap when narrowed
       // to int. Text without leading digits parses as 0 and ends up at 32, while "2000000" ends
       // up at 1000000.
       if (*v) o.recursion_limit = (int)clamp(std::strtol(v, nullptr, 10), 32l, 1000000l);
     }},
    {env_key("PSX_DIRTY_ENTRY_POLL"), [](PsxRunOptions &o, const char *v) { o.dirty_entry_poll = on_unless_zero(v); }},
    {env_key("PSX_FNTRACE_ALL"), [](PsxRunOptions &o, const char *v) { o.fntrace_all = not_zero(v); }},
    {env_key("PSX_RUN_DIGEST"), [](PsxRunOptions &o, const char *v) { o.run_digest = not_zero(v); }},
    {env_key("PSX_XPROBE_WATCH"),
     [](PsxRunOptions &o, const char *v) { copy_text(o.xprobe_watch, v); }},
    {env_key("PSX_XPROBE_FRAME_TRIP"),
     [](PsxRunOptions &o, const char *v) {
       // Takes the leading decimal number with its sign and applies no range. Trailing text is
       // ignored, and text with no digits stores 0 instead of keeping the old value.
       if (*v) o.xprobe_frame_trip = (int)std::strtol(v, nullptr, 10);
     }},
    {env_key("PSX_XPROBE_STK_KB"),
     [](PsxRunOptions &o, const char *v) {
       if (*v) o.xprobe_stk_kb = (int)std::strtol(v, nullptr, 10);
     }},
    {env_key("PSX_XPROBE_WARMUP"),
     [](PsxRunOptions &o, const char *v) {
       if (*v) o.xprobe_warmup = (int)std::strtol(v, nullptr, 10);
     }},
    {env_key("PSX_DATA_SHARDS"), [](PsxRunOptions &o, const char *v) { o.data_shards = not_zero(v); }},
    {env_key("PSX_OVERLAY_REGION_FLOOR"),
     [](PsxRunOptions &o, const char *v) {
       // Base 0 lets the prefix choose the notation, which suits an address: "0x80010000" is
       // hexadecimal, but a leading 0 means octal, so "010" is 8.
       if (*v) o.overlay_region_floor = (u32)std::strtoul(v, nullptr, 0);
     }},
    {env_key("PSX_FORCE_INTERP"), [](PsxRunOptions &o, const char *v) { o.force_interp = not_zero(v); }},
    {env_key("PSX_SHELLWIN_INTERP"), [](PsxRunOptions &o, const char *v) { o.shellwin_interp = not_zero(v); }},
    {env_key("PSX_PRECISE_SLICE"), [](PsxRunOptions &o, const char *v) { o.precise_slice = first_is_one(v); }},
    {env_key("PSX_PRECISE_ALWAYS"), [](PsxRunOptions &o, const char *v) { o.precise_always = first_is_one(v); }},
    {env_key("PSX_PRECISE_MARGIN"),
     [](PsxRunOptions &o, const char *v) {
       // Parsed as signed so that a negative number clamps to 0; converting "-5" straight to u32
       // would give a value near four billion.
       if (*v) o.precise_margin = (u32)clamp(std::strtol(v, nullptr, 10), 0l, 0x7FFFFFFFl);
     }},
    {env_key("PSX_KERNEL_BLESS"), [](PsxRunOptions &o, const char *v) { o.kernel_bless = on_unless_zero(v); }},
    {env_key("PSX_KERNEL_PATCH_RANGES"), [](PsxRunOptions &o, const char *v) { o.kernel_patch_ranges = on_unless_zero(v); }},
    {env_key("PSX_VARN_CARD_EVCB_PROTECT"), [](PsxRunOptions &o, const char *v) { o.varn_card_evcb_protect = first_is_one(v); }},
    {env_key("PSX_EVENT_STEP_CONSERVATIVE"),
     [](PsxRunOptions &o, const char *v) { o.event_step_conservative = first_is_one(v); }},
    {env_key("PSX_LOAD_DELAY"), [](PsxRunOptions &o, const char *v) { o.load_delay = on_unless_zero(v); }},
    {env_key("PSX_MMIO_WAIT"), [](PsxRunOptions &o, const char *v) { o.mmio_wait = on_unless_zero(v); }},
    {env_key("PSX_POLL_PROOF"),
     [](PsxRunOptions &o, const char *v) {
       // Out-of-range numbers stick to the nearest limit: "70000" gives 65535 and "-1" gives 0.
       if (*v) o.poll_proof = (u32)clamp(std::strtol(v, nullptr, 10), 0l, 0xFFFFl);
     }},
    {env_key("PSX_ICACHE"), [](PsxRunOptions &o, const char *v) { o.icache = on_unless_zero(v); }},
    {env_key("PSX_IDLE_SKIP"),
     [](PsxRunOptions &o, const char *v) {
       // There is no empty check here: the value is stored and the given flag raised even for
       // empty text, so the flag means the variable was present, not that it held something
       // useful.
       o.idle_skip = first_is_one(v);
       o.idle_skip_given = 1;
     }},
    {env_key("PSX_POLL_SKIP"), [](PsxRunOptions &o, const char *v) { o.poll_skip = on_unless_zero(v); }},
    {env_key("PSX_SPU_SAMPLE_EVENTS"), [](PsxRunOptions &o, const char *v) { o.spu_sample_events = std::strcmp(v, "0") != 0; }},
    {env_key("PSX_EXC_CLEAR_RESUME_LATCH"),
     [](PsxRunOptions &o, const char *v) {
       // The comparison with zero is made on the parsed number, not on the text, so "00" and "no"
       // both store 0, while "2" and "-1" both store 1.
       if (*v) o.exc_clear_resume_latch = (int)std::strtol(v, nullptr, 10) != 0;
     }},
    {env_key("PSX_SAME_THREAD_RESTORE"),
     [](PsxRunOptions &o, const char *v) {
       // Empty text leaves the field alone, unlike an out-of-range number, which resets it to -1
       // below.
       if (!*v) return;
       const int p = (int)std::strtol(v, nullptr, 10);
       // Values -1 to 3 are stored as they are, and others collapse to -1: "4" gives -1. Text with
       // no digits has already parsed as 0, so it selects 0 and not -1.
       o.same_thread_restore = p < -1 || p > 3 ? -1 : p;
     }},
    {env_key("PSX_DEFER_SWITCH"), [](PsxRunOptions &o, const char *v) { o.defer_switch = on_unless_zero(v); }},
    {env_key("PSX_POLLHACK_VBLANK"), [](PsxRunOptions &o, const char *v) { o.pollhack_vblank = first_is_one(v); }},
    {env_key("PSX_SCREEN"),
     [](PsxRunOptions &o, const char *v) {
       // Deliberately without a starting value: kind is read only when the lookup below reports
       // success. An unknown name stores -1, which keeps it apart from the kinds.
       u32 kind;
       o.screen = screen_kind_from_name(v, &kind, 0) ? (int)kind : -1;
     }},
    {env_key("PSX_NET_VRAM_DIRTY_VERIFY"), [](PsxRunOptions &o, const char *v) { o.net_vram_dirty_verify = not_zero(v); }},
    {env_key("PSX_GL_INTERP_DIAG"), [](PsxRunOptions &o, const char *v) { o.gl_interp_diag = not_zero(v); }},
    {env_key("PSX_SIO_PAD_SYNC_RX"), [](PsxRunOptions &o, const char *v) { o.sio_pad_sync_rx = std::strcmp(v, "1") == 0; }},
    {env_key("PSX_AUDIO_SHADOW"),
     [](PsxRunOptions &o, const char *v) { o.audio_shadow = v[0] && std::strchr("1OTYoty", v[0]) != nullptr; }},
    {env_key("PSX_CD_DMA_TRACE"), [](PsxRunOptions &o, const char *v) { o.cd_dma_trace = not_zero(v); }},
    {env_key("PSX_POST_LOAD_PROBE"), [](PsxRunOptions &o, const char *v) { o.post_load_probe = first_is_one(v); }},
    {env_key("PSX_RB_CD_BISECT"),
     [](PsxRunOptions &o, const char *v) {
       // The flag is set from the whole text on its own, before the range is looked at, so a value
       // that is no valid range can still change it.
       o.rb_cd_bisect = not_zero(v);
       unsigned lo = 0, hi = 0;
       // The v[0] test comes first so that v + 1 stays inside the string. Searching from the
       // second character keeps a leading minus from counting as the separator. Both numbers must
       // parse, in ascending order, and the cap on hi makes both casts to int fit, since lo is no
       // larger. "100-250" stores 100 and 250; "250-100" leaves both bounds as they were.
       if (v[0] && std::strchr(v + 1, '-') && std::sscanf(v, "%u-%u", &lo, &hi) == 2 && hi >= lo && hi <= 0x7FFFFFFFu) {
         o.rb_cd_bisect_lo = int(lo);
         o.rb_cd_bisect_hi = int(hi);
       }
     }},
    {env_key("PSX_RB_CD_BISECT_ARM"),
     [](PsxRunOptions &o, const char *v) {
       // strtoul wraps a negative number to a huge one, so "-1" fails the upper bound below just
       // as an oversized number does.
       const unsigned long span = std::strtoul(v, nullptr, 10);
       // Out-of-range input is ignored, neither clamped nor replaced by a default: "0", "4096" and
       // text without digits keep the earlier value.
       if (span >= 1 && span <= 4095) o.rb_cd_bisect_arm = int(span);
     }},
};

// Setters for PsxHostOptions, with the same empty-text convention as the table above. The fallback
// constants here are the value used when the text is bad; when a variable is absent, no constant
// in its row comes into play.
const EnvVariable<PsxHostOptions> kHostVariables[] = {
    {env_key("PSX_RENDER_PASS_VERIFY"), [](PsxHostOptions &o, const char *v) { o.render_pass_verify = not_zero(v); }},
    {env_key("PSX_RENDER_PASS_REFUSE"),
     [](PsxHostOptions &o, const char *v) { o.render_pass_refuse = v[0] && std::strcmp(v, "0") != 0; }},
    {env_key("PSX_RENDER_PASS_BUDGET"),
     [](PsxHostOptions &o, const char *v) { o.render_pass_budget = ranged(v, 5, 100, 80); }},
    {env_key("PSX_RENDER_PASS_WATCHDOG"),
     [](PsxHostOptions &o, const char *v) {
       unsigned long long n;
       // The order of the tests matters: n has no value until whole_unsigned succeeds. The lower
       // bound is inclusive and the upper one is not, so 1000 and 7999999 are kept, while 999 and
       // 8000000 give 0.
       o.render_pass_watchdog = whole_unsigned(v, &n) && n >= 1000 && n < 8000000 ? unsigned(n) : 0;
     }},
    {env_key("PSX_GL_MAX_DIM"), [](PsxHostOptions &o, const char *v) { o.gl_max_dim = ranged(v, 1, 0x7FFFFFFF, 0); }},
    {env_key("PSX_GL_VRAM_BUDGET_MB"),
     [](PsxHostOptions &o, const char *v) {
       /* decimal digits up to 16 TiB; anything else the default */
       unsigned long long mb = 0;
       const char *p = v;
       // The limit is tested before each multiplication, so mb is at most 16777216 when it is
       // scaled by ten and cannot overflow, however many digits follow.
       for (; *p >= '0' && *p <= '9' && mb <= 16777216ull; ++p) mb = mb * 10 + unsigned(*p - '0');
       // The limit is tested again because the last digit may have pushed mb past it: "20000000"
       // consumes the whole text and still falls back to 2048. "512MB" stops at the M, so *p is
       // not the terminator and 2048 applies too. A plain "0" is accepted as 0.
       o.gl_vram_budget_mb = *v && !*p && mb <= 16777216ull ? unsigned(mb) : 2048;
     }},
    {env_key("PSX_GL_PRESENT_PROBE"), [](PsxHostOptions &o, const char *v) { o.gl_present_probe = first_is_one(v); }},
    {env_key("PSX_GL_HIRES_WINDOW"),
     [](PsxHostOptions &o, const char *v) {
       // Three states: exactly "0" and exactly "1" choose explicitly, and other text, including
       // empty text, stores -1.
       o.gl_hires_window = std::strcmp(v, "0") == 0 ? 0 : std::strcmp(v, "1") == 0 ? 1 : -1;
     }},
    {env_key("PSX_WS_FORCE_2D"), [](PsxHostOptions &o, const char *v) { o.ws_force_2d = first_is_one(v); }},
    {env_key("PSX_RUNTIME_PERF_DIAG"), [](PsxHostOptions &o, const char *v) { o.runtime_perf_diag = not_zero(v); }},
    {env_key("PSX_NET_STARVATION_ENTER_FRAMES"),
     [](PsxHostOptions &o, const char *v) { o.net_starvation_enter_frames = ranged(v, 0, 64, 4); }},
    {env_key("PSX_NET_STARVATION_EXIT_FRAMES"),
     [](PsxHostOptions &o, const char *v) { o.net_starvation_exit_frames = ranged(v, 0, 64, 3); }},
    {env_key("PSX_NET_STARVATION_EXIT_HR_LEAD"),
     [](PsxHostOptions &o, const char *v) { o.net_starvation_exit_hr_lead = ranged(v, 0, 64, 0); }},
    {env_key("PSX_NET_STARVATION_RECOVERY_BURST"),
     [](PsxHostOptions &o, const char *v) { o.net_starvation_recovery_burst = ranged(v, 0, 64, 0); }},
    {env_key("PSX_NET_CATCHUP_CAP"), [](PsxHostOptions &o, const char *v) { o.net_catchup_cap = ranged(v, 1, 64, 0); }},
    {env_key("PSX_RB_CHAIN_MIN_AHEAD"), [](PsxHostOptions &o, const char *v) { o.rb_chain_min_ahead = ranged(v, 1, 64, -1); }},
    {env_key("PSX_RB_CHAIN_MAX_HOPS"), [](PsxHostOptions &o, const char *v) { o.rb_chain_max_hops = ranged(v, 0, 64, -1); }},
    {env_key("PSX_RB_CHAIN_MAX_TICKS"), [](PsxHostOptions &o, const char *v) { o.rb_chain_max_ticks = ranged(v, 1, 512, -1); }},
    {env_key("PSX_RB_CHAIN_SUPPRESS_TICKS"),
     [](PsxHostOptions &o, const char *v) { o.rb_chain_suppress_ticks = ranged(v, 0, 256, 48); }},
    {env_key("PSX_RB_CHAIN_SUPPRESS_MS"),
     [](PsxHostOptions &o, const char *v) { o.rb_chain_suppress_ms = ranged(v, 0, 5000, 800); }},
    {env_key("PSX_NET_SNAP_INTERVAL"), [](PsxHostOptions &o, const char *v) { o.net_snap_interval = ranged(v, 1, 32, 16); }},
    {env_key("PSX_NET_SNAP_DENSE"), [](PsxHostOptions &o, const char *v) { o.net_snap_dense = ranged(v, 0, 24, 8); }},
    {env_key("PSX_NET_FMV_MEDIA_KF"), [](PsxHostOptions &o, const char *v) { o.net_fmv_media_kf = v[0] != '0'; }},
    {env_key("PSX_NET_FMV_SNAP_INTERVAL"),
     [](PsxHostOptions &o, const char *v) {
       // Two fallbacks apply: empty text keeps the caller's interval, while non-empty text that is
       // out of range, such as "20", gives 4.
       if (*v) o.net_fmv_snap_interval = ranged(v, 1, 16, 4);
     }},
    {env_key("PSX_RB_SELFCHECK"), [](PsxHostOptions &o, const char *v) { o.rb_selfcheck = not_zero(v); }},
    {env_key("PSX_RB_SELFCHECK_INTERVAL"),
     [](PsxHostOptions &o, const char *v) {
       // This row and those down to PSX_RB_SELFCHECK_MASH_SEED keep the caller's number when the
       // text is empty, so an empty variable cannot turn a preset into 0.
       if (*v) o.rb_selfcheck_interval = leading_u32(v);
     }},
    {env_key("PSX_RB_SELFCHECK_SPAN"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.rb_selfcheck_span = leading_u32(v);
     }},
    {env_key("PSX_RB_SELFCHECK_FAULT"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.rb_selfcheck_fault = leading_u32(v);
     }},
    {env_key("PSX_RB_SELFCHECK_PRIME"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.rb_selfcheck_prime = leading_u32(v);
     }},
    {env_key("PSX_RB_SELFCHECK_MASH"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.rb_selfcheck_mash = leading_u32(v);
     }},
    {env_key("PSX_RB_SELFCHECK_MASH_RATE"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.rb_selfcheck_mash_rate = leading_u32(v);
     }},
    {env_key("PSX_RB_SELFCHECK_MASH_SEED"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.rb_selfcheck_mash_seed = leading_u32(v);
     }},
    {env_key("PSX_RB_PAD_TRACE"), [](PsxHostOptions &o, const char *v) { o.rb_pad_trace = std::strcmp(v, "1") == 0; }},
    {env_key("PSX_RB_PAD_LOG"), [](PsxHostOptions &o, const char *v) { o.rb_pad_log = std::strcmp(v, "1") == 0; }},
    {env_key("PSX_START_BISECT"), [](PsxHostOptions &o, const char *v) { o.start_bisect = std::strcmp(v, "1") == 0; }},
    {env_key("PSX_START_BISECT_NO_CATCHUP"),
     [](PsxHostOptions &o, const char *v) { o.start_bisect_no_catchup = std::strcmp(v, "1") == 0; }},
    {env_key("PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT"),
     [](PsxHostOptions &o, const char *v) { o.start_bisect_no_gc_update_in_admit = std::strcmp(v, "1") == 0; }},
    {env_key("PSX_START_BISECT_NO_TIPHOLD_CAPTURE"),
     [](PsxHostOptions &o, const char *v) { o.start_bisect_no_tiphold_capture = std::strcmp(v, "1") == 0; }},
    {env_key("PSX_START_BISECT_NO_REPLAY_PRODUCE"),
     [](PsxHostOptions &o, const char *v) { o.start_bisect_no_replay_produce = std::strcmp(v, "1") == 0; }},
    {env_key("PSX_START_BISECT_SPIN"),
     [](PsxHostOptions &o, const char *v) { o.start_bisect_spin = std::strcmp(v, "1") == 0; }},
    {env_key("PSX_START_CONSUMER"), [](PsxHostOptions &o, const char *v) { o.start_consumer = std::strcmp(v, "1") == 0; }},
    {env_key("PSX_NET_DIAG"), [](PsxHostOptions &o, const char *v) { o.net_diag = not_zero(v); }},
    {env_key("PSX_NET_DIAG_HZ"),
     [](PsxHostOptions &o, const char *v) {
       // As the parse is unsigned, "-1" wraps to a huge number and clamps to 30, while "abc"
       // parses as 0 and clamps to 1.
       if (*v) o.net_diag_hz = (int)clamp(std::strtoul(v, nullptr, 10), 1ul, 30ul);
     }},
    {env_key("PSX_NET_DELAY_SYNC_DIAG"),
     [](PsxHostOptions &o, const char *v) {
       // Only the first character counts: "0" and "0x1" turn it off, and other non-empty text,
       // even "off", turns it on.
       if (*v) o.net_delay_sync_diag = v[0] != '0';
     }},
    {env_key("PSX_NET_STARVATION_DIAG"), [](PsxHostOptions &o, const char *v) { o.net_starvation_diag = not_zero(v); }},
    {env_key("PSX_NET_PLANT_DESYNC"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.net_plant_desync = std::strtol(v, nullptr, 10);
     }},
    {env_key("PSX_NET_DIGEST_LOG"), [](PsxHostOptions &o, const char *v) { copy_text(o.net_digest_log, v); }},
    {env_key("PSX_NET_SCRIPT"), [](PsxHostOptions &o, const char *v) { copy_text(o.net_script, v); }},
    {env_key("PSX_NET_STUN_HOST"), [](PsxHostOptions &o, const char *v) { copy_text(o.net_stun_host, v); }},
    {env_key("PSX_NET_STUN_PORT"),
     [](PsxHostOptions &o, const char *v) {
       // Empty text keeps the port already in the struct. The TURN port row has no such guard and
       // stores what port_of returns even for empty text.
       if (*v) o.net_stun_port = port_of(v);
     }},
    {env_key("PSX_NET_TURN_HOST"), [](PsxHostOptions &o, const char *v) { copy_text(o.net_turn_host, v); }},
    {env_key("PSX_NET_TURN_USER"), [](PsxHostOptions &o, const char *v) { copy_text(o.net_turn_user, v); }},
    {env_key("PSX_NET_TURN_PASS"), [](PsxHostOptions &o, const char *v) { copy_text(o.net_turn_pass, v); }},
    {env_key("PSX_NET_TURN_PORT"), [](PsxHostOptions &o, const char *v) { o.net_turn_port = port_of(v); }},
    {env_key("PSX_NET_ALLOW_STUN_ONLY"), [](PsxHostOptions &o, const char *v) { o.net_allow_stun_only = not_zero(v); }},
    {env_key("PSX_NET_FORCE_TURN"),
     [](PsxHostOptions &o, const char *v) { o.net_force_turn = !*v ? -1 : v[0] == '0' ? 0 : v[0] == '1' ? 1 : 2; }},
    {env_key("PSX_NATIVE_BLOCK"), [](PsxHostOptions &o, const char *v) { copy_text(o.native_block, v); }},
    {env_key("PSX_OVERLAY_NATIVE_OFF"), [](PsxHostOptions &o, const char *v) { o.overlay_native_off = not_zero(v); }},
    {env_key("PSX_OVERLAY_IRQ_SUPPRESS"), [](PsxHostOptions &o, const char *v) { o.overlay_irq_suppress = not_zero(v); }},
    {env_key("PSX_OVERLAY_IRQ_RATELIMIT"),
     [](PsxHostOptions &o, const char *v) {
       // The given flag separates an explicit 0 from no value, since both leave 0 in the number
       // field. Empty text clears flag and number together, so a value the caller had set does not
       // survive it.
       o.overlay_irq_ratelimit_given = *v != 0;
       o.overlay_irq_ratelimit = *v ? std::strtoull(v, nullptr, 0) : 0;
     }},
    {env_key("PSX_OVERLAY_IRQ_BUDGET"),
     [](PsxHostOptions &o, const char *v) {
       // Same pairing as the rate limit: "0" stores 0 with the flag raised, and empty text stores
       // 0 with it lowered.
       o.overlay_irq_budget_given = *v != 0;
       o.overlay_irq_budget = *v ? std::strtoull(v, nullptr, 0) : 0;
     }},
    {env_key("PSX_OVERLAY_IRQ_NO_CDROM"), [](PsxHostOptions &o, const char *v) { o.overlay_irq_no_cdrom = not_zero(v); }},
    {env_key("PSX_OVERLAY_IRQ_DEFER_CDROM"),
     [](PsxHostOptions &o, const char *v) { o.overlay_irq_defer_cdrom = not_zero(v); }},
    {env_key("PSX_OVERLAY_IRQ_POST_PUMP"), [](PsxHostOptions &o, const char *v) { o.overlay_irq_post_pump = not_zero(v); }},
    {env_key("PSX_OVERLAY_UNIT_DEFER"),
     [](PsxHostOptions &o, const char *v) { o.overlay_unit_defer = v[0] != '0' && v[0] != 'n' && v[0] != 'N'; }},
    {env_key("PSX_OVERLAY_DIFF"), [](PsxHostOptions &o, const char *v) { o.overlay_diff = not_zero(v); }},
    {env_key("PSX_OVERLAY_DIFF_ADDR"),
     [](PsxHostOptions &o, const char *v) {
       o.overlay_diff_addr_given = *v != 0;
       // The mask drops the top three address bits, which on the PlayStation's MIPS CPU select the
       // segment. 0x80012340 and 0xA0012340 both become 0x00012340, so either spelling names the
       // same RAM. The flag above is needed because 0 is itself a possible address.
       o.overlay_diff_addr = *v ? unsigned(std::strtoul(v, nullptr, 0)) & 0x1FFFFFFFu : 0;
     }},
    {env_key("PSX_OVERLAY_CACHE_INVENTORY"),
     [](PsxHostOptions &o, const char *v) { o.overlay_cache_inventory = not_zero(v); }},
    {env_key("PSX_OVERLAY_FP_LOG"), [](PsxHostOptions &o, const char *v) { o.overlay_fp_log = not_zero(v); }},
    {env_key("PSX_OVERLAY_BACKEND"), [](PsxHostOptions &o, const char *v) { copy_text(o.overlay_backend, v); }},
    {env_key("PSX_QV_INTRO_PROBE"), [](PsxHostOptions &o, const char *v) { copy_text(o.qv_intro_probe, v); }},
    {env_key("PSX_PC_PROBE"), [](PsxHostOptions &o, const char *v) { copy_text(o.pc_probe, v); }},
    {env_key("PSX_CYC_WATCH"), [](PsxHostOptions &o, const char *v) { copy_text(o.cyc_watch, v); }},
    {env_key("PSX_CYC_WATCH_N"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.cyc_watch_n = std::strtol(v, nullptr, 0);
     }},
    {env_key("PSX_DISPLAY_RING"), [](PsxHostOptions &o, const char *v) { o.display_ring = not_zero(v); }},
    {env_key("PSX_READ_WATCH"), [](PsxHostOptions &o, const char *v) { copy_text(o.read_watch, v); }},
    {env_key("PSX_RECORD_FRAME"),
     [](PsxHostOptions &o, const char *v) {
       // Read as a 64-bit signed number in base 0, so decimal and 0x forms both work, but a
       // zero-padded number such as "0100" is octal and means 64.
       if (*v) o.record_frame = std::strtoll(v, nullptr, 0);
     }},
    {env_key("PSX_WTRACE_BOOT_RANGES"), [](PsxHostOptions &o, const char *v) { copy_text(o.wtrace_boot_ranges, v); }},
    {env_key("PSX_FNTRACE_ARM"), [](PsxHostOptions &o, const char *v) { copy_text(o.fntrace_arm, v); }},
    {env_key("PSX_FN_FILTER"), [](PsxHostOptions &o, const char *v) { copy_text(o.fn_filter, v); }},
    {env_key("PSX_PARITY_TRACE"), [](PsxHostOptions &o, const char *v) { o.parity_trace = not_zero(v); }},
    {env_key("PSX_PARITY_WATCH"), [](PsxHostOptions &o, const char *v) { copy_text(o.parity_watch, v); }},
    {env_key("PSX_PARITY_TCB"),
     [](PsxHostOptions &o, const char *v) {
       // No mask is applied, unlike PSX_OVERLAY_DIFF_ADDR: segment bits stay, so "0x8000E000" is
       // stored in full.
       if (*v) o.parity_tcb = unsigned(std::strtoul(v, nullptr, 0));
     }},
    {env_key("PSX_PARITY_TRIGGER"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.parity_trigger = unsigned(std::strtoul(v, nullptr, 0));
     }},
    {env_key("PSX_DEVTRACE"), [](PsxHostOptions &o, const char *v) { o.devtrace = not_zero(v); }},
    {env_key("PSX_DEBUG_START_HELD"), [](PsxHostOptions &o, const char *v) { o.debug_start_held = not_zero(v); }},
    {env_key("PSX_DEBUG_PICTURE_LIMIT_MB"),
     [](PsxHostOptions &o, const char *v) { o.debug_picture_limit_mb = std::strtoull(v, nullptr, 10); }},
    {env_key("PSX_REWIND"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.rewind = v[0] != '0';
     }},
    {env_key("PSX_REWIND_INTERVAL"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.rewind_interval = clamped_decimal(v, 1, 60);
     }},
    {env_key("PSX_REWIND_FMV_INTERVAL"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.rewind_fmv_interval = clamped_decimal(v, 1, 16);
     }},
    {env_key("PSX_REWIND_DEPTH"),
     [](PsxHostOptions &o, const char *v) {
       if (*v) o.rewind_depth = clamped_decimal(v, 4, 200);
     }},
    {env_key("PSX_LANG"), [](PsxHostOptions &o, const char *v) { copy_text(o.lang, v); }},
    {env_key("PSX_XLATE_CAPTURE"),
     [](PsxHostOptions &o, const char *v) {
       // Both digits are tested so that other text leaves the setting alone: "yes" changes
       // nothing, where comparing with '1' alone would switch it off.
       if (v[0] == '0' || v[0] == '1') o.xlate_capture = v[0] == '1';
     }},
    {env_key("PSX_XLATE_ALLOW_NUL"), [](PsxHostOptions &o, const char *v) { o.xlate_allow_nul = first_is_one(v); }},
    {env_key("PSX_XLATE_LE"), [](PsxHostOptions &o, const char *v) { o.xlate_le = first_is_one(v); }},
    {env_key("MORVATHEN_XDELTA3"), [](PsxHostOptions &o, const char *v) { copy_text(o.xdelta3, v); }},
    {env_key("PSX_HEADLESS"), [](PsxHostOptions &o, const char *v) { o.headless = not_zero(v); }},
    {env_key("PSX_NO_LAUNCHER"), [](PsxHostOptions &o, const char *) { o.no_launcher = 1; }},
    {env_key("PSX_LAN_LOSE_FIRST_START"), [](PsxHostOptions &o, const char *v) { o.lan_lose_first_start = not_zero(v); }},
    {env_key("MORVATHEN_AUDIO_LEGACY"), [](PsxHostOptions &o, const char *v) { o.audio_legacy = not_zero(v); }},
    {env_key("PSX_DEV_INPUT"), [](PsxHostOptions &o, const char *v) { o.dev_input = names_yes(v); }},
    {env_key("PSX_EXIT_HALT"), [](PsxHostOptions &o, const char *v) { o.exit_halt = not_zero(v); }},
    {env_key("PSX_NET_START_TIMEOUT_MS"),
     [](PsxHostOptions &o, const char *v) {
       unsigned long long n;
       // Zero is refused, and the upper bound prevents a wrap in the cast: 4294967296 would become
       // 0 but gives 60000 instead. n is read only after the parse succeeds.
       o.net_start_timeout_ms = whole_unsigned(v, &n) && n > 0 && n <= 0xFFFFFFFFull ? unsigned(n) : 60000;
     }},
    {env_key("PSX_DEBUG_BUSY_MS"), [](PsxHostOptions &o, const char *v) { o.debug_busy_ms = std::atoi(v); }},
    {env_key("PSX_FPS_TELEMETRY"), [](PsxHostOptions &o, const char *v) { o.fps_telemetry = not_zero(v); }},
    {env_key("PSX_PRESENT_CAPTURE_FRAME"),
     [](PsxHostOptions &o, const char *v) {
       unsigned long long n;
       // 0 stands for malformed text as well as for a literal "0"; the field cannot tell the two
       // apart.
       o.present_capture_frame = whole_unsigned(v, &n) ? n : 0;
     }},
    {env_key("PSX_GEOMETRY_CORRECTION"), [](PsxHostOptions &o, const char *v) { o.geometry_correction = not_zero(v); }},
    {env_key("PSX_PERSPECTIVE_TEXTURING"),
     [](PsxHostOptions &o, const char *v) { o.perspective_texturing = not_zero(v); }},
    {env_key("PSX_PGXP_CPU_MODE"), [](PsxHostOptions &o, const char *v) { o.pgxp_cpu_mode = not_zero(v); }},
    {env_key("PSX_LOAD_SLOT"), [](PsxHostOptions &o, const char *v) { o.load_slot = load_slot_of(v); }},
    {env_key("PSX_LOW_LATENCY_INPUT"),
     [](PsxHostOptions &o, const char *v) { flag_of_decimal(o.low_latency_input, v); }},
    {env_key("PSX_VSYNC"),
     [](PsxHostOptions &o, const char *v) {
       long long n;
       // The flag records whether the text parsed, not whether the variable was present. On
       // failure it is cleared and vsync keeps its earlier value, so a reader has to look at the
       // flag first.
       o.vsync_given = whole_decimal(v, &n);
       if (o.vsync_given) o.vsync = int(n);
     }},
    {env_key("PSX_FRAME_INTERPOLATION"),
     [](PsxHostOptions &o, const char *v) { flag_of_decimal(o.frame_interpolation, v); }},
    {env_key("PSX_FRAME_INTERPOLATION_FPS"),
     [](PsxHostOptions &o, const char *v) {
       long long n;
       // Accepts 0 or at least 90. "120" is stored with the flag raised; "60" clears the flag and
       // leaves the old rate in place, so the rate means something only together with the flag.
       o.frame_interpolation_fps_given = whole_decimal(v, &n) && (n == 0 || n >= 90);
       if (o.frame_interpolation_fps_given) o.frame_interpolation_fps = int(n);
     }},
    {env_key("PSX_INTERNAL_RESOLUTION"),
     [](PsxHostOptions &o, const char *v) { copy_text(o.internal_resolution, v); }},
    {env_key("PSX_FRAME_REPORT_MS"),
     [](PsxHostOptions &o, const char *v) { o.frame_report_ms = ranged(v, 1, 0x7FFFFFFF, 0); }},
    {env_key("PSX_SMOOTH_60FPS"),
     [](PsxHostOptions &o, const char *v) {
       long long n;
       // A non-zero whole number turns it on, so "2" works like "1". Text that is not a whole
       // number turns it off; it does not keep the earlier setting.
       o.smooth_60fps = whole_decimal(v, &n) && n != 0;
     }},
    {env_key("PSX_FRAME_BLEND"), [](PsxHostOptions &o, const char *v) { o.frame_blend = first_is_one(v); }},
    {env_key("PSX_FLASH_GUARD"), [](PsxHostOptions &o, const char *v) { o.flash_guard = ranged(v, 0, 255, 0); }},
    {env_key("PSX_FAST_FORWARD_SPEED"),
     [](PsxHostOptions &o, const char *v) { o.fast_forward_speed = fast_forward_speed_of(v); }},
    {env_key("PSX_TRUST_DRIVER_VSYNC"), [](PsxHostOptions &o, const char *v) { o.trust_driver_vsync = not_zero(v); }},
    {env_key("PSX_RUNTIME_PERF_DIAG_MS"),
     [](PsxHostOptions &o, const char *v) {
       // Raised whatever the text holds, so an empty setting can be told from an absent one. The
       // value is kept as text here, with no number parsed or checked.
       o.runtime_perf_diag_ms_given = 1;
       copy_text(o.runtime_perf_diag_ms, v);
     }},
    {env_key("PSX_BENCH_WINDOW"),
     [](PsxHostOptions &o, const char *v) {
       // Same scheme as PSX_RUNTIME_PERF_DIAG_MS: presence goes in the flag and the raw text is
       // copied unparsed.
       o.bench_window_given = 1;
       copy_text(o.bench_window, v);
     }},
};

}  // namespace

// A null pointer makes the call do nothing. The caller should fill in its defaults first, because
// the guarded setters leave fields as they find them; calling this on an uninitialised struct
// would leave those fields undefined.
extern "C" void psx_host_options_from_env(PsxHostOptions *options) {
  if (options) apply_variables(kHostVariables, *options);
}

// The counterpart for PsxRunOptions, with the same null check and the same need for defaults
// beforehand. It uses only its own table, so neither function depends on the other having run.
extern "C" void psx_run_options_from_env(PsxRunOptions *options) {
  if (options) apply_variables(kRunVariables, *options);
}
