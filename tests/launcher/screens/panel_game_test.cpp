// The game panel's checklist without a window: the "Tracks" row and the
// disc's layout note appear only for a host with netplay and a chosen disc.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launcher/launcher_model.h"
#include "launcher/launcher_text.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_theme.h"
#include "tests/launcher/screens/headless_screen.h"

namespace {

// Each case fills a model, draws the verdict block for one frame and looks for three named marks
// in the log of that frame.
TEST(PanelGame, TheTracksRowAndTheLayoutNoteFollowNetplayTheDiscAndItsNote) {
  const struct {
    const char *what;
    int netplay, medium, tracks, toc_ok;
    const char *note;
    // The row needs a track count above 0; row_none takes its place when the count is 0 but a note
    // exists. The note shows only while toc_ok is 0 and its text is not empty, so "Checked" beside
    // a matching layout stays hidden. Without netplay or a chosen disc all three are false,
    // whatever the count and the note say.
    bool row, row_none, note_shown;
  } cases[] = {
      {"netplay, a disc of 2 tracks that matches", 1, 1, 2, 1, "", true, false, false},
      {"netplay, layout differs, with a note", 1, 1, 3, 0, "Track layout differs", true, false, true},
      {"netplay, no count but a note", 1, 1, 0, 0, "Cannot read the table of contents", false, true, true},
      {"netplay, no count and no note", 1, 1, 0, 0, "", false, false, false},
      {"netplay, a note while the layout matches", 1, 1, 2, 1, "Checked", true, false, false},
      {"netplay, no disc", 1, 0, 2, 0, "Track layout differs", false, false, false},
      {"no netplay", 0, 1, 2, 0, "Track layout differs", false, false, false},
  };
  LauncherTheme theme;
  launcher_theme_by_name(&theme, "psx");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A zeroed model for each case, so that no field set by the case before can decide the result.
    std::unique_ptr<LauncherModel> m(new LauncherModel{});
    m->game.netplay_available = c.netplay;
    m->medium_selected = (uint8_t)c.medium;
    m->disc_verdict = c.toc_ok ? 1 : 2;
    m->disc_header_ok = 1;
    safe_copy(m->disc_serial, sizeof m->disc_serial, "SLUS-00000");
    safe_copy(m->disc_region, sizeof m->disc_region, "NTSC-U");
    m->disc_track_count = c.tracks;
    m->disc_netplay_ok = c.toc_ok;
    safe_copy(m->disc_message, sizeof m->disc_message, c.note);
    HeadlessScreen screen;
    const std::string log = screen.frame(1.0f / 60.0f, [&] { draw_verdict_block(m.get(), theme, 400.0f); });
    // This name is also the start of verdict_tracks_none, so the third case (row false, row_none
    // true) passes only if marks tells the two apart.
    EXPECT_EQ(HeadlessScreen::marks(log, "verdict_tracks"), c.row);
    EXPECT_EQ(HeadlessScreen::marks(log, "verdict_tracks_none"), c.row_none);
    EXPECT_EQ(HeadlessScreen::marks(log, "verdict_disc_note"), c.note_shown);
  }
}

}  // namespace
