// Launcher screens drawn without a window in a test: a Dear ImGui context
// of 1100 x 880 with its font atlas built, and the marks the controls write
// to standard error (switched on for the whole program) read back per frame.
#ifndef MORV_TESTS_LAUNCHER_SCREENS_HEADLESS_SCREEN_H
#define MORV_TESTS_LAUNCHER_SCREENS_HEADLESS_SCREEN_H

#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <string>

#include "launcher/screens/ui_marks.h"

/* The controls' marks go to standard error from the first one on. */
inline const bool kHeadlessMarksOn = setenv("PSX_LAUNCHER_BOOT_TIMING", "1", 1) == 0;

class HeadlessScreen {
 public:
  HeadlessScreen() {
    ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1100, 880);
    unsigned char *pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    // Past the frames a window draws before its controls are marked.
    for (int i = 0; i < kUiMarkSettlingFrames; i++) {
      ImGui::NewFrame();
      ImGui::EndFrame();
    }
    ui_item_marks_reset();
  }
  ~HeadlessScreen() { ImGui::DestroyContext(); }
  HeadlessScreen(const HeadlessScreen &) = delete;
  HeadlessScreen &operator=(const HeadlessScreen &) = delete;

  /* One frame `seconds` after the last with `draw` inside a window; what
     it marked. */
  template <typename Draw>
  std::string frame(float seconds, Draw draw) {
    ImGui::GetIO().DeltaTime = seconds;
    testing::internal::CaptureStderr();
    ImGui::NewFrame();
    ImGui::Begin("page");
    draw();
    ImGui::End();
    ImGui::EndFrame();
    return testing::internal::GetCapturedStderr();
  }

  /* Whether the frame's `log` marked control `name`. */
  static bool marks(const std::string &log, const char *name) {
    return log.find(std::string("zel:item ") + name + " ") != std::string::npos;
  }
};

#endif
