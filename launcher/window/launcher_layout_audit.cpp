#include "launcher/window/launcher_layout_audit.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <unordered_map>
#include <utility>

#include "util/utf8.h"

namespace {

constexpr size_t kMaxFindings = 8;

/* A glyph as drawn: its quad, its texture rectangle and the glyph it shows. */
struct Quad {
  float x0, y0, x1, y1;
  float clip_right;
  const ImFontGlyph *glyph;
  bool cut;
  int run;
};

uint64_t uv_key(float u, float v) {
  uint32_t a = 0, b = 0;
  std::memcpy(&a, &u, 4);
  std::memcpy(&b, &v, 4);
  return (uint64_t)a << 32 | b;
}

/* Every glyph of the atlas by its texture rectangle's top-left and
   bottom-right corner: a glyph clipped on the CPU keeps one of the two. */
struct GlyphIndex {
  std::unordered_map<uint64_t, const ImFontGlyph *> by_first, by_last;
  explicit GlyphIndex(const ImFontAtlas *atlas) {
    for (const ImFont *font : atlas->Fonts)
      for (const ImFontGlyph &g : font->Glyphs) {
        if (!g.Visible) continue;
        by_first.emplace(uv_key(g.U0, g.V0), &g);
        by_last.emplace(uv_key(g.U1, g.V1), &g);
      }
  }
};

/* The glyph a quad with texture rectangle (u0,v0)-(u1,v1) shows, and whether
   only part of it is drawn; null when the quad is not a glyph. */
const ImFontGlyph *glyph_of(const GlyphIndex &index, float u0, float v0, float u1, float v1, bool *trimmed) {
  if (const auto it = index.by_first.find(uv_key(u0, v0)); it != index.by_first.end()) {
    *trimmed = u1 != it->second->U1 || v1 != it->second->V1;
    return it->second;
  }
  if (const auto it = index.by_last.find(uv_key(u1, v1)); it != index.by_last.end()) {
    *trimmed = u0 != it->second->U0 || v0 != it->second->V0;
    return it->second;
  }
  return nullptr;
}

/* Partly left or right of the clip rectangle (a glyph wholly outside is not
   drawn). A row half inside the top or bottom of a scrolled panel is not a
   fault. */
bool crosses(const ImVec4 &clip, const Quad &q) {
  constexpr float e = 0.5f;
  return q.x0 < clip.x - e || q.x1 > clip.z + e;
}

/* The glyph quads of one draw command: ImGui writes each as the triangles
   (a, b, c) and (a, c, d) of an axis-aligned rectangle. */
void collect(const ImDrawList *list, const ImDrawCmd &cmd, const GlyphIndex &index, std::vector<Quad> *out) {
  const ImDrawIdx *idx = list->IdxBuffer.Data + cmd.IdxOffset;
  const ImDrawVert *vtx = list->VtxBuffer.Data + cmd.VtxOffset;
  for (unsigned i = 0; i + 6 <= cmd.ElemCount;) {
    const ImDrawIdx a = idx[i], b = idx[i + 1], c = idx[i + 2], d = idx[i + 5];
    if (idx[i + 3] != a || idx[i + 4] != c) {
      i += 3;
      continue;
    }
    const ImDrawVert &va = vtx[a], &vb = vtx[b], &vc = vtx[c], &vd = vtx[d];
    const bool rect = va.pos.y == vb.pos.y && vb.pos.x == vc.pos.x && vc.pos.y == vd.pos.y && vd.pos.x == va.pos.x &&
                      va.pos.x < vc.pos.x && va.pos.y < vc.pos.y;
    bool trimmed = false;
    const ImFontGlyph *g = rect && va.uv.x != vc.uv.x ? glyph_of(index, va.uv.x, va.uv.y, vc.uv.x, vc.uv.y, &trimmed)
                                                        : nullptr;
    if (!g) {
      i += 3;
      continue;
    }
    Quad q{va.pos.x, va.pos.y, vc.pos.x, vc.pos.y, cmd.ClipRect.z, g, trimmed, 0};
    q.cut = q.cut || crosses(cmd.ClipRect, q);
    out->push_back(q);
    i += 6;
  }
}

/* Consecutive glyphs form one run until the text turns back, leaves the
   line or jumps ahead further than a few letters. */
void number_runs(std::vector<Quad> *quads, int *next_run) {
  for (size_t i = 0; i < quads->size(); i++) {
    Quad &q = (*quads)[i];
    if (i > 0) {
      const Quad &p = (*quads)[i - 1];
      const float h = std::max(q.y1 - q.y0, p.y1 - p.y0);
      const bool same = q.x0 >= p.x0 && std::fabs((q.y0 + q.y1) - (p.y0 + p.y1)) * 0.5f < 0.6f * h &&
                        q.x0 - p.x1 < 2.0f * h;
      q.run = same ? p.run : (*next_run)++;
    } else {
      q.run = (*next_run)++;
    }
  }
}

/* A run whose last glyph touches its clip rectangle's right edge goes on
   past it: ImGui leaves out the glyphs that lie wholly outside. */
void mark_runs_at_the_edge(std::vector<Quad> *quads) {
  for (size_t i = 0; i < quads->size(); i++) {
    Quad &q = (*quads)[i];
    const bool last = i + 1 == quads->size() || (*quads)[i + 1].run != q.run;
    if (last && q.x1 > q.clip_right - 0.25f * (q.y1 - q.y0)) q.cut = true;
  }
}

/* The run's letters, a space where the gap between two is a word's. */
std::string run_text(const std::vector<Quad> &quads, int run) {
  std::string text;
  const Quad *prev = nullptr;
  for (const Quad &q : quads) {
    if (q.run != run) continue;
    if (prev && q.x0 - prev->x1 > 0.2f * (q.y1 - q.y0)) text.push_back(' ');
    char bytes[4];
    text.append(bytes, (size_t)utf8_encode(q.glyph->Codepoint, bytes));
    prev = &q;
  }
  return text;
}

float overlap_area(const Quad &a, const Quad &b) {
  const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  return w > 0 && h > 0 ? w * h : 0.0f;
}

}  // namespace

