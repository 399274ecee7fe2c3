// The first-run setup wizard: the toolchain page, then the BIOS, disc and
// generate page; every long step is a job of the model's worker, during
// which the "Setup progress" dialog stands in for the wizard.
#include "launcher/screens/setup_wizard.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_url.h"
#include "launcher/launcher_worker.h"
#include "launcher/screens/browser.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/pickers.h"
#include "launcher/screens/ui_marks.h"

namespace {

// Values platform_kind returns. They choose the headings, explanations, status wording and, for
// the generate step, the file patterns. kPlatOther is the fallback, so an unknown or absent system
// name still gets the generic texts.
enum { kPlatOther = 0, kPlatPsx = 1, kPlatGba = 2, kPlatSnes = 3 };

// Serves as both the popup's visible title and its ImGui identifier, so the IsPopupOpen, OpenPopup
// and BeginPopupModal calls must all use this same string.
const char *const kPopup = "First-run setup";
// These three lists are passed on with their lengths as literals: 6 for this one, 3 for the PSX
// prepare list and 7 for the dump list. Adding or removing an entry means changing the number at
// the call, and the extensions spelled out in the picker labels.
const char *const kDiscPatterns[] = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", "*.chd"};
const char *const kPsxPreparePatterns[] = {"*.cue", "*.bin", "*.car"};
const char *const kDumpPatterns[] = {"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"};
const char *const kToolchainRepoName = "cmake-clang-v1";

int platform_kind(const char *name) {
  // The groups are tried in order and the first hit wins. A name matches when it contains one of
  // the words in any letter case, so "Super Nintendo (PAL)" gives kPlatSnes. A null or empty name
  // gives kPlatOther without a search.
  if (!name || !*name) return kPlatOther;
  for (const char *n : {"PLAYSTATION", "PSX", "PS1"})
    if (setup_plat_contains_ci(name, n)) return kPlatPsx;
  for (const char *n : {"GAME BOY ADVANCE", "GBA"})
    if (setup_plat_contains_ci(name, n)) return kPlatGba;
  for (const char *n : {"SUPER NINTENDO", "SNES"})
    if (setup_plat_contains_ci(name, n)) return kPlatSnes;
  return kPlatOther;
}

const char *or_default(const char *text, const char *fallback) {
  // Null is tested before the first character is read. The result is one of the two arguments, not
  // a copy, so it lives only as long as that argument does.
  return text && *text ? text : fallback;
}

const char *title_of(const LauncherModel *m) {
  return or_default(m->game.title, "this game");
}

const char *noun_of(const LauncherModel *m) {
  // The noun is placed inside headings, button labels and tooltips. With no noun from the host,
  // single_medium's heading reads "2. ROM image" after a BIOS step.
  return or_default(m->game.media_noun, "ROM");
}

void spacer(float h) {
  // A zero-width dummy item takes the height; ImGui adds its usual item spacing on top, so the
  // visible gap is larger than h.
  ImGui::Dummy(ImVec2(0.0f, h));
}

/* Text wrapped at the content region's right edge. */
void wrapped(const char *text, const ImVec4 &colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::PushTextWrapPos(0.0f);
  // Drawn unformatted because callers pass finished text such as a job error or a BIOS message; a
  // percent sign in it must not be read as a format.
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

/* An underlined-on-hover link that opens `url` in the browser (nothing
   without an address). */
void text_link(const char *label, const char *url, const LauncherTheme &t, const char *mark) {
  // Without an address not even the label is drawn, so a caller that puts the link on the same
  // line as other text must first check that there is one.
  if (!url || !*url) return;
  ImGui::TextColored(t.accent, "%s", label);
  // The mark, the hover test and the rectangle below all refer to the last item drawn, so nothing
  // may be drawn between the label and them.
  ui_item_mark(mark);
  if (!ImGui::IsItemHovered()) return;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  // The underline runs along the bottom edge of the label's rectangle: corners (10, 20) and (110,
  // 34) give a line from (10, 34) to (110, 34).
  ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, b.y), b, ImGui::GetColorU32(t.accent));
  ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImGui::SetTooltip("%s", url);
  if (ImGui::IsItemClicked()) launcher_open_url(url);
}

/* The status line and the error line, then the gap above the buttons. */
void messages(const LauncherModel *m, const LauncherTheme &t) {
  // Both texts are read from the model when drawn, so a status that disc_set_rows writes earlier
  // in the same frame already appears here. An empty text takes no space.
  if (m->job_status[0]) {
    spacer(8.0f);
    wrapped(m->job_status, t.ok);
  }
  if (m->job_error[0]) {
    spacer(6.0f);
    wrapped(m->job_error, t.warn);
  }
  spacer(14.0f);
}

