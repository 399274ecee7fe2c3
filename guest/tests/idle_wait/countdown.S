# A delay loop that only counts a register down: a0 passes, nothing stored.
    .set noreorder
    .text
    .globl countdown
countdown:
1:  addiu  $a0, $a0, -1
    bne    $a0, $zero, 1b
    nop
    jr     $ra
    move   $v0, $a0
