#include "launcher/window/launcher_fonts.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "launcher/launcher_emoji_text.h"
#include "launcher/window/launcher_pictures.h"

namespace {

/* Font files shipped beside the executable (the build copies them from
   Debian's fonts-lato, fonts-noto-cjk, fonts-noto-core and fonts-symbola). */
constexpr const char *kMainFont = "assets/fonts/LatoLatin-Regular.ttf";
constexpr const char *kJapaneseFont = "assets/fonts/NotoSansCJK-Regular.ttc";
constexpr const char *kSymbolsFont = "assets/fonts/NotoSansSymbols2-Regular.ttf";
constexpr const char *kEmojiFont = "assets/fonts/Symbola.ttf";

/* Latin with the punctuation the screens use (dashes, ellipsis). */
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0, 0x25FF,
                                 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};
/* Monochrome emoji: the atlas's glyph codes are 16-bit (Dear ImGui as
   Debian builds it), so the emoji of the Basic Multilingual Plane the
   symbols font lacks; those above it are the emoji text layer's sprites. */
const ImWchar kEmojiRanges[] = {0x2300, 0x23FF, 0x2600, 0x27BF, 0x2B00, 0x2BFF, 0};

/* The font file `name` beside the executable, said once to be found or
   skipped; empty when it is not there. */
std::string font_file(const char *name) {
  const std::string path = asset(name);
  std::error_code ec;
  const bool found = std::filesystem::is_regular_file(path, ec);
  static std::set<std::string> told;
  if (told.insert(path).second)
    std::printf(found ? "[launcher] font %s found\n" : "[launcher] font %s not found; skipped\n", path.c_str());
  return found ? path : std::string();
}

ImFontConfig config(bool merge) {
  ImFontConfig c;
  c.OversampleH = c.OversampleV = 2;
  c.MergeMode = merge;
  c.PixelSnapH = merge;
  return c;
}

/* Each loaded emoji sprite as a custom glyph of `font`, its pixels copied
   into the built atlas. */
void add_emoji_sprites(ImFont *font, float size) {
  ImFontAtlas *atlas = ImGui::GetIO().Fonts;
  emoji_set_px((int)std::lround(size));
  bool placed = false;
  for (int i = 0; i < emoji_sprite_count(); i++) {
    EmojiSprite *s = emoji_sprite_at(i);
    s->rect_id = -1;
    if (!s->loaded || !font) continue;
    s->rect_id = atlas->AddCustomRectFontGlyph(font, (ImWchar)s->codepoint, s->width, s->height, (float)s->width + 1.0f,
                                               ImVec2(0.0f, (size - (float)s->height) / 2.0f));
    placed = true;
  }
  atlas->Build();
  if (!placed) return;
  unsigned char *pixels = nullptr;
  int width = 0, height = 0;
  atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
  for (int i = 0; i < emoji_sprite_count() && pixels; i++) {
    const EmojiSprite *s = emoji_sprite_at(i);
    const ImFontAtlasCustomRect *r = s->rect_id < 0 ? nullptr : atlas->GetCustomRectByIndex(s->rect_id);
    if (!r || !r->IsPacked()) continue;
    const int rows = s->height < r->Height ? s->height : r->Height, cols = s->width < r->Width ? s->width : r->Width;
    for (int y = 0; y < rows; y++)
      std::memcpy(pixels + ((size_t)(r->Y + y) * (size_t)width + r->X) * 4, s->pixels + (size_t)y * s->width * 4,
                  (size_t)cols * 4);
  }
}

}  // namespace

void launcher_fonts_load(float size) {
  ImGuiIO &io = ImGui::GetIO();
  io.Fonts->Clear();
  ImFontConfig main = config(false);
  const std::string main_path = font_file(kMainFont);
  ImFont *font = main_path.empty() ? nullptr : io.Fonts->AddFontFromFileTTF(main_path.c_str(), size, &main, kRanges);
  if (!font) {
    main.SizePixels = size;
    font = io.Fonts->AddFontDefault(&main);
  }
  ImFontConfig japanese = config(true);
  japanese.PixelSnapH = false;
  if (const std::string path = font_file(kJapaneseFont); !path.empty())
    io.Fonts->AddFontFromFileTTF(path.c_str(), size, &japanese, io.Fonts->GetGlyphRangesJapanese());
  ImFontConfig symbols = config(true);
  if (const std::string path = font_file(kSymbolsFont); !path.empty())
    io.Fonts->AddFontFromFileTTF(path.c_str(), size, &symbols, kSymbolRanges);
  ImFontConfig emoji = config(true);
  if (const std::string path = font_file(kEmojiFont); !path.empty())
    io.Fonts->AddFontFromFileTTF(path.c_str(), size, &emoji, kEmojiRanges);
  add_emoji_sprites(font, size);
}