/* "OK" or "Needed", then `path` (or `none`) elided on the left to `width`. */
void status_row(bool ok, const char *path, const char *none, float width, const LauncherTheme &t, bool same_colour) {
  // Lowers the text to the baseline of framed widgets, so that it lines up with a button the
  // caller puts on the same row.
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(ok ? t.ok : t.warn, "%s", ok ? "OK" : "Needed");
  ImGui::SameLine();
  char shown[512];
  elide_left(path && *path ? path : none, width, shown, sizeof shown);
  // With same_colour the path takes the verdict's colour, so a medium that is not accepted is
  // shown wholly in the warning colour. Without it the path is coloured by presence alone: a
  // usable BIOS with an empty path gives "OK" in the ok colour and "OpenBIOS" dimmed.
  const ImVec4 &c = same_colour ? (ok ? t.ok : t.warn) : (path && *path ? t.text : t.text_dim);
  ImGui::TextColored(c, "%s", shown);
  if (path && *path && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path);
}

/* Marks the popup to close once a button started a job (the progress dialog
   takes its place in the same frame). */
void close_if_job(const LauncherModel *m) {
  // Must be called inside the popup, after the button that may start the job. When the start did
  // not set job_running, the popup stays open and the page can show the error.
  if (m->job_running) ImGui::CloseCurrentPopup();
}

/* The page above its button row: as tall as its content, scrolling within
   what the popup's greatest height leaves, so the buttons always show. */
bool page_begin() {
  const ImGuiStyle &st = ImGui::GetStyle();
  // Takes the title bar, the window padding, the 34-high button row and two item gaps from the
  // popup's 92 percent cap. With a viewport 1000 high, a frame height of 20, padding 8 and spacing
  // 4 that is 920 - 20 - 16 - 34 - 8 = 842. Keep the 0.92 equal to the one in
  // draw_setup_wizard_modal and the 34 equal to the button height.
  const float limit = 0.92f * ImGui::GetMainViewport()->Size.y - ImGui::GetFrameHeight() - 2.0f * st.WindowPadding.y -
                      34.0f - 2.0f * st.ItemSpacing.y;
  return ImGuiCompat::BeginChildAutoHeight("##setup_page", 0.0f, false, ImGuiWindowFlags_NoBackground, limit);
}

void page_end(bool visible) {
  // Takes the value page_begin returned and repeats its identifier, so the two calls must stay
  // paired within a frame.
  ImGuiCompat::EndChildAutoHeight("##setup_page", visible);
}

