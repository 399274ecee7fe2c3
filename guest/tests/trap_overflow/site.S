# Signed overflow in ADD: 0x7FFFFFFF + 1.
    .set noreorder
    .text
    .globl do_overflow
do_overflow:
    li    $t0, 0x7FFFFFFF
    li    $t1, 1
    .globl overflow_site
overflow_site:
    add   $v0, $t0, $t1
    jr    $ra
    nop
# ADDU, ADDIU and SUBU wrap without a trap; ADD without overflow adds.
    .globl wrap_no_trap
wrap_no_trap:
    li    $t0, 0x7FFFFFFF
    addu  $t1, $t0, $t0
    addiu $t2, $t0, 1
    li    $t3, 0x80000000
    subu  $t3, $t3, 1
    add   $v0, $t1, $t3
    add   $v0, $v0, $t2
    jr    $ra
    nop
