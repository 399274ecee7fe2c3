#include "frontend/video_state.h"

namespace {

constexpr PsxVideoState kVideoStart = {
    0,   // renderer
    1,   // aa
    0,   // fmv_filter
    1,   // vsync
    4,   // aspect_num
    3,   // aspect_den
    1,   // scale
    1,   // requested_scale
    1,   // scale_applies
    0,   // internal_res
    0,   // internal_res_env
    240, // ref_lines
    0,   // texfilter
    0,   // scanlines
    0.5, // scanline_strength
    8,   // depth24_trailing_margin
};

}  // namespace

extern "C" {

PsxVideoState g_video = kVideoStart;

}  // extern "C"
