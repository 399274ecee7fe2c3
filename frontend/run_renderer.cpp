/*
 * Settles which renderer a boot uses and logs the choice. In a match an OpenGL request stands and
 * every other one ends as software.
 */
#include "frontend/run_renderer.h"

#include <cstdio>

#include "config/setting_names.h"
#include "machine/host.h"

int run_renderer_choose(int requested, bool netplay, bool windowed) {
  // With requested = -1, a window gets k_renderer_default and a windowless run gets software; a
  // value from 0 up is taken as it is.
  const int renderer = requested >= 0 ? requested : windowed ? k_renderer_default : PSX_RENDERER_SOFTWARE;
  if (!netplay) {
    std::printf("morvathen: renderer backend requested: %s\n", setting_name_of(k_renderer_names, renderer, "software"));
    return renderer;
  }
  if (renderer == PSX_RENDERER_OPENGL) {
    std::printf(
        "morvathen: netplay \xE2\x80\x94 dual-raster (SW@1x CPU-auth + OpenGL present quality; no FBO readback)\n");
    std::printf("morvathen: renderer backend requested: opengl (netplay dual-raster)\n");
    return renderer;
  }
  if (renderer == PSX_RENDERER_VULKAN) {
    std::printf(
        "morvathen: netplay \xE2\x80\x94 Vulkan present not yet CPU-auth; using software window (was vulkan)\n");
    return PSX_RENDERER_SOFTWARE;
  }
  std::printf("morvathen: renderer backend requested: software (netplay sim)\n");
  return PSX_RENDERER_SOFTWARE;
}
