# The kernel's calls that write through a caller's pointer.
    .set noreorder
    .text
.macro A_CALL name, fn
    .globl \name
\name:
    li    $t2, 0xA0
    jr    $t2
    li    $t1, \fn
.endm
    A_CALL k_strcpy, 0x19
    A_CALL k_strncpy, 0x1A
    A_CALL k_memcpy, 0x2A
    A_CALL k_memset, 0x2B
