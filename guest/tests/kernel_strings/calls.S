# The kernel's C-library calls of the A0 table.
    .set noreorder
    .text
.macro A_CALL name, fn
    .globl \name
\name:
    li    $t2, 0xA0
    jr    $t2
    li    $t1, \fn
.endm
    A_CALL k_setjmp, 0x13
    A_CALL k_longjmp, 0x14
    A_CALL k_strcat, 0x15
    A_CALL k_strncat, 0x16
    A_CALL k_strcmp, 0x17
    A_CALL k_strncmp, 0x18
    A_CALL k_strcpy, 0x19
    A_CALL k_strncpy, 0x1A
    A_CALL k_strlen, 0x1B
    A_CALL k_qsort, 0x31
