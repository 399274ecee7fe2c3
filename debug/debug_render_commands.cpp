// The renderers' diagnostics: render-pass statistics and switches, the
// OpenGL present and coherence rings, the Vulkan timing samples and the
// presentation latency ring. Frame-performance aggregates and the
// starvation ring are not kept, so those commands answer their empty forms.
#include <system_error>

#include <filesystem>
#include <string>

#include "debug/debug_files.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"
#include "gpu/render_pass.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_vk_renderer.h"
#include "overlays/latency_ring.h"

namespace {

// Names are found by position, so their order has to follow the path codes in the present events;
// a code past the end gives "?" instead of a read outside the table.
const char *present_path(u8 path) {
  static const char *const kNames[] = {"vram", "wide", "cpu", "blank", "interp"};
  return path < sizeof kNames / sizeof kNames[0] ? kNames[path] : "?";
}

const char *coherence_kind(u8 kind) {
  static const char *const kNames[] = {"?",      "flush",   "fill",   "copy_src", "copy", "draw",
                                       "pack",   "ensure",  "present", "upload",  "peek", "diff"};
  return kind < sizeof kNames / sizeof kNames[0] ? kNames[kind] : "?";
}

}  // namespace

// Builds one JSON object in two appends: the first ends in a comma and only the second closes the
// brace, so they have to stay together. Some reply names differ from the fields behind them:
// avg_guest_ms is avg_run_ms, frame_images is pictures.
void cmd_render_pass_stats(int id, const char *) {
  RenderPassStats s{};
  render_pass_get_stats(&s);
  GlPassDiag g{};
  gl_renderer_pass_diag(&g);
  unsigned long long image_bytes = 0;
  const int images = gl_renderer_pass_image_textures(&image_bytes);
  std::string r;
  debug_text_appendf(
      r,
      "{\"id\":%d,\"ok\":true,\"plans\":%llu,\"planned\":%llu,\"wanted\":%llu,\"refused\":%llu,\"passes\":%llu,"
      "\"aborted\":%llu,\"discarded\":%llu,\"watchdog\":%llu,\"vram_leaks\":%llu,\"nesting_repairs\":%llu,"
      "\"verify_checks\":%llu,\"verify_mismatch\":%llu,\"dropped\":{\"spu\":%llu,\"cd\":%llu,\"timer\":%llu,"
      "\"dma\":%llu,\"gpu\":%llu,\"other\":%llu},\"last_pass_ms\":%.3f,\"avg_pass_ms\":%.3f,\"avg_begin_ms\":%.3f,"
      "\"avg_guest_ms\":%.3f,\"avg_end_ms\":%.3f,\"avg_restore_ms\":%.3f,\"guest_cycles_last\":%llu,\"disabled\":%d,",
      id, (unsigned long long)s.plans, (unsigned long long)s.planned, (unsigned long long)s.wanted,
      (unsigned long long)s.refused, (unsigned long long)s.passes, (unsigned long long)s.aborted,
      (unsigned long long)s.discarded, (unsigned long long)s.watchdog, (unsigned long long)s.vram_leaks,
      (unsigned long long)s.nesting_repairs, (unsigned long long)s.verify_checks,
      (unsigned long long)s.verify_mismatch, (unsigned long long)s.dropped_spu, (unsigned long long)s.dropped_cd,
      (unsigned long long)s.dropped_timer, (unsigned long long)s.dropped_dma, (unsigned long long)s.dropped_gpu,
      (unsigned long long)s.dropped_other, s.last_ms, s.avg_ms, s.avg_setup_ms, s.avg_run_ms, s.avg_end_ms,
      s.avg_restore_ms, (unsigned long long)s.last_guest_cycles, (int)s.disabled);
  debug_text_appendf(r,
                     "\"promotions\":%llu,\"pass_presents\":%llu,\"blended_presents\":%llu,\"expired\":%llu,"
                     "\"late_presents\":%llu,\"unmatched_flips\":%llu,\"early_presents\":%llu,\"cost_us\":%llu,"
                     "\"cost_rewarms\":%llu,\"frame_images\":%u,\"journaled\":%llu,\"image_textures\":%u,"
                     "\"image_bytes\":%llu,\"status\":%u,\"backups_reused\":%llu}",
                     g.promotions, g.presents, g.blends, g.expired, g.late, g.unmatched, g.early, g.cost_us, g.rewarms,
                     g.pictures, gl_renderer_pass_journaled(), (u32)images, image_bytes,
                     (u32)psx_mod_render_pass_status(), gl_renderer_pass_backups_reused());
  debug_server_send_line(r.c_str());
}

void cmd_render_pass_refuse(int id, const char *line) {
  // Without "on" the switch goes on; 0 turns it off and any other accepted number counts as 1. The
  // status in the reply is read after the switch is set.
  const int on = debug_json_get_int(line, "on", 1) != 0;
  gl_renderer_pass_force_refuse(on);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d,\"status\":%u}", id, on, (u32)psx_mod_render_pass_status());
}

void cmd_render_pass_dump(int id, const char *line) {
  char path[400];
  // Only tests that a path was given; the folder actually used is the one debug_files_resolve_key
  // puts in dir.
  if (!debug_json_get_str(line, "path", path, sizeof path) || !path[0]) return debug_reply_error(id, "missing path");
  std::string dir;
  const char *reason = nullptr;
  if (!debug_files_resolve_key(line, "path", nullptr, &dir, &reason)) return debug_reply_error(id, reason);
  std::error_code ec;
  // This form reports failure in ec instead of throwing, and a folder that already exists is no
  // error, so a path can be used again.
  std::filesystem::create_directories(dir, ec);
  if (ec || dir.size() > 399) return debug_reply_error(id, "cannot create the dump folder");
  const int count = debug_json_get_int(line, "count", 1);
  gl_renderer_pass_dump_arm(dir.c_str(), count);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"count\":%d}", id, count);
}

