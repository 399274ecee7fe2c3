// The video standard the console powers on in: PAL for a disc of a PAL
// region (read from its boot serial), NTSC otherwise and without a disc.
#ifndef MORV_FRONTEND_STARTUP_VIDEO_STANDARD_H
#define MORV_FRONTEND_STARTUP_VIDEO_STANDARD_H

namespace MorvathenV4 {
struct DiscIdentity;
}

// Logs the disc's region when it has one (`disc` as its check read it; not
// opened: no disc).
void startup_power_on_video_standard(const MorvathenV4::DiscIdentity &disc);

#endif
