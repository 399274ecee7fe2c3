# A VSync routine in the shape the vsync-query shortcut performs natively:
# with a0 = -1 it returns the counter variable, passing the GPUSTAT and
# counter-1 reads and the counter-1 delta on the way; otherwise it returns
# the delta. The branch's delay slot leaves a marker in t9 that only the
# guest's own instructions write.
    .set noreorder
    .set noat
    .data
    .align 2
    .globl vsync_gpustat_ptr, vsync_timer1_ptr, vsync_timer1_cache, vsync_counter
vsync_gpustat_ptr:  .word 0x1F801814
vsync_timer1_ptr:   .word 0x1F801110
vsync_timer1_cache: .word 0
vsync_counter:      .word 0

    .text
    .align 4
    .globl vsync_routine
vsync_routine:
    lui   $v0, %hi(vsync_gpustat_ptr)
    lw    $v0, %lo(vsync_gpustat_ptr)($v0)
    lui   $v1, %hi(vsync_timer1_ptr)
    lw    $v1, %lo(vsync_timer1_ptr)($v1)
    addiu $sp, $sp, -32
    sw    $ra, 24($sp)
    sw    $s1, 20($sp)
    sw    $s0, 16($sp)
    lw    $s0, 0($v0)
    lw    $v0, 0($v1)
    lui   $v1, %hi(vsync_timer1_cache)
    lw    $v1, %lo(vsync_timer1_cache)($v1)
    subu  $v0, $v0, $v1
    andi  $s1, $v0, 0xFFFF
    bgez  $a0, 1f                  # F+56
    addiu $t9, $zero, 0x5A         # F+60
    lui   $v0, %hi(vsync_counter)  # F+64
    lw    $v0, %lo(vsync_counter)($v0)
    j     2f                       # F+72
    nop
1:  move  $v0, $s1                 # F+80: the delta path
    .space 304 - 84
2:  lw    $ra, 24($sp)             # F+304
    lw    $s1, 20($sp)
    lw    $s0, 16($sp)
    addiu $sp, $sp, 32
    jr    $ra                      # F+320
    nop

# u32 vsync_query(u32 arg, u32 *marker): the routine's result; *marker gets
# what the call left in t9 (0 when the routine's own code did not run).
    .globl vsync_query
vsync_query:
    addiu $sp, $sp, -24
    sw    $ra, 20($sp)
    sw    $s2, 16($sp)
    move  $s2, $a1
    jal   vsync_routine
    move  $t9, $zero
    sw    $t9, 0($s2)
    move  $t9, $zero
    lw    $ra, 20($sp)
    lw    $s2, 16($sp)
    jr    $ra
    addiu $sp, $sp, 24