void draw_toolchain_page(LauncherModel *m, const LauncherTheme &t) {
  const bool page = page_begin();
  // The one page serves two cases. It is an update offer only when a toolchain is ready, a newer
  // one is offered and the user has not skipped it; otherwise it is the first installation. The
  // flag switches the heading, the texts and the buttons.
  const bool u = m->toolchain_ready && m->toolchain_update_offered && !m->toolchain_update_skipped;
  const char *repo = or_default(m->game.toolchain_release_url, "");
  char line[512];
  ImGui::TextColored(t.accent, "%s", u ? "Toolchain update" : "Build tools");
  // Both formats take exactly one string, the title, so they can share the argument list. Keep
  // that true when rewording either one.
  std::snprintf(line, sizeof line,
                u ? "%s found a newer portable cmake/clang pack. Update now (recommended), keep your current install "
                    "for this session, or install from an offline zip."
                  : "%s builds game sources on your machine. Install the portable cmake/clang pack (cmake-clang-v1), "
                    "or provide a matching zip for offline setup.",
                title_of(m));
  wrapped(line, t.text_dim);
  spacer(12.0f);
  ImGui::TextUnformatted("1. Portable toolchain");
  wrapped(
      "Automatic download pulls the latest cmake-clang-v1 release and caches it for reuse across titles (no "
      "per-game version pin). Uncheck to browse a local zip instead (for offline machines, grab a release asset "
      "from the repo below).",
      t.text_dim);
  // Either version may be unknown while the other is set; the unknown one is shown as a dash.
  if (u || m->toolchain_current[0] || m->toolchain_latest[0]) {
    spacer(4.0f);
    char versions[160];
    std::snprintf(versions, sizeof versions, "Installed: %s   Latest: %s",
                  or_default(m->toolchain_current, "\xe2\x80\x94"), or_default(m->toolchain_latest, "\xe2\x80\x94"));
    ImGui::TextColored(u ? t.warn : t.ok, "%s", versions);
  }
  spacer(4.0f);
  ImGui::TextColored(t.text_dim, "Source / manual download:");
  // text_link draws nothing for an empty address. Calling SameLine regardless would pull the next
  // widget up onto this line.
  if (*repo) ImGui::SameLine();
  text_link(kToolchainRepoName, repo, t, "setup_tc_repo");
  spacer(6.0f);
  // The checkbox needs a bool to edit while the model holds a number, so the value is copied out
  // here and written back only on a change. Ticking it also clears the last job error.
  bool download = m->toolchain_auto_download != 0;
  if (ImGui::Checkbox(u ? "Download toolchain update##tc" : "Download latest portable toolchain##tc", &download)) {
    m->toolchain_auto_download = download ? 1 : 0;
    if (download) m->job_error[0] = 0;
  }
  ui_item_mark("setup_tc_download");
  if (!download) {
    spacer(8.0f);
    ImGui::TextUnformatted("Toolchain zip");
    wrapped(
        "Select a zip named like cmake-clang-v1-*.zip from the repository's releases (the asset for this "
        "platform).",
        t.text_dim);
    if (*repo) {
      // The line buffer can be reused for the address because wrapped has already drawn its
      // earlier content, and text_link uses the address before it returns.
      std::snprintf(line, sizeof line, "%s/releases", repo);
      text_link("Releases", line, t, "setup_tc_releases");
    }
    spacer(4.0f);
    status_row(m->toolchain_zip_path[0] != 0, m->toolchain_zip_path, "(none selected)", 320.0f, t, false);
    ImGui::SameLine();
    // The larger padding applies only to the browse button. The pop below stands outside the
    // button's block, so the style stack is balanced whether or not it was clicked.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12.0f, 6.0f));
    if (marked_button("Browse zip\xe2\x80\xa6##tc", ImVec2(128.0f, 32.0f), "setup_tc_browse")) {
      PickRequest r;
      r.title = "Select cmake-clang-v1 toolchain zip";
      r.patterns = {"*.zip"};
      r.filter_label = "Toolchain zip archives";
      r.start_path = m->toolchain_zip_path;
      r.in_wizard = true;
      // The callback keeps the model pointer, so the model must outlive the pick. A null path
      // leaves the earlier choice and the error untouched; a real one is cut to the field's size
      // and clears the error.
      r.on_done = [m](const char *path) {
        if (!path) return;
        std::snprintf(m->toolchain_zip_path, sizeof m->toolchain_zip_path, "%s", path);
        m->job_error[0] = 0;
      };
      ui_pick(m, std::move(r));
    }
    ImGui::PopStyleVar();
  }
  messages(m, t);
  page_end(page);
  // Asked after the page has been drawn, so that a checkbox toggled in this frame already decides
  // whether the button is enabled.
  const bool can = launcher_model_can_advance_toolchain(m) != 0;
  if (marked_button(u ? "Update##tc_next" : "Next##tc_next", ImVec2(140.0f, 34.0f), "setup_tc_next", can)) {
    launcher_model_start_ensure_toolchain(m);
    close_if_job(m);
  }
  if (!can) ImGuiCompat::SetItemTooltip("Enable automatic download or select a toolchain zip");
  if (u) {
    ImGui::SameLine();
    if (marked_button("Skip for now##tc_skip", ImVec2(140.0f, 34.0f), "setup_tc_skip"))
      launcher_model_skip_toolchain_update(m);
    // The tooltip belongs to the item drawn last, so it has to follow its button directly, before
    // SameLine and the next button.
    ImGuiCompat::SetItemTooltip("Keep the installed toolchain for this session.");
  }
  ImGui::SameLine();
  if (marked_button("Quit", ImVec2(100.0f, 34.0f), "setup_quit")) m->action = 2;
}

