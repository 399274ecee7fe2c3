# Clears the 4 KiB below the stack pointer and the temporaries: what the
# kernel's own event code left there is dead, and a run whose calls were
# performed natively never wrote it.
    .set noreorder
    .set noat
    .text
    .globl clear_dead_stack
clear_dead_stack:
    addiu $t0, $sp, -4096
1:  sw    $zero, 0($t0)
    addiu $t0, $t0, 4
    bne   $t0, $sp, 1b
    nop
    move  $at, $zero
    move  $v1, $zero
    move  $a0, $zero
    move  $a1, $zero
    move  $a2, $zero
    move  $a3, $zero
    move  $t0, $zero
    move  $t1, $zero
    move  $t2, $zero
    move  $t3, $zero
    move  $t4, $zero
    move  $t5, $zero
    move  $t6, $zero
    move  $t7, $zero
    move  $t8, $zero
    jr    $ra
    move  $t9, $zero
