#include "frontend/host_osd_layout.h"

#include <algorithm>

namespace {

int osd_scale(int H) {
  return H < 480 ? 1 : H >= 4320 ? 8 : H / 480;
}

}  // namespace

extern "C" {

void host_osd_layout(int W, int H, const HostOsdShown *in, HostOsdLayout *out) {
  *out = HostOsdLayout{};
  const int sc = osd_scale(H), m = 8 * sc;
  int text_bottom = 0;
  if (in->text_w > 0 && in->text_h > 0) {
    const int tw = std::max(1, std::min(sc * in->text_w, W - 2 * m));
    const int th = std::max(1, tw * in->text_h / in->text_w);
    out->text = HostRect{W - m - tw, m, tw, th};
    text_bottom = m + th;
  }
  const bool strip = in->strip_w > 0 && in->strip_h > 0;
  int top = H;
  if (strip) {
    // Full output width, slid up from the bottom edge by the slide fraction.
    const int sh = W * in->strip_h / in->strip_w;
    top = H - (int)(in->slide * (float)sh + 0.5f);
    out->strip = HostRect{0, top, W, sh};
  }
  const int free_top = text_bottom ? text_bottom + m : 0;
  if (in->bar_w > 0 && in->bar_h > 0) {
    // Between the text and the strip (the output's edges when they are not
    // showing), shrunk when it does not fit there, vertically centred.
    const int lo = std::max(free_top, m), hi = strip ? top - m : H;
    int bw = in->bar_w * sc, bh = in->bar_h * sc;
    if (bh > hi - lo && hi - lo > 0) {
      bw = std::max(1, bw * (hi - lo) / bh);
      bh = hi - lo;
    }
    const int x = bw + m >= W ? m : W - bw - m;
    out->bar = HostRect{x, std::max(lo, std::min((H - bh) / 2, hi - bh)), bw, bh};
  }
  // The selected record, as large as fits between the text and the strip at
  // 4:3, centred there.
  const int room = top - free_top;
  if (strip && in->preview && room > 0) {
    const int fit_h = std::min(room, W * 3 / 4), fit_w = fit_h * 4 / 3;
    out->preview = HostRect{(W - fit_w) / 2, free_top + (room - fit_h) / 2, fit_w, fit_h};
  }
}

}  // extern "C"
