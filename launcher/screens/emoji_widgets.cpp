/*
 * Converts text between its plain form and a display form in which emoji are sprite glyphs of the
 * font, and draws it. Both drawing functions end in draw_shown, which notes where the window's
 * vertices stand, adds the text and then has untint take the text colour off the sprites. The
 * input callback instead rewrites the field's buffer after an edit, going through the plain form
 * so that text already converted is handled alike. A flag is built as a pair of code points and
 * takes the same route, with bracketed letters as the fallback.
 */
#include "launcher/screens/emoji_widgets.h"

#include <cctype>
#include <cstring>

#include "launcher/launcher_emoji.h"
#include "launcher/launcher_emoji_text.h"

namespace {

/* Sprite glyphs drawn from vertex `from` on lose the text colour: white
   times the sprite's own pixels, the alpha kept. */
void untint(ImDrawList *list, int from, const char *shown) {
  uint32_t cps[8];
  const int n = emoji_sprites_in(shown, cps, 8);
  const ImFontGlyph *glyphs[8];
  int g = 0;
  for (int i = 0; i < n; i++)
    if (const ImFontGlyph *glyph = ImGui::GetFont()->FindGlyphNoFallback((ImWchar)cps[i])) glyphs[g++] = glyph;
  // Vertices do not say which character they belong to, so each is matched by its texture
  // coordinates against the sprites' rectangles in the font atlas. With no sprites the loop does
  // not run.
  for (int i = from; i < list->VtxBuffer.Size && g; i++) {
    ImDrawVert &v = list->VtxBuffer[i];
    for (int j = 0; j < g; j++)
      if (v.uv.x >= glyphs[j]->U0 && v.uv.x <= glyphs[j]->U1 && v.uv.y >= glyphs[j]->V0 && v.uv.y <= glyphs[j]->V1) {
        // Sets red, green and blue to 255 and leaves alpha alone, so faded text keeps its fading.
        v.col |= ~IM_COL32_A_MASK;
        break;
      }
  }
}

/* A display text in `colour` (null: the style's). */
void draw_shown(const char *shown, const ImVec4 *colour) {
  ImDrawList *list = ImGui::GetWindowDrawList();
  // Must be read before the text is added, so that earlier text in the window is not touched.
  const int from = list->VtxBuffer.Size;
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
  ImGui::TextUnformatted(shown);
  if (colour) ImGui::PopStyleColor();
  untint(list, from, shown);
}

}  // namespace

int emoji_input_callback(ImGuiInputTextCallbackData *data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
  char plain[EMOJI_TEXT_MAX], shown[EMOJI_TEXT_MAX];
  emoji_restore(data->Buf, plain);
  emoji_display(plain, shown, sizeof shown);
  const size_t n = std::strlen(shown);
  // Nothing to do if the buffer is already in display form; a result that would not fit with its
  // zero byte is left unconverted.
  if (std::strcmp(shown, data->Buf) == 0 || n >= (size_t)data->BufSize) return 0;
  char head[EMOJI_TEXT_MAX];
  size_t cut = data->CursorPos < 0 ? 0 : (size_t)data->CursorPos;
  if (cut > sizeof head - 1) cut = sizeof head - 1;
  std::memcpy(head, data->Buf, cut);
  head[cut] = '\0';
  // The cursor is a byte offset and conversion changes lengths, so the text before it is converted
  // alone and measured. If a sprite takes 3 bytes, a cursor at 5 after "a" and a 4-byte emoji
  // moves to 4.
  char head_plain[EMOJI_TEXT_MAX], head_shown[EMOJI_TEXT_MAX];
  emoji_restore(head, head_plain);
  emoji_display(head_plain, head_shown, sizeof head_shown);
  const int cursor = (int)std::strlen(head_shown);
  data->DeleteChars(0, data->BufTextLen);
  data->InsertChars(0, shown);
  // Set last, because deleting and inserting move the cursor themselves.
  data->CursorPos = data->SelectionStart = data->SelectionEnd = cursor;
  return 0;
}

void np_draw_country_flag(const LauncherTheme &theme, const char *code) {
  // The tests run left to right, so a one-letter code fails at its zero byte before code[2] is
  // read.
  if (!code || !std::isalpha((unsigned char)code[0]) || !std::isalpha((unsigned char)code[1]) || code[2]) return;
  const char a = (char)std::toupper((unsigned char)code[0]), b = (char)std::toupper((unsigned char)code[1]);
  const bool as_emoji =
      pelmora_emoji_backend_available() && std::strcmp(pelmora_emoji_backend_name(), "directwrite") != 0;
  if (!as_emoji && !pelmora_emoji_flags_has(a, b)) {
    ImGui::TextColored(theme.text_dim, "[%c%c]", a, b);
    ImGui::SameLine(0.0f, 6.0f);
    return;
  }
  char pair[9], shown[32];
  // Flags are pairs of regional indicators, with A at U+1F1E6: "DE" gives U+1F1E9 and U+1F1EA.
  // Each takes four bytes in UTF-8, the first F0 9F 87 A9.
  const uint32_t first = 0x1F1E6u + (uint32_t)(a - 'A'), second = 0x1F1E6u + (uint32_t)(b - 'A');
  const uint32_t cps[2] = {first, second};
  for (int i = 0; i < 2; i++) {
    pair[i * 4] = (char)(0xF0 | cps[i] >> 18);
    pair[i * 4 + 1] = (char)(0x80 | (cps[i] >> 12 & 0x3F));
    pair[i * 4 + 2] = (char)(0x80 | (cps[i] >> 6 & 0x3F));
    pair[i * 4 + 3] = (char)(0x80 | (cps[i] & 0x3F));
  }
  pair[8] = '\0';
  emoji_display(pair, shown, sizeof shown);
  draw_shown(shown, nullptr);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%c%c", a, b);
  ImGui::SameLine(0.0f, 6.0f);
}

void emoji_text(const char *text, const ImVec4 *colour) {
  char shown[EMOJI_TEXT_MAX];
  emoji_display(text, shown, sizeof shown);
  draw_shown(shown, colour);
}
