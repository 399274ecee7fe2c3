/* The launcher screens: one whole frame drawn from the view model. */
#ifndef MORV_LAUNCHER_SCREENS_LAUNCHER_SCREENS_H
#define MORV_LAUNCHER_SCREENS_LAUNCHER_SCREENS_H

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"

/* Background, header, navigation, the current view's body and the footer. */
void draw_ui(LauncherModel *model, const LauncherTheme &theme, int window_width);
/* The home view's panels. */
void draw_dashboard(LauncherModel *model, const LauncherTheme &theme, int window_width);
/* The game panel: the chosen disc and its verdict. */
void draw_game_panel(LauncherModel *model, const LauncherTheme &theme, bool fill);
/* The disc verdict (badge, disc choice of a set, checklist) `width` wide. */
void draw_verdict_block(LauncherModel *model, const LauncherTheme &theme, float width);
/* The settings view: the profile's settings panels, display on the left and
   the others stacked on the right, in one column when the window is narrow. */
void draw_settings(LauncherModel *model, const LauncherTheme &theme);
/* A settings panel: a bordered box as tall as what is drawn between the two
   calls; end only after a begin that answered true (false: nothing to draw). */
bool settings_panel_begin(const char *id);
void settings_panel_end(const LauncherTheme &theme);
void panel_video_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_audio_draw(LauncherModel *model, const LauncherTheme *theme);
/* The BIOS row: the chosen image or the open BIOS, Browse, and Use OpenBIOS. */
void panel_system_draw(LauncherModel *model, const LauncherTheme *theme);
/* The controller configuration view of the current player. */
void panel_controller_config_draw(LauncherModel *model, const LauncherTheme *theme);
/* On the SNES and N64 profiles, a line of the player's pad profile
   buttons: save, rename, and (right-aligned) forget. */
void draw_pad_profile_buttons(LauncherModel *model, const LauncherTheme &theme, int player);
/* The mouse region of a keyboard player when the host offers mouse input. */
void draw_mouse_region(LauncherModel *model, const LauncherTheme &theme, int player);
/* The controller-pak region of a player with a pak port: the pak's kind
   and, for a Transfer Pak, its cartridge and save. */
void draw_pak_region(LauncherModel *model, const LauncherTheme &theme, int player);
/* A port's pak kind ("None", "Transfer Pak"), whether that kind has a
   card, and the Transfer Pak's card: cartridge and battery save. */
const char *pak_kind_label(const LauncherModel *model, int port);
bool pak_kind_has_body(const LauncherModel *model, int port);
void pak_body_transfer(LauncherModel *model, const LauncherTheme &theme, int port);
/* The kind combo of controller-pak `port`, `width` wide: choosing the other kind switches it. */
void pak_kind_picker(LauncherModel *model, int port, float width);
/* Player 1's motion region when the host offers motion input. */
void draw_motion_region(LauncherModel *model, const LauncherTheme &theme, int player);
/* Player 1's 3D-camera keys while an enabled mod feature takes camera input. */
void draw_camera_region(LauncherModel *model, const LauncherTheme &theme, int player);
/* The binding table of a profile other than the PlayStation, with its
   automatic mapping walk and reset. */
void draw_generic_binds(LauncherModel *model, const LauncherTheme &theme, int player);
/* Whether that table's walk runs (the frame loop keeps gamepad navigation
   off meanwhile). */
bool generic_binds_walk_running();
/* The light-gun region when the host offers a light gun. */
void draw_zapper_region(LauncherModel *model, const LauncherTheme &theme);
/* A centred modal `title` asking for a pad's display name in `buf` while
   `*open`; true once the user confirms a name that is not empty. */
bool draw_pad_rename_modal(const char *title, const char *prompt, const char *input_id, bool *open, char *buf,
                           size_t size);
/* A player's input source combo (`id` unique in the window): none, the
   keyboard and each connected gamepad. */
void draw_source_combo(LauncherModel *model, int player, const char *id);
/* The dashboard's player panels and memory-card slots. */
void panel_controller_draw(LauncherModel *model, const LauncherTheme *theme);
/* A player panel's title: "PLAYER <n>"; for player 1 of a host with
   netplay "PLAYER <seat> / NETPLAY", the seat of the local player's name
   among the lobby's members (1 when none has it). */
void player_panel_title(const LauncherModel *model, int index, char *buf, size_t size);
void panel_save_draw(LauncherModel *model, const LauncherTheme *theme);
/* The settings page's hotkeys panel. */
void panel_hotkeys_draw(LauncherModel *model, const LauncherTheme *theme);
/* The multitap and virtual stylus switches the game offers. */
void panel_input_draw(LauncherModel *model, const LauncherTheme *theme);
/* The player name other players see online. */
void panel_identity_draw(LauncherModel *model, const LauncherTheme *theme);
/* Where the solar sensor takes its light from. */
void panel_solar_draw(LauncherModel *model, const LauncherTheme *theme);
/* The home view's transfer-pak panel: a card per port holding one. */
void panel_tpak_draw(LauncherModel *model, const LauncherTheme *theme);
/* The action bar under the body: PLAY and QUIT. */
void draw_footer(LauncherModel *model, const LauncherTheme &theme);
/* The assist-tools page: the host's note and its shortcuts' table with
   their reset; the controller view's region of the same shortcuts. */
void draw_assist_tools(LauncherModel *model, const LauncherTheme &theme);
void draw_assist_binds_region(LauncherModel *model, const LauncherTheme &theme);
/* Whether the shortcut tables get a "Controller" column (on the
   PlayStation only while player 1's pad is plugged in), a pad code's label
   into `buf` (112 bytes; a single button on the PlayStation "select + ..."),
   and the line telling how single-button shortcuts fire. */
bool assist_pad_column_available(const LauncherModel *model);
void assist_pad_label(const LauncherModel *model, int code, char *buf);
void draw_assist_pad_chord_hint(const LauncherModel *model, const LauncherTheme &theme);

#endif
