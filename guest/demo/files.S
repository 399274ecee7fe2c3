# The kernel's file functions, B(32h)-B(36h): the C calling convention with
# the function number in t1.
    .set noreorder
    .text
.macro B0_CALL name, fn
    .globl \name
\name:
    li    $t2, 0xB0
    jr    $t2
    li    $t1, \fn
.endm

    B0_CALL bios_open, 0x32
    B0_CALL bios_lseek, 0x33
    B0_CALL bios_read, 0x34
    B0_CALL bios_close, 0x36