/* The page's heading and its explanation. */
void media_header(LauncherModel *m, const LauncherTheme &t, bool c, bool r, int plat, bool bios_step) {
  char line[512];
  // The cases are tested by priority: a BIOS that needs a rebuild hides the confirm texts even
  // when c is also set, and the first-setup texts are left for when neither holds.
  if (r) {
    if (launcher_model_bios_prepare_available(m)) {
      ImGui::TextColored(t.accent, "%s", launcher_model_bios_prepare_title(m));
      wrapped(launcher_model_bios_prepare_note(m), t.text_dim);
    } else {
      ImGui::TextColored(t.accent, "Rebuild required for this BIOS");
      std::snprintf(line, sizeof line,
                    "%s was built against a different BIOS. Keep your selection below and choose Generate & rebuild "
                    "to compile this one in (you need a disc image for that), or switch back to OpenBIOS to play now.",
                    title_of(m));
      wrapped(line, t.text_dim);
    }
    return;
  }
  if (c) {
    std::snprintf(line, sizeof line, bios_step ? "Confirm BIOS and %s" : "Confirm %s", noun_of(m));
    ImGui::TextColored(t.accent, "%s", line);
    if (plat == kPlatPsx && bios_step)
      std::snprintf(line, sizeof line,
                    "This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) and a Redump-style "
                    ".cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS picks were cleared from "
                    "settings.",
                    title_of(m));
    else if (bios_step)
      std::snprintf(line, sizeof line,
                    "This build is already ready. Confirm a BIOS image and a playable %s below \xe2\x80\x94 previous "
                    "picks were cleared from settings.",
                    noun_of(m));
    else
      std::snprintf(line, sizeof line,
                    "This build is already ready. Confirm a playable %s below \xe2\x80\x94 the previous pick was "
                    "cleared from settings.",
                    noun_of(m));
    wrapped(line, t.text_dim);
    return;
  }
  ImGui::TextColored(t.accent, "Setup required");
  // The order decides which text wins. A GBA title without a BIOS step, for example, passes the
  // GBA case and the general BIOS case and ends at the last text, which asks for the medium alone.
  if (plat == kPlatPsx && bios_step)
    std::snprintf(line, sizeof line, "%s needs a %s to launch. You must legally own the dumps.", title_of(m),
                  noun_of(m));
  else if (plat == kPlatSnes)
    std::snprintf(line, sizeof line,
                  "%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you must legally "
                  "own this dump).",
                  title_of(m), noun_of(m));
  else if (plat == kPlatGba && bios_step)
    std::snprintf(line, sizeof line,
                  "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below "
                  "(you must legally own these dumps).",
                  title_of(m), noun_of(m));
  else if (bios_step && plat != kPlatPsx)
    std::snprintf(line, sizeof line,
                  "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must legally "
                  "own these dumps).",
                  title_of(m), noun_of(m));
  else
    std::snprintf(line, sizeof line,
                  "%s needs a playable %s before you can launch. Pick your file below (you must legally own this "
                  "dump).",
                  title_of(m), noun_of(m));
  wrapped(line, t.text_dim);
}

void bios_step(LauncherModel *m, const LauncherTheme &t, int plat) {
  // The texts for an unlisted console come first, and the known platforms replace them. Only PSX
  // treats an empty path as a choice, namely OpenBIOS, which is why its row shows that name where
  // others show "(none selected)".
  const char *heading = "1. BIOS", *note = "Browse for a BIOS image required by this console.",
             *title = "Select BIOS file";
  if (plat == kPlatPsx) {
    heading = "1. PlayStation BIOS (optional)";
    note = "Optional \xe2\x80\x94 OpenBIOS is used unless you browse for a retail dump (exactly 512 KB).";
    title = "Select PlayStation BIOS (SCPH1001.BIN)";
  } else if (plat == kPlatGba) {
    heading = "1. GBA BIOS (required)";
    note = "Required \xe2\x80\x94 browse for your own Game Boy Advance BIOS dump (exactly 16 KB).";
    title = "Select GBA BIOS (gba_bios.bin)";
  }
  ImGui::TextUnformatted(heading);
  wrapped(note, t.text_dim);
  const char *path = m->settings.bios_path;
  status_row(m->bios_usable != 0, path, plat == kPlatPsx ? "OpenBIOS" : "(none selected)", 300.0f, t, false);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12.0f, 6.0f));
  if (marked_button("Browse BIOS##setup", ImVec2(120.0f, 32.0f), "setup_browse_bios")) {
    PickRequest r;
    r.title = title;
    r.start_path = path;
    r.in_wizard = true;
    // The pick is passed to the model as a request instead of being written into the settings
    // here. The page then shows the outcome through bios_usable, bios_message and the rejected and
    // regeneration flags.
    r.on_done = [m](const char *picked) {
      if (picked) launcher_model_request_bios_path(m, picked);
    };
    ui_pick(m, std::move(r));
  }
  if (plat == kPlatPsx) {
    ImGui::SameLine();
    // An empty path stands for OpenBIOS, so the button is enabled only while some path is set, and
    // pressing it requests the empty path.
    if (marked_button("Use OpenBIOS##setup", ImVec2(128.0f, 32.0f), "setup_use_openbios", *path != 0))
      launcher_model_request_bios_path(m, "");
    ImGuiCompat::SetItemTooltip(*path ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected.");
  }
  ImGui::PopStyleVar();
  // The two flags are joined before the choice of colour: either a rejected BIOS or one that needs
  // regeneration gives the warning colour, and a plain note is dimmed.
  if (m->bios_message[0]) wrapped(m->bios_message, m->bios_rejected || m->bios_needs_regen ? t.warn : t.text_dim);
  spacer(12.0f);
}

