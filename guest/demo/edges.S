# The screen-edge test of a projected x and the backdrop band's edges placed
# from the camera halfword.
        .set    noreorder
        .text

# int wide_on_screen(s32 sx): 1 when sx lies on the 320-pixel screen.
        .globl  wide_on_screen
        .type   wide_on_screen, @function
wide_on_screen:
        .globl  wide_cull_left
wide_cull_left:
        bltz    $a0, 1f
        move    $v0, $zero
        .globl  wide_cull_right
wide_cull_right:
        slti    $v0, $a0, 320
1:      jr      $ra
        nop
        .size   wide_on_screen, . - wide_on_screen

# void backdrop_edges(s16 out[2]): the band's left and right x, the camera
# x (the halfword at 0x1F800176) divided by 80, plus 16 and 176.
        .globl  backdrop_edges
        .type   backdrop_edges, @function
backdrop_edges:
        lui     $t0, 0x6666
        ori     $t0, $t0, 0x6667
        lui     $t2, 0x1F80
        lh      $t1, 0x0176($t2)
        nop
        mult    $t0, $t1
        mfhi    $t3
        sra     $t4, $t3, 5
        addiu   $a1, $t4, 16
        addiu   $a2, $t4, 176
        .globl  backdrop_store_left
backdrop_store_left:
        sh      $a1, 0($a0)
        .globl  backdrop_store_right
backdrop_store_right:
        sh      $a2, 2($a0)
        jr      $ra
        nop
        .size   backdrop_edges, . - backdrop_edges

        .data
        .align  2
# The HUD bar: a node of the ordering table, linked in front every frame.
# After the bar (outside the HUD range) the node uploads a 3 x 3 texture,
# columns red | blue | blue, to VRAM (960, 256) and draws texels 0..2 of it
# on a 32 x 16 quad at (8, 216): two texels magnified 16 times, sampled by
# the texture filter (the third keeps the far edge opaque when the console's
# rasteriser samples half a texel on).
        .globl  hud_packet
hud_packet:
        .word   0x14000000              # twenty words; the link is set when drawn
        .word   0x6020B0F0              # flat rectangle, amber (BGR 0x20B0F0)
        .word   0x00080008              # x 8, y 8
        .word   0x00060040              # 64 x 6
        .globl  hud_packet_end
hud_packet_end:
        .word   0xA0000000              # copy to VRAM
        .word   0x010003C0              # x 960, y 256
        .word   0x00030003              # 3 x 3
        .word   0x7C00001F              # red, blue, blue in each row
        .word   0x001F7C00
        .word   0x7C007C00
        .word   0x7C00001F
        .word   0x00007C00
        .word   0x2D808080              # raw-textured quad
        .word   0x00D80008              # (8, 216), texel (0, 0)
        .word   0x00000000
        .word   0x00D80028              # (40, 216), texel (2, 0), page 15 of row 256, 15-bit
        .word   0x011F0002
        .word   0x00E80008              # (8, 232), texel (0, 2)
        .word   0x00000200
        .word   0x00E80028              # (40, 232), texel (2, 2)
        .word   0x00000202