LayoutAudit launcher_layout_audit(const ImDrawData *data) {
  LayoutAudit audit;
  const ImFontAtlas *atlas = ImGui::GetIO().Fonts;
  const GlyphIndex index(atlas);
  int next_run = 0;
  for (int l = 0; l < data->CmdListsCount; l++) {
    const ImDrawList *list = data->CmdLists[l];
    std::vector<Quad> quads;
    for (const ImDrawCmd &cmd : list->CmdBuffer)
      if (!cmd.UserCallback && cmd.TextureId == atlas->TexID) collect(list, cmd, index, &quads);
    number_runs(&quads, &next_run);
    mark_runs_at_the_edge(&quads);
    audit.glyphs += (int)quads.size();
    int reported = -1; /* one finding a run */
    for (const Quad &q : quads) {
      if (!q.cut || q.run == reported) continue;
      reported = q.run;
      audit.cut++;
      if (audit.findings.size() < kMaxFindings) audit.findings.push_back({true, q.x0, q.y0, run_text(quads, q.run), {}});
    }
    /* A run over another of the same window, once a pair of runs (a
       shadow, the same text a pixel or two off, is not one). */
    std::set<std::pair<int, int>> pairs;
    for (size_t i = 0; i < quads.size(); i++)
      for (size_t j = i + 1; j < quads.size(); j++) {
        const Quad &a = quads[i], &b = quads[j];
        if (a.run == b.run || pairs.count({a.run, b.run})) continue;
        const float small = std::min((a.x1 - a.x0) * (a.y1 - a.y0), (b.x1 - b.x0) * (b.y1 - b.y0));
        if (overlap_area(a, b) <= 0.2f * small) continue;
        if (a.glyph == b.glyph && std::fabs(a.x0 - b.x0) <= 2.0f && std::fabs(a.y0 - b.y0) <= 2.0f) continue;
        pairs.insert({a.run, b.run});
        audit.overlaps++;
        if (audit.findings.size() < kMaxFindings)
          audit.findings.push_back({false, b.x0, b.y0, run_text(quads, b.run), run_text(quads, a.run)});
      }
  }
  return audit;
}