void disc_set_rows(LauncherModel *m, const LauncherTheme &t, const char *step) {
  // Both counts are taken once at the top, so the heading, the box height and the search button
  // agree within a frame even if a click below changes a disc.
  const int count = launcher_model_disc_count(m), ready = launcher_model_discs_ready_count(m);
  ImGui::Text("%s. Disc images (%d)", step, count);
  ImGui::TextColored(ready < count ? t.warn : t.ok, "%d of %d located", ready, count);
  ImGui::SameLine();
  ImGui::TextColored(t.text_dim, "- all discs are required.");
  ImGui::SameLine();
  ImGui::TextColored(t.text_dim, "(?)");
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(32.0f * ImGui::GetFontSize());
    ImGui::TextUnformatted(
        "These games need a .cue + .bin dump, a .chd dump or an official re-release image (.car). A single-track "
        ".bin or .iso cannot be converted to multitrack. Redump-style dumps are the usual source; you can make your "
        "own from the physical disc with the redumper tool. Always point Generate at the .cue when one exists.");
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  const ImGuiStyle &style = ImGui::GetStyle();
  const float row_h = ImGui::GetFrameHeightWithSpacing();
  // The box is sized to hold every row, which is why it needs no scrollbar. Three discs with a row
  // height of 26 and padding of 8 give 3 * 26 + 16 = 94.
  ImGui::BeginChild("##setup_discs", ImVec2(0.0f, (float)count * row_h + 2.0f * style.WindowPadding.y), true,
                    ImGuiWindowFlags_NoScrollbar);
  for (int i = 0; i < count; i++) {
    // Each row has a button labelled "Browse"; the row number keeps their ImGui identifiers apart,
    // so a click reaches the right disc.
    ImGui::PushID(i);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_model_disc_label(m, i));
    ImGui::SameLine(72.0f);
    // Leaves 100 on the right for the 88-wide button and a gap of 12. The button is then placed 88
    // from the content's right edge, so the buttons line up whatever the length of the name.
    const float w = ImGui::GetContentRegionAvail().x - 100.0f;
    char shown[512];
    if (launcher_model_disc_ready(m, i)) {
      const char *path = launcher_model_disc_path(m, i);
      elide_left(path, w, shown, sizeof shown);
      ImGui::TextUnformatted(shown);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path);
    } else if (const char *name = launcher_model_disc_suggested_name(m, i); name && *name) {
      elide_left(name, w, shown, sizeof shown);
      ImGui::TextColored(t.text_dim, "%s", shown);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("Look for a file named:\n%s", name);
    } else {
      ImGui::TextColored(t.text_dim, "(not selected)");
    }
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 88.0f);
    if (ImGui::Button("Browse", ImVec2(88.0f, 0.0f))) {
      char title[96];
      std::snprintf(title, sizeof title, "Select %s (.cue/.bin/.car/.chd)", launcher_model_disc_label(m, i));
      PickRequest r = rom_pick_request(m, title, kDiscPatterns, 6, "Disc image (.cue .bin .img .iso .car .chd)", true);
      // The row number is captured by value because the loop variable no longer exists once the
      // pick completes after this frame.
      r.on_done = [m, i](const char *path) {
        if (path) launcher_model_set_disc_path(m, i, path);
      };
      ui_pick(m, std::move(r));
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
  // The search looks beside a disc already chosen, so it needs at least one, and it has nothing to
  // do once all are there. Of three discs, one or two must be located.
  if (marked_button("Find other discs", ImVec2(150.0f, 28.0f), "setup_find_discs", ready >= 1 && ready < count)) {
    const int found = launcher_model_autofill_sibling_discs(m);
    if (found > 0)
      std::snprintf(m->job_status, sizeof m->job_status, "Located %d more disc image(s).", found);
    else
      std::snprintf(m->job_status, sizeof m->job_status, "%s",
                    "No sibling disc images found next to the one you picked -- browse for them.");
  }
  if (ready == 0) ImGuiCompat::SetItemTooltip("Pick one disc first, then this looks for the rest.");
}