void cmd_frame_perf(int id, const char *) {
  debug_reply_error(id, "no frame_perf samples (GL timer queries unavailable, or no GL frames yet)");
}

void cmd_starv_ring(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"returned\":0,\"entries\":[]}", id);
}

void cmd_vk_perf(int id, const char *line) {
  std::string text(49152, '\0');
  const int n = vk_perf_json(text.data(), text.size(), debug_json_get_int(line, "count", 60));
  // The string served as a 48 KiB output buffer and is now cut to the returned length. A result of
  // 0 or less leaves it empty, and the "[]" below then keeps the reply valid JSON.
  text.resize(n > 0 ? (size_t)n : 0);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"vk_perf\":%s}", id, text.empty() ? "[]" : text.c_str());
}

void cmd_latency(int id, const char *line) {
  char summary[2048];
  // Emptied first, so that a summary left unwritten is answered as "{}".
  summary[0] = 0;
  latency_ring_summary_json(summary, sizeof summary, debug_json_get_int(line, "window", 240));
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"summary\":%s", id, summary[0] ? summary : "{}");
  if (debug_json_get_int(line, "raw", 0)) {
    std::string frames(16384, '\0');
    const size_t n = latency_ring_dump_json(frames.data(), frames.size(), debug_json_get_int(line, "count", 120));
    // The cut is what makes the empty() test work: otherwise the string would still be 16384 long,
    // and a dump of nothing would leave "frames" without a value.
    frames.resize(n);
    debug_text_appendf(r, ",\"frames\":%s", frames.empty() ? "[]" : frames.c_str());
  }
  r += "}";
  debug_server_send_line(r.c_str());
}

void cmd_gl_present_ring(int id, const char *line) {
  const int n = debug_json_get_clamped(line, "n", 300, 1, 4096);
  const unsigned long long total = gl_renderer_pres_total();
  const unsigned long long freq = gl_renderer_perf_frequency();
  // 33696 bytes for the default n of 300, reserved up front so that a lack of memory is answered
  // with an error before any row is built.
  const size_t cap = (size_t)n * 112 + 96;
  std::string r;
  if (!debug_text_reserve(r, cap)) return debug_reply_error(id, "alloc failed");
  // now_ms multiplies before dividing to keep the fraction of a second: 2500000 ticks at 1000000
  // per second give 2500, not 2000. A frequency of 0 is replaced by 1 to avoid dividing by zero.
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"now_ms\":%u,\"events\":[", id, total,
                     (u32)(gl_renderer_perf_ticks() * 1000ull / (freq ? freq : 1)));
  int emitted = 0;
  // Walks the newest n serials, oldest first: total 1000 with n 300 gives 700 to 999, total 120
  // gives 0 to 119. Comparing before subtracting keeps the unsigned difference from wrapping. The
  // walk also ends once r is within 64 bytes of cap, so fewer than n rows may come back.
  for (unsigned long long s = total > (unsigned long long)n ? total - (unsigned long long)n : 0;
       s < total && r.size() < cap - 64; s++) {
    GlPresentEvent e{};
    // Serials that cannot be fetched are skipped, which is why each row carries its own. emitted
    // counts written rows only, so a skipped first serial leaves no leading comma.
    if (!gl_renderer_pres_get(s, &e)) continue;
    // Rows are bare arrays, so a client finds values by position; inserting one in the middle
    // would shift the rest.
    debug_text_appendf(r, "%s[%llu,%u,\"%s\",%u,[%d,%d,%d,%d],[%d,%d,%d,%d],[%u,%u,%u],%u,[%u,%u,%u,%u]]",
                       emitted++ ? "," : "", s, e.frame, present_path(e.path), e.time_ms, e.src_x, e.src_y, e.src_w,
                       e.src_h, e.dst_x, e.dst_y, e.dst_w, e.dst_h, e.win_r, e.win_g, e.win_b, e.gl_error, e.src_r,
                       e.src_g, e.src_b, e.src_read);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_gl_coh_ring(int id, const char *line) {
  const int n = debug_json_get_clamped(line, "n", 200, 1, 8192);
  const int frame_min = debug_json_get_int(line, "frame_min", -1);
  const unsigned long long total = gl_renderer_coh_total();
  // 12864 bytes for the default n of 200; the loop below stops adding rows once r reaches 12736.
  const size_t cap = ((size_t)n + 1) * 64;
  std::string r;
  if (!debug_text_reserve(r, cap)) return debug_reply_error(id, "alloc failed");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"events\":[", id, total);
  int emitted = 0;
  for (unsigned long long s = total > (unsigned long long)n ? total - (unsigned long long)n : 0;
       s < total && r.size() < cap - 128; s++) {
    GlCoherenceEvent e{};
    // frame_min filters within the newest n serials and does not look further back to make up the
    // count. Its sign is tested before the cast, because -1 would become 4294967295 and drop
    // nearly every event.
    if (!gl_renderer_coh_get(s, &e) || (frame_min >= 0 && e.frame < (u32)frame_min)) continue;
    debug_text_appendf(r, "%s[%llu,%u,\"%s\",%d,%d,%d,%d]", emitted++ ? "," : "", s, e.frame, coherence_kind(e.kind),
                       e.x0, e.y0, e.x1, e.y1);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}
