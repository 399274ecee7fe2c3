# Probes of the branch delay slot and the load delay slot. Each returns in v0
# what the instruction under test saw or did.
    .set noreorder
    .set noat
    .text

# The instruction right after a load still sees the old register value.
    .globl ld_next_sees_old
ld_next_sees_old:
    li    $t0, 7
    lw    $t0, 0($a0)
    move  $v0, $t0
    jr    $ra
    nop

# One instruction later the loaded value is there.
    .globl ld_second_sees_new
ld_second_sees_new:
    li    $t0, 7
    lw    $t0, 0($a0)
    nop
    move  $v0, $t0
    jr    $ra
    nop

# A write to the loaded register in the load delay slot wins.
    .globl ld_slot_write_wins
ld_slot_write_wins:
    lw    $t0, 0($a0)
    li    $t0, 9
    nop
    move  $v0, $t0
    jr    $ra
    nop

# A branch right after a load compares the old value (t0 = 0 before the load).
    .globl ld_branch_sees_old
ld_branch_sees_old:
    move  $t0, $zero
    lw    $t0, 0($a0)
    beq   $t0, $zero, 1f
    nop
    jr    $ra
    li    $v0, 0
1:  jr    $ra
    li    $v0, 1

# A taken branch runs its delay slot and skips the next instruction.
    .globl br_taken_runs_slot
br_taken_runs_slot:
    move  $v0, $zero
    beq   $zero, $zero, 1f
    addiu $v0, $v0, 1
    addiu $v0, $v0, 10
1:  jr    $ra
    nop

# A branch not taken runs its delay slot and then the next instruction.
    .globl br_not_taken_runs_slot
br_not_taken_runs_slot:
    move  $v0, $zero
    bne   $zero, $zero, 1f
    addiu $v0, $v0, 1
    addiu $v0, $v0, 10
1:  jr    $ra
    nop

# The condition is decided before the delay slot changes its register.
    .globl br_cond_before_slot
br_cond_before_slot:
    li    $t0, 1
    move  $v0, $zero
    bne   $t0, $zero, 1f
    move  $t0, $zero
    jr    $ra
    li    $v0, 5
1:  jr    $ra
    li    $v0, 6

# BLTZAL links even when it is not taken; v0 = 1 when ra holds the branch + 8.
    .globl bltzal_links_untaken
bltzal_links_untaken:
    move  $t1, $ra
    li    $t0, 1
    bltzal $t0, 2f
    nop
bltzal_return:
    la    $t2, bltzal_return
    xor   $v0, $ra, $t2
    sltiu $v0, $v0, 1
    jr    $t1
    move  $ra, $t1
2:  jr    $ra
    move  $v0, $zero

# JALR writes the return address into the named register (t2 here).
    .globl jalr_links_rd
jalr_links_rd:
    la    $t3, 3f
    jalr  $t2, $t3
    nop
jalr_return:
    la    $t4, jalr_return
    xor   $v0, $v0, $t4
    jr    $ra
    sltiu $v0, $v0, 1
3:  jr    $t2
    move  $v0, $t2

# The jump delay slot runs before the callee: a0 + 1 reaches the callee.
    .globl jal_slot_before_callee
jal_slot_before_callee:
    addiu $sp, $sp, -8
    sw    $ra, 4($sp)
    jal   4f
    addiu $a0, $a0, 1
    lw    $ra, 4($sp)
    addiu $sp, $sp, 8
    jr    $ra
    nop
4:  jr    $ra
    sll   $v0, $a0, 1
