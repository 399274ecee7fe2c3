// The host shortcuts' captures: the model stores a captured key or pad
// chord only for a capture of that kind, and the frame loop turns the keys
// and gamepad buttons it sees into the chord codes the runtime reads.
#include <SDL.h>

#include <vector>

#include "launcher/window/launcher_capture_input.h"
#include "tests/launcher/model/model_fixture.h"

namespace {

// A shortcut's row number indexes all of these arrays. Only the first four entries are named,
// since the host below reports a count of 4. The pad chords are 1000 plus one bit per button: 1272
// is 1000 + 16 (back, button 4) + 256 (R3, button 8).
const char *const kLabels[] = {"Rewind", "Save states", "Fast-forward", "Fast-forward toggle"};
const int kKeys[8] = {65, 64, 43, 66};        // F8, F7, Tab, F9
const int kPads[8] = {1272, 2040, 1528, 0};  // back + R3, back + R1, back + L1, none

// The record holds bare pointers to the arrays above, which have static storage and so outlive
// every model built from it. The argument decides whether captures and the reset take effect.
PelmoraLauncherCGameInfo shortcut_host(int host_managed) {
  PelmoraLauncherCGameInfo gi{};
  gi.title = "Cinder Hollow";
  gi.system_name = "PLAYSTATION";
  gi.max_players = 2;
  gi.assist_offered = 1;
  gi.bindings_host_managed = host_managed;
  gi.shortcut_labels = kLabels;
  gi.shortcut_count = 4;
  gi.shortcut_default_keys = kKeys;
  gi.shortcut_default_pads = kPads;
  return gi;
}

using AssistCapture = ModelTest;

TEST_F(AssistCapture, ACaptureStoresOnlyItsOwnKindAndTheResetBringsTheDefaultsBack) {
  const PelmoraLauncherCGameInfo gi = shortcut_host(1);
  PelmoraLauncherCSettings s{};
  init(&s, &gi);
  EXPECT_EQ(m->settings.assist_key_chord[1], 64) << "an unset chord starts as the host's default";
  // Valid rows are 0 to 3, so these are the nearest values outside each end.
  for (int row : {-1, 4}) {
    launcher_model_begin_assist_capture(m.get(), row, 0);
    EXPECT_EQ(m->capturing, 0) << row;
  }
  // The last argument picks the kind of capture: 0 for a key, 1 for a pad chord.
  launcher_model_begin_assist_capture(m.get(), 1, 0);
  EXPECT_EQ(m->capturing, 1);
  EXPECT_EQ(m->capture_assist, 1);
  EXPECT_EQ(m->capture_from_pad, 0);
  EXPECT_EQ(m->capture_index, 1);
  launcher_model_set_captured_pad(m.get(), 5);
  EXPECT_EQ(m->settings.assist_pad_chord[1], 2040) << "a key capture takes no pad chord";
  launcher_model_set_captured_key(m.get(), 60);
  EXPECT_EQ(m->settings.assist_key_chord[1], 60);
  EXPECT_EQ(m->capturing, 1) << "storing does not end the capture";
  // Shortcut rows and player controls share capture_index, so index 1 could mean either. Only
  // capture_assist tells them apart, and a mix-up would put 60 here.
  EXPECT_EQ(m->settings.key_bind[0][1], 0) << "the player's control binding is not the shortcut's";

  // The key capture of row 1 is still running; a new begin replaces it without a cancel in
  // between.
  launcher_model_begin_assist_capture(m.get(), 3, 1);
  EXPECT_EQ(m->capture_from_pad, 1);
  launcher_model_set_captured_key(m.get(), 7);
  EXPECT_EQ(m->settings.assist_key_chord[3], 66) << "a pad capture takes no key";
  // 2536 is 1000 + 512 + 1024, L1 and R1 held together.
  launcher_model_set_captured_pad(m.get(), 2536);
  EXPECT_EQ(m->settings.assist_pad_chord[3], 2536);
  launcher_model_begin_capture_slot(m.get(), 0, 0);
  EXPECT_EQ(m->capture_assist, 0) << "a control's capture is not a shortcut's";
  launcher_model_begin_assist_capture(m.get(), 0, 0);
  launcher_model_cancel_capture(m.get());
  EXPECT_EQ(m->capturing, 0);
  EXPECT_EQ(m->capture_assist, 0);

  // Row 1's key is now 60 and row 3's pad chord 2536, so the reset has both kinds to restore.
  launcher_model_reset_assist_bindings(m.get());
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(m->settings.assist_key_chord[i], kKeys[i]) << i;
    EXPECT_EQ(m->settings.assist_pad_chord[i], kPads[i]) << i;
  }
}

