# Start-up of a PS-X EXE: the kernel's Exec has set sp; we clear BSS, call
# main(a0, a1) and return its result to the caller.
    .set noreorder
    .section .text.start, "ax"
    .globl _start
_start:
    addiu $sp, $sp, -8
    sw    $ra, 4($sp)
    la    $gp, _gp
    la    $t0, __bss_start
    la    $t1, __bss_end
1:  beq   $t0, $t1, 2f
    nop
    sw    $zero, 0($t0)
    b     1b
    addiu $t0, $t0, 4
2:  jal   main
    nop
    lw    $ra, 4($sp)
    nop
    jr    $ra
    addiu $sp, $sp, 8
