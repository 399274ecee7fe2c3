// Precise geometry: the geometry-correction cache, texture correction and
// the PGXP tracker, with their switches.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "devices/gte_precision.h"
#include "devices/pgxp.h"
#include "gpu/gpu.h"
#include "gpu/renderers/gpu_sw_renderer.h"

namespace {

/* The number after "tolerance" (blanks, quotes and colons skipped) when it
   starts with a digit, "-" or "."; 0 when there is none. */
int tolerance_of(const char *line, double *out) {
  // A plain text search for the quoted key, not a JSON parse: the first match in the line is used.
  const char *p = strstr(line, "\"tolerance\"");
  if (!p) return 0;
  // Skipping quotes as well accepts both a bare number and one in a string: for "tolerance": "0.5"
  // the pointer stops at the 0.
  for (p += strlen("\"tolerance\""); *p == ' ' || *p == '\t' || *p == '"' || *p == ':'; p++) {
  }
  // strtod gives 0 for text such as null or true, which would then be set as a real tolerance.
  // Returning here leaves the output untouched and the setting as it is.
  if (!isdigit((unsigned char)*p) && *p != '-' && *p != '.') return 0;
  *out = strtod(p, nullptr);
  return 1;
}

}  // namespace

// Changes nothing: it gathers the texture, geometry and PGXP counters and the current switches
// into one reply.
void cmd_geom_correction(int id, const char *) {
  u64 attempts, armed, none, no_source, no_depth;
  gpu_texture_correction_stats(&attempts, &armed, &none, &no_source, &no_depth);
  u32 lookups, hits, miss_unrecorded, miss_ambiguous;
  gte_geometry_correction_stats(&lookups, &hits, &miss_unrecorded, &miss_ambiguous);
  // Zeroed first, so the reply has defined values in each field.
  PgxpStats p{};
  pgxp_get_stats(&p);
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"geometry_correction\":%d,\"geometry_vertex_hits\":%u,\"perspective_triangles\":%u,"
      "\"texcorr\":{\"attempts\":%llu,\"armed\":%llu,\"no_correction\":%llu,\"no_source\":%llu,\"no_depth\":%llu},"
      "\"lookups\":%u,\"miss_unrecorded\":%u,\"miss_ambiguous\":%u,\"pgxp\":{\"enabled\":%d,\"cpu_mode\":%d,"
      "\"tolerance\":%.3f,\"lookups\":%llu,\"dataflow_hit\":%llu,\"fallback_hit\":%llu,\"native\":%llu,"
      "\"value_mismatch\":%llu,\"trunc_reject\":%llu,\"tolerance_reject\":%llu,\"w_valid\":%llu,\"produced\":%llu,"
      "\"swc2_stores\":%llu}}",
      id, gte_geometry_correction_enabled(), gte_geometry_correction_hits(), (u32)sw_perspective_triangle_count(),
      (unsigned long long)attempts, (unsigned long long)armed, (unsigned long long)none,
      (unsigned long long)no_source, (unsigned long long)no_depth, lookups, miss_unrecorded, miss_ambiguous,
      pgxp_enabled(), pgxp_cpu_mode(), (double)pgxp_tolerance(), (unsigned long long)p.lookups,
      (unsigned long long)p.dataflow_hit, (unsigned long long)p.fallback_hit, (unsigned long long)p.native,
      (unsigned long long)p.value_mismatch, (unsigned long long)p.trunc_reject,
      (unsigned long long)p.tolerance_reject, (unsigned long long)p.w_valid, (unsigned long long)p.produced,
      (unsigned long long)p.swc2_stores);
}

// A missing key reads as -1 and leaves its switch alone, so a command without keys is a pure
// query. Zero switches off and any positive number on.
void cmd_pgxp(int id, const char *line) {
  const int geometry = debug_json_get_int(line, "geometry", -1), texture = debug_json_get_int(line, "texture", -1),
            cpu_mode = debug_json_get_int(line, "cpu_mode", -1);
  if (geometry >= 0) {
    gte_geometry_correction_set(geometry != 0);
    // Texture correction is set again after geometry in either case. A given texture value wins,
    // so geometry 1 with texture 0 ends with texture correction off; without one, the state read
    // after the geometry change is applied.
    gpu_texture_correction_set(texture >= 0 ? texture != 0 : gpu_texture_correction_enabled());
  } else if (texture >= 0) {
    gpu_texture_correction_set(texture != 0);
  }
  if (cpu_mode >= 0) pgxp_set_cpu_mode(cpu_mode != 0);
  double tolerance = 0;
  if (tolerance_of(line, &tolerance)) pgxp_set_tolerance((float)tolerance);
  // The values are read back after the changes, so the reply shows the resulting state and not the
  // request.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"cpu_mode\":%d,\"tolerance\":%.3f,\"suppress\":%u,"
                        "\"active\":%d}",
                        id, pgxp_enabled(), pgxp_cpu_mode(), (double)pgxp_tolerance(),
                        (u32)pgxp_test_suppress_depth(), g_pgxp_active);
}
