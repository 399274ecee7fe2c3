# Loops through tables of addresses, each loop body one block: after many
# passes over RAM, a pass whose address is in the scratchpad or a device
# register takes the load's or store's other path midway through the block.
    .set noreorder
    .text
# u32 sum_through(u32 *const *p, u32 n): the sum of *p[i].
    .globl sum_through
sum_through:
    move  $v0, $zero
1:  lw    $t0, 0($a0)
    addiu $a0, $a0, 4
    lw    $t1, 0($t0)
    addiu $a1, $a1, -1
    addu  $v0, $v0, $t1
    bnez  $a1, 1b
    nop
    jr    $ra
    nop
# u32 sum_parts_through(u32 *const *p, u32 n): the sum of the low byte
# (zero-extended) and the high half (sign-extended) of each *p[i].
    .globl sum_parts_through
sum_parts_through:
    move  $v0, $zero
1:  lw    $t0, 0($a0)
    addiu $a0, $a0, 4
    lbu   $t1, 0($t0)
    lh    $t2, 2($t0)
    addiu $a1, $a1, -1
    addu  $v0, $v0, $t1
    addu  $v0, $v0, $t2
    bnez  $a1, 1b
    nop
    jr    $ra
    nop
# void store_through(u32 *const *p, u32 n, u32 base): *p[i] = base + n - i,
# the store inside the block.
    .globl store_through
store_through:
1:  lw    $t0, 0($a0)
    addiu $a0, $a0, 4
    addu  $t1, $a2, $a1
    sw    $t1, 0($t0)
    addiu $a1, $a1, -1
    bnez  $a1, 1b
    nop
    jr    $ra
    nop
# void store_slot_through(u32 *const *p, u32 n, u32 base): the same with the
# store in the branch's delay slot.
    .globl store_slot_through
store_slot_through:
1:  lw    $t0, 0($a0)
    addiu $a0, $a0, 4
    addu  $t1, $a2, $a1
    addiu $a1, $a1, -1
    bnez  $a1, 1b
    sw    $t1, 0($t0)
    jr    $ra
    nop
