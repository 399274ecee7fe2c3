/*
 * Draws the launcher's whole frame in one ImGui window that covers the viewport: a gradient behind
 * it, a header, a scrolling body chosen by the model's current view, and a footer. The header
 * comes before the body is chosen, so a view changed by its buttons can already decide what the
 * body shows in the same frame. The home view arranges its panels in one or two columns depending
 * on the window width, the panels present and the number of players. Sizes pass to the panels
 * through globals that are set just before they are drawn. All of this is rebuilt on each frame
 * and has to run between ImGui's NewFrame and Render.
 */
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "launcher/launcher_emoji_text.h"
#include "launcher/launcher_i18n.h"
#include "launcher/launcher_mods.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/mod_pages.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/panel_registry.h"
#include "launcher/screens/setup_wizard.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/window/launcher_pictures.h"

namespace {

// Packs a theme colour for the draw lists with its alpha scaled; GetColorU32 also multiplies in
// the style's global alpha.
ImU32 col(const ImVec4 &c, float alpha_scale = 1.0f) {
  return ImGui::GetColorU32(ImVec4(c.x, c.y, c.z, c.w * alpha_scale));
}

// Goes to the viewport's background list, which lies behind all windows, so it shows only where
// windows are drawn without a background of their own.
void draw_background(const LauncherTheme &t) {
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  ImDrawList *dl = ImGui::GetBackgroundDrawList();
  const ImVec2 p = vp->Pos, s = vp->Size;
  // The gradient runs from bg at the top to bg_alt at 42 percent of the height and back to bg at
  // the bottom. In a viewport 1000 px high starting at 0, the turn is at y = 420.
  const float split = p.y + 0.42f * s.y;
  // The corner colours go clockwise from the upper left, so an equal first pair and an equal
  // second pair make a vertical gradient.
  dl->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, split), col(t.bg), col(t.bg), col(t.bg_alt), col(t.bg_alt));
  dl->AddRectFilledMultiColor(ImVec2(p.x, split), ImVec2(p.x + s.x, p.y + s.y), col(t.bg_alt), col(t.bg_alt), col(t.bg),
                              col(t.bg));
  // A tint of the accent over the top 90 px, fading from 10 percent to nothing.
  dl->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, p.y + 90.0f), col(t.accent, 0.1f), col(t.accent, 0.1f),
                              col(t.accent, 0.0f), col(t.accent, 0.0f));
  if (!t.scanlines) return;
  // The foreground list lies above all windows, so the lines also cross panels and dialogs. A
  // height of 720 px takes 240 of them.
  ImDrawList *fg = ImGui::GetForegroundDrawList();
  for (float y = p.y; y < p.y + s.y; y += 3.0f)
    fg->AddRectFilled(ImVec2(p.x, y), ImVec2(p.x + s.x, y + 1.0f), col(t.shadow));
}

/* The title's credits, or a line saying none were supplied. */
void draw_credits(const LauncherModel *m, const LauncherTheme &t) {
  // The matching end call must follow even when this returns false, as ImGui wants an EndChild for
  // each BeginChild; only the content may be skipped.
  const bool visible = ImGuiCompat::BeginChildAutoHeight("credits_page", 0.0f, true);
  if (visible) {
    eyebrow_tracked("CREDITS");
    const char *credits =
        m->game.credits && *m->game.credits ? m->game.credits : "Credits have not been supplied for this title.";
    ImGui::PushStyleColor(ImGuiCol_Text, t.text);
    // The text is passed as an argument to "%s", so a percent sign in the credits is not read as a
    // format.
    ImGui::TextWrapped("%s", launcher_i18n_text(credits));
    ImGui::PopStyleColor();
  }
  ImGuiCompat::EndChildAutoHeight("credits_page", visible);
}

