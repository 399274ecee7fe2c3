# The kernel's calls that write through a caller's pointer.
#include "bios_call.inc"

    BIOS_CALL k_strcpy, 0xA0, 0x19
    BIOS_CALL k_strncpy, 0xA0, 0x1A
    BIOS_CALL k_memcpy, 0xA0, 0x2A
    BIOS_CALL k_memset, 0xA0, 0x2B
