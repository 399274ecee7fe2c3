# Kernel calls the demo game does not make, linked into the test programs
# only: the demo's layout, which its mods patch by address, stays as it is.
#include "bios_call.inc"

    BIOS_CALL bios_nextfile, 0xB0, 0x43