/* The brand mark left of the title, centred on the title block's height. */
void draw_brand(const LauncherModel *m, float start_y) {
  // Without a usable picture the cursor is left alone and the title starts at the left edge.
  if (!g_brand.id || g_brand.width <= 0) return;
  const bool named = m->profile && m->profile->brand_image && *m->profile->brand_image && g_brand.height > 0;
  // A brand image named by the profile is scaled to a height of 32 with its width capped at 130:
  // 200x100 gives a 64x32 box, while 600x100 would be 192 wide and gets 130x32. Otherwise the box
  // is a fixed 44x33.
  const ImVec2 box = named ? ImVec2(std::min((float)g_brand.width * 32.0f / (float)g_brand.height, 130.0f), 32.0f)
                           : ImVec2(44.0f, 33.0f);
  const float h = ImGui::GetTextLineHeight();
  // The title line at its 1.55 scale, the item spacing, and one normal line beneath it. With a
  // line height of 18 and a spacing of 8 that is 53.9.
  const float block = 1.55f * h + ImGui::GetStyle().ItemSpacing.y + h;
  // The height of the picture once fitted into the box, which can be less than the box: 600x100 in
  // 130x32 comes to about 21.7. Centring uses this height, not the box's.
  const float drawn = g_brand.height > 0 ? (float)g_brand.height * std::min(box.x / (float)g_brand.width,
                                                                            box.y / (float)g_brand.height)
                                         : box.y;
  ImGui::SetCursorPosY(start_y + (block - drawn) / 2.0f);
  image_fit(g_brand, box.x, box.y);
  ImGui::SameLine(0.0f, 12.0f);
  // SameLine returns to the row the picture was lowered to, so the title has to be lifted back to
  // the top of the header.
  ImGui::SetCursorPosY(start_y);
}

/* Escape leaves a page as "< Back" does, unless it belongs to something
   else: a text field, a popup or dialog, a held control, a binding walk. */
bool escape_goes_back(const LauncherModel *m) {
  // The false turns key repeat off: holding Escape leaves one page, not several in a row.
  if (!ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) return false;
  return !ImGui::GetIO().WantTextInput && !ImGui::IsAnyItemActive() &&
         !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) && !m->capturing &&
         !m->hk_capturing && !m->camera_capturing && !generic_binds_walk_running();
}

