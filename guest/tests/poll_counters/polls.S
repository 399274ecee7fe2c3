# Poll loops with a give-up counter: a0 the count, a1 the polled address;
# each returns its counter in v0 when the loop ends.
    .set noreorder
    .set noat
    .text

# Down by one, tested at the head (a wait on a RAM word).
    .globl poll_down_beqz
poll_down_beqz:
    b     2f
    nop
1:  beqz  $a0, 3f
    nop
2:  lw    $v0, 0($a1)
    nop
    beqz  $v0, 1b
    addiu $a0, $a0, -1
3:  jr    $ra
    move  $v0, $a0

# Up by four against a limit, polling a status bit of a halfword.
    .globl poll_up_beq
poll_up_beq:
    move  $v1, $zero
    b     2f
    nop
1:  beq   $v1, $a0, 3f
    nop
2:  lhu   $v0, 0($a1)
    nop
    andi  $v0, $v0, 1
    beqz  $v0, 1b
    addiu $v1, $v1, 4
3:  jr    $ra
    move  $v0, $v1

# Down by two until below zero.
    .globl poll_down_bltz
poll_down_bltz:
1:  bltz  $a0, 2f
    nop
    lw    $v0, 0($a1)
    nop
    beqz  $v0, 1b
    addiu $a0, $a0, -2
2:  jr    $ra
    move  $v0, $a0

# The branch back tests the counter; the poll leaves forward.
    .globl poll_back_bgtz
poll_back_bgtz:
1:  lw    $v0, 0($a1)
    nop
    bnez  $v0, 2f
    nop
    bgtz  $a0, 1b
    addiu $a0, $a0, -3
2:  jr    $ra
    move  $v0, $a0

# Up by one until the sign bit is set, polling the PIO interrupt bit.
    .globl poll_up_bltz
poll_up_bltz:
1:  bltz  $a0, 2f
    nop
    lw    $v0, 0($a1)
    nop
    andi  $v0, $v0, 0x400
    beqz  $v0, 1b
    addiu $a0, $a0, 1
2:  jr    $ra
    move  $v0, $a0

# Counted in the exit's delay slot, ended by the branch back at the limit.
    .globl poll_back_bne
poll_back_bne:
    move  $v1, $zero
1:  lw    $v0, 0($a1)
    nop
    bnez  $v0, 2f
    addiu $v1, $v1, 1
    bne   $v1, $a0, 1b
    nop
2:  jr    $ra
    move  $v0, $v1