/* The medium's extension from its last "." when it is ".bin" or ".img" in any case. */
const char *track_image_extension(const char *path) {
  const char *dot = std::strrchr(path, '.');
  // A slash after the last dot means the dot belongs to a folder: "/dumps.old/disc" has no
  // extension. The result points into the given path and keeps its letter case for the message.
  if (!dot || std::strchr(dot, '/')) return nullptr;
  // The array starts zeroed and at most four characters are copied, so it stays terminated. The
  // length test below then rejects longer extensions: ".binary" also copies as ".bin" but is seven
  // characters long.
  char low[5] = "";
  for (int i = 0; i < 4 && dot[i]; i++) low[i] = (char)(dot[i] >= 'A' && dot[i] <= 'Z' ? dot[i] + 32 : dot[i]);
  return std::strlen(dot) == 4 && (std::strcmp(low, ".bin") == 0 || std::strcmp(low, ".img") == 0) ? dot : nullptr;
}

bool medium_ok(const LauncherModel *m, bool verdicts) {
  // A loaded medium is enough when the profile has no disc verdicts; with them the verdict must
  // also be one of the two accepted values.
  return launcher_model_medium_loaded(m) &&
         (!verdicts || m->disc_verdict == 1 || m->disc_verdict == 2);
}

void single_medium(LauncherModel *m, const LauncherTheme &t, const char *step, int plat, bool verdicts) {
  char line[160];
  std::snprintf(line, sizeof line, "%s. %s image", step, noun_of(m));
  ImGui::TextUnformatted(line);
  if (plat == kPlatPsx) {
    wrapped(
        "These games need a .cue + .bin dump, a .chd dump or an official re-release .car image. The number of "
        "tracks the project needs matters: multitrack discs are often Redump-formatted dumps. You can make your "
        "own dump from the physical disc with the redumper tool. A single-track .bin or .iso cannot be converted "
        "to multitrack.",
        t.text_dim);
    text_link("Open redumper", m->game.disc_dump_tool_url, t, "setup_redumper");
  } else {
    wrapped(plat == kPlatGba    ? "Select your verified Game Boy Advance ROM (.gba)."
            : plat == kPlatSnes ? "Select your Super Nintendo ROM (.sfc / .smc)."
                                : "Select your game ROM file.",
            t.text_dim);
  }
  status_row(medium_ok(m, verdicts), m->medium_path, "(none selected)", 360.0f, t, true);
  // The mark goes on the path text status_row has just drawn, so it must come before any other
  // item.
  if (medium_ok(m, verdicts)) ui_item_mark("setup_medium_ok");
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12.0f, 6.0f));
  std::snprintf(line, sizeof line, "Browse %s##setup", noun_of(m));
  if (marked_button(line, ImVec2(128.0f, 32.0f), "setup_browse_medium")) {
    char title[96];
    if (plat == kPlatPsx)
      std::snprintf(title, sizeof title, "Select %s (.cue/.bin/.car/.chd)", noun_of(m));
    else
      std::snprintf(title, sizeof title, "Select %s", noun_of(m));
    const PelmoraLauncherCGameInfo &g = m->game;
    // The host's own patterns take precedence, then those of the profile; with neither, the picker
    // is opened without a filter.
    if (g.media_patterns && g.media_pattern_count > 0)
      request_rom_picker(m, title, g.media_patterns, g.media_pattern_count, g.media_filter_label, true);
    else if (m->profile)
      request_rom_picker(m, title, m->profile->file_patterns, m->profile->file_pattern_count, m->profile->picker_filter,
                         true);
    else
      request_rom_picker(m, title, nullptr, 0, nullptr, true);
  }
  ImGui::PopStyleVar();
  if (verdicts) draw_verdict_block(m, t, ImGui::GetContentRegionAvail().x);
  // This is only advice: a track image stays selected and does not block the confirm button
  // through this check.
  if (plat == kPlatPsx && m->medium_selected) {
    if (const char *ext = track_image_extension(m->medium_path)) {
      std::snprintf(line, sizeof line,
                    "You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs "
                    "are handled correctly.",
                    ext);
      wrapped(line, t.warn);
    }
  }
}

