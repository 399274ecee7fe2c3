// The display, renderer and audio choices of the settings page: each
// operation edits one field of the live settings, gated by what the game
// offers, and each label operation gives the text the page shows.
#include <cstdio>
#include <cstring>

#include "launcher/launcher_model.h"
#include "launcher/launcher_clamp.h"
#include "launcher/launcher_text.h"

namespace {

// The gate for all internal resolution operations. Once it passes, both arrays exist and hold at
// least one entry, which is why index 0 can be read without another check.
bool ir_listed(const LauncherModel *m) {
  return m && m->game.internal_resolution_offered && m->game.ir_labels && m->game.ir_values && m->game.ir_count > 0;
}

}  // namespace

extern "C" {

// With an id list at least one entry is needed; without one the label list or a built-in pair
// serves, so the offer alone is enough.
int launcher_model_renderer_offered(const LauncherModel *m) {
  if (!m || !m->game.renderer_offered) return 0;
  return !m->game.renderer_ids || m->game.renderer_count >= 1;
}

// An id list is counted as it is, down to 0. Without ids, missing labels or a count below 1 mean
// the two built-in renderers.
int launcher_model_renderer_count(const LauncherModel *m) {
  if (!m) return 0;
  if (m->game.renderer_ids) return m->game.renderer_count < 0 ? 0 : m->game.renderer_count;
  if (!m->game.renderer_labels) return 2;
  return m->game.renderer_count < 1 ? 2 : m->game.renderer_count;
}

// Tries the sources in a fixed order: the id list (its label, or the id when the label is empty),
// the game's labels, the profile's pair, then "Software" and "OpenGL". In the last two any index
// but 0 gives the second name, while the lists answer "" when out of range.
const char *launcher_model_renderer_label_at(const LauncherModel *m, int i) {
  if (!m) return "";
  const PelmoraLauncherCGameInfo &g = m->game;
  if (g.renderer_ids) {
    if (i < 0 || i >= g.renderer_count) return "";
    if (g.renderer_labels && g.renderer_labels[i] && *g.renderer_labels[i]) return g.renderer_labels[i];
    return g.renderer_ids[i] ? g.renderer_ids[i] : "";
  }
  if (g.renderer_labels && g.renderer_count >= 1) {
    if (i < 0 || i >= g.renderer_count) return "";
    return g.renderer_labels[i] ? g.renderer_labels[i] : "";
  }
  const char *const *own = m->profile ? m->profile->renderer_labels : nullptr;
  if (own) return own[i == 0 ? 0 : 1];
  return i == 0 ? "Software" : "OpenGL";
}

const char *launcher_model_renderer_label(const LauncherModel *m) {
  if (!m) return "";
  const int n = launcher_model_renderer_count(m);
  // With no renderers the index becomes 0, which an empty id list answers with "".
  return launcher_model_renderer_label_at(m, clampi(m->settings.renderer, 0, n > 0 ? n - 1 : 0));
}

const char *launcher_model_renderer_note(const LauncherModel *m) {
  return m ? m->game.renderer_note : nullptr;
}

// Brings the stored renderer in line with what the game offers. With an id list the id decides and
// the index is derived from it: an unknown or empty id selects entry 0, and the id is then
// rewritten to match. Without ids only the index counts.
void launcher_model_apply_renderer_settings(LauncherModel *m) {
  if (!m || !m->game.renderer_offered) return;
  const PelmoraLauncherCGameInfo &g = m->game;
  PelmoraLauncherCSettings &s = m->settings;
  if (g.renderer_ids) {
    s.renderer = 0;
    if (g.renderer_count < 1) {
      s.renderer_id[0] = 0;
      return;
    }
    for (int i = 0; s.renderer_id[0] && i < g.renderer_count; i++)
      if (g.renderer_ids[i] && std::strcmp(g.renderer_ids[i], s.renderer_id) == 0) s.renderer = i;
    safe_copy(s.renderer_id, sizeof s.renderer_id, g.renderer_ids[s.renderer] ? g.renderer_ids[s.renderer] : "");
    return;
  }
  if (!g.renderer_labels || g.renderer_count < 1) {
    // Only the built-in pair exists here, so any non-zero value becomes 1.
    s.renderer = s.renderer != 0;
    return;
  }
  if (s.renderer >= 0 && s.renderer < g.renderer_count) return;
  s.renderer = 0;
  // Running downwards lets the lowest matching index win; with no "OpenGL" label the choice stays
  // at 0.
  for (int i = g.renderer_count - 1; i >= 0; i--)
    if (g.renderer_labels[i] && std::strstr(g.renderer_labels[i], "OpenGL")) s.renderer = i;
}

int launcher_model_internal_resolution_offered(const LauncherModel *m) {
  return ir_listed(m) ? 1 : 0;
}

int launcher_model_internal_resolution_count(const LauncherModel *m) {
  return ir_listed(m) ? m->game.ir_count : 0;
}

const char *launcher_model_internal_resolution_label_at(const LauncherModel *m, int i) {
  if (!ir_listed(m) || i < 0 || i >= m->game.ir_count || !m->game.ir_labels[i]) return "";
  return m->game.ir_labels[i];
}

int launcher_model_internal_resolution_value_at(const LauncherModel *m, int i) {
  if (!ir_listed(m) || i < 0 || i >= m->game.ir_count) return 0;
  return m->game.ir_values[i];
}

// Gives -1 when the stored value is not listed, which label_at turns into an empty text.
int launcher_model_internal_resolution_index(const LauncherModel *m) {
  if (!ir_listed(m)) return -1;
  for (int i = 0; i < m->game.ir_count; i++)
    if (m->game.ir_values[i] == m->settings.internal_resolution) return i;
  return -1;
}

const char *launcher_model_internal_resolution_label(const LauncherModel *m) {
  return launcher_model_internal_resolution_label_at(m, launcher_model_internal_resolution_index(m));
}

const char *launcher_model_internal_resolution_note(const LauncherModel *m) {
  return ir_listed(m) ? m->game.ir_note : nullptr;
}

// A value the game does not list is replaced by the first one listed; a listed one is kept.
void launcher_model_apply_internal_resolution_settings(LauncherModel *m) {
  if (!ir_listed(m)) return;
  for (int i = 0; i < m->game.ir_count; i++)
    if (m->game.ir_values[i] == m->settings.internal_resolution) return;
  m->settings.internal_resolution = m->game.ir_values[0];
}

void launcher_model_cycle_window_size(LauncherModel *m) {
  if (!m) return;
  int &w = m->settings.window_width;
  // Any width outside the four steps goes to 1280.
  w = w == 960 ? 1280 : w == 1280 ? 1600 : w == 1600 ? 1920 : w == 1920 ? 960 : 1280;
}

// The text lives in a static buffer that the next call overwrites, so a caller that keeps it must
// copy it.
const char *launcher_model_window_size_label(const LauncherModel *m) {
  static char buf[32];
  const int w = m && m->settings.window_width >= 1 ? m->settings.window_width : 960;
  const int aspect = m ? m->settings.aspect : 0;
  // Integer division drops the fraction: a width of 1280 gives 960 for aspect 0, 720 for 1 and 548
  // for 2 and above.
  const int h = aspect == 1 ? w * 9 / 16 : aspect >= 2 ? w * 9 / 21 : w * 3 / 4;
  std::snprintf(buf, sizeof buf, "%d \xC3\x97 %d", w, h);
  return buf;
}

void launcher_model_set_fullscreen(LauncherModel *m, int v) {
  if (m) m->settings.fullscreen = clampi(v, 0, 2);
}

const char *launcher_model_fullscreen_label(const LauncherModel *m) {
  static const char *const kLabels[] = {"Off", "Borderless", "Exclusive"};
  return kLabels[m ? clampi(m->settings.fullscreen, 0, 2) : 0];
}

void launcher_model_toggle_texture_filter(LauncherModel *m) {
  if (m) m->settings.texture_filter = !m->settings.texture_filter;
}

const char *launcher_model_texture_filter_label(const LauncherModel *m) {
  return m && m->settings.texture_filter ? "Bilinear" : "Nearest";
}

void launcher_model_cycle_aa(LauncherModel *m) {
  if (!m) return;
  int &aa = m->settings.antialiasing;
  // Steps 0, 2, 4, 8 and back to 0. An unlisted value such as 3, which the label shows as "On",
  // also goes to 0.
  aa = aa == 0 ? 2 : aa == 2 ? 4 : aa == 4 ? 8 : 0;
}

const char *launcher_model_aa_label(const LauncherModel *m) {
  const int aa = m ? m->settings.antialiasing : 0;
  return aa == 0 ? "Off" : aa == 2 ? "2x" : aa == 4 ? "4x" : aa == 8 ? "8x" : "On";
}

void launcher_model_cycle_fmv_filter(LauncherModel *m) {
  if (!m || !m->game.fmv_filter_offered) return;
  int &f = m->settings.fmv_filter;
  // Goes 1, 2, 3, 4 and back to 1. Any other value is labelled "Bicubic" like 4, and like 4 it
  // moves on to 1.
  f = f >= 1 && f <= 3 ? f + 1 : 1;
}

const char *launcher_model_fmv_filter_label(const LauncherModel *m) {
  const int f = m ? m->settings.fmv_filter : 4;
  return f == 1 ? "Nearest" : f == 2 ? "Bilinear" : f == 3 ? "Sharp" : "Bicubic";
}

void launcher_model_toggle_perspective_texturing(LauncherModel *m) {
  if (m) m->settings.perspective_texturing = !m->settings.perspective_texturing;
}

int launcher_model_toggle_geometry_correction(LauncherModel *m) {
  if (!m) return 0;
  m->settings.geometry_correction = !m->settings.geometry_correction;
  return m->settings.geometry_correction;
}

// Tells whether correction is switched on but has nothing to act on: with a resolution list that
// is the value 1, without one a supersampling below 2.
int launcher_model_geometry_correction_inert(const LauncherModel *m) {
  if (!m || !m->settings.geometry_correction) return 0;
  return ir_listed(m) ? m->settings.internal_resolution == 1 : m->settings.supersampling < 2;
}

void launcher_model_cycle_screen_kind(LauncherModel *m) {
  if (!m) return;
  const int n =
      m->profile && m->profile->screen_kinds && m->profile->screen_kind_count >= 1 ? m->profile->screen_kind_count : 4;
  const int v = m->settings.screen_kind;
  // Limiting the value to n - 1 before adding 1 makes an oversized one wrap to 0. With four kinds,
  // 3 and 9 both give 0 and -2 gives 1; `1 % n` keeps a profile with a single kind at 0.
  m->settings.screen_kind = v < 0 ? 1 % n : ((v < n - 1 ? v : n - 1) + 1) % n;
}

const char *launcher_model_screen_kind_label(const LauncherModel *m) {
  static const char *const kKinds[] = {"Raw", "CRT", "Composite", "Trinitron"};
  const bool own = m && m->profile && m->profile->screen_kinds && m->profile->screen_kind_count >= 1;
  const char *const *list = own ? m->profile->screen_kinds : kKinds;
  const int n = own ? m->profile->screen_kind_count : 4;
  return list[m ? clampi(m->settings.screen_kind, 0, n - 1) : 0];
}

void launcher_model_toggle_scanlines(LauncherModel *m) {
  if (!m || !m->game.scanlines_offered) return;
  m->settings.scanlines = !m->settings.scanlines;
  // A strength of 0 would leave the scanlines switched on without effect, so it becomes 50.
  if (m->settings.scanlines && m->settings.scanline_strength_pct == 0) m->settings.scanline_strength_pct = 50;
}

void launcher_model_set_scanline_strength_pct(LauncherModel *m, int pct) {
  if (m && m->game.scanlines_offered) m->settings.scanline_strength_pct = clampi(pct, 1, 100);
}

int launcher_model_scanline_strength_pct(const LauncherModel *m) {
  const int p = m ? m->settings.scanline_strength_pct : 50;
  // An out-of-range strength reads as 50 instead of the nearest bound: 140 gives 50, not 100.
  return p >= 1 && p <= 100 ? p : 50;
}

void launcher_model_set_vsync(LauncherModel *m, int v) {
  // Values outside 1..3 are ignored, not clamped, so the former choice stays.
  if (m && m->game.vsync_offered && v >= 1 && v <= 3) m->settings.vsync = v;
}

const char *launcher_model_vsync_label(const LauncherModel *m) {
  const int v = m ? m->settings.vsync : 1;
  return v == 2 ? "Off" : v == 3 ? "Adaptive" : "On";
}

void launcher_model_toggle_skip_fmv(LauncherModel *m) {
  if (m) m->settings.skip_fmv = !m->settings.skip_fmv;
}

void launcher_model_toggle_rewind_enabled(LauncherModel *m) {
  if (m && m->game.rewind_offered) m->settings.rewind_enabled = !m->settings.rewind_enabled;
}

void launcher_model_cycle_rewind_depth(LauncherModel *m) {
  if (!m || !m->game.rewind_offered) return;
  int &d = m->settings.rewind_depth;
  // An unlisted depth goes to 100, the step after 50, because the label shows such a depth as 50.
  d = d == 50 ? 100 : d == 100 ? 150 : d == 150 ? 200 : d == 200 ? 50 : 100;
}

const char *launcher_model_rewind_depth_label(const LauncherModel *m) {
  static char buf[16];
  const int d = m ? m->settings.rewind_depth : 50;
  std::snprintf(buf, sizeof buf, "%d", d == 50 || d == 100 || d == 150 || d == 200 ? d : 50);
  return buf;
}

void launcher_model_cycle_rewind_interval(LauncherModel *m) {
  if (!m || !m->game.rewind_offered) return;
  int &i = m->settings.rewind_interval;
  // The intervals the settings reader keeps; an unknown one starts at 15.
  i = i == 1 ? 4 : i == 4 ? 8 : i == 8 ? 12 : i == 12 ? 15 : i == 15 ? 1 : 15;
}

const char *launcher_model_rewind_interval_label(const LauncherModel *m) {
  static char buf[16];
  const int i = m ? m->settings.rewind_interval : 15;
  const bool listed = i == 1 || i == 4 || i == 8 || i == 12 || i == 15;
  std::snprintf(buf, sizeof buf, "%d", listed ? i : 15);
  return buf;
}

void launcher_model_toggle_spu_hq(LauncherModel *m) {
  if (m) m->settings.spu_hq = !m->settings.spu_hq;
}

void launcher_model_cycle_freq(LauncherModel *m) {
  if (!m) return;
  int &f = m->settings.audio_frequency;
  // Cycles 32000, 44100, 48000, 32040 and back; an unlisted rate goes to 32000.
  f = f == 32000 ? 44100 : f == 44100 ? 48000 : f == 48000 ? 32040 : 32000;
}

const char *launcher_model_freq_label(const LauncherModel *m) {
  static char buf[24];
  std::snprintf(buf, sizeof buf, "%d Hz", m ? m->settings.audio_frequency : 0);
  return buf;
}

// Stores the path and, when it is not empty, also switches the output method and renderer. An
// empty path leaves those two as they are.
void launcher_model_set_shader_path(LauncherModel *m, const char *path) {
  if (!m || !m->game.shader_offered) return;
  PelmoraLauncherCSettings &s = m->settings;
  safe_copy(s.shader_path, sizeof s.shader_path, path);
  if (!s.shader_path[0]) return;
  /* A shader needs the OpenGL presenter: the second renderer. */
  s.output_method = 2;
  s.renderer = 1;
  const bool ids = m->game.renderer_ids && m->game.renderer_count > 1;
  // The id has to follow the index, since launcher_model_apply_renderer_settings derives the index
  // from the id. With fewer than two ids it is emptied, and that function then picks entry 0.
  safe_copy(s.renderer_id, sizeof s.renderer_id, ids ? m->game.renderer_ids[1] : "");
}

// Leaves the output method and renderer where setting the shader put them.
void launcher_model_clear_shader_path(LauncherModel *m) {
  if (m && m->game.shader_offered) m->settings.shader_path[0] = 0;
}

void launcher_model_volume_delta(LauncherModel *m, int d) {
  // Clamped after adding: 95 plus 10 gives 100.
  if (m) m->settings.volume = clampi(m->settings.volume + d, 0, 100);
}

}  // extern "C"
