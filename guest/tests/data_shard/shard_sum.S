# shard_sum (the function data shards memoise; game.toml.in names it) and the
# wrapper that tells whether its body ran: the body adds 1 to s6, a register
# a shard does not restore, so a replayed call leaves s6 alone.
    .set noreorder
    .text

# shard_sum(a0 = bytes, a1 = count > 0, a2 = out): *out = v0 = sum of the bytes.
    .globl shard_sum
shard_sum:
    addiu $s6, $s6, 1
    move  $v0, $zero
1:  lbu   $t0, 0($a0)
    addiu $a1, $a1, -1
    addu  $v0, $v0, $t0
    bne   $a1, $zero, 1b
    addiu $a0, $a0, 1
    jr    $ra
    sw    $v0, 0($a2)

# u32 shard_call(const u8 *bytes, u32 count, u32 *out, u32 *ran):
# shard_sum's result; *ran = 1 when its body ran, 0 when a shard replayed it.
    .globl shard_call
shard_call:
    addiu $sp, $sp, -16
    sw    $ra, 12($sp)
    sw    $s6, 8($sp)
    sw    $a3, 4($sp)
    jal   shard_sum
    move  $s6, $zero
    lw    $a3, 4($sp)
    nop
    sw    $s6, 0($a3)
    lw    $s6, 8($sp)
    lw    $ra, 12($sp)
    jr    $ra
    addiu $sp, $sp, 16