TEST_F(AssistCapture, AHostThatDoesNotKeepTheBindingsTakesNoShortcutCapture) {
  const PelmoraLauncherCGameInfo gi = shortcut_host(0);
  PelmoraLauncherCSettings s{};
  // A value other than row 0's default of 65, so a reset that wrote the defaults anyway would
  // show.
  s.assist_key_chord[0] = 30;
  init(&s, &gi);
  launcher_model_begin_assist_capture(m.get(), 0, 0);
  EXPECT_EQ(m->capturing, 0);
  launcher_model_reset_assist_bindings(m.get());
  EXPECT_EQ(m->settings.assist_key_chord[0], 30);
}

SDL_Event pad_button(int button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = (Uint8)button;
  return e;
}

SDL_Event pad_axis(int axis, int value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = (Uint8)axis;
  e.caxis.value = (Sint16)value;
  return e;
}

// Only the scancode is filled in. The modifier state stays 0, so a held Shift is visible only
// through its own key event.
SDL_Event key(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  return e;
}

/* Pad chords as the runtime reads them: a single button is its number + 1
   (fired with Select held), buttons held together 1000 plus their bits
   (L1 is button 9, R1 button 10), a stick or trigger 100 + 2 x axis plus 1
   for the positive side; Backspace unbinds, Escape keeps the chord. */
TEST_F(AssistCapture, TheFrameLoopTurnsPadInputIntoChordCodes) {
  const PelmoraLauncherCGameInfo gi = shortcut_host(1);
  PelmoraLauncherCSettings s{};
  init(&s, &gi);
  launcher_model_set_view(m.get(), LAUNCHER_VIEW_ASSIST);
  const struct {
    const char *what;
    std::vector<SDL_Event> events;
    // The chord expected once all events are in. A capture that ended on the first press could
    // never give the pair's 2536, so L1 alone needs its release to settle as 9 + 1 = 10.
    int code;
  } cases[] = {
      {"L1 alone", {pad_button(9, true), pad_button(9, false)}, 10},
      {"L1 and R1 together",
       {pad_button(9, true), pad_button(10, true), pad_button(9, false), pad_button(10, false)},
       1000 + 512 + 1024},
      {"right trigger", {pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000)}, 100 + 2 * 5 + 1},
      {"left stick left", {pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -30000)}, 100},
      {"Backspace", {key(SDL_SCANCODE_BACKSPACE, true), key(SDL_SCANCODE_BACKSPACE, false)}, 0},
      {"Escape", {key(SDL_SCANCODE_ESCAPE, true), key(SDL_SCANCODE_ESCAPE, false)}, 2040},
  };
  for (const auto &c : cases) {
    // Each case starts from the same chord. Escape must leave 2040 standing, while every other
    // case has to replace it.
    m->settings.assist_pad_chord[1] = 2040;
    launcher_model_begin_assist_capture(m.get(), 1, 1);
    launcher_capture_frame(m.get());  // nothing held: the capture listens
    for (const SDL_Event &e : c.events) launcher_capture_event(m.get(), e);
    EXPECT_EQ(m->settings.assist_pad_chord[1], c.code) << c.what;
    EXPECT_EQ(m->capturing, 0) << c.what;
  }
}

TEST_F(AssistCapture, TheFrameLoopStoresAShortcutKeyAndLeavingThePageEndsTheCapture) {
  const PelmoraLauncherCGameInfo gi = shortcut_host(1);
  PelmoraLauncherCSettings s{};
  init(&s, &gi);
  // A shortcut capture survives a frame only while a view that shows the shortcuts is open, so the
  // view is set before the first frame.
  launcher_model_set_view(m.get(), LAUNCHER_VIEW_ASSIST);
  launcher_model_begin_assist_capture(m.get(), 2, 0);
  launcher_capture_frame(m.get());
  launcher_capture_event(m.get(), key(SDL_SCANCODE_LSHIFT, true));
  EXPECT_EQ(m->capturing, 1) << "a modifier alone is no shortcut key";
  launcher_capture_event(m.get(), key(SDL_SCANCODE_F3, true));
  // Shift is still held here, yet the stored value is the bare scancode with no modifier in it.
  EXPECT_EQ(m->settings.assist_key_chord[2], (int)SDL_SCANCODE_F3);
  EXPECT_EQ(m->capturing, 0);
  // The capture is over when these releases arrive; they must not end up in the player's own
  // control 2.
  launcher_capture_event(m.get(), key(SDL_SCANCODE_F3, false));
  launcher_capture_event(m.get(), key(SDL_SCANCODE_LSHIFT, false));
  EXPECT_EQ(m->settings.key_bind[0][2], 0);

  launcher_model_begin_assist_capture(m.get(), 2, 0);
  launcher_model_set_view(m.get(), LAUNCHER_VIEW_CONTROLLER);
  launcher_capture_frame(m.get());
  EXPECT_EQ(m->capturing, 1) << "the controller view shows the shortcuts too";
  // The dashboard shows no shortcuts, so after the next frame the capture must be gone.
  launcher_model_set_view(m.get(), LAUNCHER_VIEW_DASHBOARD);
  launcher_capture_frame(m.get());
  EXPECT_EQ(m->capturing, 0);
}

}  // namespace