void generate_step(LauncherModel *m, const LauncherTheme &t, const char *step, int plat) {
  const PelmoraLauncherCGameInfo &g = m->game;
  char line[160];
  spacer(12.0f);
  std::snprintf(line, sizeof line, "%s. %s", step,
                plat == kPlatPsx ? "Generate from disc" : "Convert raw dump (optional)");
  ImGui::TextUnformatted(line);
  wrapped(plat == kPlatPsx ? "Uses the selected disc image (.cue + track .bin files, or a single-file .bin/.car) with "
                             "the local SDK, then verifies digests against the game identity. Always point Generate "
                             "at the .cue when one exists."
                           : "If your disc image is a raw dump that this game cannot boot directly, convert it here. "
                             "Output is written next to the game.",
          t.text_dim);
  const char *label =
      or_default(g.generate_label, plat == kPlatPsx ? "Prepare disc\xe2\x80\xa6" : "Convert raw dump\xe2\x80\xa6");
  /* 240 wide, wider for a longer host label. */
  const ImVec2 size(std::max(240.0f, ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x), 32.0f);
  // With prepare_generate the step works on the medium chosen above, so the button waits for a
  // selected path with a known size. Otherwise the button asks for a file of its own and the job
  // starts from the pick's callback, leaving the medium selection above alone.
  if (g.prepare_generate) {
    const bool enabled = m->medium_selected && m->medium_path[0] && std::strcmp(m->medium_size_text, "--") != 0;
    if (marked_button(label, size, "setup_generate", enabled)) launcher_model_start_prepare_disc(m, m->medium_path);
    if (!enabled) {
      std::snprintf(line, sizeof line, "Select a verified %s first", noun_of(m));
      ImGuiCompat::SetItemTooltip(line);
    }
  } else if (marked_button(label, size, "setup_generate")) {
    const bool psx = plat == kPlatPsx;
    PickRequest r = rom_pick_request(m, psx ? "Select disc (.cue/.bin/.car)" : "Select raw disc dump to convert",
                                     psx ? kPsxPreparePatterns : kDumpPatterns, psx ? 3 : 7,
                                     psx ? "PlayStation disc (.cue/.bin/.car)" : "Disc dump", true);
    r.on_done = [m](const char *path) {
      if (path) launcher_model_start_prepare_disc(m, path);
    };
    ui_pick(m, std::move(r));
  }
  close_if_job(m);
}

/* Why the confirm button is disabled. */
const char *finish_blocker(const LauncherModel *m, bool bios_step, bool verdicts) {
  // The buffer is static so that the returned text outlives the call. The next call may overwrite
  // it, so use the result at once.
  static char text[96];
  if (!m->medium_selected) {
    std::snprintf(text, sizeof text, "Select a %s first", noun_of(m));
    return text;
  }
  if (m->job_running) return "Wait for the current job to finish";
  // The tests run from the most basic obstacle on, and only the first is reported. A BIOS awaiting
  // regeneration is named before the general BIOS check, since that message says what to do. Null
  // means none of these reasons applies, and no tooltip is shown.
  if (bios_step && m->bios_needs_regen)
    return launcher_model_bios_prepare_available(m) ? "Prepare this BIOS first, or switch to OpenBIOS"
                                                    : "Generate & rebuild with this BIOS first, or switch to OpenBIOS";
  if (bios_step && !m->bios_usable) return "BIOS check required";
  if (m->game.netplay_available && verdicts && !m->disc_netplay_ok) return "Disc mount / track layout not accepted";
  return nullptr;
}

