/*
 * Defines the single shared record with the values that hold until start-up fills it: native 1x
 * scale, 4:3, vsync on.
 */
#include "frontend/video_state.h"

extern "C" {

PsxVideoState g_video = {
    .renderer = 0,
    .aa = 1,
    .fmv_filter = 0,
    .vsync = 1,
    .aspect_num = 4,
    .aspect_den = 3,
    .scale = 1,
    .requested_scale = 1,
    .scale_applies = 1,
    .internal_res = 0,
    .internal_res_env = 0,
    .ref_lines = 240,
    .texfilter = 0,
    .scanlines = 0,
    .scanline_strength = 0.5,
    .depth24_trailing_margin = 8,
};

}  // extern "C"
