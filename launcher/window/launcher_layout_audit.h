/* A check of one drawn frame's text: text runs cut at the side of their
   panel's clip rectangle (by the scissor, or going on past it) or clipped
   on the CPU as ImGui does for labels that do not fit their frame, and
   glyphs of one run lying over another's in the same window. The scripted launcher's "audit:" command prints it.
   UI thread only, after ImGui::Render. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_LAYOUT_AUDIT_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_LAYOUT_AUDIT_H

#include <string>
#include <vector>

struct ImDrawData;

struct LayoutAuditFinding {
  bool cut;          /* cut by its clip rectangle; else over another run */
  float x, y;        /* where, in window coordinates */
  std::string text;  /* the text run it belongs to */
  std::string other; /* an overlap: the run it lies over */
};

struct LayoutAudit {
  int glyphs = 0;   /* glyphs looked at */
  int cut = 0;      /* text runs with a cut glyph */
  int overlaps = 0; /* pairs of runs lying over each other */
  std::vector<LayoutAuditFinding> findings; /* the first few */
};

LayoutAudit launcher_layout_audit(const ImDrawData *data);

#endif
