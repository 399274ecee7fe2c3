# The kernel's C-library calls of the A0 table.
#include "bios_call.inc"

    BIOS_CALL k_setjmp, 0xA0, 0x13
    BIOS_CALL k_longjmp, 0xA0, 0x14
    BIOS_CALL k_strcat, 0xA0, 0x15
    BIOS_CALL k_strncat, 0xA0, 0x16
    BIOS_CALL k_strcmp, 0xA0, 0x17
    BIOS_CALL k_strncmp, 0xA0, 0x18
    BIOS_CALL k_strcpy, 0xA0, 0x19
    BIOS_CALL k_strncpy, 0xA0, 0x1A
    BIOS_CALL k_strlen, 0xA0, 0x1B
    BIOS_CALL k_qsort, 0xA0, 0x31
