# setjmp A(13h) and longjmp A(14h). The buffer holds ra, sp, fp, s0-s7 and gp
# in that order; longjmp returns its second argument from the setjmp that
# filled the buffer.
    .set noreorder
    .text

    .globl k_setjmp
k_setjmp:
    sw    $ra, 0($a0)
    sw    $sp, 4($a0)
    sw    $fp, 8($a0)
    sw    $s0, 12($a0)
    sw    $s1, 16($a0)
    sw    $s2, 20($a0)
    sw    $s3, 24($a0)
    sw    $s4, 28($a0)
    sw    $s5, 32($a0)
    sw    $s6, 36($a0)
    sw    $s7, 40($a0)
    sw    $gp, 44($a0)
    jr    $ra
    move  $v0, $zero

    .globl k_longjmp
k_longjmp:
    lw    $ra, 0($a0)
    lw    $sp, 4($a0)
    lw    $fp, 8($a0)
    lw    $s0, 12($a0)
    lw    $s1, 16($a0)
    lw    $s2, 20($a0)
    lw    $s3, 24($a0)
    lw    $s4, 28($a0)
    lw    $s5, 32($a0)
    lw    $s6, 36($a0)
    lw    $s7, 40($a0)
    lw    $gp, 44($a0)
    jr    $ra
    move  $v0, $a1
