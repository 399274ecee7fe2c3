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
# After the bar (outside the HUD range) the node uploads a 16 x 2 texture
# of red and blue columns in turn to VRAM (960, 256) and draws it as a
# sprite at (8, 216): texel for pixel, sampled by the texture filter.
        .globl  hud_packet
hud_packet:
        .word   0x1B000000              # twenty-seven words; the link is set when drawn
        .word   0x6020B0F0              # flat rectangle, amber (BGR 0x20B0F0)
        .word   0x00080008              # x 8, y 8
        .word   0x00060040              # 64 x 6
        .globl  hud_packet_end
hud_packet_end:
        .word   0xA0000000              # copy to VRAM
        .word   0x010003C0              # x 960, y 256
        .word   0x00020010              # 16 x 2
        .rept   16
        .word   0x7C00001F              # red, blue
        .endr
        .word   0xE100051F              # draw mode: page 15 of row 256, 15-bit
        .word   0x65808080              # raw-textured sprite
        .word   0x00D80008              # (8, 216), texel (0, 0)
        .word   0x00000000
        .word   0x00020010              # 16 x 2
