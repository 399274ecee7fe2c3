// The machine's control face: the return to the lobby asked outside a run
// is remembered until the scheduler starts again.
#include "machine/machine_control.h"
#include "machine/machine_inspect.h"
#include "tests/core/core_fixture.h"

using MachineControl = CoreMachine;

TEST_F(MachineControl, AReturnToTheLobbyStaysAskedUntilTheNextStart) {
  EXPECT_EQ(psx_machine_return_to_lobby_requested(), 0);
  psx_machine_request_return_to_lobby();
  EXPECT_EQ(psx_machine_return_to_lobby_requested(), 1);
  psx_machine_request_return_to_lobby();
  EXPECT_EQ(psx_machine_return_to_lobby_requested(), 1);
  psx_scheduler_reset();
  EXPECT_EQ(psx_machine_return_to_lobby_requested(), 0);
  EXPECT_EQ(psx_machine_exit_pc(), 0u);
}
