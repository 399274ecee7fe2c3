#include "launcher/window/launcher_fonts.h"

#include <imgui.h>

#include <cstdio>
#include <filesystem>

namespace {

const char *const kTextFonts[] = {
    "/usr/share/fonts/truetype/lato/Lato-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

/* Latin with the punctuation the screens use (dashes, ellipsis, arrows). */
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x2190, 0x21FF, 0};

}  // namespace

void launcher_fonts_load(float size) {
  ImGuiIO &io = ImGui::GetIO();
  for (const char *path : kTextFonts) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      std::printf("[launcher] font %s not found; skipped\n", path);
      continue;
    }
    if (io.Fonts->AddFontFromFileTTF(path, size, nullptr, kRanges)) return;
    std::printf("[launcher] font %s could not be read; skipped\n", path);
  }
  io.Fonts->AddFontDefault();
}
