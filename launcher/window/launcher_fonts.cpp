#include "launcher/window/launcher_fonts.h"

#include <imgui.h>

#include <cstdio>
#include <filesystem>

namespace {

/* Font files of the Debian packages fonts-lato, fonts-noto-cjk and fonts-noto-core. */
constexpr const char *kMainFont = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
constexpr const char *kJapaneseFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char *kSymbolsFont = "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf";

/* Latin with the punctuation the screens use (dashes, ellipsis). */
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0, 0x25FF,
                                 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};

/* The file when it is there; else one line saying it is skipped. */
bool present(const char *path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) return true;
  std::printf("[launcher] font %s not found; skipped\n", path);
  return false;
}

ImFontConfig config(bool merge) {
  ImFontConfig c;
  c.OversampleH = c.OversampleV = 2;
  c.MergeMode = merge;
  c.PixelSnapH = merge;
  return c;
}

}  // namespace

void launcher_fonts_load(float size) {
  ImGuiIO &io = ImGui::GetIO();
  io.Fonts->Clear();
  ImFontConfig main = config(false);
  ImFont *font = present(kMainFont) ? io.Fonts->AddFontFromFileTTF(kMainFont, size, &main, kRanges) : nullptr;
  if (!font) {
    main.SizePixels = size;
    io.Fonts->AddFontDefault(&main);
  }
  ImFontConfig japanese = config(true);
  japanese.PixelSnapH = false;
  if (present(kJapaneseFont))
    io.Fonts->AddFontFromFileTTF(kJapaneseFont, size, &japanese, io.Fonts->GetGlyphRangesJapanese());
  ImFontConfig symbols = config(true);
  if (present(kSymbolsFont)) io.Fonts->AddFontFromFileTTF(kSymbolsFont, size, &symbols, kSymbolRanges);
}