void draw_header(LauncherModel *m, const LauncherTheme &t) {
  const float start_y = ImGui::GetCursorPosY();
  draw_brand(m, start_y);
  // The group keeps the lines under the title aligned with the title; without it they would start
  // at the window's left edge, below the brand mark.
  ImGui::BeginGroup();
  ImGui::SetWindowFontScale(1.55f);
  ImGui::TextUnformatted(launcher_i18n_text(m->game.title ? m->game.title : "(null)"));
  // The scale belongs to the window and stays until it is set again, so it is put back before
  // anything else is drawn.
  ImGui::SetWindowFontScale(1.0f);
  if (g_wordmark.id && g_wordmark.width > 0) {
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    image_fit(g_wordmark, 240.0f, 20.0f);
  } else if (m->game.system_name && *m->game.system_name) {
    ImGui::TextColored(t.text_dim, "%s", m->game.system_name);
  }
  ImGui::EndGroup();
  // The right-hand controls are placed by absolute position and move the cursor. This remembers
  // where the title block ended, so the rule can be drawn below it whichever branch runs.
  const float below = ImGui::GetCursorPosY();

  const float right = ImGui::GetWindowContentRegionMax().x;
  ImGui::SetCursorPosY(start_y + 6.0f);
  if (m->view == LAUNCHER_VIEW_DASHBOARD) {
    struct NavButton {
      const char *label;
      LauncherView view;
    } buttons[4];
    // At most four entries are added, which is exactly the array's size; a fifth button needs a
    // larger array.
    int count = 0;
    /* The others keep their places whether or not the host offers assist tools. */
    if (m->game.assist_offered) buttons[count++] = {"Assist Tools", LAUNCHER_VIEW_ASSIST};
    buttons[count++] = {"Settings", LAUNCHER_VIEW_SETTINGS};
    if (m->mod_provider) buttons[count++] = {"Mods", LAUNCHER_VIEW_MODS};
    if (m->game.credits && *m->game.credits) buttons[count++] = {"Credits", LAUNCHER_VIEW_CREDITS};
    // Right-aligns the row: each button is 110 wide with 6 between them. Two buttons take 226 and
    // four take 458, and the step of 116 in the loop is one button plus its gap.
    float x = right - ((float)(count - 1) * 6.0f + (float)count * 110.0f);
    for (int i = 0; i < count; i++, x += 116.0f) {
      ImGui::SetCursorPos(ImVec2(x, start_y + 6.0f));
      if (ImGui::Button(launcher_i18n_text(buttons[i].label), ImVec2(110.0f, 34.0f)))
        launcher_model_set_view(m, buttons[i].view);
      if (buttons[i].view == LAUNCHER_VIEW_SETTINGS) ui_item_mark("settings");
      if (buttons[i].view == LAUNCHER_VIEW_MODS) ui_item_mark("mods");
      if (buttons[i].view == LAUNCHER_VIEW_ASSIST) ui_item_mark("assist_tools");
    }
  } else if (m->view == LAUNCHER_VIEW_LOBBY) {
    char status[192];
    launcher_mod_lobby_status(m->mod_provider, status, sizeof status);
    const ImVec2 size = ImGui::CalcTextSize(status);
    // The measured width sets the text flush with the right edge, and the height centres it in the
    // 34 px the buttons take in other views.
    ImGui::SetCursorPos(ImVec2(right - size.x, start_y + 6.0f + (34.0f - size.y) / 2.0f));
    ImGui::TextColored(t.accent_text, "%s", status);
    ui_item_mark("lobby_status");
  } else {
    if ((m->view == LAUNCHER_VIEW_NETPLAY || m->view == LAUNCHER_VIEW_NETPLAY_MODE) && np_table(m)) {
      const char *name = np_effective_name(m);
      char label[96], mark[112];
      emoji_display(name[0] ? name : "Set player name", label, sizeof label);
      // Leaves room for the 110 px Back button and a gap of 6 to its right.
      ImGui::SetCursorPos(ImVec2(right - 110.0f - 170.0f - 6.0f, start_y + 6.0f));
      if (ImGui::Button(label, ImVec2(170.0f, 34.0f))) np_open_name_modal(m);
      std::snprintf(mark, sizeof mark, "np_player %s", name);
      ui_item_mark(mark);
      // The name button moved the cursor to the next line; this lifts it again so that Back lands
      // on the same row.
      ImGui::SetCursorPosY(start_y + 6.0f);
    }
    ImGui::SetCursorPosX(right - 110.0f);
    // The button is drawn before the condition is tested, so it appears whether or not Escape is
    // pressed.
    const bool back = ImGui::Button(launcher_i18n_text("< Back"), ImVec2(110.0f, 34.0f));
    if (back || escape_goes_back(m)) {
      // The netplay and sign-in pages go back one step to the netplay mode page. Other pages, the
      // mode page among them, return to the dashboard.
      const bool netplay = m->view == LAUNCHER_VIEW_NETPLAY || m->view == LAUNCHER_VIEW_SIGN_IN;
      launcher_model_set_view(m, netplay ? LAUNCHER_VIEW_NETPLAY_MODE : LAUNCHER_VIEW_DASHBOARD);
    }
    ui_item_mark("nav_back");
  }
  ImGui::SetCursorPosY(below);
  ImGui::Dummy(ImVec2(0.0f, 8.0f));

  /* The accent rule with a soft glow around its left half. */
  const ImVec2 q = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  // Three rounded rectangles from the widest to the narrowest, grown by 6, 4 and 2 px with alphas
  // of about 0.017, 0.033 and 0.05. They overlap, so the glow is strongest next to the rule.
  for (int i = 3; i >= 1; i--) {
    const float g = 2.0f * (float)i;
    dl->AddRectFilled(ImVec2(q.x - g, q.y - g), ImVec2(q.x + w / 2.0f + g, q.y + 2.0f + g),
                      col(t.accent_text, (float)(4 - i) * 0.05f / 3.0f), g);
  }
  // The two left corners have 90 percent alpha and the two right ones 15, so the rule fades from
  // left to right.
  dl->AddRectFilledMultiColor(q, ImVec2(q.x + w, q.y + 2.0f), col(t.accent_text, 0.9f), col(t.accent_text, 0.15f),
                              col(t.accent_text, 0.15f), col(t.accent_text, 0.9f));
  // Draw-list shapes take no room in the layout; these dummies reserve the rule's height and the
  // space below it.
  ImGui::Dummy(ImVec2(w, 2.0f));
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
}

