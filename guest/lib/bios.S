# Calls into the kernel's function tables: jump to 0xA0/0xB0/0xC0 with the
# function number in t1; arguments and result follow the C calling convention.
    .set noreorder
    .text
.macro BIOS_CALL name, table, fn
    .globl \name
\name:
    li    $t2, \table
    jr    $t2
    li    $t1, \fn
.endm

    BIOS_CALL bios_putchar, 0xB0, 0x3D
    BIOS_CALL bios_puts, 0xB0, 0x3F
