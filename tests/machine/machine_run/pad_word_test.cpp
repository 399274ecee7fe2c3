// The old pad call's button word over whole machines running the pad_held
// guest program: the pads' button bytes as they send them, active low (a
// held button's bit cleared), port 1 in bits 0-15 and port 2 in 16-31, and
// FFFFh for a port without a pad.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/psx_bios_backend.h"
#include "core/guest_tty.h"
#include "devices/sio.h"
#include "machine/machine.h"

namespace {

std::string s_line;

void keep_buttons_line(const char *line) {
  if (std::string(line).rfind("buttons ", 0) == 0) s_line = line;
}

struct PadWord : ::testing::Test {
  void SetUp() override {
    ASSERT_NE(psx_embedded_exe(), nullptr);
    ASSERT_TRUE(psx_bios_activate(psx_bios_bundled()));
    psx_guest_tty_set_line_hook(keep_buttons_line);
  }
  void TearDown() override {
    psx_guest_tty_set_line_hook(nullptr);
    psx_machine_shutdown();
  }
};

/* Button bits on the wire: 3 Start, 4 Up, 12 Triangle, 14 Cross, 15 Square. */
constexpr u16 kStart = 1u << 3, kUp = 1u << 4, kTriangle = 1u << 12, kCross = 1u << 14, kSquare = 1u << 15;

TEST_F(PadWord, HeldButtonsClearTheirBits) {
  const struct {
    const char *what;
    bool port2;
    u16 held1, held2;
    const char *line;
  } cases[] = {
      {"nothing held", true, 0, 0, "buttons FFFFFFFF"},
      {"cross and start on port 1", true, kCross | kStart, 0, "buttons FFFFBFF7"},
      {"up on 1, square and triangle on 2", true, kUp, kSquare | kTriangle, "buttons 6FFFFFEF"},
      {"no pad on port 2", false, kCross, 0, "buttons FFFFBFFF"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    PsxMachineConfig cfg{};
    cfg.bios_path = MORV_TEST_BIOS;
    cfg.exe = psx_embedded_exe()->data;
    cfg.exe_size = psx_embedded_exe()->size;
    ASSERT_NE(psx_machine_init(&cfg, nullptr, nullptr), nullptr);
    sio_set_pad_connected(0, 1);
    sio_set_pad_connected(1, c.port2 ? 1 : 0);
    sio_set_pad_state_slot(0, u16(~c.held1));
    sio_set_pad_state_slot(1, u16(~c.held2));
    s_line.clear();
    psx_machine_run();
    psx_guest_tty_flush();
    EXPECT_EQ(s_line, c.line);
    psx_machine_shutdown();
  }
}

}  // namespace