/* The controller view's panel, when the profile lists it. */
void draw_controller_view(LauncherModel *m, const LauncherTheme &t) {
  const char *const *list = m->profile ? m->profile->controller_panels : nullptr;
  if (const LauncherPanel *p = find_composed(list, "controller_config", m)) panel_draw(p, m, t);
}

}  // namespace

void draw_dashboard(LauncherModel *m, const LauncherTheme &t, int window_width) {
  // Each panel is looked up in the profile's list and may be null, which the code below takes as
  // not shown. The order on screen comes from the loops here, not from that list.
  const char *const *list = m->profile ? m->profile->dashboard_panels : nullptr;
  const LauncherPanel *game = find_composed(list, "game", m), *controller = find_composed(list, "controller", m),
                      *save = find_composed(list, "save", m), *tpak = find_composed(list, "tpak", m),
                      *identity = find_composed(list, "identity", m);
  // The height is taken before either column is drawn, so it is the full height of the body.
  const float gap = t.space_m, start_h = ImGui::GetContentRegionAvail().y;
  const ImGuiWindowFlags clear = ImGuiWindowFlags_NoBackground;
  // Reset on each frame, so values from the two-column layout don't linger when the window becomes
  // narrow.
  g_game_fill_h = false;
  g_game_column_h = 0.0f;
  // Up to 819 px wide, the panels are stacked in one column and the body scrolls them.
  if (window_width <= 819) {
    bool first = true;
    for (const LauncherPanel *p : {game, controller, tpak, identity, save}) {
      if (!p) continue;
      if (!first) ImGui::Spacing();
      panel_draw(p, m, t);
      first = false;
    }
    return;
  }
  /* With a save panel both columns take their content's height; without one
     they fill the body and the game panel fills its column. */
  if (game) {
    g_game_fill_h = !save;
    if (save) {
      // Handed over separately because the column itself is only as tall as its content, so the
      // panel couldn't learn the free height from inside it.
      g_game_column_h = ImGui::GetContentRegionAvail().y;
      const bool visible = ImGuiCompat::BeginChildAutoHeight("dash_l", 400.0f, false, clear);
      if (visible) panel_draw(game, m, t);
      ImGuiCompat::EndChildAutoHeight("dash_l", visible);
    } else {
      ImGui::BeginChild("dash_l", ImVec2(400.0f, 0.0f), false, clear);
      panel_draw(game, m, t);
      ImGui::EndChild();
    }
    // Without a controller panel the game column stands alone, and the right column is not begun.
    if (!controller) return;
    ImGui::SameLine(0.0f, gap);
  }
  /* More than two players: the players' panels scroll in their own region
     and the memory cards fill what is left below them. */
  if (save && launcher_model_visible_player_count(m) > 2) {
    ImGui::BeginChild("dash_r", ImVec2(0.0f, std::max(80.0f, start_h)), false, clear | ImGuiWindowFlags_NoScrollbar);
    // Keeps 300 px plus the gap for the panels below, but gives the players at least 100. With 700
    // px available and a gap of 16, the players' region is 384 high.
    ImGui::BeginChild("dash_ctrl", ImVec2(0.0f, std::max(100.0f, ImGui::GetContentRegionAvail().y - 300.0f - gap)),
                      false, clear);
    panel_draw(controller, m, t);
    ImGui::EndChild();
    for (const LauncherPanel *p : {tpak, identity, save}) {
      if (!p) continue;
      ImGui::Dummy(ImVec2(0.0f, gap));
      // Set before each panel is drawn, and true for the save panel alone, which comes last and
      // can take the height that is left.
      g_save_fill_h = p == save;
      panel_draw(p, m, t);
    }
    ImGui::EndChild();
    return;
  }
  // The begin and end calls are both chosen by `save`, so the two must change together. An
  // auto-height column grows with its content and leaves scrolling to the body; the other one
  // fills the body and scrolls by itself.
  const bool visible = save ? ImGuiCompat::BeginChildAutoHeight("dash_r", 0.0f, false, clear)
                            : ImGui::BeginChild("dash_r", ImVec2(0.0f, 0.0f), false, clear);
  bool first = true;
  for (const LauncherPanel *p : {controller, tpak, identity, save}) {
    if (!p || !visible) continue;
    if (!first) ImGui::Dummy(ImVec2(0.0f, gap));
    panel_draw(p, m, t);
    first = false;
  }
  if (save)
    ImGuiCompat::EndChildAutoHeight("dash_r", visible);
  else
    ImGui::EndChild();
}

