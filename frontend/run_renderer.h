// The renderer a boot asks the machine for. Seats of a match must keep VRAM
// bit for bit alike, so in a match only backends whose VRAM the software
// rasteriser keeps are asked for: OpenGL presents beside it (dual raster),
// Vulkan gives way to the software window.
#ifndef MORV_FRONTEND_RUN_RENDERER_H
#define MORV_FRONTEND_RUN_RENDERER_H

// Why a Vulkan request runs on OpenGL: the game does not offer Vulkan.
inline constexpr const char kVulkanNotOffered[] =
    "this game does not offer Vulkan, so a Vulkan request runs on OpenGL.";

// PSX_RENDERER_* for `requested` (negative: nothing asked, the default
// renderer in a window and software without one), the choice logged on
// standard output.
int run_renderer_choose(int requested, bool netplay, bool windowed);

#endif
