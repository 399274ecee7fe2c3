# u32 vsync_ticks(s32 mode): with mode -1 the vblanks counted so far; with
# any other mode the counter-1 ticks since the cached value (low 16 bits).
# The GPUSTAT and counter-1 registers are read through pointers on the way.
        .set    noreorder
        .set    noat
        .data
        .align  2
vsync_gpustat_ptr:  .word 0x1F801814
vsync_timer1_ptr:   .word 0x1F801110
vsync_timer1_cache: .word 0

        .text
        .align  4
        .globl  vsync_ticks
        .type   vsync_ticks, @function
vsync_ticks:
        lui     $v0, %hi(vsync_gpustat_ptr)
        lw      $v0, %lo(vsync_gpustat_ptr)($v0)
        lui     $v1, %hi(vsync_timer1_ptr)
        lw      $v1, %lo(vsync_timer1_ptr)($v1)
        addiu   $sp, $sp, -32
        sw      $ra, 24($sp)
        sw      $s1, 20($sp)
        sw      $s0, 16($sp)
        lw      $s0, 0($v0)
        lw      $v0, 0($v1)
        lui     $v1, %hi(vsync_timer1_cache)
        lw      $v1, %lo(vsync_timer1_cache)($v1)
        subu    $v0, $v0, $v1
        andi    $s1, $v0, 0xFFFF
        bgez    $a0, 1f
        nop
        lui     $v0, %hi(g_vblanks)
        lw      $v0, %lo(g_vblanks)($v0)
        j       2f
        nop
1:      move    $v0, $s1
        .space  304 - 84
2:      lw      $ra, 24($sp)
        lw      $s1, 20($sp)
        lw      $s0, 16($sp)
        addiu   $sp, $sp, 32
        jr      $ra
        nop
        .size   vsync_ticks, . - vsync_ticks