void draw_ui(LauncherModel *m, const LauncherTheme &t, int window_width) {
  draw_background(t);
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  // Without NoBringToFrontOnFocus, a click on this full-size window could raise it over other
  // windows.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoTitleBar |
                                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin("##launcher", nullptr, flags);
  // Runs before the header reads the view, so a view it sets would hold for the header and the
  // body alike.
  np_follow_lobby(m);
  draw_header(m, t);
  // Keeps 92 px for the footer: with 600 px left the body gets 508. The minimum of 80 matters in a
  // low window, because ImGui takes a child height of 0 as all the rest and a negative one as a
  // distance from the bottom.
  const float body_h = ImGui::GetContentRegionAvail().y - 92.0f;
  ImGui::BeginChild("body", ImVec2(0.0f, body_h > 80.0f ? body_h : 80.0f), false, ImGuiWindowFlags_NoBackground);
  // The view is read again here, after the header. One that is not in this chain leaves the body
  // empty.
  if (m->view == LAUNCHER_VIEW_DASHBOARD) draw_dashboard(m, t, window_width);
  else if (m->view == LAUNCHER_VIEW_SETTINGS) draw_settings(m, t);
  else if (m->view == LAUNCHER_VIEW_CREDITS) draw_credits(m, t);
  else if (m->view == LAUNCHER_VIEW_ASSIST) draw_assist_tools(m, t);
  else if (m->view == LAUNCHER_VIEW_CONTROLLER) draw_controller_view(m, t);
  else if (m->view == LAUNCHER_VIEW_MODS) draw_mods_view(m, t);
  else if (m->view == LAUNCHER_VIEW_NETPLAY_MODE) draw_netplay_mode_page(m, t);
  else if (m->view == LAUNCHER_VIEW_NETPLAY) draw_netplay(m, t);
  else if (m->view == LAUNCHER_VIEW_LOBBY) draw_lobby(m, t);
  else if (m->view == LAUNCHER_VIEW_SIGN_IN) draw_signin_page(m, t);
  ImGui::EndChild();
  draw_footer(m, t);
  // Called outside the body child and for every view, so the dialogs don't depend on which page is
  // drawn.
  draw_netplay_modals(m, t);
  draw_setup_wizard_modal(m, t);
  ImGui::End();
}
