# The kernel's pad calls, B(12h)-B(15h).
    .set noreorder
    .text
.macro B_CALL name, fn
    .globl \name
\name:
    li    $t2, 0xB0
    jr    $t2
    li    $t1, \fn
.endm
    B_CALL pad_init, 0x12
    B_CALL pad_start, 0x13
    B_CALL pad_stop, 0x14
    B_CALL pad_init_and_start, 0x15