void draw_media_page(LauncherModel *m, const LauncherTheme &t) {
  const int plat = platform_kind(m->game.system_name);
  const bool c = launcher_model_setup_media_confirm_only(m) != 0, r = launcher_model_setup_needs_bios_regen(m) != 0;
  const bool bios = launcher_model_bios_applies(m) != 0;
  const bool verdicts = m->profile && m->profile->disc_media;
  const bool host_generate = m->game.prepare_generate || m->game.prepare_disc, host_rebuild = m->game.rebuild;
  const bool page = page_begin();
  media_header(m, t, c, r, plat, bios);
  spacer(10.0f);
  if (bios) bios_step(m, t, plat);
  // Numbers follow the steps actually shown: BIOS 1, medium 2 and generate 3, or medium 1 and
  // generate 2 when no BIOS applies.
  const char *step = bios ? "2" : "1";
  if (launcher_model_disc_count(m) > 1)
    disc_set_rows(m, t, step);
  else
    single_medium(m, t, step, plat, verdicts);
  // A build that only needs its media confirmed gets no generate step, nor does a host without any
  // generate, prepare or rebuild operation.
  if (!c && (host_generate || host_rebuild)) generate_step(m, t, bios ? "3" : "2", plat);
  messages(m, t);
  page_end(page);

  if (m->game.toolchain_offered) {
    if (marked_button("Back", ImVec2(100.0f, 34.0f), "setup_back")) {
      m->setup_wizard_step = 0;
      // Clearing the skip lets the toolchain page offer the update again. Both messages are
      // cleared so that they do not carry over to that page, which is drawn from the next frame
      // on.
      m->toolchain_update_skipped = 0;
      m->job_status[0] = m->job_error[0] = 0;
    }
    ImGui::SameLine();
  }
  // The second half is the exact opposite of the generate step's condition. The rebuild button
  // therefore stands here only when that step was not drawn; when it was, the row keeps the
  // confirm button, and finish_blocker points to the rebuild.
  if (r && (c || (!host_generate && !host_rebuild))) {
    const char *blocker = launcher_model_setup_bios_regen_blocker(m);
    const char *label =
        launcher_model_bios_prepare_available(m) ? launcher_model_bios_prepare_button(m) : "Generate & rebuild";
    if (marked_button(label, ImVec2(220.0f, 34.0f), "setup_regen", !blocker)) {
      launcher_model_setup_start_bios_regen(m);
      close_if_job(m);
    }
    if (blocker) ImGuiCompat::SetItemTooltip(blocker);
    ImGui::SameLine();
    if (marked_button("Use OpenBIOS", ImVec2(130.0f, 34.0f), "setup_regen_openbios"))
      launcher_model_request_bios_path(m, "");
    ImGuiCompat::SetItemTooltip("Play now with the bundled OpenBIOS (no rebuild).");
  } else {
    char label[64];
    if (c)
      std::snprintf(label, sizeof label, bios ? "Confirm BIOS and %s" : "Confirm %s", noun_of(m));
    else
      std::snprintf(label, sizeof label, "%s", "Continue to launcher");
    // Evaluated after the page, so a medium or BIOS changed above counts at once. The model alone
    // decides; finish_blocker merely explains a refusal.
    const bool can = launcher_model_can_finish_setup(m) != 0;
    if (marked_button(label, ImVec2(220.0f, 34.0f), "setup_finish", can)) {
      launcher_model_finish_setup(m);
      ImGui::CloseCurrentPopup();
    }
    if (!can)
      if (const char *why = finish_blocker(m, bios, verdicts)) ImGuiCompat::SetItemTooltip(why);
  }
  ImGui::SameLine();
  if (marked_button("Quit", ImVec2(100.0f, 34.0f), "setup_quit")) m->action = 2;
}

}  // namespace

bool setup_plat_contains_ci(const char *text, const char *needle) {
  if (!text || !*text || !needle) return false;
  // Folds ASCII letters only and independently of the locale: 'a' (97) becomes 'A' (65). Other
  // bytes compare as they are.
  const auto fold = [](char ch) { return ch >= 'a' && ch <= 'z' ? (char)(ch - 32) : ch; };
  const size_t n = std::strlen(needle), len = std::strlen(text);
  // Written as a sum because the lengths are unsigned: len - n would wrap to a huge value for a
  // needle longer than the text. As it stands the loop then does not run and the result is false.
  // An empty needle matches any non-empty text.
  for (size_t at = 0; at + n <= len; at++) {
    size_t i = 0;
    while (i < n && fold(text[at + i]) == fold(needle[i])) i++;
    if (i == n) return true;
  }
  return false;
}

void draw_setup_wizard_modal(LauncherModel *m, const LauncherTheme &t) {
  if (!m->game.setup_host || (!m->setup_wizard_open && !m->job_running)) return;
  if (m->job_running) return; /* the frame loop polls the job and draws "Setup progress" */
  // While the built-in picker is open for the wizard, its list replaces the page inside the same
  // popup, which is widened from 640 to 720 for it.
  const bool browsing = builtin_picker_open() && builtin_picker_in_wizard();
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  // Opens the popup once and also brings it back after a job: close_if_job closed it, and if the
  // wizard is still wanted when the job ends, this opens it again.
  if (m->setup_wizard_open && !ImGui::IsPopupOpen(kPopup)) ImGui::OpenPopup(kPopup);
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // A height of zero lets the popup fit its content; the constraint set next caps it at 92 percent
  // of the viewport, the limit page_begin counts on.
  ImGui::SetNextWindowSize(ImVec2(browsing ? 720.0f : 640.0f, 0.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(520.0f, 0.0f), ImVec2(FLT_MAX, 0.92f * vp->Size.y));
  // ImGui requires EndPopup only after a successful begin, so this early return must not call it.
  if (!ImGui::BeginPopupModal(kPopup, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize)) return;
  if (browsing)
    draw_builtin_rom_picker_contents(t, false);
  else if (m->game.toolchain_offered && m->setup_wizard_step == 0)
    draw_toolchain_page(m, t);
  else
    draw_media_page(m, t);
  // Covers a page that ended the wizard during this frame. It must run before EndPopup, while this
  // popup is still the current one.
  if (!m->setup_wizard_open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}
